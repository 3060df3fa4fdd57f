/*
 * Drives the main window's web client against a fake window: opening an address through a
 * definition, checking typed and page-chosen addresses against its protocols, running commands and
 * closing the pane. Each test starts after logon and FirstStep, with a menu view on top of the
 * stack at level 2. Open then runs a web client action through Configure, and an address shown in
 * the pane adds a view at level 3. Results are read from the frame, its stack and the fake's
 * counters and recorded URLs. Open, Configure, FirstStep and the address checks return true for
 * failure or refusal, so ASSERT_FALSE means success.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/modLogSvr.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/ui/LogWriter.h"

namespace Utility = KxRtxOle::Utility;
using namespace qlcModule;
using namespace MainFrmLayout;

namespace {

// Holds one logged-on main window per test. The members are destroyed in reverse order, so frm
// goes before the window, globals and registry it works with; keep it declared after them.
class MainFrmWebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject&) {
            QJsonArray databases = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = databases[0].toObject();
            // Definitions are numbered from 1 in this order: OPAC 1, EXT 2, ANY 3, WEB 4, BARE 5.
            // Tests compare and set WebClientNo by these numbers, so a new definition belongs at
            // the end, and OPAC must stay first because it serves addresses that name no
            // definition.
            db[QStringLiteral("WebClients")] = QJsonArray{
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("OPAC")},
                            {QStringLiteral("AddressBar"), true},
                            {QStringLiteral("StatusBar"), true},
                            {QStringLiteral("FontSize"), -3},
                            {QStringLiteral("Protocols"),
                             QJsonArray{QStringLiteral("HTTP"), QStringLiteral("FILE")}},
                            {QStringLiteral("Buttons"), QJsonArray{QStringLiteral("BACK")}}},
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("EXT")},
                            {QStringLiteral("Flags"), 2}},
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("ANY")},
                            {QStringLiteral("Buttons"), QJsonArray{QStringLiteral("BACK")}}},
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("WEB")},
                            {QStringLiteral("Buttons"), QJsonArray{QStringLiteral("BACK")}},
                            {QStringLiteral("Protocols"),
                             QJsonArray{QStringLiteral("http"), QStringLiteral("HTTPS")}}},
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("BARE")}}};
            // The web client's toolbar shows the button BACK.
            db[QStringLiteral("Buttons")] =
                QJsonArray{QJsonObject{{QStringLiteral("Key"), QStringLiteral("BACK")}}};
            // Qt's JSON values are copies, so the changed database has to be stored back into the
            // array, and the array into the root, or the definitions would be lost.
            databases[0] = db;
            root[QStringLiteral("Databases")] = databases;
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        // Dialogs and plain message boxes both write to boxes, so a test can prove that the reader
        // saw nothing by finding one list empty.
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(boxes); };
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
        // Sizes chosen so that each bar can be told apart in the layout results: 600 high less the
        // toolbar's 60 and the status bar's 20 leaves 520 for the pane.
        window.metrics.Client = QSize(800, 600);
        window.metrics.StatusBarHeight = 20;
        window.metrics.MainToolbarHeight = 60;
        window.metrics.AddressBarHeight = 21;
        frm = std::make_unique<MainFrm>(globals, window);
        ASSERT_FALSE(frm->FirstStep());
    }
    // The handler installed in SetUp captures this fixture and is not owned by it, so it must be
    // taken out before the fixture is destroyed.
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // Runs a web client action the way the window does, with an argument of the form NAME::address
    // or an address alone. Returns Configure's result, true on failure; the stop answer is dropped
    // because no test using this helper needs it.
    bool Open(const QString& arg) {
        ActionRecord rec;
        rec.Action = ActionNo::WebClient;
        rec.ActionArg = arg;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    QStringList boxes;
};

}  // namespace

TEST_F(MainFrmWebClientTest, NamedDefinitionOpensItsAddressInThePane) {
    // Set before opening so that the last check can show the web client did not overwrite it.
    frm->Stack().NavigateTarget = QStringLiteral("main");
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/site/index.htm")));
    EXPECT_EQ(StackLevel(frm->Stack()), 3);
    const qcliStack* top = StackTop(frm->Stack());
    EXPECT_EQ(top->Action, ActionNo::WebClient);
    // The description is the bare prefix at this point: nothing follows it right after opening,
    // before any page has reported itself complete.
    EXPECT_EQ(top->Desc, QStringLiteral("WWW: "));
    EXPECT_EQ(top->UrlPos(), 1);
    EXPECT_EQ(window.web.Url().toLocalFile(), QStringLiteral("/srv/site/index.htm"));
    // ANY is the third definition, and the number counts from 1.
    EXPECT_EQ(frm->WebClientNo, 3);
    EXPECT_EQ(frm->WebHome, QStringLiteral("/srv/site/index.htm"));
    EXPECT_EQ(frm->FormFlags, MainToolbar | WebClientPane);
    EXPECT_TRUE(window.applied.WebClientTouched);
    // The pane takes the full width and the height left by the bars: 600 - 60 - 20 = 520. ANY asks
    // for no address bar, so none of its 21 is taken off.
    EXPECT_EQ(window.applied.WebClientPane.Geometry, QRect(0, 0, 800, 520));
    EXPECT_FALSE(window.applied.MainPane.Visible);
    EXPECT_TRUE(window.web.silent);
    // The main pane's navigation state is the main pane's.
    EXPECT_EQ(frm->Stack().NavigateTarget, QStringLiteral("main"));
}

TEST_F(MainFrmWebClientTest, AddressAloneTakesTheFirstDefinition) {
    // Without a NAME:: part the whole argument is the address, and definition 1, OPAC, applies.
    // Its AddressBar and StatusBar settings explain the two extra form flags below.
    ASSERT_FALSE(Open(QStringLiteral("/srv/a.htm")));
    EXPECT_EQ(frm->WebClientNo, 1);
    EXPECT_EQ(frm->FormFlags, MainToolbar | WebClientPane | AddressBar | BrowserStatus);
    EXPECT_EQ(window.applied.AddressBar.Geometry, QRect(0, 0, 800, 21));
    // A negative font size is the default 2, the smallest level's 8 points.
    EXPECT_FLOAT_EQ(frm->WebFontSize, 8.0F);
}

// A web client whose definition has no buttons keeps the (empty) main toolbar in the layout.
TEST_F(MainFrmWebClientTest, DefinitionWithoutButtonsKeepsTheToolbarInTheLayout) {
    ASSERT_FALSE(Open(QStringLiteral("BARE::/srv/a.htm")))
        << Utility::LastErrorText().toStdString();
    EXPECT_EQ(frm->FormFlags, MainToolbar | WebClientPane);
}

TEST_F(MainFrmWebClientTest, UnknownDefinitionFails) {
    qint32 position = -1;
    ActionRecord rec;
    rec.ActionArg = QStringLiteral("NONE::/srv/a.htm");
    // Calls the opener directly to see its position output. It starts at -1, so the 0 below must
    // have been written by the failing call, and the stack still at level 2 shows that no view was
    // added.
    EXPECT_TRUE(WebClientOpen(frm->Stack(), registry, rec, position));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
}

TEST_F(MainFrmWebClientTest, BrowserApplicationDefinitionLeavesTheWindowAlone) {
    const qint32 flags = frm->FormFlags;
    // EXT has Flags 2, which sends the address to the window's external opener instead of a pane.
    // No pane is created, no view is pushed and the form flags stay as they were.
    ASSERT_FALSE(Open(QStringLiteral("EXT::http://example.org/")));
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
    EXPECT_EQ(window.opened, QList<QUrl>{QUrl(QStringLiteral("http://example.org/"))});
    EXPECT_EQ(window.webCreates, 0);
    EXPECT_EQ(frm->FormFlags, flags);
}

TEST_F(MainFrmWebClientTest, TypedAddressesAreCheckedAgainstTheProtocols) {
    // The first definition applies here, with the protocols HTTP and FILE.
    ASSERT_FALSE(Open(QStringLiteral("/srv/a.htm")));
    struct Case {
        const char* typed;
        bool refused;
        const char* shown;
    };
    for (const Case c : {Case{"docs/index.htm", false, "HTTP://docs/index.htm"},
                         Case{" file :/srv/x.htm", false, " file :/srv/x.htm"},
                         Case{"ftp://host/x", true, "ftp://host/x"}}) {
        QString url = QLatin1String(c.typed);
        EXPECT_EQ(frm->WebClientCheckUrl(url), c.refused) << c.typed;
        EXPECT_EQ(url, QLatin1String(c.shown)) << c.typed;
    }
}

// What the reader types opens as an address bar reads it: a name without a scheme is a web page,
// a path from the root a file, an address with a scheme itself.
TEST_F(MainFrmWebClientTest, TypedAddressesOpenAsAnAddressBarReadsThem) {
    struct Case {
        const char* client;
        const char* typed;
        const char* opened;
    };
    const Case cases[] = {
        {"ANY", "www.example.org/x", "http://www.example.org/x"},
        {"ANY", "/srv/b.htm", "file:///srv/b.htm"},
        {"ANY", "about:blank", "about:blank"},
        {"ANY", "https://example.org/y?q=1", "https://example.org/y?q=1"},
        {"OPAC", "www.example.org/x", "http://www.example.org/x"},
        {"WEB", "www.example.org/z", "http://www.example.org/z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.client) + " " + c.typed);
        ASSERT_FALSE(Open(QLatin1String(c.client) + QStringLiteral("::/srv/a.htm")));
        frm->cmbAddress_Enter(QLatin1String(c.typed));
        EXPECT_EQ(window.web.Url(), QUrl(QLatin1String(c.opened)));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    }
}

TEST_F(MainFrmWebClientTest, AddressListKeepsTheNewestTwentyOne) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/a.htm")));
    // One more than fits. After 22 entries the list runs from 22.htm down to 2.htm, 21 in all, and
    // 1.htm has dropped off the end.
    for (int i = 1; i <= 22; ++i)
        frm->cmbAddress_Enter(QStringLiteral("/srv/%1.htm").arg(i));
    EXPECT_EQ(frm->AddressList().size(), MainFrm::kAddressListMax);
    EXPECT_EQ(frm->AddressList().first(), QStringLiteral("/srv/22.htm"));
    EXPECT_EQ(frm->AddressList().last(), QStringLiteral("/srv/2.htm"));
    // The window's copy of the list must follow the frame's on each change.
    EXPECT_EQ(window.addressList, frm->AddressList());
    EXPECT_EQ(window.web.Url().toLocalFile(), QStringLiteral("/srv/22.htm"));
    // One already there keeps its place.
    frm->cmbAddress_Enter(QStringLiteral("/SRV/5.HTM"));
    // Entries are compared without regard to case, so /SRV/5.HTM counts as /srv/5.htm and is
    // neither added nor moved to the front.
    EXPECT_EQ(frm->AddressList().first(), QStringLiteral("/srv/22.htm"));
}

TEST_F(MainFrmWebClientTest, HomeAndClose) {
    // The parts after @@ are options and not part of the address: going home below leads to
    // /srv/home.htm alone.
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/home.htm@@0@@_top")));
    window.web.Navigate(QUrl::fromLocalFile(QStringLiteral("/srv/elsewhere.htm")));
    EXPECT_FALSE(frm->WebClientHome());
    EXPECT_EQ(window.web.Url().toLocalFile(), QStringLiteral("/srv/home.htm"));
    // Set by hand so that the reset to 0 has something to clear. Closing waits once for the pane
    // to stop, then releases it.
    frm->WebClientFlags = 1;
    frm->WebClientClose();
    EXPECT_EQ(window.web.waits, QList<qint32>{KXCliMod::kStopWaitMs});
    EXPECT_EQ(window.webReleases, 1);
    EXPECT_EQ(frm->WebClientFlags, 0);
}

TEST_F(MainFrmWebClientTest, PagesOfTheWebClientEnterItsFrameHistory) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/a.htm")));
    // Starts as true so that the false checked below must come from the call.
    bool byProgram = true;
    ASSERT_FALSE(frm->DocumentComplete(window.web, QStringLiteral("W"),
                                       QStringLiteral("/srv/a.htm"), QStringList(), byProgram));
    EXPECT_FALSE(byProgram);
    // The position was already 1 after opening, so the arrival of that same first page must not
    // count as a second step.
    EXPECT_EQ(StackTop(frm->Stack())->UrlPos(), 1);
}

TEST_F(MainFrmWebClientTest, PaneNavigationsPassTheProtocolsToo) {
    using Kind = BrowserPane::NavigationKind;
    // WEB allows http and HTTPS, in mixed spelling on purpose: the https address in the table must
    // match HTTPS whatever the case.
    ASSERT_FALSE(Open(QStringLiteral("WEB::/srv/a.htm")));
    struct Case {
        const char* url;
        Kind kind;
        bool refused;
    };
    // The same file address passes as Program or History and is refused as Link, Other or
    // Redirect, so the kind decides before the protocol does. about:blank passes although no
    // protocol lists it, while data: is refused.
    for (const Case c : {
             // The program's own addresses and the pane's history are not the page's doing.
             Case{"file:///srv/a.htm", Kind::Program, false},
             Case{"file:///srv/a.htm", Kind::History, false},
             Case{"file:///etc/passwd", Kind::Link, true},
             Case{"FILE:///etc/passwd", Kind::Other, true},
             Case{"file:///etc/passwd", Kind::Redirect, true},
             Case{"data:text/html,<p>x</p>", Kind::Other, true},
             Case{"ftp://host/x", Kind::Link, true},
             Case{"http://127.0.0.1/x.htm", Kind::Link, false},
             Case{"https://127.0.0.1/x.htm", Kind::Redirect, false},
             Case{"about:blank", Kind::Other, false},
         }) {
        EXPECT_EQ(frm->WebClientUrlRefused(QLatin1String(c.url), c.kind), c.refused) << c.url;
        frm->WebClientByProgram = false;
        // Starts as the opposite of the expected answer, so the handler has to write it in both
        // cases; leaving it alone would fail the test.
        bool cancel = !c.refused;
        frm->mBrowser_BeforeNavigate2(QLatin1String(c.url), c.kind, cancel);
        EXPECT_EQ(cancel, c.refused) << c.url;
        // A refused navigation loads nothing: no page load is under way.
        EXPECT_EQ(frm->WebClientByProgram, !c.refused) << c.url;
    }
    // Refusals of a page's own navigation are silent. The reader gets the list of allowed
    // protocols only when WebClientProtocolsShow is called, as next, and sees it in the
    // definition's own spelling.
    EXPECT_TRUE(boxes.isEmpty());
    frm->WebClientProtocolsShow();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\r\nhttp, HTTPS"))) << boxes[0].toStdString();

    // Without protocols every address goes; without a definition none that a page chose.
    frm->WebClientNo = 3;
    EXPECT_FALSE(frm->WebClientUrlRefused(QStringLiteral("file:///etc/passwd"), Kind::Link));
    frm->WebClientNo = 0;
    EXPECT_TRUE(frm->WebClientUrlRefused(QStringLiteral("http://127.0.0.1/"), Kind::Link));
    EXPECT_FALSE(frm->WebClientUrlRefused(QStringLiteral("http://127.0.0.1/"), Kind::Program));
}

TEST_F(MainFrmWebClientTest, RefusedLinkAndNewWindowKeepTheAddressList) {
    // Fills the list to exactly its limit of 21: twenty pages and one refused file address. The
    // last typed address differs from 7.htm only in case and so must not push anything out.
    ASSERT_FALSE(Open(QStringLiteral("WEB::http://127.0.0.1/home.htm")));
    QStringList typed;
    for (int i = 1; i <= 20; ++i)
        typed.append(QStringLiteral("http://127.0.0.1/%1.htm").arg(i));
    // A refused address enters the list; one differing only in case is no new entry.
    typed.append(QStringLiteral("file:///etc/passwd"));
    typed.append(QStringLiteral("HTTP://127.0.0.1/7.HTM"));
    for (const QString& address : typed)
        frm->cmbAddress_Enter(address);
    QStringList expected;
    // Newest first, so the pages run from 20 down to 1 and the refused file address, typed after
    // them, stands in front.
    for (int i = 20; i >= 1; --i)
        expected.append(QStringLiteral("http://127.0.0.1/%1.htm").arg(i));
    expected.prepend(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(frm->AddressList(), expected);
    // A refused address that was typed is reported, unlike a refused link. The one message belongs
    // to the file address.
    EXPECT_EQ(boxes.size(), 1);
    // The one already listed was still shown; the refused one not.
    EXPECT_EQ(window.web.Url(), QUrl(QStringLiteral("HTTP://127.0.0.1/7.HTM")));
    EXPECT_FALSE(window.web.navigated.contains(QUrl(QStringLiteral("file:///etc/passwd"))));

    // A link of the page to a file and a new window: both refused, the list as it was.
    bool cancel = false;
    frm->mBrowser_BeforeNavigate2(QStringLiteral("file:///etc/passwd"),
                                  BrowserPane::NavigationKind::Link, cancel);
    EXPECT_TRUE(cancel);
    // True means the new window is refused. Neither this nor the refused link may touch the list,
    // which holds what the reader typed.
    EXPECT_TRUE(frm->WebBrowserFilterNewWindow(false));
    EXPECT_EQ(frm->AddressList(), expected);
    EXPECT_EQ(window.addressList, expected);

    // The 22nd different address pushes the oldest out.
    frm->cmbAddress_Enter(QStringLiteral("https://127.0.0.1/new.htm"));
    ASSERT_EQ(frm->AddressList().size(), MainFrm::kAddressListMax);
    EXPECT_EQ(frm->AddressList().first(), QStringLiteral("https://127.0.0.1/new.htm"));
    // The list was full with 1.htm at its end, so that entry leaves and 2.htm becomes the last.
    EXPECT_EQ(frm->AddressList().last(), QStringLiteral("http://127.0.0.1/2.htm"));
}

TEST_F(MainFrmWebClientTest, CommandTableKeywords) {
    QList<qint32> closes;
    globals.CloseWin = [&closes](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/home.htm")));
    // Marks the popup menu as ready, so that the POPUP command has one to show.
    frm->PopupBuilt = true;
    const float pageFont = frm->PageFontSize;
    // The recorded error trail as one string. Empty means the command left no error behind, which
    // is how commands without effect here are told from failing ones.
    const auto trail = [] { return Utility::LastErrorTrail().join(QLatin1Char('|')); };
    // Recorded by the pane's routine and passed on by the table.
    const auto failedIn = [&](const char* routine) {
        const QString text = Utility::LastErrorText();
        return text.contains(QLatin1String(routine)) &&
               text.contains(QStringLiteral("< MainFrm.ExecuteCmdWebClient"));
    };
    // Pairs a keyword with the effect it must have. The lambdas capture by reference and run after
    // the command, so they see the state it left.
    struct Case {
        const char* cmd;
        std::function<bool()> happened;
    };
    // The order matters, because all cases share one window and some counters are not reset
    // between them: a count of 1 for STOP or COPY holds as long as each runs once. CLOSE must stay
    // last, since it removes the pane the others need.
    const Case cases[] = {
        // The pane's own commands; the test pane has no history and no save dialog.
        {"BACK", [&] { return failedIn("KXCliMod.HtmlBack"); }},
        {"FORWARD", [&] { return failedIn("KXCliMod.HtmlForward"); }},
        {"SAVE", [&] { return failedIn("KXCliMod.HtmlSave"); }},
        {"REFRESH", [&] { return window.web.refreshes == 1; }},
        {"STOP", [&] { return window.web.stops == 1; }},
        {"COPY", [&] { return window.web.copies == 1 && window.pane.copies == 0; }},
        {"EXPORT", [&] { return failedIn("MainFrm.ExportHtml"); }},
        // The find dialog, which the test window cannot show, was asked for.
        {"FIND", [&] { return boxes.size() == 1; }},
        {"FINDNEXT", [&] { return boxes.size() == 1; }},
        // The web client's own text size, one step up; the main panes' stays.
        {"FONT",
         [&] {
             return frm->WebFontSize > 8.0F && frm->PageFontSize == pageFont &&
                    window.web.refreshes == 1;
         }},
        {"OTHER", [&] { return window.toolsShown == 1; }},
        {"POPUP", [&] { return window.popups == 1; }},
        {"QUIT", [&] { return closes == QList<qint32>{1}; }},
        {"HELP",
         [&] { return trail().isEmpty() && boxes.isEmpty() && window.web.navigated.size() == 1; }},
        {"HISTORY", [&] { return trail().isEmpty() && window.historyLoads == 0; }},
        {"INFO", [&] { return trail().isEmpty(); }},
        {"MAIL", [&] { return trail().isEmpty(); }},
        {"MEMORYFOLDER", [&] { return trail().isEmpty(); }},
        {"NEXTREC", [&] { return trail().isEmpty(); }},
        // CLOSEALL stays in the view and goes to its home page.
        {"CLOSEALL",
         [&] {
             return StackLevel(frm->Stack()) == 3 && window.web.navigated.size() == 2 &&
                    window.web.Url().toLocalFile() == QStringLiteral("/srv/home.htm");
         }},
        // CLOSE removes the pane and goes back one view.
        {"CLOSE",
         [&] {
             return window.webReleases == 1 && frm->WebClientFlags == 0 &&
                    StackLevel(frm->Stack()) == 2;
         }},
    };
    for (const Case& c : cases) {
        Utility::ErrorClear();
        boxes.clear();
        window.web.refreshes = 0;
        // Keeps just the navigation that opened the pane. HELP must leave it at 1, while CLOSEALL
        // adds the trip home and makes it 2.
        window.web.navigated.resize(1);
        // The table answers 0 even where the pane's routine failed; the failure shows only in the
        // recorded error.
        EXPECT_EQ(frm->ExecuteCmdWebClient(QLatin1String(c.cmd), {}, false), 0) << c.cmd;
        EXPECT_TRUE(c.happened()) << c.cmd << " " << Utility::LastErrorText().toStdString();
    }
}

TEST_F(MainFrmWebClientTest, FailedCommandIsNoCriticalError) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/home.htm")));
    // Button tags carry the command between the comma and the equals sign. SAVE and BACK fail in
    // the test pane; STOP sits between them to show that a failed command does not block the next
    // one.
    for (const char* tag : {"1,SAVE=", "1,STOP=", "1,BACK="})
        frm->tlbrMain_ButtonClick(QLatin1String(tag));
    EXPECT_EQ(window.web.stops, 1);
    // No message, and the view stays.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(StackLevel(frm->Stack()), 3);
    EXPECT_EQ(StackTop(frm->Stack())->Action, ActionNo::WebClient);
}

TEST_F(MainFrmWebClientTest, ClosingRemovesThePaneAndOpeningMakesANewOne) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/home.htm")));
    EXPECT_EQ(window.webCreates, 1);
    // Goes through the general ExecuteCmd rather than the web client's table, so this also covers
    // the hand-over of CLOSE while a web client view is on top.
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("CLOSE"), {}, false), 0);
    EXPECT_EQ(window.webReleases, 1);
    EXPECT_EQ(StackTop(frm->Stack())->Action, ActionNo::Menu);
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/home.htm")));
    // The second opening must create its own pane, since the first was released and not kept for
    // reuse.
    EXPECT_EQ(window.webCreates, 2);
}

TEST_F(MainFrmWebClientTest, StrayPageLeavesTheMainPaneCycle) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/a.htm")));
    frm->WebClientClose();
    // The pane is gone, and going back now leaves its view too, so the main pane is the current
    // one when the late page arrives.
    ASSERT_EQ(frm->Back(), false);
    // The main pane's navigation waits for its page; a late web-client page comes first.
    frm->Stack().NavigateFlags = 0x2;
    frm->Stack().NavigateTarget = QStringLiteral("main");
    frm->DocumentLoaded = false;
    // The late page must be answered with false and must leave the three values set above alone.
    // If it were taken for the main pane's page, the main pane would stop waiting for its own.
    bool byProgram = true;
    ASSERT_FALSE(frm->DocumentComplete(window.web, QStringLiteral("W"),
                                       QStringLiteral("/srv/late.htm"), QStringList(), byProgram));
    EXPECT_FALSE(byProgram);
    EXPECT_EQ(frm->Stack().NavigateFlags, 0x2);
    EXPECT_EQ(frm->Stack().NavigateTarget, QStringLiteral("main"));
    EXPECT_FALSE(frm->DocumentLoaded);
    // The web client's pages get nothing written into them.
    EXPECT_TRUE(window.web.scripts.isEmpty());
    EXPECT_TRUE(window.web.pageScripts.isEmpty());
}

TEST_F(MainFrmWebClientTest, OpenerLogsOnceAndPutsThePointerBack) {
    QTemporaryDir logs;
    globals.Log = modLogSvr(LogWriter(logs.path()));
    QList<qint32> pointers;
    qint32 shown = 0;
    // Returns the previous pointer, as the opener needs it to restore what was shown before. The
    // starting value 0 stands for that earlier state.
    globals.ScreenPointer = [&](qint32 pointer) {
        pointers.append(pointer);
        return std::exchange(shown, pointer);
    };
    ActionRecord rec;
    rec.Action = ActionNo::WebClient;
    rec.ActionArg = QStringLiteral("ANY::/srv/a.htm");
    rec.Flags = ActionFlag::Log;
    bool stop = false;
    ASSERT_FALSE(frm->Configure(rec, false, 0, stop));
    // Shown again from the history: not logged again.
    ActionRecord replay = rec;
    // The copy still carries the Log flag, so Replay alone must keep it out of the log.
    replay.ActionArg = QStringLiteral("ANY::/srv/a.htm");
    replay.Replay = true;
    ASSERT_FALSE(frm->Configure(replay, false, 0, stop));
    // A definition that does not exist fails, and the pointer still comes back.
    ActionRecord missing = rec;
    missing.ActionArg = QStringLiteral("NONE::/srv/a.htm");
    // Without the Log flag this failing call cannot affect the count of log entries below.
    missing.Flags = 0;
    EXPECT_TRUE(frm->Configure(missing, false, 0, stop));
    EXPECT_EQ(shown, 0);
    // Without this check, a pointer that was never changed would also end at 0 and pass.
    EXPECT_FALSE(pointers.isEmpty());
    qsizetype logged = 0;
    // Searches subfolders too, so the test does not depend on how the writer arranges its files.
    QDirIterator it(logs.path(), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        logged += QString::fromUtf8(f.readAll()).count(QStringLiteral("ACT=26"));
    }
    // One entry from three calls: the first is logged, the replay and the unknown definition are
    // not.
    EXPECT_EQ(logged, 1);
}

TEST_F(MainFrmWebClientTest, FirstStepClosesThePaneLeftBehind) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/home.htm")));
    frm->WebClientFlags = 1;
    // The idle return to the first page, without the view's CLOSE.
    ASSERT_FALSE(frm->FirstStep());
    // SetUp has already run FirstStep once with no pane open, so a total of 1 also shows that the
    // earlier call released nothing. The wait and the cleared flags match what WebClientClose
    // does.
    EXPECT_EQ(window.webReleases, 1);
    EXPECT_EQ(window.web.waits, QList<qint32>{KXCliMod::kStopWaitMs});
    EXPECT_EQ(frm->WebClientFlags, 0);
    EXPECT_EQ(StackTop(frm->Stack())->Action, ActionNo::Menu);
}
