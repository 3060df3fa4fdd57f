// The autorun list editor by the display server's own clicks and key presses, the keyboard where
// the program puts it (as in the program, its boxes take it as they show): the item dialog takes
// Enter as OK and Esc as Annulla, and the question on closing with changes asks in Italian, Enter
// and Esc both keeping the window with its changes (No is the default); the information box,
// closed with Esc, leaves the keyboard to the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "RealKeys.h"
#include "XServerInput.h"
#include "autolist/views/frmMainView.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityRegistry.h"
#include "platform/ui/widgets/KeyboardOnShow.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

namespace Utility = KxRtxOle::Utility;

bool ItemDialog(QWidget* modal) {
    return modal != nullptr && modal->findChild<QLineEdit*>(QStringLiteral("txtName")) != nullptr;
}

bool Question(QWidget* modal) {
    return qobject_cast<QMessageBox*>(modal) != nullptr;
}

// The reader's click on the toolbar button `key`, through the X server.
void ClickButton(XServerInput& x, frmMainView& window, const char* key) {
    auto* bar = window.findChild<QToolBar*>(QStringLiteral("Toolbar2"));
    QWidget* button = bar->widgetForAction(window.Button(QLatin1String(key)));
    x.ClickAt(button->mapToGlobal(button->rect().center()));
}

// The reader's click into the window's list, which gives the window the keyboard as a click
// does on a display with no window manager.
bool ClickIntoTheList(XServerInput& x, frmMainView& window) {
    auto* run = window.findChild<QTreeWidget*>(QStringLiteral("lwRun_0"));
    x.ClickAt(run->viewport()->mapToGlobal(run->viewport()->rect().center()));
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 10000);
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
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "real key presses need a display server";
    KeyboardOnShow::Install();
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
    ASSERT_TRUE(ClickIntoTheList(x, *window));

    // NEW: the name, Tab, the command, Enter.
    {
        KeyWalker walker(
            {{"item-dialog",
              ItemDialog,
              {QStringLiteral("type --delay 20 Orologio"), QStringLiteral("key Tab"),
               QStringLiteral("type --delay 20 /usr/bin/clock"), QStringLiteral("key Return")}}},
            pictures, KeyWalker::Keyboard::GivenByTheProgram);
        ClickButton(x, *window, "NEW");
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done(); }, 30000));
    }
    ASSERT_EQ(run->topLevelItemCount(), rows + 1);
    EXPECT_EQ(run->topLevelItem(rows)->text(0), QStringLiteral("Orologio"));
    EXPECT_EQ(run->topLevelItem(rows)->text(1), QStringLiteral("/usr/bin/clock"));

    // NEW and Esc: nothing added.
    {
        KeyWalker walker({{"item-dialog-esc", ItemDialog, {QStringLiteral("key Escape")}}},
                         pictures, KeyWalker::Keyboard::GivenByTheProgram);
        ClickButton(x, *window, "NEW");
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done(); }, 30000));
    }
    EXPECT_EQ(run->topLevelItemCount(), rows + 1);

    // Closing with the change unsaved (the close box's message, through the X server): the
    // question, in Italian; Enter (No) and Esc keep the window and its change.
    for (const char* key : {"key Return", "key Escape"}) {
        KeyWalker walker({{"question", Question, {QLatin1String(key)}, LookAtQuestion}}, pictures,
                         KeyWalker::Keyboard::GivenByTheProgram);
        ASSERT_TRUE(x.Close(window->winId()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done(); }, 30000));
        QTest::qWait(100);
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
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "real key presses need a display server";
    KeyboardOnShow::Install();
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
    ASSERT_TRUE(ClickIntoTheList(x, *window));
    // The help button's arrow clicked; in its menu, as it shows, Down twice and Enter.
    auto* help = window->findChild<QToolButton*>(QStringLiteral("HELP"));
    ASSERT_NE(help, nullptr);
    {
        KeyWalker walker({{"information", Question, {QStringLiteral("key Escape")}}}, pictures,
                         KeyWalker::Keyboard::GivenByTheProgram);
        // The menu runs a loop of its own: its keys come from a timer, ten a second once the
        // X server shows it.
        const QStringList keys{QStringLiteral("Down"), QStringLiteral("Down"),
                               QStringLiteral("Return")};
        qsizetype pressed = 0;
        QTimer menuKeys;
        QObject::connect(&menuKeys, &QTimer::timeout, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            if (pressed < keys.size() && menu != nullptr && menu->isVisible() &&
                x.OnScreen(menu->internalWinId()))
                (void)x.Key(qPrintable(keys.at(pressed++)));
        });
        menuKeys.start(100);
        x.ClickAt(help->mapToGlobal(QPoint(help->width() - 5, help->height() / 2)));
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
