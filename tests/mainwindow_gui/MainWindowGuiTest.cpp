#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/navigation/views/HistoryFrmView.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

QString Panel(MainFrmView& view, int n) {
    return view.StatusBar().findChild<QLabel*>(QStringLiteral("Panel%1").arg(n))->text();
}

// The panes fill the window: the main pane takes the free rectangle, the toolbar and the
// status bar the rest of the height.
void ExpectFilled(MainFrmView& view) {
    MainFrm& frm = view.Logic();
    EXPECT_TRUE(view.Pane().isVisible());
    EXPECT_EQ(view.Pane().geometry(), frm.FreeArea());
    EXPECT_EQ(frm.FreeArea().width() + (view.Tips().isVisible() ? view.Tips().width() : 0),
              view.width());
    EXPECT_TRUE(view.MainToolbar().isVisible());
    EXPECT_EQ(view.Pane().height() + view.MainToolbar().height() + view.StatusBar().height(),
              view.height());
    EXPECT_EQ(view.StatusBar().geometry().bottom(), view.height() - 1);
}

}  // namespace

class MainWindowGuiTest : public DemoReaderTest {};

// The demo's reader: the window laid out for the menu, help and back, a resize, the status
// panels, and a page that asks for a new window.
TEST_F(MainWindowGuiTest, DemoLayoutPanesAndNewWindows) {
    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    EXPECT_TRUE(frm.Activated());
    ASSERT_EQ(view.StartSession(), 0);
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    const auto settled = [&] { return WaitFor([&] { return !frm.HtmlWebByProgram; }); };
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/home.htm")); }));
    ASSERT_TRUE(settled());
    // The demo's first menu has a tips page on the right, with its toolbar's HELP button.
    EXPECT_EQ(frm.FormFlags, MainFrmLayout::MainToolbar | MainFrmLayout::MainPane |
                                 MainFrmLayout::TipsPane | MainFrmLayout::TipsToolbar);
    EXPECT_TRUE(frm.DocumentLoaded);
    ExpectFilled(view);
    EXPECT_TRUE(view.Tips().isVisible());
    ASSERT_TRUE(WaitFor([&] {
        return view.Tips().url().toLocalFile().endsWith(QStringLiteral("pages/it/tips.htm"));
    }));
    EXPECT_EQ(view.Tips().geometry().left(), frm.FreeArea().right() + 1);
    // A pane the reader can read: a quarter of the window's width.
    EXPECT_GE(view.Tips().width(), view.width() / 5);
    EXPECT_GE(view.Tips().height(), view.height() / 2);

    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/help.htm")); }));
    ASSERT_TRUE(settled());
    ExpectFilled(view);
    ASSERT_FALSE(frm.Back());
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/home.htm")); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);

    view.resize(640, 480);
    ASSERT_TRUE(WaitFor([&] {
        return view.Pane().width() + (view.Tips().isVisible() ? view.Tips().width() : 0) == 640;
    }));
    ExpectFilled(view);
    for (const auto& frame : frm.Stack().StackFrames)
        EXPECT_TRUE(frame->Resized);

    // A page view keeps the pane's progress out of the status bar.
    EXPECT_EQ(Panel(view, 2), QString());
    // With the panels on (as the web client sets them), a load ends at "100%".
    frm.FormFlags |= MainFrmLayout::BrowserStatus;
    ASSERT_FALSE(frm.Openers().NavigateExecute(shown()));
    ASSERT_TRUE(WaitFor([&] { return Panel(view, 2) == QStringLiteral("100%"); }));
    ASSERT_TRUE(settled());
    frm.FormFlags &= ~MainFrmLayout::BrowserStatus;

    // Screenshot for the record when asked for.
    const QString shots = qEnvironmentVariable("QR_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(view.grab().save(QDir(shots).filePath(QStringLiteral("mainwindow.png"))));
    }

    // A page that asks for a new window gets none.
    QSignalSpy refused(&view.Pane(), &WebEnginePane::NewWindowRefused);
    const auto panes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<WebEnginePane*>(w) != nullptr ? 1 : 0;
        return n;
    };
    const int windows = panes();
    view.Pane().page()->runJavaScript(QStringLiteral("window.open('about:blank', '_blank');"));
    ASSERT_TRUE(refused.wait(10000));
    EXPECT_EQ(panes(), windows);
    EXPECT_TRUE(shown().endsWith(QStringLiteral("pages/it/home.htm")));
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The history list of the demo: back from the help page to the first page by the list.
TEST_F(MainWindowGuiTest, DemoHistoryListGoesBackToTheLevelChosen) {
    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    ASSERT_EQ(view.StartSession(), 0);
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/home.htm")); }));
    // The page is laid out before the click aims at its link.
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/help.htm")); }));
    ASSERT_EQ(qlcModule::StackLevel(frm.Stack()), 3);

    int lines = -1;
    QTimer::singleShot(0, &view, [&] {
        HistoryFrmView* history = view.History();
        ASSERT_NE(history, nullptr);
        lines = history->List1().count();
        history->List1().setCurrentRow(0);
        history->findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
    });
    ASSERT_FALSE(frm.History());
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(view.History(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/home.htm")); }));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The tips pane's own toolbar: HELP opens the help of the tips page shown.
TEST_F(MainWindowGuiTest, DemoTipsPaneHelp) {
    QStringList boxes;
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotedBox>(boxes); };
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 600)));
    MainFrm& frm = view.Logic();
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/home.htm")); }));
    ASSERT_TRUE(WaitFor([&] {
        return view.Tips().url().toLocalFile().endsWith(QStringLiteral("pages/it/tips.htm")) &&
               !view.Tips().Busy();
    }));

    // HELP, clicked on the tips toolbar.
    QToolButton* help = nullptr;
    for (QAction* action : view.TipsToolbar().actions()) {
        if (action->objectName() == u"HELP")
            help = qobject_cast<QToolButton*>(view.TipsToolbar().widgetForAction(action));
    }
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/help.htm")); }))
        << KxRtxOle::Utility::LastErrorText().toStdString() << boxes.join(u'|').toStdString();
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::Help);

    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
