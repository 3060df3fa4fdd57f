// Readers one after another at a public terminal whose display has no window manager, with the
// X server's keys and mouse only: what one reader leaves in the web client (a site's cookie and
// storage, the page's history, the text copied) is not there for the next, whether the first
// page came back at the idle limit or the program closed at closing time and started again; and
// the windows that an outside page opens, at once or seconds later from its script, take the
// keyboard as they come on top, so that the reader's words and Esc reach the window they see.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTime>
#include <QWebEngineHistory>
#include <QWebEngineProfile>

#include "KeyboardLogon.h"
#include "KeyboardWalk.h"
#include "client/startup/qlcModuleIdle.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// The site keeps what the reader typed as its own sites do: a cookie, local storage and session
// storage, written as the reader types; and it shows what it found of them when it opens.
const char* const kCardSite =
    "<html><head><title>Prestiti in rete</title></head><body><h1>Prestiti in rete</h1>"
    "<p id=\"seen\"></p>"
    "<form><input type=\"text\" name=\"Q\" autofocus></form>"
    "<script>"
    "var q = document.getElementsByName('Q')[0];"
    "document.getElementById('seen').textContent = 'Cookie: ' + (document.cookie || 'nessuno') +"
    "  ' | Memoria: ' + (localStorage.getItem('tessera') || 'vuota') +"
    "  ' | Sessione: ' + (sessionStorage.getItem('tessera') || 'vuota') +"
    "  ' | Pagine: ' + history.length;"
    "q.addEventListener('input', function () {"
    "  document.cookie = 'tessera=' + encodeURIComponent(q.value) + '; max-age=86400';"
    "  localStorage.setItem('tessera', q.value);"
    "  sessionStorage.setItem('tessera', q.value);"
    "});"
    "</script></body></html>";

// The site's home with a link to a window of its own, and the page a script opens later.
const char* const kWindowSite =
    "<html><head><title>Biblioteca in rete</title></head><body><h1>Biblioteca in rete</h1>"
    "<form><input type=\"text\" name=\"Q\" autofocus></form>"
    "<p><a href=\"/more\" target=\"_blank\">Altre biblioteche</a></p></body></html>";
const char* const kMorePage =
    "<html><head><title>Altre biblioteche</title></head><body><h1>Altre biblioteche</h1>"
    "<form><input type=\"text\" name=\"R\" autofocus></form></body></html>";
const char* const kLatePage =
    "<html><head><meta charset=\"utf-8\"><title>Novità</title></head><body><h1>Novità</h1>"
    "<form><input type=\"text\" name=\"S\" autofocus></form></body></html>";

// The web client opened from the first page by the keyboard, as a reader does: Enter on the
// help page's link, then on the help page's link to the web client; its pane once it shows the
// site's home with the caret in its box, else null. The box takes the focus by itself when the
// page is next drawn, which may come after the engine has said the page is loaded: a Tab or a
// letter the reader sent before would meet a page without its caret.
WebEnginePane* WebClientByKeys(MainFrmView& main, XServerInput& x, const QString& home) {
    if (!TabTo(main, x, QStringLiteral("A DVQ:HELP=HELP")) || !x.Key("Return") ||
        !Shows(main, QStringLiteral("pages/it/help.htm")) ||
        !TabTo(main, x, QStringLiteral("A DVQ:WEBCLIENT=WEB::$$WEBHOME$$")) || !x.Key("Return"))
        return nullptr;
    WebEnginePane* web = nullptr;
    const bool shown = Until([&] {
        web = main.findChild<WebEnginePane*>(QStringLiteral("Browser"));
        return web != nullptr && web->isVisible() && web->url() == QUrl(home) && !web->Busy();
    });
    return shown && Until([&] { return CaretIn(*web, "Q"); }) ? web : nullptr;
}

// Where the field `name` of `pane`'s page is on the screen (its middle).
QPoint BoxOnScreen(WebEnginePane& pane, const char* name) {
    const QVariantList box =
        ValueInPane(pane, QStringLiteral("(function(){var r=document.getElementsByName('%1')[0]"
                                         ".getBoundingClientRect();return [r.left+r.width/2,"
                                         "r.top+r.height/2];})()")
                              .arg(QLatin1String(name)))
            .toList();
    if (box.size() != 2)
        return {};
    const double zoom = pane.zoomFactor();
    return pane.mapToGlobal(QPoint(static_cast<int>(box[0].toDouble() * zoom),
                                   static_cast<int>(box[1].toDouble() * zoom)));
}

