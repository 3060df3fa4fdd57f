#include <gtest/gtest.h>

#include <QDialog>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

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
    // The page's names are written into it once it has loaded, its body anew: the link is
    // pressed on the page whole, not on the body about to be replaced.
    ASSERT_TRUE(WaitFor([&] {
        return !PageValue(view, QStringLiteral("document.body.innerHTML"))
                    .toString()
                    .contains(QLatin1String("DVQ@VAR"));
    }));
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

    // FONT: one step larger on the page shown, up to the largest size; the next step starts
    // again at the smallest and the steps come back to the size the reader began with.
    const qreal before = view.Pane().zoomFactor();
    const float size = frm.PageFontSize;
    EXPECT_EQ(size, 10.0F);
    QList<float> sizes;
    QList<qreal> zooms;
    for (int step = 0; step < 5; ++step) {
        frm.tlbrMain_ButtonClick(QStringLiteral("1,FONT="));
        ASSERT_TRUE(settled());
        sizes.append(frm.PageFontSize);
        zooms.append(view.Pane().zoomFactor());
    }
    EXPECT_EQ(sizes, (QList<float>{12, 14, 8, 9, 10}));
    ASSERT_EQ(zooms.size(), 5);
    EXPECT_GT(zooms[0], before);
    EXPECT_GT(zooms[1], zooms[0]);
    EXPECT_LT(zooms[2], before);
    EXPECT_DOUBLE_EQ(zooms[4], before);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The idle return ends boxes opened one over another innermost first: each one's wait ends
// before the wait of the box below it.
TEST_F(CommandRouterGuiTest, IdleReturnClosesNestedBoxesLastOpenedFirst) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    QStringList rejected;
    std::function<void(int)> open = [&](int depth) {
        QDialog box(&view);
        box.setObjectName(QStringLiteral("box%1").arg(depth));
        QObject::connect(&box, &QDialog::rejected, &box,
                         [&] { rejected.append(box.objectName()); });
        QTimer::singleShot(0, &box, [&] {
            if (depth < 5)
                open(depth + 1);
            else
                view.SecondaryWindowsShutDown();
        });
        box.exec();
    };
    open(1);
    EXPECT_EQ(rejected,
              (QStringList{QStringLiteral("box5"), QStringLiteral("box4"), QStringLiteral("box3"),
                           QStringLiteral("box2"), QStringLiteral("box1")}));
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
