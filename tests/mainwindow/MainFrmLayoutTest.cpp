/*
 * Checks the arithmetic of ResizeForm, which turns an Input of sizes, flags and sides into a
 * Result of pane rectangles. Window builds the common input, the tests change a few of its fields,
 * and Lay runs the layout and records a failure if it reports an error. The expected numbers
 * follow from the way space is given out: strips along the edges come off first, the tips pane
 * takes a percentage of the free area, rows are trimmed to whole lines, and the page view gets
 * what is left.
 */
#include "client/mainwindow/MainFrmLayout.h"

#include <gtest/gtest.h>

using namespace MainFrmLayout;

namespace {

// An 800 x 600 window with a 20-pixel status bar and the panes' own sizes.
Input Window(qint32 flags) {
    Input in;
    in.Client = QSize(800, 600);
    in.StatusBarHeight = 20;
    in.FormFlags = flags;
    in.ToolAlign = kToolTop;
    in.MainToolbarHeight = 60;
    // The search box and address bar heights count only when their flags are set, so they can stay
    // filled in for the other layouts.
    in.StemBoxHeight = 25;
    in.StemBoxPreferredHeight = 30;
    in.AddressBarHeight = 21;
    in.TipsToolbar = QSize(24, 22);
    in.ScrollBarWidth = 16;
    in.RowsBorder = QSize(4, 4);
    in.CharHeight = 20;
    in.CharWidth = 8;
    in.RowLeftMargin = 40;
    return in;
}

Result Lay(const Input& in) {
    Result out;
    // ResizeForm answers true on failure. EXPECT does not end the test, so out is returned even
    // then and the caller's checks still run.
    EXPECT_FALSE(ResizeForm(in, out));
    return out;
}

}  // namespace

TEST(MainFrmLayoutTest, MinimisedMovesNothing) {
    Input in = Window(MainToolbar | MainPane);
    // A minimised window is no error: the call succeeds, but LaidOut and the Moved marks stay
    // false, although both panes have their flags.
    in.Minimised = true;
    const Result out = Lay(in);
    EXPECT_FALSE(out.LaidOut);
    EXPECT_FALSE(out.MainPane.Moved);
    EXPECT_FALSE(out.MainToolbar.Moved);
}

TEST(MainFrmLayoutTest, PageViewTakesWhatTheToolbarAndStatusBarLeave) {
    const Result out = Lay(Window(MainToolbar | MainPane));
    EXPECT_EQ(out.MainToolbar.Geometry, QRect(0, 0, 800, 60));
    EXPECT_TRUE(out.MainToolbar.Visible);
    // The status bar leaves 600 - 20 = 580 pixels and the toolbar takes 60 of them, so 520 remain
    // from y 60.
    EXPECT_EQ(out.MainPane.Geometry, QRect(0, 60, 800, 520));
    EXPECT_TRUE(out.MainPane.Visible);
    EXPECT_TRUE(out.MainPane.Raise);
    EXPECT_EQ(out.Free, QRect(0, 60, 800, 520));
    // Panes without their flag are hidden; the web client is left alone.
    EXPECT_FALSE(out.TipsPane.Visible);
    EXPECT_FALSE(out.Rows.Visible);
    EXPECT_FALSE(out.AddressBar.Visible);
    EXPECT_FALSE(out.WebClientTouched);
}

TEST(MainFrmLayoutTest, ToolbarAtTheBottomForAnyAlignButOne) {
    for (const qint16 align : {0, 2, 7}) {
        Input in = Window(MainToolbar | MainPane);
        in.ToolAlign = align;
        const Result out = Lay(in);
        // At the bottom the toolbar sits directly above the status bar, at 580 - 60 = 520, and the
        // page view starts at 0.
        EXPECT_EQ(out.MainToolbar.Geometry, QRect(0, 520, 800, 60)) << align;
        EXPECT_EQ(out.MainPane.Geometry, QRect(0, 0, 800, 520)) << align;
    }
}

// One side for the tips pane, with the flags added to the common ones and the rectangles expected.
// At the top or bottom the pane takes 25 % of the height, 520 / 4 = 130; at the left or right 25 %
// of the width, 800 / 4 = 200. Its toolbar stands beside a top pane, above the others, and takes
// its space from the pane, the page view or both. The aligns 0 and 7 give the same places as
// kTipsRight.
struct TipsCase {
    qint16 align;
    qint32 flags;
    QRect tips;
    QRect toolbar;  // null: hidden
    QRect main;
};

class MainFrmLayoutTipsTest : public testing::TestWithParam<TipsCase> {};