// What the reader who comes finds of the one who went, in the web client's page and at the site.
struct Traces {
    QString Cookie;
    qint64 LocalItems = -1;
    qint64 SessionItems = -1;
    qint64 Pages = -1;
    QByteArray CookieSent;
};

Traces TracesFound(WebEnginePane& web, const OutsideSite& site) {
    Traces found;
    found.Cookie = ValueInPane(web, QStringLiteral("document.cookie")).toString();
    found.LocalItems = ValueInPane(web, QStringLiteral("localStorage.length")).toLongLong();
    found.SessionItems = ValueInPane(web, QStringLiteral("sessionStorage.length")).toLongLong();
    found.Pages = ValueInPane(web, QStringLiteral("history.length")).toLongLong();
    found.CookieSent = site.LastHeader("/", "Cookie");
    return found;
}

// The reader at the site's box: types `card`, selects it and copies it (Ctrl+A, Ctrl+C), and
// the site has kept it.
void TypeAndCopy(WebEnginePane& web, XServerInput& x, const QString& card) {
    ASSERT_TRUE(x.Type(card));
    ASSERT_TRUE(Until([&] { return FieldShown(web, "Q") == card; }))
        << "the box holds \"" << FieldShown(web, "Q").toStdString() << "\"";
    ASSERT_TRUE(x.KeyWith("Control_L", "a"));
    ASSERT_TRUE(x.KeyWith("Control_L", "c"));
    ASSERT_TRUE(Until([&] { return QGuiApplication::clipboard()->text() == card; }))
        << "the clipboard holds \"" << QGuiApplication::clipboard()->text().toStdString() << "\"";
    ASSERT_TRUE(Until([&] {
        return ValueInPane(web, QStringLiteral("localStorage.getItem('tessera')")).toString() ==
               card;
    }));
    EXPECT_TRUE(ValueInPane(web, QStringLiteral("document.cookie")).toString().contains(card));
}

// The next reader at the site: nothing of the last one is there, and neither Ctrl+V nor the
// middle button pastes anything into the box; a letter typed after both is all it holds.
void NothingLeftFor(WebEnginePane& web, const OutsideSite& site, XServerInput& x,
                    const QString& card) {
    const Traces found = TracesFound(web, site);
    EXPECT_EQ(found.Cookie.toStdString(), "") << "the page reads the last reader's cookie";
    EXPECT_TRUE(found.CookieSent.isEmpty())
        << "the site was sent the cookie " << found.CookieSent.toStdString();
    EXPECT_EQ(found.LocalItems, 0) << "the page finds the last reader's local storage";
    EXPECT_EQ(found.SessionItems, 0) << "the page finds the last reader's session storage";
    EXPECT_EQ(found.Pages, 1) << "the page's history holds the last reader's pages";
    EXPECT_FALSE(web.history()->canGoBack());
    EXPECT_NE(QGuiApplication::clipboard()->text().toStdString(), card.toStdString());
    EXPECT_NE(QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString(),
              card.toStdString());
    ASSERT_TRUE(x.KeyWith("Control_L", "v"));
    ASSERT_TRUE(x.Type(QStringLiteral("z")));
    EXPECT_TRUE(Until([&] { return FieldShown(web, "Q").contains(u'z'); }));
    EXPECT_EQ(FieldShown(web, "Q").toStdString(), "z") << "Ctrl+V pasted the last reader's text";
    const QPoint field = BoxOnScreen(web, "Q");
    ASSERT_FALSE(field.isNull());
    x.MoveTo(field);
    x.MiddleClick();
    ASSERT_TRUE(x.Type(QStringLiteral("y")));
    EXPECT_TRUE(Until([&] { return FieldShown(web, "Q").contains(u'y'); }));
    EXPECT_EQ(FieldShown(web, "Q").size(), 2)
        << "the middle button pasted: \"" << FieldShown(web, "Q").toStdString() << "\"";
}

// Logs on by the keyboard and opens the web client at `site`'s home: `web` is its pane.
void AtTheSite(QRoveProgram& program, XServerInput& x, const OutsideSite& site,
               WebEnginePane*& web) {
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    web = WebClientByKeys(*program.MainWindow(), x, site.Home());
    ASSERT_NE(web, nullptr) << KeyboardAt(*program.MainWindow());
}

