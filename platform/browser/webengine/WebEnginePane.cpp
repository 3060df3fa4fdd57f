#include "platform/browser/webengine/WebEnginePane.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "platform/browser/webengine/DvqScheme.h"

// The pane's page: stops "dvq:" navigations, which carry commands for the program, and keeps
// script messages quiet when the pane is silent.
class WebEnginePane::Page final : public QWebEnginePage {
public:
    Page(WebEnginePane& pane, QWebEngineProfile* profile)
        : QWebEnginePage(profile, &pane), pane_(pane) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (url.scheme().compare(QLatin1String("dvq"), Qt::CaseInsensitive) == 0) {
            // The URL arrives rebuilt by the engine; the raw text of the link reaches the program
            // once the page's link script hands it over, and this stays the fall-back.
            pane_.NotifyDvqLink(url.toString());
            return false;
        }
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
    setPage(new Page(*this, profile));
    connect(this, &QWebEngineView::loadStarted, this, [this] { loading_ = true; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        loading_ = false;
        const QUrl shown = url();
        NotifyLoadFinished(shown, ok);
        emit PageLoaded(shown, ok);
    });
}

void WebEnginePane::Navigate(const QUrl& url) {
    load(url);
}

QUrl WebEnginePane::Url() const {
    return url();
}

QString WebEnginePane::Title() const {
    return title();
}

void WebEnginePane::Stop() {
    stop();
}
