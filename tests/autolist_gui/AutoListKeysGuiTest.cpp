// The autorun list editor by the keyboard alone, with the display server's own key presses: the
// item dialog takes Enter as OK and Esc as Annulla, and the question on closing with changes
// asks in Italian, Enter and Esc both keeping the window with its changes (No is the default);
// the information box, closed with Esc, leaves the keyboard to the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>

#include "RealKeys.h"
#include "autolist/views/frmMainView.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityRegistry.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

namespace Utility = KxRtxOle::Utility;

bool ItemDialog(QWidget* modal) {
    return modal != nullptr && modal->findChild<QLineEdit*>(QStringLiteral("txtName")) != nullptr;
}

bool Question(QWidget* modal) {
    return qobject_cast<QMessageBox*>(modal) != nullptr;
}

void LookAtQuestion(QWidget& box) {
    auto* question = qobject_cast<QMessageBox*>(&box);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Vuoi annullare le modifiche?"));
    QStringList captions;
    for (QAbstractButton* button : question->buttons())
        captions.append(button->text().remove(u'&'));
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("No"), QStringLiteral("Sì")}));
}

TEST(AutoListKeysGuiTest, EnterAndEscServeTheItemDialogAndTheQuestion) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "real key presses need a display server";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Utility::SetRegistryRoot(dir.filePath(QStringLiteral("registry")));
    InstallMessageBoxHandler();
    frmMainConfig config;
    config.ProgramFilesDir = dir.filePath(QStringLiteral("programs"));
    const QString pictures =
        QDir(QStringLiteral(QR_DEMO_RUN_DIR)).filePath(QStringLiteral("autolist-keys"));
    auto window = std::make_unique<frmMainView>(config);
    ASSERT_TRUE(window->Start());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* run = window->findChild<QTreeWidget*>(QStringLiteral("lwRun_0"));
    ASSERT_NE(run, nullptr);
    const int rows = run->topLevelItemCount();

    // NEW: the name, Tab, the command, Enter.
    {
        KeyWalker walker(
            {{"item-dialog",
              ItemDialog,
              {QStringLiteral("type --delay 20 Orologio"), QStringLiteral("key Tab"),
               QStringLiteral("type --delay 20 /usr/bin/clock"), QStringLiteral("key Return")}}},
            pictures);
        window->Button(QStringLiteral("NEW"))->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done(); }, 30000));
    }
    ASSERT_EQ(run->topLevelItemCount(), rows + 1);
    EXPECT_EQ(run->topLevelItem(rows)->text(0), QStringLiteral("Orologio"));
    EXPECT_EQ(run->topLevelItem(rows)->text(1), QStringLiteral("/usr/bin/clock"));

    // NEW and Esc: nothing added.
    {
        KeyWalker walker({{"item-dialog-esc", ItemDialog, {QStringLiteral("key Escape")}}},
                         pictures);
        window->Button(QStringLiteral("NEW"))->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done(); }, 30000));
    }
    EXPECT_EQ(run->topLevelItemCount(), rows + 1);

    // Closing with the change unsaved: the question, in Italian; Enter (No) and Esc keep the
    // window and its change.
    for (const char* key : {"key Return", "key Escape"}) {
        KeyWalker walker({{"question", Question, {QLatin1String(key)}, LookAtQuestion}}, pictures);
        EXPECT_FALSE(window->close());
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done(); }, 30000));
        EXPECT_TRUE(window->isVisible()) << key;
        EXPECT_EQ(run->topLevelItemCount(), rows + 1) << key;
    }

    Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 6; });
    EXPECT_TRUE(window->close());
    window.reset();
    Utility::SetMessageBoxHandler({});
    Utility::SetRegistryRoot({});
}

// The information box, closed with Esc, gives the keyboard back to the window: with no window
// manager to hand it back, the editor would count as left a moment later.
TEST(AutoListKeysGuiTest, TheInformationBoxGoneTheWindowHasTheKeyboard) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "real key presses need a display server";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Utility::SetRegistryRoot(dir.filePath(QStringLiteral("registry")));
    InstallMessageBoxHandler();
    frmMainConfig config;
    config.ProgramFilesDir = dir.filePath(QStringLiteral("programs"));
    const QString pictures =
        QDir(QStringLiteral(QR_DEMO_RUN_DIR)).filePath(QStringLiteral("autolist-keys"));
    auto window = std::make_unique<frmMainView>(config);
    ASSERT_TRUE(window->Start());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
    auto* info = window->findChild<QAction*>(QStringLiteral("INFO"));
    ASSERT_NE(info, nullptr);
    {
        KeyWalker walker({{"information", Question, {QStringLiteral("key Escape")}}}, pictures);
        info->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done(); }, 30000));
    }
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 10000));
    // Past the pause in which the window system waits for another window to take the keyboard.
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);

    Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 6; });
    EXPECT_TRUE(window->close());
    window.reset();
    Utility::SetMessageBoxHandler({});
    Utility::SetRegistryRoot({});
}

}  // namespace