// Each road: the demo catalogue, the X server to type through, the run's folder and the outside
// site on 127.0.0.1 that the web client opens, with the box answers of the walks.
class ReaderSessionWalkGuiTest : public ::testing::Test {
protected:
    // Starts `site` and names it the web client's home; skips the road where it cannot run.
    void Ready(OutsideSite& site) {
        if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
            GTEST_SKIP() << "no demo catalogue";
        if (!x.Available())
            GTEST_SKIP() << "no X server to type through";
        ASSERT_TRUE(run.ready);
        ASSERT_TRUE(site.Listen());
        ASSERT_TRUE(WebHomeAt(run, site.Home()));
        InstallMessageBoxHandler();
    }
    void TearDown() override { KxRtxOle::Utility::SetMessageBoxHandler({}); }

    XServerInput x;
    DemoRun run;
};

}  // namespace

TEST_F(ReaderSessionWalkGuiTest, TheNextReaderFindsNothingOfTheLastInTheWebClient) {
    OutsideSite site({{"/", kCardSite}});
    ASSERT_NO_FATAL_FAILURE(Ready(site));
    if (IsSkipped())
        return;
    WalkLog log(WalkFolder() + QStringLiteral("-reader-session"));
    {
        QRoveProgram program(run.CommandLine());
        WebEnginePane* web = nullptr;
        ASSERT_NO_FATAL_FAILURE(AtTheSite(program, x, site, web));
        MainFrmView& main = *program.MainWindow();
        MDIFrmView& frame = program.Frame();

        // Reader A at the site: a card number typed, kept by the site, copied.
        ASSERT_NO_FATAL_FAILURE(TypeAndCopy(*web, x, QStringLiteral("carta4539")));
        log.Shot(frame, "reader-a-typed");

        // The reader leaves; the first page comes back at the idle limit, in a page of the next
        // reader's store, and the last reader's store goes.
        const QPointer<QWebEngineProfile> readerA(main.Pane().page()->profile());
        ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
            return main.findChild<WebEnginePane*>(QStringLiteral("Browser")) == nullptr &&
                   Shows(main, QStringLiteral("pages/it/home.htm"), 0);
        }));
        log.Shot(frame, "idle-return");
        EXPECT_NE(main.Pane().page()->profile(), readerA.data());
        EXPECT_TRUE(Until([&] { return readerA.isNull(); })) << "the last reader's store stays";

        // Reader B at the same site.
        web = WebClientByKeys(main, x, site.Home());
        ASSERT_NE(web, nullptr) << KeyboardAt(main);
        log.Shot(frame, "reader-b-arrives");
        ASSERT_NO_FATAL_FAILURE(NothingLeftFor(*web, site, x, QStringLiteral("carta4539")));
        log.Shot(frame, "reader-b-pasted-nothing");
        // B keeps a card of their own at the site and copies it, and stays till closing time.
        ASSERT_TRUE(x.KeyWith("Control_L", "a"));
        ASSERT_TRUE(x.Key("BackSpace"));
        ASSERT_TRUE(Until([&] { return FieldShown(*web, "Q").isEmpty(); }));
        ASSERT_NO_FATAL_FAILURE(TypeAndCopy(*web, x, QStringLiteral("carta7781")));
        log.Shot(frame, "reader-b-typed");

        // Closing time: the program closes by itself.
        KxRegSvr::ClientConfig& config = program.Registry().Config();
        config.ClosingTime = 1930;
        main.Logic().Idle().Time = [] { return QTime(19, 31); };
        config.IdleLimit = kWalkIdleLimitMs;
        main.IdleTimer().setInterval(100);
        ASSERT_TRUE(Until([&] { return !frame.isVisible(); }, 30000));
    }

    // The next morning's first reader, C, at the same site.
    {
        QRoveProgram program(run.CommandLine());
        WebEnginePane* web = nullptr;
        ASSERT_NO_FATAL_FAILURE(AtTheSite(program, x, site, web));
        log.Shot(program.Frame(), "reader-c-arrives");
        ASSERT_NO_FATAL_FAILURE(NothingLeftFor(*web, site, x, QStringLiteral("carta7781")));
        log.Shot(program.Frame(), "reader-c-pasted-nothing");
    }
    log.Print({});
}

