#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "client/mainwindow/PopupMenuPort.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/present/qlcModuleFormat.h"
#include "client/query/qSrv.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// The reader picks the second entry of every menu.
class SecondEntry final : public PopupMenuPort {
public:
    QStringList captions;
    qint32 PopupListShow(const QList<qlcPopup>& items) override {
        for (const qlcPopup& item : items)
            captions.append(item.Caption);
        return 1;
    }
};

// Runs `script` in the page; it must leave a JSON text in window.__bridge, which comes back.
QJsonObject RunInPage(MainFrmView& view, const QString& script) {
    view.Pane().page()->runJavaScript(QStringLiteral("window.__bridge = undefined;") + script);
    QString answer;
    const bool done = WaitFor([&] {
        const auto box = std::make_shared<std::optional<QVariant>>();
        view.Pane().page()->runJavaScript(QStringLiteral("window.__bridge"),
                                          [box](const QVariant& v) { *box = v; });
        WaitFor([&] { return box->has_value(); }, 2000);
        if (box->has_value() && (*box)->typeId() == QMetaType::QString)
            answer = (*box)->toString();
        return !answer.isEmpty();
    });
    EXPECT_TRUE(done) << "the page script never answered: " << script.left(80).toStdString();
    return QJsonDocument::fromJson(answer.toUtf8()).object();
}

const char* const kWalk = R"JS(
(async function () {
  try {
    const client = await QRove.create('QRove.qClient');
    const srv = (await client.qServer()).result;
    const other = (await (await QRove.create('QRove.qClient')).qServer()).result;
    const hits = (await srv.QueryEx('RECORDS', 'OR\tTITLES\t>=\tA')).result;
    const count = (await srv.RecordCount()).result;
    const brw = (await srv.WebBrowseOpen('TITLES')).result;
    await srv.WebBrowseMoveFirst(brw);
    const key = await srv.WebBrowseKeyRead(brw, 0, '', 0, [], 0);
    const tids = key.Tids;
    const recTid = tids[0] | (tids[1] << 8) | (tids[2] << 16) | (tids[3] << 24);
    const rec = (await srv.WebBrowseRecordOpen(brw, recTid)).result;
    const fields = (await rec.FieldsCount()).result;
    const values = [];
    for (let i = 1; i <= fields; ++i) values.push((await rec.FieldValue(i)).result);
    await srv.WebBrowseMoveNext(brw);
    const second = await srv.WebBrowseKeyRead(brw, 0, '', 0);
    const cls = rec.className;
    await rec.close();
    let closed = '';
    try { await rec.FieldsCount(); } catch (e) { closed = e.message; }
    window.__bridge = JSON.stringify({ same: srv === other, hits, count, key: key.KeyValue,
      occs: key.Occs, recTid, fields, values, second: second.KeyValue, cls, closed,
      absPos: key.AbsPos });
  } catch (e) {
    window.__bridge = JSON.stringify({ error: String(e && e.message || e) });
  }
})();
)JS";

class PageBridgeGuiTest : public DemoCatalogTest {};

