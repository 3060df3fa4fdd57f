#include "platform/browser/webengine/DvqScheme.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

const QByteArray kScheme = QByteArrayLiteral("dvq");

// Answers every request of the scheme with a refusal, so that a page asking for a "dvq:"
// resource gets nothing and the command is never run twice.
class DvqSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

}  // namespace

namespace DvqScheme {

void Register() {
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void Install(QWebEngineProfile* profile) {
    if (profile == nullptr || profile->urlSchemeHandler(kScheme) != nullptr)
        return;
    profile->installUrlSchemeHandler(kScheme, new DvqSchemeHandler(profile));
}

}  // namespace DvqScheme
