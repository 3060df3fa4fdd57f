// A reader at a terminal whose display has no window manager, with the keyboard alone, in the
// pages and windows that open beside the catalogue's: the web client's first outside page, the
// window a link of it opens, and the help window. Every key goes through the X server and nothing
// in the walk gives a window or a widget the focus: each of them must take the keyboard itself
// when it shows, and give it back to the frame when it goes. What counts is what the reader
// sees: the words in the box they typed into.
#include <gtest/gtest.h>

#include "KeyboardLogon.h"
#include "KeyboardWalk.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"
#include "rtx/ChmFixture.h"

namespace {

// The outside site's home: a search box that takes the focus by itself, and after it a link that
// opens the site's other page in a window of its own, whose box takes the focus too.
const char* const kSiteHome =
    "<html><head><title>Biblioteca in rete</title></head><body><h1>Biblioteca in rete</h1>"
    "<form><input type=\"text\" name=\"Q\" autofocus></form>"
    "<p><a href=\"/more\" target=\"_blank\">Altre biblioteche</a></p></body></html>";
const char* const kSiteMore =
    "<html><head><title>Altre biblioteche</title></head><body><h1>Altre biblioteche</h1>"
    "<form><input type=\"text\" name=\"R\" autofocus></form></body></html>";
// The help file's page of the first page's help, with a box that takes the focus by itself.
const char* const kHelpPage =
    "<html><head><title>Aiuto</title></head><body><h1>Aiuto</h1>"
    "<form><input type=\"text\" name=\"H\" autofocus></form></body></html>";

// The run's registry with the web client's new windows allowed and the help in a help file of
// the run's folder, whose entry for the help page is kHelpPage.
bool WindowsAndHelpFile(const DemoRun& run) {
    if (!ChmFixture::Write(
            run.dir.filePath(QStringLiteral("help.chm")),
            {{"/", ""}, {"/pages/", ""}, {"/pages/it/", ""}, {"/pages/it/help.htm", kHelpPage}}))
        return false;
    return RegistryEdited(run, [](QJsonObject& root) {
        QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
        QJsonObject demo = databases[0].toObject();
        demo.insert(QStringLiteral("HelpMode"), 1);
        demo.insert(QStringLiteral("HelpFile"), QStringLiteral("help.chm"));
        databases[0] = demo;
        root.insert(QStringLiteral("Databases"), databases);
        AllowWebClientWindows(root);
    });
}

}  // namespace

