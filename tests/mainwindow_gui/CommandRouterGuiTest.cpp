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

class CommandRouterGuiTest : public DemoReaderTest {};

// The demo's reader walks menu → help → a page inside help → BACK link → back to help → the
// toolbar's CLOSE and CLOSEALL, and makes the page's text larger.
TEST_F(CommandRouterGuiTest, DemoWalkBackHomeAndZoom) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    const auto settled = [&] { return WaitFor([&] { return !frm.HtmlWebByProgram; }); };
    const auto at = [&](const char* page) {
        return WaitFor([&] { return shown().endsWith(QLatin1String(page)); });
    };
    ASSERT_TRUE(at("pages/it/home.htm"));
    ASSERT_TRUE(settled());

    // Menu → help → a page inside the help view, then its BACK link: one page back, same frame.
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(at("pages/it/help.htm"));
    ASSERT_TRUE(settled());
    ClickInPage(view, QStringLiteral("a[href=\"info.htm\"]"));
    ASSERT_TRUE(at("pages/it/info.htm"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->UrlPos(), 2);
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:BACK\"]"));
    ASSERT_TRUE(at("pages/it/help.htm"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 3);
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->UrlPos(), 1);

    // The toolbar's CLOSE leaves the help view for the menu.
    frm.tlbrMain_ButtonClick(QStringLiteral("1,CLOSE="));
    ASSERT_TRUE(at("pages/it/home.htm"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);

    // Two views deep, CLOSEALL goes home without a new frame.
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(at("pages/it/help.htm"));
    ASSERT_TRUE(settled());
    frm.tlbrMain_ButtonClick(QStringLiteral("1,CLOSEALL="));
    ASSERT_TRUE(at("pages/it/home.htm"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, 1);

    // FONT: one step larger on the page shown.
    const qreal before = view.Pane().zoomFactor();
    const float size = frm.PageFontSize;
    frm.tlbrMain_ButtonClick(QStringLiteral("1,FONT="));
    EXPECT_GT(view.Pane().zoomFactor(), before);
    EXPECT_GT(frm.PageFontSize, size);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