// Free area below the toolbar: 800 x 520 at top 60. TipsWidth 25.
INSTANTIATE_TEST_SUITE_P(
    Sides, MainFrmLayoutTipsTest,
    testing::Values(
        TipsCase{kTipsTop, TipsToolbar, {0, 60, 776, 130}, {776, 60, 24, 130}, {0, 190, 776, 390}},
        TipsCase{kTipsTop, 0, {0, 60, 800, 130}, {}, {0, 190, 800, 390}},
        TipsCase{
            kTipsBottom, TipsToolbar, {0, 450, 800, 130}, {0, 428, 800, 22}, {0, 60, 800, 368}},
        TipsCase{kTipsBottom, 0, {0, 450, 800, 130}, {}, {0, 60, 800, 390}},
        TipsCase{kTipsLeft, TipsToolbar, {0, 82, 200, 498}, {0, 60, 200, 22}, {200, 60, 600, 520}},
        TipsCase{kTipsLeft, 0, {0, 60, 200, 520}, {}, {200, 60, 600, 520}},
        TipsCase{
            kTipsRight, TipsToolbar, {600, 82, 200, 498}, {600, 60, 200, 22}, {0, 60, 600, 520}},
        TipsCase{0, 0, {600, 60, 200, 520}, {}, {0, 60, 600, 520}},
        TipsCase{7, 0, {600, 60, 200, 520}, {}, {0, 60, 600, 520}}));

TEST_P(MainFrmLayoutTipsTest, PaneAndToolbarOnTheirSide) {
    const TipsCase& c = GetParam();
    Input in = Window(MainToolbar | MainPane | TipsPane | c.flags);
    in.TipsAlign = c.align;
    in.TipsWidth = 25;
    const Result out = Lay(in);
    EXPECT_TRUE(out.TipsPane.Visible);
    EXPECT_TRUE(out.TipsPane.Raise);
    EXPECT_EQ(out.TipsPane.Geometry, c.tips);
    // A null rectangle in the case means a hidden toolbar, whose geometry is then left unchecked.
    EXPECT_EQ(out.TipsToolbar.Visible, !c.toolbar.isNull());
    if (!c.toolbar.isNull()) {
        EXPECT_EQ(out.TipsToolbar.Geometry, c.toolbar);
    }
    EXPECT_EQ(out.MainPane.Geometry, c.main);
}

TEST(MainFrmLayoutTest, TipsShareRoundsHalvesToEven) {
    struct Case {
        int freeHeight;
        int extent;
    };
    // 33 % of 150 is 49.5: 50; of 50 is 16.5: 16.
    for (const Case c : {Case{150, 50}, Case{50, 16}}) {
        // There is no main toolbar here, so the free area starts at y 0 and its height is exactly
        // freeHeight once the status bar is added to the client. The two cases need each other:
        // cutting off would give 49 for the first, and rounding halves up would give 17 for the
        // second.
        Input in = Window(MainPane | TipsPane);
        in.Client = QSize(300, c.freeHeight + in.StatusBarHeight);
        in.TipsAlign = kTipsTop;
        in.TipsWidth = 33;
        const Result out = Lay(in);
        EXPECT_EQ(out.TipsPane.Geometry.height(), c.extent) << c.freeHeight;
        EXPECT_EQ(out.MainPane.Geometry.top(), c.extent) << c.freeHeight;
    }
}

TEST(MainFrmLayoutTest, WindowSmallerThanItsPanesGivesSizesOf0) {
    Input in = Window(MainToolbar | AddressBar | MainPane | TipsPane | TipsToolbar);
    in.Client = QSize(10, 50);
    in.TipsAlign = kTipsTop;
    in.TipsWidth = 50;
    const Result out = Lay(in);
    // The toolbar and address bar already reach 60 + 21 = 81, below the 30 pixels the status bar
    // leaves, so the free height would be negative and becomes 0. The tips toolbar keeps its width
    // of 24, wider than the window's 10, which leaves the panes a width of 0 as well.
    EXPECT_EQ(out.TipsToolbar.Geometry, QRect(0, 81, 24, 0));
    EXPECT_EQ(out.TipsPane.Geometry.width(), 0);
    EXPECT_EQ(out.MainPane.Geometry, QRect(0, 81, 0, 0));
}

TEST(MainFrmLayoutTest, SearchBoxAndAddressBarAboveTheFreeArea) {
    Input in = Window(MainToolbar | StemBox | AddressBar | MainPane);
    in.StemAlign = kStemTop;
    const Result out = Lay(in);
    // Beside a toolbar the box takes the height it asks for.
    EXPECT_EQ(out.StemBox.Geometry, QRect(0, 60, 800, 30));
    EXPECT_TRUE(out.StemPaneStateReset);
    EXPECT_EQ(out.AddressBar.Geometry, QRect(0, 90, 800, 21));
    // The strips end at 60 + 30 + 21 = 111, and 580 - 111 = 469 is left.
    EXPECT_EQ(out.MainPane.Geometry, QRect(0, 111, 800, 469));
}

