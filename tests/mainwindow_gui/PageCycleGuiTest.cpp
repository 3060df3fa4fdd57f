/*
 * Drives a shown main window from the demo's first page to help by a mouse click and back,
 * checking the pane's address and the module stack's depth (2, 3, 2) at each stop.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

class PageCycleGuiTest : public DemoReaderTest {};

// The demo's reader: first page, a help link clicked, back to the menu.
TEST_F(PageCycleGuiTest, DemoMenuHelpAndBack) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    EXPECT_TRUE(shown().endsWith(QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);

    // PagePoint wraps the selector in single quotes inside its script, so the attribute value here
    // needs double ones.
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/help.htm")); }));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 3);
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, 3);

    ASSERT_FALSE(frm.Back());
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/home.htm")); }));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);
    // A matching address does not show that this flag has cleared, so wait for it before reading
    // the position.
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->UrlPos(), 1) << "the replay added no entry";
    EXPECT_TRUE(closes.isEmpty());
    // SetUp installed a program-wide handler, and DemoReaderTest has no TearDown to remove it.
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
