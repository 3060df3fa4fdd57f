/*
 * Drives the autorun list editor's main window inside the test process and compares its rows with
 * what its registry store and desktop folders hold. Each test points the registry at a temporary
 * folder and prepares its data before building the window, because the checks expect that data as
 * soon as the window is up. Rows are chosen with synthetic mouse clicks and changed through
 * toolbar actions, which work on the chosen row. The registry root and the message box handler are
 * process-wide, so they are set before a window exists.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "autolist/views/frmMainView.h"
#include "autolist/views/frmProcNameView.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityRegistry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

const QString kRun = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
// Data under this key carries a prefix that the Windows key's data lacks: KXW= for an entry that
// is waited for, KXM= for one that is not.
const QString kSystem = QStringLiteral("Software\\Kolvern\\KXRun");

// Reads a key back as name=data strings in listing order, so comparing the result checks the order
// as well as the content.
QStringList Values(const QString& key) {
    QStringList names;
    QVariantList data;
    QList<qint32> types;
    // A true result means failure; the marker keeps an unreadable key from passing for an empty
    // one.
    if (Utility::RegistryListValues(key, names, data, types))
        return {QStringLiteral("<missing>")};
    QStringList out;
    // Starts at 1 because entry 0 of the listing is not one of the named values the tests write.
    for (qsizetype i = 1; i < names.size(); ++i)
        out.append(names[i] + u'=' + data[i].toString());
    return out;
}

// Gives each top-level row as name|command in display order, so one comparison covers content and
// position.
QStringList Shown(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1));
    return out;
}

// A registry store in `dir`, the editor's boxes noted in `boxes` and answered OK.
void StoreOfTheirOwn(const QTemporaryDir& dir, QStringList& boxes) {
    // A failed assertion here leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    ASSERT_TRUE(dir.isValid());
    Utility::SetRegistryRoot(dir.filePath(QStringLiteral("registry")));
    Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
}

// The editor on a registry with a Windows entry and two system entries: an entry added through
// the item dialog, one removed with a click and DELETE, the lists saved.
TEST(AutoListGuiTest, AnEntryAddedAndOneRemovedReachTheStore) {
    QTemporaryDir dir;
    QStringList boxes;
    ASSERT_NO_FATAL_FAILURE(StoreOfTheirOwn(dir, boxes));
    // The write reports an error as true, hence ASSERT_FALSE around each seeded value.
    ASSERT_FALSE(Utility::RegistryWriteValue(kRun, QStringLiteral("Agent"),
                                             QStringLiteral("/usr/bin/agent --tray")));
    ASSERT_FALSE(Utility::RegistryWriteValue(kSystem, QStringLiteral("Backup"),
                                             QStringLiteral("KXW=/usr/bin/backup --all")));
    ASSERT_FALSE(Utility::RegistryWriteValue(kSystem, QStringLiteral("Clock"),
                                             QStringLiteral("KXM=/usr/bin/clock")));

    frmMainConfig config;
    // Name and version together make the window title checked below.
    config.Product = ProductInfo(QStringLiteral("KxAutoList"), QStringLiteral("0.1.0"), {});
    config.ProgramFilesDir = dir.filePath(QStringLiteral("programs"));
    frmMainView window(config);
    ASSERT_TRUE(window.Start());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KxAutoList 0.1.0"));

    auto* run = window.findChild<QTreeWidget*>(QStringLiteral("lwRun_0"));
    ASSERT_NE(run, nullptr);
    // The Windows entry comes first, then the system ones, with KXW= and KXM= stripped from the
    // commands shown.
    EXPECT_EQ(Shown(run), (QStringList{"Agent|/usr/bin/agent --tray",
                                       "Backup|/usr/bin/backup --all", "Clock|/usr/bin/clock"}));
    // The names are readable at once: the "Nome" column holds a whole name with its icon.
    EXPECT_GE(run->columnWidth(0), run->iconSize().width() + run->fontMetrics().horizontalAdvance(
                                                                 QStringLiteral("Backup")))
        << run->columnWidth(0);
    // The first column takes a third of the list, within two pixels: a width of 600 accepts 198 to
    // 202.
    EXPECT_NEAR(run->columnWidth(0), run->width() / 3, 2);

    // NEW: the dialog is filled and accepted as a user would.
    bool dialogSeen = false;
    // Triggering NEW blocks in the dialog's own event loop, so the timer has to be armed
    // beforehand; it fires inside that loop.
    QTimer::singleShot(0, &window, [&dialogSeen] {
        auto* dialog = qobject_cast<frmProcNameView*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialogSeen = true;
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("txtName")),
                         QStringLiteral("Catalogo"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("txtCmdLine")),
                         QStringLiteral("/opt/qrove/QRove /ALONE"));
        // Ticking this box is what later gives the entry its KXW= prefix in the store.
        dialog->findChild<QCheckBox*>(QStringLiteral("chkWaitable"))->click();
        // Accepting the dialog ends its loop and lets the NEW trigger return.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Command1_0")),
                          Qt::LeftButton);
    });
    window.Button(QStringLiteral("NEW"))->trigger();
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(run->topLevelItemCount(), 4);
    EXPECT_EQ(Shown(run).last(), QStringLiteral("Catalogo|/opt/qrove/QRove /ALONE"));
    // The new row is the chosen one, so the buttons show its type: waited for, and in the system
    // list.
    EXPECT_TRUE(window.Button(QStringLiteral("WAIT"))->isChecked());
    EXPECT_TRUE(window.Button(QStringLiteral("AUTOLIST"))->isChecked());

    // A click on "Clock" chooses it and shows its type; DELETE removes it.
    const QRect clock = run->visualItemRect(run->topLevelItem(2));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the tree itself.
    QTest::mouseClick(run->viewport(), Qt::LeftButton, {}, clock.center());
    QCoreApplication::processEvents();
    // Clock was stored with KXM=, so WAIT goes off while AUTOLIST stays on for a system entry.
    EXPECT_FALSE(window.Button(QStringLiteral("WAIT"))->isChecked());
    EXPECT_TRUE(window.Button(QStringLiteral("AUTOLIST"))->isChecked());
    window.Button(QStringLiteral("DELETE"))->trigger();
    EXPECT_EQ(Shown(run),
              (QStringList{"Agent|/usr/bin/agent --tray", "Backup|/usr/bin/backup --all",
                           "Catalogo|/opt/qrove/QRove /ALONE"}));

    QCoreApplication::processEvents();
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(QR_DEMO_RUN_DIR));
    EXPECT_TRUE(window.grab().save(QStringLiteral(QR_DEMO_RUN_DIR "/autolist.png"), "PNG"));

    window.Button(QStringLiteral("SAVE"))->trigger();
    // The list has collected boxes since the start, so a single entry also shows that adding and
    // deleting raised none.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Impostazioni salvate.")});
    // Clock is gone, and Catalogo has the prefix of a waited entry although only its plain command
    // was typed.
    EXPECT_EQ(Values(kSystem), (QStringList{"Backup=KXW=/usr/bin/backup --all",
                                            "Catalogo=KXW=/opt/qrove/QRove /ALONE"}));
    EXPECT_EQ(Values(kRun), QStringList{QStringLiteral("Agent=/usr/bin/agent --tray")});
    EXPECT_TRUE(window.close()) << "saved: no question";
}

// A row moved up with a click and MOVEUP is saved where it now stands: the store and the
// editor opened again show the new order.
TEST(AutoListGuiTest, ARowMovedUpKeepsItsPlaceAfterSaving) {
    QTemporaryDir dir;
    QStringList boxes;
    ASSERT_NO_FATAL_FAILURE(StoreOfTheirOwn(dir, boxes));
    // The two entries have different prefixes, so the saved values also show that each type moves
    // with its row.
    ASSERT_FALSE(Utility::RegistryWriteValue(kSystem, QStringLiteral("Backup"),
                                             QStringLiteral("KXW=/usr/bin/backup")));
    ASSERT_FALSE(Utility::RegistryWriteValue(kSystem, QStringLiteral("Tray"),
                                             QStringLiteral("KXM=/usr/bin/tray")));
    frmMainConfig config;
    config.ProgramFilesDir = dir.filePath(QStringLiteral("programs"));
    // Expected twice: right after the move, and in a second window built from the saved store.
    const QStringList moved{"Tray|/usr/bin/tray", "Backup|/usr/bin/backup"};
    {
        // The inner scope destroys this window before the next one opens, so the new order can
        // only come from the store.
        frmMainView window(config);
        ASSERT_TRUE(window.Start());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* run = window.findChild<QTreeWidget*>(QStringLiteral("lwRun_0"));
        ASSERT_NE(run, nullptr);
        // Chooses row 1, Tray, which MOVEUP then brings to row 0.
        QTest::mouseClick(run->viewport(), Qt::LeftButton, {},
                          run->visualItemRect(run->topLevelItem(1)).center());
        QCoreApplication::processEvents();
        window.Button(QStringLiteral("MOVEUP"))->trigger();
        EXPECT_EQ(Shown(run), moved);
        window.Button(QStringLiteral("SAVE"))->trigger();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Impostazioni salvate.")});
        EXPECT_EQ(Values(kSystem),
                  (QStringList{"Tray=KXM=/usr/bin/tray", "Backup=KXW=/usr/bin/backup"}));
        EXPECT_TRUE(window.close());
    }
    frmMainView again(config);
    ASSERT_TRUE(again.Start());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(Shown(again.findChild<QTreeWidget*>(QStringLiteral("lwRun_0"))), moved);
    again.close();
    // Handler and root outlive the window, so both are cleared before the folder and the list of
    // boxes go.
    Utility::SetMessageBoxHandler({});
    Utility::SetRegistryRoot({});
}

// The Desktop tab: a click on a user folder shows its shortcuts with their icons.
TEST(AutoListGuiTest, TheDesktopTabShowsAUsersShortcuts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Utility::SetRegistryRoot(dir.filePath(QStringLiteral("registry")));
    // The editor looks for user folders in Kolvern/DESKTOP below ProgramFilesDir, one folder per
    // user.
    const QString user = dir.filePath(QStringLiteral("programs/Kolvern/DESKTOP/anna"));
    ASSERT_TRUE(QDir().mkpath(user));
    for (const char* name : {"editor.desktop", "terminal.desktop"}) {
        QFile f(user + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nExec=/bin/sh\nIcon=utilities-terminal\n");
    }
    frmMainConfig config;
    config.ProgramFilesDir = dir.filePath(QStringLiteral("programs"));
    frmMainView window(config);
    ASSERT_TRUE(window.Start());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The tab must be in front before its lists can be clicked, and the toolbar follows it:
    // AUTOLIST is disabled here.
    window.findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(frmMain::TabDesktop);
    EXPECT_FALSE(window.Button(QStringLiteral("AUTOLIST"))->isEnabled());
    auto* users = window.findChild<QListWidget*>(QStringLiteral("lvwDesk_0"));
    auto* shortcuts = window.findChild<QListWidget*>(QStringLiteral("lvwDesk_1"));
    // Fatal on a wrong count, since item(0) would be null in an empty list.
    ASSERT_EQ(users->count(), 1);
    QTest::mouseClick(users->viewport(), Qt::LeftButton, {},
                      users->visualItemRect(users->item(0)).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(shortcuts->count(), 2);
    // The shortcut files have no Name entry; the text shown is the file name without .desktop.
    EXPECT_EQ(shortcuts->item(0)->text(), QStringLiteral("editor"));
    EXPECT_FALSE(shortcuts->item(0)->icon().isNull());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QR_DEMO_RUN_DIR)));
    EXPECT_TRUE(window.grab().save(QStringLiteral(QR_DEMO_RUN_DIR "/autolist-desktop.png"), "PNG"));

    Utility::SetMessageBoxHandler({});
    Utility::SetRegistryRoot({});
}

}  // namespace
