#include "platform/browser/webengine/PaneFailurePage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "platform/browser/LoadFailure.h"
#include "platform/ui/UiLanguage.h"

namespace {

// A load the program or the reader stopped, or a navigation refused: nothing to tell.
constexpr int kFailureAborted = -3;
// How often the words look for the engine's page, which may come just after the failure.
constexpr int kFailureTries = 50;
constexpr int kFailureLookMs = 20;

// Words the engine's page for a failed load anew, and only that page (its address is the
// engine's own): its language, its title, a heading and two sentences. The words go in as text,
// never as markup. Answers whether it found the page.
const char* const kFailureScript = R"JS(
(function(w){if(String(document.URL).indexOf('chrome-error:')!==0)return false;
var d=document;d.documentElement.lang=w[0];d.title=w[1];
if(!d.body)d.documentElement.appendChild(d.createElement('body'));
d.body.textContent='';d.body.style.fontFamily='sans-serif';d.body.style.margin='2em';
var h=d.createElement('h1');h.textContent=w[1];d.body.appendChild(h);
var p=d.createElement('p');p.textContent=w[2];d.body.appendChild(p);
var c=d.createElement('p');c.textContent=w[3];c.style.color='#666';d.body.appendChild(c);
return true;})(%1)
)JS";

}  // namespace

PaneFailurePage::PaneFailurePage(QWebEngineView& view) : QObject(&view), view_(view) {
    connect(view_.page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                // The site's own page for an error of its own (not found, refused) shows as sent.
                if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
                    info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain ||
                    info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
                    info.errorCode() == kFailureAborted)
                    return;
                ++serial_;
                tell(info.url(), info.errorCode(), kFailureTries);
            });
    // A new page started: an earlier failure's words wait no longer.
    connect(&view_, &QWebEngineView::loadStarted, this, [this] { ++serial_; });
}

void PaneFailurePage::tell(const QUrl& url, int code, int tries) {
    QString language = UiLanguage::Current().toLower();
    if (language.isEmpty())
        language = QStringLiteral("it");
    const QJsonArray words{
        language, QCoreApplication::translate("PaneFailurePage", "La pagina non si può aprire"),
        LoadFailure::Sentence(url, code),
        QCoreApplication::translate("PaneFailurePage", "Errore %1 del motore delle pagine.")
            .arg(code)};
    const QString script =
        QString::fromLatin1(kFailureScript)
            .arg(QString::fromUtf8(QJsonDocument(words).toJson(QJsonDocument::Compact)));
    view_.page()->runJavaScript(
        script, QWebEngineScript::ApplicationWorld,
        [self = QPointer<PaneFailurePage>(this), serial = serial_, url, code,
         tries](const QVariant& found) {
            if (!self || self->serial_ != serial || found.toBool() || tries <= 1)
                return;
            QTimer::singleShot(kFailureLookMs, self, [self, serial, url, code, tries] {
                if (self && self->serial_ == serial)
                    self->tell(url, code, tries - 1);
            });
        });
}
