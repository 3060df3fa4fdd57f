#include <gtest/gtest.h>

#include <QSignalSpy>

#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

// The demo's reader: first page, a help link clicked, back to the menu.
TEST(PageCycleGuiTest, DemoMenuHelpAndBack) {
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));

    MainFrmView view(globals);
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    QSignalSpy loaded(&view.Pane(), &WebEnginePane::PageLoaded);
    ASSERT_EQ(view.StartSession(), 0);
    ASSERT_TRUE(loaded.wait(20000));
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    EXPECT_TRUE(shown().endsWith(QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);

    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/help.htm")); }));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 3);
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, 3);

    ASSERT_FALSE(frm.Back());
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QStringLiteral("pages/it/home.htm")); }));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->UrlPos(), 1) << "the replay added no entry";
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