// The demo: its query page asks for completion through the bridge, and a page script runs a
// query, walks a browse and reads a record's fields.
TEST_F(PageBridgeGuiTest, DemoQueryPageAndAScriptReachTheProgram) {
    QueryContext context;
    context.Catalog.Registry = &registry;
    context.Catalog.TempDir = temp.path();
    qlcModule::InstallRecordFormatSet(context.Catalog, globals.FormatServers, nullptr);
    globals.QueryServer = std::make_shared<qSrv>(context, temp.path());

    MainFrmView view(globals);
    view.resize(800, 600);
    view.show();
    view.Pane().Navigate(
        QUrl::fromLocalFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/query.htm")));
    // The page's completion fills its field lists with the form's six fields.
    const auto fields = [&] {
        return PageValue(view, QStringLiteral(
                                   "String(document.getElementsByName('FD01')[0].options.length)"))
            .toString();
    };
    ASSERT_TRUE(WaitFor([&] { return fields() == u"7"; }))
        << "the query page did not ask for its completion";

    const QJsonObject walk = RunInPage(view, QString::fromLatin1(kWalk));
    ASSERT_FALSE(walk.contains(QStringLiteral("error")))
        << walk.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_TRUE(walk.value(QStringLiteral("same")).toBool()) << "one query server for the page";
    EXPECT_GT(walk.value(QStringLiteral("hits")).toInt(), 1);
    EXPECT_EQ(walk.value(QStringLiteral("count")).toInt(),
              walk.value(QStringLiteral("hits")).toInt());
    EXPECT_FALSE(walk.value(QStringLiteral("key")).toString().isEmpty());
    EXPECT_GE(walk.value(QStringLiteral("occs")).toInt(), 1);
    EXPECT_GE(walk.value(QStringLiteral("absPos")).toInt(), 1);
    EXPECT_GT(walk.value(QStringLiteral("recTid")).toInt(), 0);
    EXPECT_GT(walk.value(QStringLiteral("fields")).toInt(), 0);
    EXPECT_EQ(walk.value(QStringLiteral("values")).toArray().size(),
              walk.value(QStringLiteral("fields")).toInt());
    // The title of the first key stands in the record it leads to.
    const QString title = walk.value(QStringLiteral("key")).toString();
    bool found = false;
    for (const QJsonValue& v : walk.value(QStringLiteral("values")).toArray())
        found = found || v.toString().contains(title.left(4), Qt::CaseInsensitive);
    EXPECT_TRUE(found) << title.toStdString();
    EXPECT_NE(walk.value(QStringLiteral("second")).toString(), title);
    EXPECT_EQ(walk.value(QStringLiteral("cls")).toString(), QStringLiteral("qlcRecord"));
    EXPECT_FALSE(walk.value(QStringLiteral("closed")).toString().isEmpty())
        << "a closed object answers no more";

    // A pop-up list filled, marked and shown by the page.
    SecondEntry menu;
    view.Logic().SetPopupMenuPort(&menu);
    const QJsonObject popup = RunInPage(view, QStringLiteral(R"JS(
      (async function () {
        const c = await QRove.create('QRove.qClient');
        await c.PopupCreate('Campi');
        await c.PopupAppend('Campi', 'Titolo', 'TIT');
        await c.PopupAppend('Campi', 'Autore', 'AUT', 'a');
        await c.PopupSelect('Campi', 0);
        const shown = await c.PopupShow('Campi', -1);
        const value = (await c.PopupItemValue('Campi', shown.ItemSelected)).result;
        window.__bridge = JSON.stringify({ result: shown.result, chosen: shown.ItemSelected, value });
      })().catch(function (e) { window.__bridge = JSON.stringify({ error: e.message }); });)JS"));
    EXPECT_EQ(popup.value(QStringLiteral("result")), QJsonValue(false));
    EXPECT_EQ(popup.value(QStringLiteral("chosen")).toInt(), 1);
    EXPECT_EQ(popup.value(QStringLiteral("value")).toString(), QStringLiteral("AUT"));
    EXPECT_EQ(menu.captions, (QStringList{QStringLiteral("Titolo"), QStringLiteral("Autore")}));
    view.Logic().SetPopupMenuPort(nullptr);

    // While a search runs, calls are refused as busy and nothing runs.
    *globals.QueryServer->Context().SearchRunning = true;
    const QJsonObject busy = RunInPage(view, QStringLiteral(R"JS(
      QRove.create('QRove.qClient').then(function () {
        window.__bridge = JSON.stringify({ ran: true });
      }, function (e) {
        window.__bridge = JSON.stringify({ busy: e.busy, message: e.message });
      });)JS"));
    EXPECT_TRUE(busy.value(QStringLiteral("busy")).toBool());
    EXPECT_FALSE(busy.value(QStringLiteral("message")).toString().isEmpty());
    *globals.QueryServer->Context().SearchRunning = false;
    EXPECT_EQ(fields(), QStringLiteral("7")) << "completed once";

    // A page from outside the configuration's folders finds no channel.
    QTemporaryDir elsewhere;
    QFile page(elsewhere.filePath(QStringLiteral("outside.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><p>outside</p></body></html>");
    page.close();
    view.Pane().Navigate(QUrl::fromLocalFile(page.fileName()));
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile() == page.fileName(); }));
    // The address changes before the new document is there: wait for its text.
    ASSERT_TRUE(WaitFor([&] {
        return PageValue(view, QStringLiteral("document.body ? document.body.innerText : ''"))
            .toString()
            .contains(QStringLiteral("outside"));
    }));
    // No transport reaches the page, so the layer has no channel to connect to.
    EXPECT_EQ(
        PageValue(view, QStringLiteral("typeof qt !== 'undefined' && !!qt.webChannelTransport")),
        QVariant(false));
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
