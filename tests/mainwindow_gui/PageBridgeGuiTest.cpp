/*
 * Drives the page-to-program bridge in a real web view: the tests load HTML into a MainFrmView's
 * pane, run script there and compare what comes back with the program's state. Longer scripts
 * leave their outcome as JSON in window.__bridge, which RunInPage returns as an object, while
 * short expressions go through PageValue. Loads and script answers arrive asynchronously, so the
 * tests poll with WaitFor before checking; a WaitFor whose condition stays false is a plain pause,
 * used before checking that something did not happen. Where a test needs a query server, it puts
 * one in globals before it builds the view.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/PopupMenuPort.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/present/PresentContext.h"
#include "client/present/qlcModuleFormat.h"
#include "client/present/qlcModuleRecordPage.h"
#include "client/query/qSrv.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/ScriptChannel.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// The reader picks the second entry of every menu.
class SecondEntry final : public PopupMenuPort {
public:
    // Grows over successive calls and is not cleared, so the comparison with the full list also
    // shows that the menu came up just once.
    QStringList captions;
    qint32 PopupListShow(const QList<qlcPopup>& items) override {
        for (const qlcPopup& item : items)
            captions.append(item.Caption);
        // The answer is a zero-based position: with Titolo and Autore appended in that order, 1
        // picks Autore, whose value AUT the page then reads back.
        return 1;
    }
};

// Two clients are created so that identity (===) shows whether they share one server object. The
// key's Tids are bytes, lowest first, joined into a record number: 5, 1, 0, 0 gives 5 + 256 = 261.
// Fields are numbered from 1, hence the loop up to and including the count. After rec.close() a
// further call is expected to throw, and its message is kept in closed. The outer catch turns a
// failure into an error entry that the test can print.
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

// Runs its own query, so it does not depend on what kWalk left behind. The nulls skip the
// selectors not used: the third argument of FieldValue picks by code, the fifth by alias. The call
// with 'uno' has its own try because its refusal is the expected result and must not end the
// script before the JSON is written.
const char* const kRecordFields = R"JS(
(async function () {
  try {
    const srv = (await (await QRove.create('QRove.qClient')).qServer()).result;
    const hits = (await srv.QueryEx('RECORDS', 'OR\tTITLES\t>=\tA')).result;
    const count = (await srv.FieldsCount()).result;
    const byCode = (await srv.FieldValue(null, null, 108)).FValue;
    const byAlias = (await srv.FieldValue(null, null, null, null, 18)).FValue;
    const page = (await srv.RecordExport(0, null, 0, '', '')).RetBuffer;
    let bad = '';
    try { await srv.FieldValue(null, 'uno'); } catch (e) { bad = String(e && e.message || e); }
    window.__bridge = JSON.stringify({ hits, count, byCode, byAlias, page, bad });
  } catch (e) {
    window.__bridge = JSON.stringify({ error: String(e && e.message || e) });
  }
})();
)JS";

// Adds nothing to its base; the separate name only groups these tests, and shared set-up stays in
// DemoCatalogTest.
class PageBridgeGuiTest : public DemoCatalogTest {};

// The demo: its query page asks for completion through the bridge, and a page script runs a
// query, walks a browse and reads a record's fields.
TEST_F(PageBridgeGuiTest, DemoQueryPageAndAScriptReachTheProgram) {
    QueryContext context;
    context.Catalog.Registry = &registry;
    context.Catalog.TempDir = temp.path();
    // Both installers use the same globals.FormatServers and run before the context is handed to
    // qSrv, so the server is built from a context that already has record formats and record
    // display. RecordExport is called on that server later on.
    qlcModule::InstallRecordFormatSet(context.Catalog, globals.FormatServers, nullptr);
    PresentContext present;
    present.FormatServers = &globals.FormatServers;
    qlcModule::InstallRecordShow(context.Catalog, present);
    globals.QueryServer = std::make_shared<qSrv>(context, temp.path());

    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    view.Pane().Navigate(
        QUrl::fromLocalFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/query.htm")));
    // The page's completion fills its field lists with the form's six fields.
    const auto fields = [&] {
        // Reads the list afresh at each call, so the same lambda serves the wait for completion
        // and the later check that nothing was added since.
        return PageValue(view, QStringLiteral(
                                   "String(document.getElementsByName('FD01')[0].options.length)"))
            .toString();
    };
    // Seven is the six fields plus one further option. The scripts below start only after the page
    // has made its own bridge call.
    ASSERT_TRUE(WaitFor([&] { return fields() == u"7"; }))
        << "the query page did not ask for its completion";

    const QJsonObject walk = RunInPage(view, QString::fromLatin1(kWalk));
    // Stops here on an error, because the keys would be missing and would read as 0 or empty text,
    // burying the script's message under a row of failed checks.
    ASSERT_FALSE(walk.contains(QStringLiteral("error")))
        << walk.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_TRUE(walk.value(QStringLiteral("same")).toBool()) << "one query server for the page";
    EXPECT_GT(walk.value(QStringLiteral("hits")).toInt(), 1);
    EXPECT_EQ(walk.value(QStringLiteral("count")).toInt(),
              walk.value(QStringLiteral("hits")).toInt());
    // An empty key would make the title check below pass for nothing, since any string contains
    // the empty string.
    EXPECT_FALSE(walk.value(QStringLiteral("key")).toString().isEmpty());
    EXPECT_GE(walk.value(QStringLiteral("occs")).toInt(), 1);
    EXPECT_GE(walk.value(QStringLiteral("absPos")).toInt(), 1);
    // The script joins the bytes with 32-bit signed operators, so a highest byte of 128 or more
    // would come out negative and fail here as well.
    EXPECT_GT(walk.value(QStringLiteral("recTid")).toInt(), 0);
    EXPECT_GT(walk.value(QStringLiteral("fields")).toInt(), 0);
    EXPECT_EQ(walk.value(QStringLiteral("values")).toArray().size(),
              walk.value(QStringLiteral("fields")).toInt());
    // The title of the first key stands in the record it leads to.
    const QString title = walk.value(QStringLiteral("key")).toString();
    // Only the first four characters are compared, without regard to case, so a key that is
    // shorter than the field or cased differently still matches. A key "LA CASA" looks for "LA C"
    // and finds it in "La casa".
    bool found = false;
    for (const QJsonValue& v : walk.value(QStringLiteral("values")).toArray())
        found = found || v.toString().contains(title.left(4), Qt::CaseInsensitive);
    EXPECT_TRUE(found) << title.toStdString();
    // A different key shows that WebBrowseMoveNext really moved the browse between the two reads.
    EXPECT_NE(walk.value(QStringLiteral("second")).toString(), title);
    EXPECT_EQ(walk.value(QStringLiteral("cls")).toString(), QStringLiteral("qlcRecord"));
    EXPECT_FALSE(walk.value(QStringLiteral("closed")).toString().isEmpty())
        << "a closed object answers no more";

    // The current record of the server's record set, read by the page: a field by its code, the
    // same field by its semantic code (alias 18, the title), and the record as a page.
    const QJsonObject record = RunInPage(view, QString::fromLatin1(kRecordFields));
    ASSERT_FALSE(record.contains(QStringLiteral("error")))
        << record.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_GT(record.value(QStringLiteral("count")).toInt(), 0);
    // The value is one string of three parts split by tabs: the code comes first, the middle part
    // is compared to tell that both calls reached the same field, and the last is the text.
    const QStringList byCode = record.value(QStringLiteral("byCode")).toString().split(u'\t');
    const QStringList byAlias = record.value(QStringLiteral("byAlias")).toString().split(u'\t');
    // These two size checks must stop the test, because the at() calls below would go out of range
    // on a shorter list.
    ASSERT_EQ(byCode.size(), 3) << record.value(QStringLiteral("byCode")).toString().toStdString();
    ASSERT_EQ(byAlias.size(), 3);
    EXPECT_EQ(byCode.first(), QStringLiteral("108"));
    EXPECT_EQ(byAlias.at(1), byCode.at(1)) << "one field, found both ways";
    // Needed by the page check that follows: an empty text would be found in any page.
    EXPECT_FALSE(byAlias.at(2).isEmpty());
    // Ten characters are enough to recognise the title, and left() takes the whole text when it is
    // shorter.
    EXPECT_TRUE(record.value(QStringLiteral("page")).toString().contains(byAlias.at(2).left(10)))
        << "the exported page shows the title";
    EXPECT_FALSE(record.value(QStringLiteral("bad")).toString().isEmpty())
        << "a position that is no number is refused";

    // A pop-up list filled, marked and shown by the page.
    SecondEntry menu;
    // The port takes the place of a real menu, so PopupShow gets its choice at once without anyone
    // clicking.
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
    // These calls answer false on success and true on failure. Comparing with a QJsonValue instead
    // of using toBool() matters, since a missing result would also read as false.
    EXPECT_EQ(popup.value(QStringLiteral("result")), QJsonValue(false));
    EXPECT_EQ(popup.value(QStringLiteral("chosen")).toInt(), 1);
    EXPECT_EQ(popup.value(QStringLiteral("value")).toString(), QStringLiteral("AUT"));
    EXPECT_EQ(menu.captions, (QStringList{QStringLiteral("Titolo"), QStringLiteral("Autore")}));
    // The menu was declared after the view and is destroyed before it, so the view must let go of
    // the pointer while the object still exists.
    view.Logic().SetPopupMenuPort(nullptr);

    // While a search runs, calls are refused as busy and nothing runs.
    *globals.QueryServer->Context().SearchRunning = true;
    // The flag is raised by hand, so no real search has to be timed. Even creating a client is
    // refused then; the second function given to then() receives the rejection, whose busy
    // property lets a page tell this case from other errors.
    const QJsonObject busy = RunInPage(view, QStringLiteral(R"JS(
      QRove.create('QRove.qClient').then(function () {
        window.__bridge = JSON.stringify({ ran: true });
      }, function (e) {
        window.__bridge = JSON.stringify({ busy: e.busy, message: e.message });
      });)JS"));
    // Had create succeeded, the JSON would hold only ran, and the missing busy would read as
    // false.
    EXPECT_TRUE(busy.value(QStringLiteral("busy")).toBool());
    EXPECT_FALSE(busy.value(QStringLiteral("message")).toString().isEmpty());
    *globals.QueryServer->Context().SearchRunning = false;
    // A second completion that appended the six fields again would give 13 here.
    EXPECT_EQ(fields(), QStringLiteral("7")) << "completed once";

    // A page from outside the configuration's folders finds no channel.
    QTemporaryDir elsewhere;
    // Lies in a temporary folder of its own, apart from both temp and the demo pages.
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
    // The handler is global and outlives the test, so an empty one is put in its place before
    // leaving.
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// What a frame of a trusted page tries: the page's bridge, the frame's own transport, and a
// command link of its own.
const char* const kFrameProbe = R"JS(
var r = {};
try { r.parent = typeof parent.QRove; } catch (e) { r.parent = 'blocked'; }
r.transport = typeof qt !== 'undefined' && !!qt.webChannelTransport;
if (r.transport) {
  qt.webChannelTransport.send(JSON.stringify({type: 3, id: 1}));
  qt.webChannelTransport.send(JSON.stringify(
      {type: 6, object: 'qrove', method: 'create', args: ['QRove.qClient'], id: 2}));
}
parent.postMessage(JSON.stringify(r), '*');
document.getElementById('l').click();
)JS";

// The link stands before the script because the probe clicks it while the document is still being
// parsed. The probe also writes channel messages by hand, going around the page's QRove layer, and
// reports with postMessage, which works across origins where direct access to the parent throws.
// Starting from a QByteArray makes the sum join text; adding two char pointers would not compile.
QByteArray FramePage(const char* text) {
    return QByteArray("<html><body><p>") + text +
           "</p><a id=\"l\" href=\"DVQ:QUERY=SIMPLE\">q</a><script>" + kFrameProbe +
           "</script></body></html>";
}

// A trusted page frames a local page from outside the trusted folders and a page of another
// origin: neither reaches the page's bridge, its transport or its command links.
TEST_F(PageBridgeGuiTest, FramesOfATrustedPageReachNothingOfTheProgram) {
    QueryContext context;
    context.Catalog.Registry = &registry;
    context.Catalog.TempDir = temp.path();
    globals.QueryServer = std::make_shared<qSrv>(context, temp.path());
    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    // The channel is looked up among the pane's child objects so that the test can count objects
    // on the program's side, whatever the frames report.
    auto* channel = view.Pane().findChild<ScriptChannel*>();
    ASSERT_NE(channel, nullptr);

    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(QStringLiteral("outside.htm")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(FramePage("outside"));
    outside.close();
    // The framing page goes into temp and the page it frames into elsewhere, so only their folders
    // set the two local files apart.
    QFile framed(temp.filePath(QStringLiteral("framed.htm")));
    ASSERT_TRUE(framed.open(QIODevice::WriteOnly));
    // The listener is registered before the frames appear in the markup, so no early message is
    // lost. The data: address gives the second frame an origin of its own, and base64 keeps the
    // quotes inside its HTML from ending the src attribute.
    framed.write(
        "<html><body><p>framed</p><script>window.__probes = [];"
        "window.addEventListener('message', function (e) { window.__probes.push(e.data); });"
        "</script><iframe id=\"outside\" src=\"" +
        QUrl::fromLocalFile(outside.fileName()).toEncoded() +
        "\"></iframe><iframe id=\"other\" src=\"data:text/html;base64," +
        FramePage("other").toBase64() + "\"></iframe></body></html>");
    framed.close();
    const QUrl page = QUrl::fromLocalFile(framed.fileName());
    view.Pane().Navigate(page);
    // The address alone is not enough, as it changes before the new document is there; readyState
    // tells that the frames have loaded too.
    ASSERT_TRUE(WaitFor([&] {
        return view.Pane().url() == page &&
               PageValue(view, QStringLiteral("document.readyState")).toString() ==
                   QStringLiteral("complete");
    })) << view.Pane().url().toString().toStdString();
    // The frame of another origin reports what it found; the outside page is never there.
    ASSERT_TRUE(WaitFor([&] {
        return PageValue(view, QStringLiteral("String(window.__probes.length)")).toString() !=
               QStringLiteral("0");
    }));
    // Time for anything the frames set off to arrive.
    WaitFor([] { return false; }, 1500);
    // Joined into one text, so the checks below cover the messages of either frame, in whatever
    // order they came.
    const QString probes =
        PageValue(view, QStringLiteral("window.__probes.join('\\n')")).toString();
    EXPECT_TRUE(probes.contains(QStringLiteral("\"parent\":\"blocked\""))) << probes.toStdString();
    EXPECT_FALSE(probes.contains(QStringLiteral("\"parent\":\"object\""))) << probes.toStdString();
    EXPECT_NE(PageValue(view, QStringLiteral("(function(){try{return document.getElementById("
                                             "'outside').contentDocument.body.innerText;}"
                                             "catch(e){return 'blocked';}})()"))
                  .toString(),
              QStringLiteral("outside"));
    // A create message that got through from a probe would have raised this count during the
    // pause.
    EXPECT_EQ(channel->ObjectCount(), 0) << "a frame created an object";
    EXPECT_EQ(view.Pane().url(), page) << "a frame's command link ran";
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// A window that an untrusted page opened reaches its opener's window whatever that shows: it goes
// as the pane leaves the page, before a trusted page (with the bridge) comes in its place.
TEST_F(PageBridgeGuiTest, AWindowThatAnUntrustedPageOpenedGoesWithIt) {
    // Added with |= to keep the other flags, and set before the view is built. Without a window
    // opening, the wait for opened() below would fail.
    registry.Config().BrowserFlags |= 1;  // pages may open windows
    QueryContext context;
    context.Catalog.Registry = &registry;
    context.Catalog.TempDir = temp.path();
    globals.QueryServer = std::make_shared<qSrv>(context, temp.path());
    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(600, 400);
    view.show();
    auto* channel = view.Pane().findChild<ScriptChannel*>();
    ASSERT_NE(channel, nullptr);

    // The opened window keeps trying its opener's bridge.
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(QStringLiteral("opener.htm")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    // The written window shares the opener's origin and tries every 20 ms. It acts only once the
    // opener has QRove and its body reads exactly 'trusted', and then leaves two traces: a changed
    // title and a created object. The catch keeps the timer going while the opener is between
    // documents. The escaped slash in the inner closing tag keeps the HTML parser from ending the
    // outer script there.
    outside.write(
        "<html><body><p>outside</p><script>"
        "var w = window.open('', 'probe');"
        "w.document.write('<script>setInterval(function () { try {"
        " var q = opener.QRove; if (q && opener.document.body.innerText === \\'trusted\\') {"
        " opener.document.title = \\'reached\\'; q.create(\\'QRove.qClient\\'); }"
        " } catch (e) {} }, 20);<\\/script>');"
        "w.document.close();"
        "</script></body></html>");
    outside.close();
    QFile trusted(temp.filePath(QStringLiteral("trusted.htm")));
    ASSERT_TRUE(trusted.open(QIODevice::WriteOnly));
    // The body must be exactly the word the timer waits for, and the title is the value it would
    // overwrite.
    trusted.write("<html><head><title>page</title></head><body>trusted</body></html>");
    trusted.close();

    // Finds a pane that is a top-level widget and not the view's own; gives a null pointer when
    // there is none.
    const auto opened = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* pane = qobject_cast<WebEnginePane*>(widget);
            if (pane != nullptr && pane != &view.Pane())
                return QPointer<WebEnginePane>(pane);
        }
        return QPointer<WebEnginePane>();
    };
    view.Pane().Navigate(QUrl::fromLocalFile(outside.fileName()));
    ASSERT_TRUE(WaitFor([&] { return !opened().isNull(); })) << "no window opened";
    // A QPointer becomes null by itself when the widget is deleted, which is what the later check
    // relies on; a plain pointer would dangle.
    QPointer<WebEnginePane> window = opened();
    const QUrl page = QUrl::fromLocalFile(trusted.fileName());
    view.Pane().Navigate(page);
    ASSERT_TRUE(WaitFor([&] {
        return view.Pane().url() == page &&
               PageValue(view, QStringLiteral("document.readyState")).toString() ==
                   QStringLiteral("complete");
    }));
    // Time for the window's tries.
    WaitFor([] { return false; }, 1000);
    // The pause before this gave a surviving window room for about fifty tries (1000 ms at 20 ms
    // each), so the title and object checks below had time to fail.
    EXPECT_TRUE(window.isNull()) << "the window is still open";
    EXPECT_EQ(PageValue(view, QStringLiteral("document.title")).toString(), u"page");
    EXPECT_EQ(channel->ObjectCount(), 0) << "the window created an object";
    // Does nothing when the window has gone; otherwise it removes it so that it cannot carry over
    // into later tests.
    delete window.data();
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The reader saves the page shown only inside the folders the program may write to (the export
// folders): a name elsewhere, or a link there that leads elsewhere, writes nothing.
TEST_F(PageBridgeGuiTest, APageIsSavedOnlyInsideTheFoldersGiven) {
    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(400, 300);
    view.show();
    WebEnginePane& pane = view.Pane();
    QFile shown(temp.filePath(QStringLiteral("shown.htm")));
    ASSERT_TRUE(shown.open(QIODevice::WriteOnly));
    shown.write("<html><head><title>pagina</title></head><body><p>saved text</p></body></html>");
    shown.close();
    pane.Navigate(QUrl::fromLocalFile(shown.fileName()));
    ASSERT_TRUE(WaitFor([&] {
        return pane.url() == QUrl::fromLocalFile(shown.fileName()) && !pane.Busy() &&
               PageValue(view, QStringLiteral("document.readyState")).toString() == u"complete";
    }));
    QTemporaryDir exportDir;
    QTemporaryDir elsewhere;
    // This file is not created: the link points at a name that does not exist yet, so a save that
    // followed the link would make it appear.
    const QString victim = elsewhere.filePath(QStringLiteral("victim.htm"));
    // Must succeed, or link.htm would be an ordinary free name inside the export folder, where
    // saving is allowed.
    ASSERT_TRUE(QFile::link(victim, exportDir.filePath(QStringLiteral("link.htm"))));
    QString answer;
    QString offered;
    // Stands in for the save dialog. Both variables are captured by reference, so the test changes
    // the reader's answer between calls and sees the name last offered.
    pane.SetSaveChooser([&](const QStringList&, const QString& name, const QString&) {
        offered = name;
        return answer;
    });
    // Three ways out of the folder: a plain path elsewhere, a link inside it that leads out, and a
    // path that begins with the folder but climbs out, as /tmp/a/../x.htm is really /tmp/x.htm.
    for (const QString& name : {elsewhere.filePath(QStringLiteral("out.htm")),
                                exportDir.filePath(QStringLiteral("link.htm")),
                                exportDir.filePath(QStringLiteral("../x.htm"))}) {
        SCOPED_TRACE(name.toStdString());
        answer = name;
        // SaveAs answers true when nothing is saved and false when the save goes ahead.
        EXPECT_TRUE(pane.SaveAs({exportDir.path()}));
    }
    EXPECT_TRUE(pane.SaveAs({})) << "no folder to save in";
    answer = exportDir.filePath(QStringLiteral("page.htm"));
    // A folder that does not exist does not spoil the list: the answer lies in the second folder,
    // and that is enough.
    EXPECT_FALSE(pane.SaveAs({QStringLiteral("/nonexistent-folder"), exportDir.path()}));
    // The offered name is the first folder of the list, existing or not, joined with the page's
    // title, without an extension.
    EXPECT_EQ(offered, QStringLiteral("/nonexistent-folder/pagina"));
    // SaveAs returns before the file is written. A missing file has size 0 too, so this waits for
    // both creation and content.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(answer).size() > 0; }));
    QFile saved(answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("saved text"));
    WaitFor([] { return false; }, 300);
    // Checked after a further pause, so that a late write from one of the refused saves would show
    // up as out.htm or victim.htm.
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty())
        << QDir(elsewhere.path()).entryList(QDir::Files).join(u' ').toStdString();
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// A page's answer belongs to that page: once the pane goes to another document, the answers the
// first one still owes never come, and its calls are refused.
TEST_F(PageBridgeGuiTest, AnAnswerForAPageThatWentNeverComes) {
    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(400, 300);
    view.show();
    WebEnginePane& pane = view.Pane();
    auto* channel = pane.findChild<ScriptChannel*>();
    ASSERT_NE(channel, nullptr);
    QFile first(temp.filePath(QStringLiteral("first.htm")));
    QFile second(temp.filePath(QStringLiteral("second.htm")));
    // Both files have the same content, so the two pages can be told apart only by address.
    for (QFile* file : {&first, &second}) {
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        file->write("<html><body><p>page</p></body></html>");
        file->close();
    }
    // Waits until the given file is the loaded document and the pane is idle; gives false if that
    // does not happen in time.
    const auto shown = [&](const QFile& file) {
        return WaitFor([&] {
            return pane.url() == QUrl::fromLocalFile(file.fileName()) && !pane.Busy() &&
                   PageValue(view, QStringLiteral("document.readyState")).toString() ==
                       QStringLiteral("complete");
        });
    };
    pane.Navigate(QUrl::fromLocalFile(first.fileName()));
    ASSERT_TRUE(shown(first));
    bool answered = false;
    pane.RunScript(QStringLiteral("1"), [&](const QVariant&) { answered = true; });
    // Proves that the callback does fire for a page that stays, so that its silence further down
    // means something.
    ASSERT_TRUE(WaitFor([&] { return answered; })) << "the page shown answers";
    EXPECT_TRUE(channel->Trusted());

    answered = false;
    // The script is started and the pane sent away without running the event loop in between, so
    // the answer is still owed when the navigation begins.
    pane.RunScript(QStringLiteral("1"), [&](const QVariant&) { answered = true; });
    pane.Navigate(QUrl::fromLocalFile(second.fileName()));
    // Checked straight after Navigate, before any waiting: the channel withdraws the old page's
    // standing at once, not when the new document arrives. It is granted again once the second
    // page is shown.
    EXPECT_FALSE(channel->Trusted()) << "the page going may still call";
    ASSERT_TRUE(shown(second));
    WaitFor([] { return false; }, 300);
    EXPECT_FALSE(answered) << "the first page's answer reached the second";
    EXPECT_TRUE(channel->Trusted());
}

// Every refused call of the page bridge that shows the reader a box, made a hundred times in a
// loop by a program's own page: at most one box for each, and each call answers its failure to
// the script. A command link the page follows again and again that fails the same way likewise.
TEST_F(PageBridgeGuiTest, APageLoopingOnARefusedCallShowsOneBox) {
    QStringList boxes;
    // Boxes reach the reader by two routes, this handler and the dialogs made by NewMessageDialog.
    // Both note their text in the same list and need no click, so the counts below cover either
    // route.
    KxRtxOle::Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotedBox>(boxes); };
    globals.QueryServer = std::make_shared<qSrv>(QueryContext(), temp.path());
    MainFrmView view(globals, MainWindowParts::Maker());
    // A fatal failure inside a helper leaves only the helper; this wrapper makes it end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    ASSERT_TRUE(WaitFor([&] { return !view.Logic().HtmlWebByProgram; }));
    // Kept to check at the end that the failing command link did not move the pane to another
    // page.
    const QString home = view.Pane().url().toLocalFile();

    struct Refused {
        // Script text placed after "c." in the loop; failure below holds the expected result as
        // JSON text, so an empty string is written as two quotes.
        const char* call;
        // What a failed call answers.
        const char* failure;
    };
    // The script creates only the list M with one entry. 2147483647, the largest qint32, is thus
    // far past its end, and NOPE names no list at all. Calls that would return text fail with an
    // empty string, the others with true.
    const std::vector<Refused> table = {
        {"PopupRemove('M', 2147483647)", "true"},
        {"PopupRemove('NOPE', 1)", "true"},
        {"PopupSelect('NOPE', 0)", "true"},
        {"PopupAppend('NOPE', 'a', 'b', '')", "true"},
        {"PopupShow('NOPE', 0)", "true"},
        {"ListShow('NOPE', '')", "true"},
        {"PopupItem('NOPE', 0, '', '')", "true"},
        {"PopupItemValue('NOPE', 0)", "\"\""},
        {"PopupItemCaption('NOPE', 0)", "\"\""},
        {"CompleteDocument(9)", "true"},
        {"OpenBrowse('DEMO', 'TITLES', '')", "true"},
        {"Shelf('', '', '', '', '', 0)", "true"},
    };
    for (const Refused& row : table) {
        SCOPED_TRACE(row.call);
        // Emptied for each row, so the limit of one box applies to a single kind of call.
        boxes.clear();
        // Answers are tallied by their JSON text, so a run that fails throughout gives {"true":
        // 100}. One odd answer would add a second key, as in {"true": 99, "false": 1}, and an
        // exception gives an error entry; either fails the comparison.
        const QJsonObject answer = RunInPage(
            view, QStringLiteral("(async function () {"
                                 "  try {"
                                 "    const c = await QRove.create('QRove.qClient');"
                                 "    await c.PopupCreate('M');"
                                 "    await c.PopupAppend('M', 'uno', '1', 'k1');"
                                 "    const answers = {};"
                                 "    for (let i = 0; i < 100; ++i) {"
                                 "      const a = JSON.stringify((await c.%1).result);"
                                 "      answers[a] = (answers[a] || 0) + 1;"
                                 "    }"
                                 "    window.__bridge = JSON.stringify(answers);"
                                 "  } catch (e) {"
                                 "    window.__bridge = JSON.stringify({error: String(e.message)});"
                                 "  }"
                                 "})();")
                      .arg(QLatin1String(row.call)));
        EXPECT_EQ(answer, (QJsonObject{{QLatin1String(row.failure), 100}}))
            << QJsonDocument(answer).toJson().toStdString();
        // At most one, not exactly one, since a call may fail without showing a box.
        EXPECT_LE(boxes.size(), 1) << boxes.join(u'|').toStdString();
    }
    // The page's command link to something the program cannot open.
    boxes.clear();
    // The link is clicked a hundred times within one script run, and the closing 1 gives the
    // script a simple value to return.
    PageValue(view, QStringLiteral("var a = document.createElement('a');"
                                   "a.href = 'DVQ:NOPE=1'; a.id = 'qrnope';"
                                   "document.body.prepend(a);"
                                   "for (var i = 0; i < 100; ++i) a.click(); 1"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
    WaitFor([] { return false; }, 500);
    // Exactly one here: the wait has already seen the first box, and the pause gave further ones
    // time to appear.
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_EQ(view.Pane().url().toLocalFile(), home);
    EXPECT_TRUE(closes.isEmpty());
}

}  // namespace
