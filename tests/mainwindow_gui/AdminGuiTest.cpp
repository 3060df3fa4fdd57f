#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/AdminFrm.h"
#include "client/mainwindow/ShellFrm.h"
#include "client/mainwindow/frmSwInfo.h"
#include "client/mainwindow/views/AdminFrmView.h"
#include "client/mainwindow/views/ShellFrmView.h"
#include "client/mainwindow/views/frmSwInfoView.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/ClientSetupView.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/ui/MessageDialog.h"

namespace {

// Runs `act` once `window` is on screen; closes it after 10 s if `act` has not, so that a
// failing step ends the test instead of leaving a modal window up.
void WhenShown(QWidget& window, std::function<void()> act) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, &window, act] {
        if (!window.isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        act();
    });
    poll->start(20);
    QTimer::singleShot(10000, &window, [&window] { window.close(); });
}

}  // namespace

// The administration windows on screen: a double-click in the list chooses its entry; the run
// dialog takes what was typed and keeps it in its history; the software list sorts by the header
// clicked.
TEST(AdminGuiTest, ListRunDialogAndSoftwareWindow) {
    AdminFrmView list;
    AdminFrm admin(list);
    WhenShown(list, [&list] {
        QListWidgetItem* item = list.List1().item(AdminFrm::SystemMonitor);
        const QPoint at = list.List1().visualItemRect(item).center();
        QTest::mouseClick(list.List1().viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(list.ListIndex(), AdminFrm::SystemMonitor);
        QTest::mouseDClick(list.List1().viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(admin.ShowAction(), AdminFrm::SystemMonitor);
    EXPECT_EQ(list.List1().count(), 9);

    QTemporaryDir dir;
    KxRtxOle::IniStore settings(dir.filePath(QStringLiteral("SORBELA.INI")));
    qlcGlobals globals;
    globals.Settings = &settings;
    ShellFrmView run;
    ShellFrm form(globals, run);
    ASSERT_FALSE(form.Form_Load());
    WhenShown(run, [&run] {
        run.cmbExeName().setEditText(QStringLiteral("/usr/bin/env"));
        QTest::keyClicks(&run.txtParms(), QStringLiteral("-i"));
        QTest::keyClicks(&run.txtPath(), QStringLiteral("/tmp"));
        run.lstAction().setCurrentIndex(1);
        run.findChild<QAbstractButton*>(QStringLiteral("Command1_0"))->click();
    });
    run.ShowModal(form);
    EXPECT_EQ(form.Tag, QStringLiteral("*"));
    EXPECT_EQ(form.ExeName, QStringLiteral("/usr/bin/env"));
    EXPECT_EQ(form.Parms, QStringLiteral("-i"));
    EXPECT_EQ(form.Action, 1);
    EXPECT_EQ(KxRtxOle::Utility::GetSetting(QStringLiteral("QROVE"), QStringLiteral("RunApp1"), {},
                                            settings),
              QStringLiteral("/usr/bin/env@@@@/tmp@@1"));

    QFile lst(dir.filePath(QStringLiteral("a.lst")));
    ASSERT_TRUE(lst.open(QIODevice::WriteOnly));
    lst.write("b|2||10|0|1|\na|1||20|0|0|\n");
    lst.close();
    frmSwInfoView window;
    frmSwInfo software(window);
    WhenShown(window, [&window] {
        QTreeWidget& tree = window.lvwPrg();
        EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("a"));
        EXPECT_TRUE(tree.topLevelItem(1)->font(0).bold());
        // The size column, clicked twice: descending.
        const int x = tree.header()->sectionViewportPosition(5) + 5;
        QTest::mouseClick(tree.header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QTest::mouseClick(tree.header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        EXPECT_EQ(tree.topLevelItem(0)->text(5), QStringLiteral("20"));
        EXPECT_EQ(tree.header()->sortIndicatorSection(), 5);
        EXPECT_EQ(tree.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        window.close();
    });
    EXPECT_EQ(software.ShowSwInfo(lst.fileName()), 0);
    EXPECT_EQ(software.SortColumn, 5);
}

// The list opens with nothing chosen; the reader's first Home, End, Page Up or Page Down chooses
// the line it moves to, which Enter then runs, also where the focus already stood there.
TEST(AdminGuiTest, AMovingKeyThenEnterRunsTheLineItChose) {
    const struct {
        Qt::Key key;
        qint32 chosen;
    } cases[] = {
        {Qt::Key_Home, 0},
        {Qt::Key_End, 8},
        {Qt::Key_PageUp, 0},
        {Qt::Key_PageDown, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        AdminFrmView list;
        AdminFrm admin(list);
        WhenShown(list, [&list, &c] {
            QTest::keyClick(&list.List1(), c.key);
            QTest::keyClick(&list.List1(), Qt::Key_Return);
        });
        EXPECT_EQ(admin.ShowAction(), c.chosen);
    }
}

namespace {

// The password prompt answers with the texts given, one a prompt; every other box notes its
// message and answers OK.
class DemoPasswordBox final : public MessageDialog {
public:
    DemoPasswordBox(QStringList& shown, QStringList& answers) : shown_(shown), answers_(answers) {}

protected:
    qint32 Exec(Kind kind) override {
        if (kind == Kind::Input) {
            shown_.append(QStringLiteral("ask") + (PasswordChar.isEmpty() ? "" : ":masked"));
            Text = answers_.isEmpty() ? QString() : answers_.takeFirst();
            return 1;
        }
        shown_.append(Message);
        return 1;
    }

private:
    QStringList& shown_;
    QStringList& answers_;
};

}  // namespace

namespace {

// The main toolbar of `view`, once it is on screen.
void MainToolbarShown(MainFrmView& view, QToolBar*& toolbar) {
    toolbar = view.findChild<QToolBar*>(QStringLiteral("tlbrMain"));
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(WaitFor([&] { return toolbar->isVisible(); }));
}

// The administration's gesture: Ctrl+Shift and a click on the toolbar beside its buttons.
void AdminGesture(QToolBar& toolbar) {
    QTest::mouseClick(&toolbar, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                      QPoint(toolbar.width() - 3, toolbar.height() / 2));
}

}  // namespace

// On the demo's first page, Ctrl+Shift and a click on the main toolbar ask for the administrator
// password: a wrong one is refused, the right one opens the administration list.
TEST(AdminGuiTest, DemoToolbarGestureOpensTheListBehindItsPassword) {
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));
    QStringList shown;
    QStringList answers;
    globals.NewMessageDialog = [&] { return std::make_unique<DemoPasswordBox>(shown, answers); };
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    QToolBar* toolbar = nullptr;
    ASSERT_NO_FATAL_FAILURE(MainToolbarShown(view, toolbar));
    // Any modal list that comes up is noted and left with Cancel.
    int lists = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&lists] {
        auto* list = qobject_cast<AdminFrmView*>(QApplication::activeModalWidget());
        if (list == nullptr || !list->isVisible())
            return;
        ++lists;
        EXPECT_EQ(list->List1().count(), 9);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Amministrazione"));
        list->findChild<QAbstractButton*>(QStringLiteral("QuitCmd_1"))->click();
    });
    poll.start(50);

    answers = QStringList{QStringLiteral("sbagliata")};
    AdminGesture(*toolbar);
    ASSERT_TRUE(WaitFor([&] { return shown.size() >= 2; }));
    EXPECT_EQ(shown.value(0), QStringLiteral("ask:masked"));
    EXPECT_EQ(shown.value(1), registry.MessageText(20023));
    EXPECT_EQ(lists, 0) << "a wrong password opens nothing";

    shown.clear();
    answers = QStringList{QStringLiteral("amministra")};
    AdminGesture(*toolbar);
    ASSERT_TRUE(WaitFor([&] { return lists == 1; }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("ask:masked")});
    // A plain click is no gesture.
    QTest::mouseClick(toolbar, Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(toolbar->width() - 3, toolbar->height() / 2));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(lists, 1);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The administration's first entry on the demo: the client set-up dialog over the workstation's
// INI file; Annulla leaves the file alone, Salva writes what the reader chose.
TEST(AdminGuiTest, DemoClientSetupWritesTheWorkstationSettings) {
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));
    ClientSetupView::Install(registry);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("SORBELA.INI"));
    const QByteArray before = "[QROVE]\r\nIsShell=0\r\nLogged=True\r\n";
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    KxRtxOle::IniStore settings(ini);
    globals.Settings = &settings;
    QStringList shown;
    QStringList answers;
    globals.NewMessageDialog = [&] { return std::make_unique<DemoPasswordBox>(shown, answers); };
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    QToolBar* toolbar = nullptr;
    ASSERT_NO_FATAL_FAILURE(MainToolbarShown(view, toolbar));

    // The list's first entry is chosen; the dialog then shows the file's values and is answered
    // by `answer`.
    std::function<void(ClientSetupView&)> answer;
    int dialogs = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* list = qobject_cast<AdminFrmView*>(modal); list != nullptr && list->isVisible()) {
            list->List1().setCurrentRow(AdminFrm::ClientSetup);
            list->findChild<QAbstractButton*>(QStringLiteral("QuitCmd_0"))->click();
        } else if (auto* setup = qobject_cast<ClientSetupView*>(modal);
                   setup != nullptr && setup->isVisible()) {
            ++dialogs;
            EXPECT_EQ(setup->windowTitle(), QStringLiteral("Configurazione Client"));
            answer(*setup);
        }
    });
    poll.start(50);
    answer = [](ClientSetupView& setup) {
        setup.ShutCount().setValue(20);
        setup.findChild<QAbstractButton*>(QStringLiteral("Cancel"))->click();
    };
    answers = QStringList{QStringLiteral("amministra")};
    AdminGesture(*toolbar);
    ASSERT_TRUE(WaitFor([&] { return dialogs == 1; }));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }

    answer = [](ClientSetupView& setup) {
        EXPECT_EQ(setup.IsShell().value(), 0);
        setup.IsShell().setValue(1);
        QTest::keyClick(&setup.ShutCount(), Qt::Key_Up);
        setup.FirstRun().setChecked(true);
        setup.findChild<QAbstractButton*>(QStringLiteral("Save"))->click();
    };
    answers = QStringList{QStringLiteral("amministra")};
    AdminGesture(*toolbar);
    ASSERT_TRUE(WaitFor([&] { return dialogs == 2; }));
    ASSERT_TRUE(WaitFor([&] {
        return KxRtxOle::Utility::GetSetting(QStringLiteral("QROVE"), QStringLiteral("ShutCount"),
                                             {}, settings) == u"1";
    }));
    EXPECT_EQ(KxRtxOle::Utility::GetSetting(QStringLiteral("QROVE"), QStringLiteral("IsShell"), {},
                                            settings),
              QStringLiteral("1"));
    EXPECT_EQ(KxRtxOle::Utility::GetSetting(QStringLiteral("QROVE"), QStringLiteral("FirstRun"), {},
                                            settings),
              QStringLiteral("True"));
    EXPECT_EQ(KxRtxOle::Utility::GetSetting(QStringLiteral("QROVE"), QStringLiteral("Logged"), {},
                                            settings),
              QStringLiteral("True"));
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
