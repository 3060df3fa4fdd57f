#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "client/app/MainWindowParts.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleFocus.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

class FocusGuiTest : public DemoWindowTest {
protected:
    RowPicView& Rows() { return MainWindowParts::Of(*view).BrowseList().Rows(); }
    bool Run(qint32 action, const QString& arg) {
        ActionRecord rec;
        rec.Action = action;
        rec.ActionArg = arg;
        bool stop = false;
        return Frm().Configure(rec, false, 0, stop);
    }
    // The keyboard goes to the main pane (to the page inside it).
    bool MainPaneHasFocus() { return view->Pane().hasFocus(); }
};

}  // namespace

// A list of authors takes the keyboard; the search page opened from it takes it in turn, and
// keeps it when the window comes back from an action or a dialog, instead of giving it to the
// hidden rows of the list.
TEST_F(FocusGuiTest, PageViewsTakeTheFocusAndKeepItAfterAnAction) {
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    ASSERT_FALSE(Run(ActionNo::Browse, QStringLiteral("AUTHORS")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Rows().isVisible() && Top()->Browse().KeyList.Count() > 5; }));
    EXPECT_EQ(globals.FocusControl.data(), &Rows());
    EXPECT_TRUE(WaitFor([&] { return Rows().hasFocus(); }));

    ASSERT_NO_FATAL_FAILURE(OpenQueryForm(QStringLiteral("SIMPLE")));
    EXPECT_EQ(globals.FocusControl.data(), &view->Pane());
    EXPECT_TRUE(WaitFor([&] { return MainPaneHasFocus(); }));

    // A long operation disables the frame and enables it again: the focus comes back to the
    // page, not to the list of the view before.
    (void)qlcModule::FrameEnable(globals, false);
    (void)qlcModule::FrameEnable(globals, true);
    EXPECT_EQ(globals.FocusControl.data(), &view->Pane());
    EXPECT_TRUE(WaitFor([&] { return MainPaneHasFocus(); }));
    EXPECT_FALSE(Rows().hasFocus());

    // Back on the list, the rows have it again.
    ASSERT_FALSE(Run(ActionNo::Browse, QStringLiteral("AUTHORS")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Rows().isVisible(); }));
    EXPECT_EQ(globals.FocusControl.data(), &Rows());
}
