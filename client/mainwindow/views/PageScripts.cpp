#include "client/mainwindow/views/PageScripts.h"

#include <QUrl>

#include "client/mainwindow/MainFrm.h"
#include "client/query/qClient.h"
#include "client/query/qClientScript.h"
#include "client/query/qSrv.h"
#include "client/query/qlcBrowseCacheScript.h"
#include "client/startup/qlcGlobals.h"
#include "platform/browser/ScriptChannel.h"
#include "platform/browser/webengine/WebEnginePane.h"

namespace PageScripts {

ScriptChannel* Install(WebEnginePane& pane, MainFrm& frm, qlcGlobals& globals) {
    auto* channel = new ScriptChannel(&pane);
    channel->Register(QStringLiteral("QRove.qClient"), [&frm, &globals]() -> ScriptObjectRef {
        // The server and the registry of the moment: none before the log-on.
        return std::make_shared<qClientScript>(
            std::make_unique<qClient>(frm, globals.QueryServer, globals.Registry),
            globals.FilterPath);
    });
    channel->Register(QStringLiteral("QRove.qlcBrowseCache"),
                      []() -> ScriptObjectRef { return std::make_shared<qlcBrowseCacheScript>(); });
    channel->SetBusyCheck([&globals]() -> QString {
        // The session's searches, the query view's and the query server's alike.
        if (globals.Query.Searching() ||
            (globals.QueryServer && globals.QueryServer->Context().Searching()))
            return ScriptChannel::BusyText();
        return {};
    });
    pane.SetScriptChannel(channel, [&frm](const QUrl& page) { return frm.PageTrusted(page); });
    return channel;
}

}  // namespace PageScripts
