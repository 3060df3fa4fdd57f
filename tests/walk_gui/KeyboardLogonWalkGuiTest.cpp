// A reader at a terminal whose display has no window manager, with the keyboard alone from the
// login dialog on: every key goes through the X server, and nothing in the walk gives a window
// or a widget the focus, so the keys reach what the program itself gave the keyboard to. The
// reader logs on by typing the password and Enter, Tabs to the first page's box and types a
// search; opens the search form with Enter on its link and types at once; switches the language
// with Enter on its link and on the box, and types at once, both ways (the web client has a walk
// of its own); answers the boxes other links bring as soon as each shows. What counts is what the
// reader sees: the words in the box they typed into.
#include <gtest/gtest.h>

#include "KeyboardLogon.h"
#include "KeyboardWalk.h"
#include "PageStops.h"
#include "WalkLanguage.h"
#include "WindowKeys.h"
#include "XServerInput.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

// The language switches the walk makes each way: sixteen in all.
constexpr int kLanguageRounds = 8;

// Where the walk goes once the reader has logged on.
enum class Road {
    // The first page's box and the search form.
    SearchForm,
    // The language switched both ways, the words typed at once after each.
    Languages,
    // The boxes that page links bring, each answered by keys typed as it shows.
    Boxes,
};

// The steps of the roads after the log-on, below.
void SwitchAndType(MainFrmView& main, MDIFrmView& frame, XServerInput& x, WalkLog& log);
void BoxesFromLinks(QRoveProgram& program, XServerInput& x, WalkLog& log);

// The whole walk: the log-on by the keys, then `road`.
void WalkByKeysAlone(Road road) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-keyboard-logon"));
    // The boxes are the program's own, on the screen, answered by the reader's keys.
    InstallMessageBoxHandler();
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();

    // The login dialog gone, the frame has the keyboard: Tab reaches the first page's box and
    // the words typed there show in it.
    log.Shot(frame, "logged-on");
    if (road == Road::Languages) {
        ASSERT_NO_FATAL_FAILURE(SwitchAndType(main, frame, x, log));
        KxRtxOle::Utility::SetMessageBoxHandler({});
        log.Print({});
        return;
    }
    if (road == Road::Boxes) {
        ASSERT_NO_FATAL_FAILURE(BoxesFromLinks(program, x, log));
        KxRtxOle::Utility::SetMessageBoxHandler({});
        log.Print({});
        return;
    }
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("INPUT QUICK"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Type(QStringLiteral("calvino")));
    EXPECT_TRUE(Until([&] { return PageField(main, "QUICK") == u"calvino"; }))
        << "the first page's box holds \"" << PageField(main, "QUICK").toStdString() << "\"; "
        << KeyboardAt(main);
    log.Shot(frame, "first-page-box-typed");
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }, 30000)) << KeyboardAt(main);
    EXPECT_GE(Top(main)->Browse().Keys, 2);
    log.Shot(frame, "first-page-search-hits");
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "BACK"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // The search form opened with Enter on its link takes the keyboard with it: the words typed
    // at once, before it is there, show in its first field, where its cursor waits.
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:QUERY=SIMPLE"))) << KeyboardAt(main);
    {
        ReaderHands hands(x, KeysOf({QStringLiteral("Return")}, QStringLiteral("calvino")));
        ASSERT_TRUE(Until([&] { return hands.Done(); }));
        ASSERT_FALSE(hands.Failed());
    }
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] { return PageField(main, "FV01") == u"calvino"; }))
        << "the search form's first field holds \"" << PageField(main, "FV01").toStdString()
        << "\"; " << KeyboardAt(main);
    // And the words typed once it is there.
    ASSERT_TRUE(x.Type(QStringLiteral("x")));
    EXPECT_TRUE(Until([&] { return PageField(main, "FV01") == u"calvinox"; }))
        << "the search form's first field holds \"" << PageField(main, "FV01").toStdString()
        << "\"; " << KeyboardAt(main);
    log.Shot(frame, "search-form-typed");
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}

