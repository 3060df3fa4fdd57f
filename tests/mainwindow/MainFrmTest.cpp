/*
 * Drives MainFrm against a FakeWindow and a real Registry, so captions, the hook, the first page
 * and the idle return can be checked without a screen. Each test first calls Logon, which writes a
 * session file, logs on from it and points globals at the registry. Only then does it build its
 * frame on the shared globals and window. Results are read back from the frame, the globals and
 * the window's recorded state, and message texts land in boxes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

namespace Utility = KxRtxOle::Utility;

namespace {

class MainFrmTest : public ::testing::Test {
protected:
    // Each override replaces the whole value under its key, with no deeper merge: passing Menus
    // drops the fixture's own list. A failed ASSERT here returns from this helper only, before
    // globals.Registry is set, and the test body still runs on.
    void Logon(const QJsonObject& profile = {}, const QJsonObject& database = {}) {
        QJsonObject root = SessionFixture::minimal();
        QJsonObject p = root[QStringLiteral("Profiles")].toArray()[0].toObject();
        // Set before the overrides are applied, so that a test can still name another first page,
        // as the one with NOMENU does.
        p[QStringLiteral("FirstActionArg")] = QStringLiteral("HOME");
        for (auto it = profile.begin(); it != profile.end(); ++it)
            p[it.key()] = it.value();
        // toArray and toObject gave copies, so the edited profile has to be put back; it is then
        // the only one in the file.
        root[QStringLiteral("Profiles")] = QJsonArray{p};
        QJsonObject d = root[QStringLiteral("Databases")].toArray()[0].toObject();
        d[QStringLiteral("Title")] = QStringLiteral("Catalogo");
        for (auto it = database.begin(); it != database.end(); ++it)
            d[it.key()] = it.value();
        root[QStringLiteral("Databases")] = QJsonArray{d};
        root[QStringLiteral("Variables")] =
            QJsonObject{{QStringLiteral("SITE"), QStringLiteral("Biblioteca")}};
        const QString file = SessionFixture::write(dir, root);
        // LogonFile returns true on failure, hence ASSERT_FALSE.
        ASSERT_FALSE(registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")))
            << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
    }

    void SetUp() override {
        Utility::ErrorClear();
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
    }
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    QStringList boxes;
};

}  // namespace

TEST_F(MainFrmTest, CaptionWithTitleAndContext) {
    Logon({{QStringLiteral("WindowFlags"), 2}});
    MainFrm frm(globals, window);
    ASSERT_EQ(frm.SetCaption(QStringLiteral("Ricerca $$SITE$$")), 0);
    EXPECT_EQ(window.caption, QStringLiteral("Catalogo - Ricerca Biblioteca"));
    // An empty text leaves the title alone, without the " - ", while CaptionContext keeps the last
    // text given, its $$SITE$$ still unexpanded.
    ASSERT_EQ(frm.SetCaption({}), 0);
    EXPECT_EQ(window.caption, QStringLiteral("Catalogo"));
    EXPECT_EQ(frm.CaptionContext(), QStringLiteral("Ricerca $$SITE$$"));
}

TEST_F(MainFrmTest, CaptionWithoutTitleBit) {
    Logon({{QStringLiteral("WindowFlags"), 0}});
    MainFrm frm(globals, window);
    ASSERT_EQ(frm.SetCaption(QStringLiteral("Ricerca")), 0);
    EXPECT_EQ(window.caption, QStringLiteral("Ricerca"));
    ASSERT_EQ(frm.SetCaption({}), 0);
    EXPECT_EQ(window.caption, QString());
}

TEST_F(MainFrmTest, FirstUseLoadsTheWindow) {
    Logon({{QStringLiteral("BrowserFlags"), 1}});
    globals.ShellMode = 1;
    MainFrm frm(globals, window);
    // Nothing loads the window explicitly: this first call does it, hook included.
    ASSERT_EQ(frm.SetCaption({}), 0);
    EXPECT_TRUE(frm.Loaded());
    EXPECT_EQ(window.installs, 1);
    EXPECT_TRUE(frm.HookInstalled());
    EXPECT_FALSE(globals.HookPassAll);
    EXPECT_FALSE(window.pane.silent);
    EXPECT_TRUE(window.shellPanel);
    frm.Form_Unload();
    EXPECT_EQ(window.removes, 1);
    // HookPassAll is the reverse of an active hook: false while installed, true again after
    // unloading.
    EXPECT_TRUE(globals.HookPassAll);
}

TEST_F(MainFrmTest, DebugModeInstallsNoHook) {
    Logon();
    globals.DebugFlag = true;
    MainFrm frm(globals, window);
    // True comes back although nothing was installed, so only HookInstalled tells whether a hook
    // is in place.
    EXPECT_TRUE(frm.HookExplorer());
    EXPECT_EQ(window.installs, 0);
    EXPECT_FALSE(frm.HookInstalled());
    EXPECT_TRUE(globals.HookPassAll);
}

TEST_F(MainFrmTest, StartSessionShowsTheFirstPageInTheReadersLanguage) {
    QJsonObject menus{{QStringLiteral("Name"), QStringLiteral("HOME")},
                      {QStringLiteral("HtmlFiles"),
                       QJsonObject{{QStringLiteral("IT"), QStringLiteral("pages/help_it.htm")},
                                   {QStringLiteral("EN"), QStringLiteral("pages/help_en.htm")}}}};
    Logon({{QStringLiteral("IdleActions"), 2}}, {{QStringLiteral("Menus"), QJsonArray{menus}}});
    MainFrm frm(globals, window);
    ASSERT_EQ(frm.StartSession(), 0) << boxes.join(u'\n').toStdString();
    // The menu's set-up empties the pane before its page is shown.
    ASSERT_EQ(window.pane.navigated.size(), 2);
    EXPECT_EQ(window.pane.navigated[0], QUrl(QStringLiteral("about:blank")));
    // The relative page path is resolved against the folder of the session file.
    EXPECT_EQ(window.pane.navigated[1],
              QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("pages/help_it.htm"))));
    EXPECT_TRUE(window.idleTimer);
    EXPECT_TRUE(window.focused);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainFrmTest, NoIdleActionsLeaveTheTimerOff) {
    Logon({{QStringLiteral("IdleActions"), 0}});
    MainFrm frm(globals, window);
    ASSERT_EQ(frm.StartSession(), 0);
    EXPECT_FALSE(window.idleTimer);
}

TEST_F(MainFrmTest, AMissingFirstPageFailsWithMessage20000) {
    Logon({{QStringLiteral("FirstActionArg"), QStringLiteral("NOMENU")}});
    MainFrm frm(globals, window);
    EXPECT_EQ(frm.StartSession(), -1);
    EXPECT_TRUE(window.pane.navigated.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    // Looks for the message within the box's text, so anything added around it does not matter.
    EXPECT_TRUE(boxes[0].contains(registry.MessageText(20000)));
}

TEST_F(MainFrmTest, IdleTickReturnsToTheFirstPageOnlyAfterTheLimit) {
    Logon({{QStringLiteral("IdleActions"), 2}, {QStringLiteral("IdleLimit"), 1000}});
    MainFrm frm(globals, window);
    qint32 now = 5000;
    // Captures now by reference, so the test moves the clock by changing the variable. It is set
    // before StartSession so that idle time is measured on this clock from the start.
    frm.Idle().Tick = [&now] { return now; };
    ASSERT_EQ(frm.StartSession(), 0);
    ASSERT_EQ(window.pane.Pages().size(), 1);

    // 5500 is 500 after the start, under the limit of 1000.
    now += 500;
    frm.IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 1);

    // While a box is up the clock is held.
    globals.HookBusy = true;
    // At 10500 the limit is long past, but the busy tick only restarts the count from here.
    now += 5000;
    frm.IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 1);
    globals.HookBusy = false;

    // 12000 is 1500 after that restart, so the first page is shown a second time.
    now += 1500;
    frm.IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 2);
}
