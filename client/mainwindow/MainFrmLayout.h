#pragma once

#include <QRect>
#include <QSize>

// The main window's layout as a pure function over sizes, pane flags and the top frame's
// settings: the panes take their space from a free rectangle in a fixed order (status bar,
// main toolbar, search box, address bar, tips pane with its toolbar, the list's heading, scroll
// bar) and the rows, the main pane and the web-client pane share what is left. Every size it
// subtracts stops at 0, so a window too small for its panes gives panes of size 0, never an
// error. Pixels throughout.
namespace MainFrmLayout {

// The pane flags of the window (FormFlags): one bit per pane the current view shows.
enum PaneFlag : qint32 {
    MainToolbar = 0x1,
    StemBox = 0x2,
    Rows = 0x4,
    MainPane = 0x8,
    TipsPane = 0x10,
    TipsToolbar = 0x40,
    RowsScrollBar = 0x80,
    AddressBar = 0x100,
    BrowserStatus = 0x200,
    WebClientPane = 0x400,
    // The line above the rows that says what the list holds (shown with the rows only).
    ListHeading = 0x800,
};

// ToolAlign 1 puts the main toolbar at the top, anything else at the bottom.
inline constexpr qint16 kToolTop = 1;
// TipsAlign: 1 top, 2 bottom, 3 left, anything else right.
inline constexpr qint16 kTipsTop = 1;
inline constexpr qint16 kTipsBottom = 2;
inline constexpr qint16 kTipsLeft = 3;
inline constexpr qint16 kTipsRight = 4;
// StemAlign 1 puts the search box above the rows, anything else at the bottom.
inline constexpr qint32 kStemTop = 1;

struct Input {
    bool Minimised = false;
    QSize Client;  // the window's inner size
    int StatusBarHeight = 0;
    qint32 FormFlags = 0;
    // The top frame's settings, and StemAlign of its browse definition.
    qint16 ToolAlign = 0;
    qint16 TipsAlign = 0;
    qint16 TipsWidth = 0;  // percent of the free height (top, bottom) or width (sides)
    qint32 StemAlign = 0;
    // The panes' own sizes, which the layout keeps.
    int MainToolbarHeight = 0;
    int StemBoxHeight = 0;           // as it stands
    int StemBoxPreferredHeight = 0;  // what the box asks for
    int AddressBarHeight = 0;
    QSize TipsToolbar;
    int ScrollBarWidth = 0;
    int ListHeadingHeight = 0;
    // Outer size minus inner size of the rows picture (its border).
    QSize RowsBorder;
    // The browse list's character cell and left margin.
    qint16 CharHeight = 0;
    qint16 CharWidth = 0;
    qint16 RowLeftMargin = 0;
};

// Where one pane goes. A pane the run does not move keeps its place (Moved false).
struct Place {
    bool Visible = false;
    bool Enabled = false;
    bool Raise = false;  // brought to the front
    bool Moved = false;
    QRect Geometry;
};

struct Result {
    // False when nothing was laid out (minimised window).
    bool LaidOut = false;
    Place MainToolbar;
    Place StemBox;
    Place AddressBar;
    Place TipsPane;
    Place TipsToolbar;
    Place ScrollBar;
    Place ListHeading;
    Place Rows;
    Place MainPane;
    // Untouched without its flag: the web client hides it when it closes.
    bool WebClientTouched = false;
    Place WebClientPane;
    // The search box took its own height: the browse list's key tick starts again.
    bool StemPaneStateReset = false;
    // With the rows: the whole rows and columns they show.
    bool ListSet = false;
    qint16 ListRows = 0;
    qint16 ListCols = 0;
    // What is left for the rows, the main pane and the web client (left, top, width, height).
    QRect Free;
};

// Lays the panes out. True on failure, recorded under "MainFrm.ResizeForm": rows to show with
// a character cell of size 0. `out` then holds what was placed before the failure.
[[nodiscard]] bool ResizeForm(const Input& in, Result& out);

}  // namespace MainFrmLayout