TEST(KeyboardWebClientWalkGuiTest, TheWebClientItsNewWindowAndTheHelpTakeTheKeyboardAsTheyShow) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    OutsideSite site({{"/", kSiteHome}, {"/more", kSiteMore}});
    ASSERT_TRUE(site.Listen());
    ASSERT_TRUE(WebHomeAt(run, site.Home()));
    ASSERT_TRUE(WindowsAndHelpFile(run));
    WalkLog log(WalkFolder() + QStringLiteral("-keyboard-web-client"));
    InstallMessageBoxHandler();
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();

    // The web client opened with Enter on the help page's link: its first outside page takes
    // the keyboard with it, and the words typed at once show in its search box.
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:HELP=HELP"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")));
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:WEBCLIENT=WEB::$$WEBHOME$$")))
        << KeyboardAt(main);
    {
        ReaderHands hands(x, KeysOf({QStringLiteral("Return")}, QStringLiteral("calvino")));
        ASSERT_TRUE(Until([&] { return hands.Done(); }));
        ASSERT_FALSE(hands.Failed());
    }
    WebEnginePane* web = nullptr;
    ASSERT_TRUE(Until([&] {
        web = main.findChild<WebEnginePane*>(QStringLiteral("Browser"));
        return web != nullptr && web->isVisible() && web->url() == QUrl(site.Home());
    }));
    EXPECT_TRUE(Until([&] { return FieldShown(*web, "Q") == u"calvino"; }))
        << "the outside page's box holds \"" << FieldShown(*web, "Q").toStdString() << "\"; "
        << WindowWithKeyboard();
    EXPECT_EQ(QApplication::activeWindow(), &frame) << WindowWithKeyboard();
    log.Shot(frame, "web-client-typed");

    // The page's link to a window of its own, reached by Tab and followed with Enter: the new
    // window takes the keyboard once it is on the screen, and the words typed then show in its
    // box, whether its page is there yet or not.
    const QUrl more(site.Home() + QStringLiteral("more"));
    ASSERT_TRUE(x.Key("Tab"));
    ASSERT_TRUE(x.Key("Return"));
    WebEnginePane* window = nullptr;
    ASSERT_TRUE(Until([&] {
        window = PageWindow(more);
        return window != nullptr && QApplication::activeWindow() == window;
    })) << "no new window with the keyboard; "
        << WindowWithKeyboard();
    ASSERT_TRUE(x.Type(QStringLiteral("verdi")));
    EXPECT_TRUE(Until([&] { return FieldShown(*window, "R") == u"verdi"; }))
        << "the new window's box holds \"" << FieldShown(*window, "R").toStdString() << "\"; "
        << WindowWithKeyboard();
    log.Shot(*window, "new-window-typed");

    // Esc closes it, and the keyboard is the frame's again: Shift+Tab back to the outside page's
    // box, and the words typed there show in it.
    {
        const QPointer<WebEnginePane> going(window);
        ASSERT_TRUE(x.Key("Escape"));
        ASSERT_TRUE(Until([&] { return going == nullptr || !going->isVisible(); }))
            << WindowWithKeyboard();
    }
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &frame; }))
        << WindowWithKeyboard();
    ASSERT_TRUE(x.ShiftKey("Tab"));
    ASSERT_TRUE(x.Key("End"));
    ASSERT_TRUE(x.Type(QStringLiteral("x")));
    EXPECT_TRUE(Until([&] { return FieldShown(*web, "Q") == u"calvinox"; }))
        << "the outside page's box holds \"" << FieldShown(*web, "Q").toStdString() << "\"; "
        << WindowWithKeyboard();
    log.Shot(frame, "web-client-back");

    // The first page again; F1 opens its help in the help window, which takes the keyboard: the
    // words typed at once show in its box. Esc closes it and the frame has the keyboard again.
    // The first CLOSE leaves the web client, and the help page is on the screen again before the
    // second CLOSE, which finds the help page's own button.
    const QPointer<WebEnginePane> client(web);
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSE"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")));
    EXPECT_TRUE(client == nullptr || !client->isVisible());
    log.Shot(frame, "web-client-closed");
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSE"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &frame; }))
        << WindowWithKeyboard();
    ASSERT_TRUE(x.Key("F1"));
    WebEnginePane* help = nullptr;
    ASSERT_TRUE(Until([&] {
        help = main.HelpViewer();
        return help != nullptr && QApplication::activeWindow() == help;
    })) << "no help window with the keyboard; "
        << WindowWithKeyboard();
    ASSERT_TRUE(x.Type(QStringLiteral("aiuto")));
    EXPECT_TRUE(Until([&] { return FieldShown(*help, "H") == u"aiuto"; }))
        << "the help window's box holds \"" << FieldShown(*help, "H").toStdString() << "\"; "
        << WindowWithKeyboard();
    EXPECT_EQ(QApplication::activeWindow(), help) << WindowWithKeyboard();
    log.Shot(*help, "help-typed");
    ASSERT_TRUE(x.Key("Escape"));
    ASSERT_TRUE(Until([&] { return !help->isVisible(); })) << WindowWithKeyboard();
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &frame; }))
        << WindowWithKeyboard();
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("INPUT QUICK"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Type(QStringLiteral("calvino")));
    EXPECT_TRUE(Until([&] { return PageField(main, "QUICK") == u"calvino"; }))
        << "the first page's box holds \"" << PageField(main, "QUICK").toStdString() << "\"; "
        << KeyboardAt(main);
    log.Shot(frame, "help-left");

    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}
