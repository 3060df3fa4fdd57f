// A reader with a mouse on a list: the wheel over the rows, or over the scroll bar beside them,
// steps the list a key a notch as the arrow keys do; the scroll bar shows where the list is, and
// a drag of its thumb or a click on its track moves neither the bar nor the list.
#include <gtest/gtest.h>

#include <cmath>

#include "PageStops.h"
#include "WalkHarness.h"

namespace {

// The place of the cursor's key among the list's keys, from 1.
qint32 CursorOrdinal(MainFrmView& main) {
    qlcBrowse& list = Top(main)->Browse();
    if (list.CurrRow <= 0)
        return 0;
    return list.BloSet.OrdinalOf((*list.KeyList.Item(list.CurrRow))->KeyNo);
}

// Where the bar should stand for the cursor's key: the list's keys spread over its range.
qint32 BarPlace(MainFrmView& main) {
    const qlcBrowse& list = Top(main)->Browse();
    const double place = std::ceil(CursorOrdinal(main) / static_cast<double>(list.ScrollFact));
    return std::clamp(static_cast<qint32>(place), 1, static_cast<qint32>(list.ScrollMax));
}

// The first key of the page.
qint32 PageFirstKey(MainFrmView& main) {
    return (*Top(main)->Browse().KeyList.Item(1))->KeyNo;
}

}  // namespace

TEST(BrowseMouseWalkGuiTest, TheWheelStepsTheListAndTheBarShowsItsPlace) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to point through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-browse-mouse"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();

    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=AUTHORS\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main) && Top(main)->Browse().CurrRow > 0; }));
    QScrollBar& bar = main.ScrollBar();
    ASSERT_TRUE(Until([&] { return bar.isVisible() && bar.isEnabled(); }));
    qlcBrowse& list = Top(main)->Browse();
    ASSERT_GT(list.Keys, list.KeyList.Count() + 3);
    EXPECT_EQ(bar.value(), 1);
    log.Shot(frame, "authors-at-the-top");

    // Three notches down over the rows: the cursor is on the fourth key, the bar with it.
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    x.MoveTo(rows.mapToGlobal(rows.rect().center()));
    for (int notch = 0; notch < 3; ++notch)
        x.WheelDown();
    ASSERT_TRUE(Until([&] { return CursorOrdinal(main) == 4; })) << CursorOrdinal(main);
    EXPECT_EQ(bar.value(), BarPlace(main));
    // One up: the third.
    x.WheelUp();
    ASSERT_TRUE(Until([&] { return CursorOrdinal(main) == 3; })) << CursorOrdinal(main);
    EXPECT_EQ(bar.value(), BarPlace(main));
    log.Shot(frame, "wheel-down-three-up-one");

    // A page down by the keyboard moves the bar to the list's new place.
    ASSERT_TRUE(TabToWidget(main, x, rows)) << FocusAt(main).toStdString();
    const qint32 before = CursorOrdinal(main);
    ASSERT_TRUE(x.Key("Next"));
    ASSERT_TRUE(Until([&] { return CursorOrdinal(main) > before; }));
    ASSERT_TRUE(Until([&] { return bar.value() == BarPlace(main); }))
        << bar.value() << " " << BarPlace(main);
    const qint32 place = bar.value();
    const qint32 firstKey = PageFirstKey(main);
    const qint32 cursor = CursorOrdinal(main);
    log.Shot(frame, "page-down");

    // The thumb dragged to the bar's end, a click on the track below it and one on its arrow:
    // the bar stays where the list is, and the list where it was.
    ButtonReleases presses(bar);
    x.Drag(BarPart(bar, QStyle::SC_ScrollBarSlider),
           BarPart(bar, QStyle::SC_ScrollBarAddPage, true));
    x.ClickAt(BarPart(bar, QStyle::SC_ScrollBarAddPage, true));
    x.ClickAt(BarPart(bar, QStyle::SC_ScrollBarAddLine));
    ASSERT_TRUE(Until([&] { return presses.released == 3; })) << presses.released;
    EXPECT_EQ(bar.value(), place);
    EXPECT_EQ(PageFirstKey(main), firstKey);
    EXPECT_EQ(CursorOrdinal(main), cursor);
    log.Shot(frame, "bar-dragged-and-clicked");

    // The wheel over the bar steps the list too.
    x.MoveTo(BarPart(bar, QStyle::SC_ScrollBarSlider));
    x.WheelDown();
    ASSERT_TRUE(Until([&] { return CursorOrdinal(main) == cursor + 1; })) << CursorOrdinal(main);
    EXPECT_EQ(bar.value(), BarPlace(main));
    log.Shot(frame, "wheel-over-the-bar");

    // Home: the top again, the bar at its start.
    ASSERT_TRUE(TabToWidget(main, x, rows)) << FocusAt(main).toStdString();
    ASSERT_TRUE(x.Key("Home"));
    ASSERT_TRUE(Until([&] { return CursorOrdinal(main) == 1 && bar.value() == 1; }))
        << CursorOrdinal(main) << " " << bar.value();
    log.Print({});
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