// The language switched with Enter on its link and Enter on the box that confirms it; at once
// Tab and the words: they show in the new first page's box, both ways, each switch.
void SwitchAndType(MainFrmView& main, MDIFrmView& frame, XServerInput& x, WalkLog& log) {
    struct Switch {
        const char* link;
        Language to;
    };
    const Switch switches[] = {{"DVQ:LANG=EN", Language::English},
                               {"DVQ:LANG=IT", Language::Italian}};
    int reached[2] = {0, 0};
    for (int round = 0; round < kLanguageRounds; ++round) {
        for (int way = 0; way < 2; ++way) {
            const Switch& each = switches[way];
            SCOPED_TRACE(::testing::Message() << each.link << " round " << round);
            const std::string to = Folder(each.to);
            const QString home = QStringLiteral("pages/%1/home.htm").arg(QLatin1String(to.c_str()));
            ASSERT_TRUE(TabTo(main, x, QStringLiteral("A ") + QLatin1String(each.link)))
                << KeyboardAt(main);
            {
                // The box answered with Enter once it is on the screen; at once Tab and the
                // words.
                ReaderHands hands(
                    x,
                    KeysOf({QStringLiteral("Return"), QStringLiteral("Tab")},
                           QStringLiteral("calvino")),
                    [&x] { return ModalOnScreen(x) != nullptr; },
                    [&] {
                        if (round == 0)
                            log.Shot(frame, (to + "-confirmation").c_str());
                    });
                ASSERT_TRUE(x.Key("Return"));
                ASSERT_TRUE(Until([&] { return hands.Done(); }))
                    << (hands.Started() ? "" : "no confirmation on the screen; ")
                    << KeyboardAt(main);
                ASSERT_FALSE(hands.Failed());
            }
            ASSERT_TRUE(Shows(main, home));
            if (Until([&] { return PageField(main, "QUICK") == u"calvino"; }))
                ++reached[way];
            else
                ADD_FAILURE() << "the new first page's box holds \""
                              << PageField(main, "QUICK").toStdString() << "\"; "
                              << KeyboardAt(main) << "; the server's keys go to window "
                              << x.KeyboardWindow() << ", the frame's is " << frame.winId();
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box stayed";
            if (round == 0) {
                log.Shot(frame, (to + "-box-typed").c_str());
                ExpectPageLanguage(main, each.to, (to + "-box-typed").c_str());
            }
            // The words typed go, the box ready for the next switch's Tab to pass.
            ASSERT_TRUE(PageValue(main, QStringLiteral("(function(){var e=document."
                                                       "getElementById('QUICK');e.value='';"
                                                       "return true;})()"))
                            .toBool());
        }
    }
    std::printf("Words reached the new page's box: %d of %d to English, %d of %d to Italian\n",
                reached[0], kLanguageRounds, reached[1], kLanguageRounds);
}

// The boxes that links of a page bring, each answered at once by the keys typed as soon as it is
// on the screen, and the keys after it reaching what the reader looks at: the administration's
// password (a wrong one) and the box that refuses it, after which Tab and the words reach the
// first page's box; the exit password asked on the search page, which ends the session.
void BoxesFromLinks(QRoveProgram& program, XServerInput& x, WalkLog& log) {
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ASSERT_TRUE(LinkBeforeBox(main, "DVQ:ADMIN"));
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:ADMIN"))) << KeyboardAt(main);
    {
        // Both hands ready before Enter: each box waits in a loop of its own.
        ReaderHands asked(
            x, {QStringLiteral("x"), QStringLiteral("Return")},
            [&x] { return qobject_cast<QInputDialog*>(ModalOnScreen(x)) != nullptr; },
            [&] { log.Shot(frame, "admin-password"); });
        ReaderHands refused(
            x, KeysOf({QStringLiteral("Return"), QStringLiteral("Tab")}, QStringLiteral("calvino")),
            [&] { return asked.Done() && qobject_cast<QMessageBox*>(ModalOnScreen(x)) != nullptr; },
            [&] { log.Shot(frame, "admin-refused"); });
        ASSERT_TRUE(x.Key("Return"));
        ASSERT_TRUE(Until([&] { return refused.Done(); }))
            << (asked.Started() ? "" : "no password box on the screen; ")
            << (refused.Started() ? "" : "the wrong password was not refused in a box; ")
            << KeyboardAt(main);
        ASSERT_FALSE(asked.Failed());
        ASSERT_FALSE(refused.Failed());
    }
    EXPECT_TRUE(Until([&] { return PageField(main, "QUICK") == u"calvino"; }))
        << "the first page's box holds \"" << PageField(main, "QUICK").toStdString() << "\"; "
        << KeyboardAt(main) << "; the server's keys go to window " << x.KeyboardWindow()
        << ", the frame's is " << frame.winId();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box stayed";
    log.Shot(frame, "admin-refused-box-typed");

    // From the search page the reader leaves: the exit password typed as soon as its box shows
    // ends the session.
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:QUERY=SIMPLE"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    {
        ReaderHands leaving(
            x, KeysOf({}, QStringLiteral("esci")) << QStringLiteral("Return"),
            [&x] { return qobject_cast<QInputDialog*>(ModalOnScreen(x)) != nullptr; },
            [&] { log.Shot(frame, "exit-password"); });
        ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "QUIT"));
        ASSERT_TRUE(Until([&] { return leaving.Done(); }))
            << (leaving.Started() ? "" : "no exit password box on the screen; ")
            << KeyboardAt(main);
        ASSERT_FALSE(leaving.Failed());
    }
    EXPECT_TRUE(Until([&] { return !program.Registry().LoggedOn(); }))
        << "the exit password typed as its box showed did not end the session";
}

}  // namespace

TEST(KeyboardLogonWalkGuiTest, FromTheLoginDialogToTheSearchFormTheKeysReachWhatTheReaderLooksAt) {
    WalkByKeysAlone(Road::SearchForm);
}

TEST(KeyboardLogonWalkGuiTest, OnThroughTheLanguagesTheKeysReachTheNewPage) {
    WalkByKeysAlone(Road::Languages);
}

TEST(KeyboardLogonWalkGuiTest, EachBoxALinkBringsTakesTheKeysTypedAsItShows) {
    WalkByKeysAlone(Road::Boxes);
}
