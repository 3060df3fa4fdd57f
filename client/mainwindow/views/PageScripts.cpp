#include "client/mainwindow/views/PageScripts.h"

#include <QGuiApplication>
#include <QPalette>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "client/mainwindow/MainFrm.h"
#include "client/query/qClient.h"
#include "client/query/qClientScript.h"
#include "client/query/qSrv.h"
#include "client/query/qlcBrowseCacheScript.h"
#include "client/startup/qlcGlobals.h"
#include "combobox/KxComboPage.h"
#include "combobox/KxComboScript.h"
#include "platform/browser/ScriptChannel.h"
#include "platform/browser/webengine/WebEnginePane.h"

namespace PageScripts {

ScriptChannel* Install(WebEnginePane& pane, MainFrm& frm, qlcGlobals& globals) {
    auto* channel = new ScriptChannel(&pane);
    channel->Register(QStringLiteral("QRove.qClient"), [&frm, &globals]() -> ScriptObjectRef {
        // The server and the registry of the moment: none before the log-on.
        return std::make_shared<qClientScript>(
            std::make_unique<qClient>(frm, globals.QueryServer, globals.Registry));
    });
    channel->Register(QStringLiteral("QRove.qlcBrowseCache"),
                      []() -> ScriptObjectRef { return std::make_shared<qlcBrowseCacheScript>(); });
    channel->Register(QStringLiteral("KxComboBox.KxCombo"), []() -> ScriptObjectRef {
        return std::make_shared<KxComboScript>(QGuiApplication::palette().color(QPalette::Button));
    });
    channel->SetBusyCheck([&globals]() -> QString {
        // The session's searches, the query view's and the query server's alike.
        if (globals.Query.Searching() ||
            (globals.QueryServer && globals.QueryServer->Context().Searching()))
            return ScriptChannel::BusyText();
        return {};
    });
    pane.SetScriptChannel(channel, [&frm](const QUrl& page) { return frm.PageTrusted(page); });
    // The query pages' combo-box controls: their object elements become controls as the page's
    // document is parsed, before the page's own handlers of its load run.
    QWebEngineScript combo;
    combo.setName(QStringLiteral("kxcombo-control"));
    combo.setSourceCode(KxComboPage::Script());
    combo.setInjectionPoint(QWebEngineScript::DocumentCreation);
    combo.setWorldId(QWebEngineScript::MainWorld);
    combo.setRunsOnSubFrames(false);
    pane.page()->scripts().insert(combo);
    return channel;
}

}  // namespace PageScripts