TEST_F(ReaderSessionWalkGuiTest, AWindowAPageOpensTakesTheKeyboardAndEscClosesTheWindowSeen) {
    OutsideSite site({{"/", kWindowSite}, {"/more", kMorePage}, {"/late", kLatePage}});
    ASSERT_NO_FATAL_FAILURE(Ready(site));
    if (IsSkipped())
        return;
    ASSERT_TRUE(RegistryEdited(run, AllowWebClientWindows));
    WalkLog log(WalkFolder() + QStringLiteral("-page-windows"));
    QRoveProgram program(run.CommandLine());
    WebEnginePane* web = nullptr;
    ASSERT_NO_FATAL_FAILURE(AtTheSite(program, x, site, web));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();

    // The session's first new window, from the page's link: the reader types at once, and every
    // letter shows in its box, the first one too. Each window the page opens is the window the
    // server showed: one made anew afterwards (for the page's drawing, say) comes without the
    // keyboard, and the letters typed meanwhile reach no window the reader sees.
    const WindowsMade made;
    ASSERT_TRUE(x.Key("Tab"));
    const QUrl more(site.Home() + QStringLiteral("more"));
    {
        ReaderHands hands(x, KeysOf({QStringLiteral("Return")}, QStringLiteral("nuova")));
        ASSERT_TRUE(Until([&] { return hands.Done(); }));
        ASSERT_FALSE(hands.Failed());
    }
    WebEnginePane* first = nullptr;
    ASSERT_TRUE(Until([&] {
        first = PageWindow(more);
        return first != nullptr;
    })) << WindowWithKeyboard();
    EXPECT_TRUE(Until([&] { return FieldShown(*first, "R") == u"nuova"; }))
        << "the new window's box holds \"" << FieldShown(*first, "R").toStdString() << "\"; "
        << WindowWithKeyboard();
    EXPECT_EQ(made.Of(*first), 1) << "the link's window was made anew after it showed";
    log.Shot(*first, "first-window-typed");

    // The web client's page opens a window by its own script while the first has the keyboard:
    // the new one comes on top and takes the keyboard, and the words typed go to it.
    const QUrl late(site.Home() + QStringLiteral("late"));
    web->page()->runJavaScript(QStringLiteral("window.open('/late', '_blank'); 0"));
    WebEnginePane* second = nullptr;
    ASSERT_TRUE(Until([&] {
        second = PageWindow(late);
        return second != nullptr && QApplication::activeWindow() == second;
    })) << "the script's window has not the keyboard; "
        << WindowWithKeyboard();
    ASSERT_TRUE(x.Type(QStringLiteral("tardi")));
    EXPECT_TRUE(Until([&] { return FieldShown(*second, "S") == u"tardi"; }))
        << "the script's window's box holds \"" << FieldShown(*second, "S").toStdString() << "\"; "
        << WindowWithKeyboard() << "; the server's keys go to window " << x.KeyboardWindow()
        << ", the script's window is " << second->winId();
    EXPECT_EQ(made.Of(*second), 1) << "the script's window was made anew after it showed";
    EXPECT_EQ(FieldShown(*first, "R").toStdString(), "nuova");
    log.Shot(*second, "script-window-typed");

    // Esc closes the window the reader sees, the script's; the first has the keyboard again,
    // and the next Esc closes it: the frame has the keyboard.
    {
        const QPointer<WebEnginePane> going(second);
        ASSERT_TRUE(x.Key("Escape"));
        ASSERT_TRUE(Until([&] { return going == nullptr || !going->isVisible(); }))
            << WindowWithKeyboard();
    }
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == first; }))
        << WindowWithKeyboard();
    log.Shot(*first, "script-window-closed");
    {
        const QPointer<WebEnginePane> going(first);
        ASSERT_TRUE(x.Key("Escape"));
        ASSERT_TRUE(Until([&] { return going == nullptr || !going->isVisible(); }))
            << WindowWithKeyboard();
    }
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &frame; }))
        << WindowWithKeyboard();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* pane = qobject_cast<WebEnginePane*>(window);
        EXPECT_TRUE(pane == nullptr || !pane->isVisible() || pane == main.HelpViewer())
            << "a page's window is still up: " << pane->url().toString().toStdString();
    }
    log.Shot(frame, "windows-closed");

    // A window the page opens is left up, and the reader goes: at the idle return it goes too.
    web->page()->runJavaScript(QStringLiteral("window.open('/more', '_blank'); 0"));
    QPointer<WebEnginePane> left;
    ASSERT_TRUE(Until([&] {
        left = PageWindow(more);
        return left != nullptr && QApplication::activeWindow() == left;
    })) << WindowWithKeyboard();
    ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
        return (left == nullptr || !left->isVisible()) &&
               Shows(main, QStringLiteral("pages/it/home.htm"), 0);
    })) << "a page's window outlives its reader";
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &frame; }))
        << WindowWithKeyboard();
    log.Shot(frame, "idle-return-window-gone");
    log.Print({});
}