TEST(MainFrmLayoutTest, SearchBoxAtTheBottomKeepsItsHeightWithoutToolbar) {
    Input in = Window(StemBox | MainPane);
    in.StemAlign = 0;
    const Result out = Lay(in);
    // Without the main toolbar the box keeps StemBoxHeight, 25, not the preferred 30, so it starts
    // at 580 - 25 = 555.
    EXPECT_EQ(out.StemBox.Geometry, QRect(0, 555, 800, 25));
    EXPECT_FALSE(out.StemPaneStateReset);
    EXPECT_EQ(out.MainPane.Geometry, QRect(0, 0, 800, 555));
}

TEST(MainFrmLayoutTest, RowsWithScrollBarShowWholeRows) {
    const Result out = Lay(Window(MainToolbar | Rows | RowsScrollBar));
    EXPECT_EQ(out.ScrollBar.Geometry, QRect(784, 60, 16, 520));
    ASSERT_TRUE(out.ListSet);
    // Inner 780 x 516: 25 rows of 20, (780 - 40) / 8 - 1 = 91 columns.
    EXPECT_EQ(out.ListRows, 25);
    EXPECT_EQ(out.ListCols, 91);
    // The height is trimmed to the rows shown plus the border, 25 * 20 + 4 = 504, while the scroll
    // bar keeps the full 520.
    EXPECT_EQ(out.Rows.Geometry, QRect(0, 60, 784, 504));
    EXPECT_TRUE(out.Rows.Raise);
    EXPECT_FALSE(out.MainPane.Visible);
}

TEST(MainFrmLayoutTest, RowsTooSmallShowOneRowAndOneColumn) {
    Input in = Window(MainToolbar | Rows);
    in.Client = QSize(30, 90);
    const Result out = Lay(in);
    // The free height is 90 - 20 - 60 = 10, or 6 inside the border, less than one row; the width
    // of 26 inside it is less than the left margin of 40. Both counts are held at 1.
    EXPECT_EQ(out.ListRows, 1);
    EXPECT_EQ(out.ListCols, 1);
    EXPECT_TRUE(out.MainToolbar.Raise);
}

TEST(MainFrmLayoutTest, SideTipsPaneEndsWithTheTrimmedRows) {
    Input in = Window(MainToolbar | Rows | TipsPane);
    in.TipsAlign = kTipsRight;
    in.TipsWidth = 25;
    const Result out = Lay(in);
    // Rows trimmed to 504; the tips toolbar's height is taken off even without its flag.
    EXPECT_EQ(out.Rows.Geometry.height(), 504);
    EXPECT_EQ(out.TipsPane.Geometry.height(), 482);
}

TEST(MainFrmLayoutTest, RowsWithoutCharacterSizeFail) {
    Input in = Window(MainToolbar | Rows | MainPane);
    in.CharHeight = 0;
    Result out;
    // Called directly because Lay expects success. The rows are laid out before the page view, so
    // the failure leaves MainPane untouched.
    EXPECT_TRUE(ResizeForm(in, out));
    // Panes not reached keep their places.
    EXPECT_FALSE(out.MainPane.Moved);
}

TEST(MainFrmLayoutTest, WebClientPaneSharesTheFreeArea) {
    const Result out = Lay(Window(MainToolbar | AddressBar | WebClientPane | BrowserStatus));
    EXPECT_TRUE(out.WebClientTouched);
    // The address bar ends at 60 + 21 = 81, leaving 580 - 81 = 499 for the pane.
    EXPECT_EQ(out.WebClientPane.Geometry, QRect(0, 81, 800, 499));
    EXPECT_FALSE(out.MainPane.Visible);
}

TEST(MainFrmLayoutTest, ListHeadingSitsAboveTheRowsAndTheirScrollBar) {
    Input in = Window(MainToolbar | Rows | RowsScrollBar | ListHeading);
    in.ListHeadingHeight = 24;
    const Result out = Lay(in);
    EXPECT_TRUE(out.ListHeading.Visible);
    EXPECT_EQ(out.ListHeading.Geometry, QRect(0, 60, 800, 24));
    EXPECT_EQ(out.ScrollBar.Geometry, QRect(784, 84, 16, 496));
    EXPECT_EQ(out.Rows.Geometry.top(), 84);
    // 492 inner pixels: 24 rows of 20, trimmed to whole rows.
    EXPECT_EQ(out.ListRows, 24);
    // Free keeps the height before trimming, 580 - 84 = 496, less the scroll bar's 16 in width.
    EXPECT_EQ(out.Free, QRect(0, 84, 784, 496));
}

TEST(MainFrmLayoutTest, ListHeadingGoesWithTheRows) {
    Input in = Window(MainToolbar | MainPane | ListHeading);
    in.ListHeadingHeight = 24;
    const Result out = Lay(in);
    // The heading needs Rows as well as its own flag; without them it takes no height and the page
    // view still starts at 60.
    EXPECT_FALSE(out.ListHeading.Visible);
    EXPECT_EQ(out.MainPane.Geometry, QRect(0, 60, 800, 520));
}
