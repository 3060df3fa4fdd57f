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
    ASSERT_FALSE(registry.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                                    QStringLiteral("lettore"), QStringLiteral("lettore")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    qlcGlobals globals;
    globals.Registry = &registry;
    globals.DebugFlag = true;  // no message hook in this test
    QList<qint32> closes;
    globals.CloseWin = [&](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });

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
