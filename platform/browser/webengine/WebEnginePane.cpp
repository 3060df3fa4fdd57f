#include "platform/browser/webengine/WebEnginePane.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "platform/browser/HtmlZoom.h"
#include "platform/browser/webengine/DvqScheme.h"

namespace {

// The engine rebuilds "dvq:" URLs before the program sees them ("DVQ://..." arrives empty, "%"
// is encoded once more), so a script in every frame takes the href attribute of a clicked
// command link as written and navigates to it hex-encoded under this prefix instead.
const QString kRawPrefix = QStringLiteral("dvq:qrove-raw:");

const char* const kRawHrefScript = R"JS(
(function () {
  if (window.__qroveDvq) return;
  window.__qroveDvq = true;
  function hex(text) {
    var bytes = new TextEncoder().encode(text), out = '';
    for (var i = 0; i < bytes.length; ++i) out += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return out;
  }
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented) return;
    var n = e.target;
    while (n && !(n.nodeType === 1 && (n.tagName.toUpperCase() === 'A' ||
                                       n.tagName.toUpperCase() === 'AREA') &&
                  n.hasAttribute('href')))
      n = n.parentNode;
    if (!n) return;
    var raw = n.getAttribute('href').trim();
    if (raw.slice(0, 4).toUpperCase() !== 'DVQ:') return;
    e.preventDefault();
    window.location.href = 'dvq:qrove-raw:' + hex(raw);
  }, false);
})();
)JS";

// The link text: the raw href the script handed over, else the URL as the engine rebuilt it
// (a command link navigated by a page's own script).
QString LinkText(const QUrl& url) {
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!text.startsWith(kRawPrefix, Qt::CaseInsensitive))
        return url.toString();
    const QByteArray bytes = QByteArray::fromHex(text.mid(kRawPrefix.size()).toLatin1());
    return QString::fromUtf8(bytes);
}

}  // namespace

// The pane's page: stops "dvq:" navigations, which carry commands for the program, hands every
// other navigation to the pane's check first, and keeps script messages quiet when the pane is
// silent.
class WebEnginePane::Page final : public QWebEnginePage {
public:
    Page(WebEnginePane& pane, QWebEngineProfile* profile)
        : QWebEnginePage(profile, &pane), pane_(pane) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (url.scheme().compare(QLatin1String("dvq"), Qt::CaseInsensitive) == 0) {
            // Run after the engine's callback: the actions may open dialogs and navigate.
            QMetaObject::invokeMethod(
                &pane_,
                [pane = QPointer<WebEnginePane>(&pane_), text = LinkText(url)] {
                    if (pane)
                        pane->NotifyDvqLink(text);
                },
                Qt::QueuedConnection);
            return false;
        }
        pane_.inRequest_ = true;
        const bool cancel = pane_.NotifyNavigationRequest(url.toString());
        pane_.inRequest_ = false;
        if (cancel)
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (!pane_.Silent())
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    WebEnginePane& pane_;
};

WebEnginePane::WebEnginePane(QWidget* parent) : QWebEngineView(parent) {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    DvqScheme::Install(profile);
    auto* page = new Page(*this, profile);
    QWebEngineScript rawHref;
    rawHref.setName(QStringLiteral("qrove-dvq-raw-href"));
    rawHref.setSourceCode(QString::fromLatin1(kRawHrefScript));
    rawHref.setInjectionPoint(QWebEngineScript::DocumentCreation);
    rawHref.setWorldId(QWebEngineScript::MainWorld);
    rawHref.setRunsOnSubFrames(true);
    page->scripts().insert(rawHref);
    setPage(page);
    connect(this, &QWebEngineView::loadStarted, this, [this] { loading_ = true; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        loading_ = false;
        const QUrl shown = url();
        NotifyLoadFinished(shown, ok);
        emit PageLoaded(shown, ok);
    });
}

void WebEnginePane::Navigate(const QUrl& url) {
    // A navigation asked for while the engine checks another one starts after that check.
    if (inRequest_) {
        QMetaObject::invokeMethod(
            this, [this, url] { load(url); }, Qt::QueuedConnection);
        return;
    }
    load(url);
}

QUrl WebEnginePane::Url() const {
    return url();
}

QString WebEnginePane::Title() const {
    return title();
}

void WebEnginePane::Stop() {
    // Inside a navigation check the navigation is refused instead.
    if (!inRequest_)
        stop();
}

bool WebEnginePane::ZoomRange(qint32& Current, qint32& Low, qint32& High) const {
    Low = kZoomLowest;
    High = kZoomHighest;
    Current = HtmlZoom::FontSizeToHtmlRange(static_cast<float>(zoomFactor() * 10.0 + 0.01));
    return false;
}

bool WebEnginePane::SetZoomLevel(qint32 Level) {
    setZoomFactor(HtmlZoom::HtmlRangeToFontSize(qBound(kZoomLowest, Level, kZoomHighest)) / 10.0);
    return false;
}

void WebEnginePane::CopySelection() {
    triggerPageAction(QWebEnginePage::Copy);
}

void WebEnginePane::RunJavaScript(const QString& script,
                                  std::function<void(const QVariant&)> done) {
    page()->runJavaScript(script, QWebEngineScript::MainWorld,
                          [done = std::move(done)](const QVariant& value) {
                              if (done)
                                  done(value);
                          });
}
