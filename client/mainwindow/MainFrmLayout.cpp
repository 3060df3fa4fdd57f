/*
 * Works out where the parts of the main window go, as plain rectangles and flags in a Result,
 * without touching a window. ResizeForm starts from the client area less the status bar and lets
 * the flagged parts take their strips in a fixed order: main toolbar, stem box, address bar, tips
 * pane. What remains goes to the rows or to the panes that fill the window. Since each part
 * measures itself against what the earlier ones left, changing the order changes the layout.
 */
#include "client/mainwindow/MainFrmLayout.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"

namespace MainFrmLayout {

namespace {

// Keeps an extent from going negative when the window is smaller than its parts.
int NotBelow0(int value) {
    return std::max(value, 0);
}

// A percentage of a free extent, to the nearest pixel with halves to even, as the window's
// run-time rounds.
int Share(int extent, qint16 percent) {
    // nearbyint follows the default rounding mode: 25 percent of 50 is 12.5 and gives 12, 25
    // percent of 150 is 37.5 and gives 38.
    return static_cast<int>(std::nearbyint(static_cast<double>(extent) / 100.0 * percent));
}

Place Shown(const QRect& geometry, bool raise = false) {
    Place place;
    place.Visible = true;
    place.Enabled = true;
    place.Raise = raise;
    place.Moved = true;
    place.Geometry = geometry;
    return place;
}

}  // namespace

// Returns true just when the rows have no character size to divide by. A minimised window is no
// failure: it returns false, with out left at its defaults.
bool ResizeForm(const Input& in, Result& out) {
    // Clears the places of an earlier call; a part whose flag is off keeps these defaults.
    out = Result();
    if (in.Minimised)
        return false;
    out.LaidOut = true;
    const qint32 flags = in.FormFlags;
    // The free area is kept in five values: l and t are its left and top edges, w and h its size,
    // and b the bottom edge from which lower parts are stacked upwards.
    int h = NotBelow0(in.Client.height() - in.StatusBarHeight);
    int b = h;
    int w = in.Client.width();
    int t = 0;
    int l = 0;

    // With 580 free and a toolbar 30 high, the top position sets t to 30 and the bottom one sets b
    // to 550. The free height is 550 either way.
    if ((flags & MainToolbar) != 0) {
        const int height = in.MainToolbarHeight;
        if (in.ToolAlign == kToolTop) {
            out.MainToolbar = Shown(QRect(0, 0, w, height));
            t = height;
        } else {
            b = NotBelow0(h - height);
            out.MainToolbar = Shown(QRect(0, b, w, height));
        }
        h = NotBelow0(h - height);
    }

    if ((flags & StemBox) != 0) {
        // The box takes its own height only beside a toolbar.
        const bool ownHeight = (flags & MainToolbar) != 0;
        const int height = ownHeight ? in.StemBoxPreferredHeight : in.StemBoxHeight;
        out.StemPaneStateReset = ownHeight;
        if (in.StemAlign == kStemTop) {
            out.StemBox = Shown(QRect(0, t, w, height));
            t += height;
        } else {
            if (b - in.StemBoxHeight < 0)
                b = 0;
            b = NotBelow0(b - height);
            out.StemBox = Shown(QRect(0, b, w, height));
        }
        h = NotBelow0(h - height);
    }

    if ((flags & AddressBar) != 0) {
        out.AddressBar = Shown(QRect(0, t, w, in.AddressBarHeight));
        t += in.AddressBarHeight;
        h = NotBelow0(h - in.AddressBarHeight);
    }

    const bool tipsToolbar = (flags & TipsToolbar) != 0;
    if ((flags & TipsPane) != 0) {
        const QSize bar = in.TipsToolbar;
        switch (in.TipsAlign) {
            case kTipsTop: {
                const int e = NotBelow0(Share(h, in.TipsWidth));
                if (tipsToolbar) {
                    out.TipsToolbar = Shown(QRect(NotBelow0(w - bar.width()), t, bar.width(), e));
                    w = NotBelow0(w - bar.width());
                }
                out.TipsPane = Shown(QRect(0, t, w, e), true);
                h = NotBelow0(h - e);
                t += e;
                break;
            }
            case kTipsBottom: {
                // With b and h at 580, a share of 25 percent and a toolbar 20 high, the pane takes
                // 145 and b goes to 435, then 415. The toolbar sits at 415, the pane below it at
                // 435, and h becomes 415.
                const int e = Share(h, in.TipsWidth);
                b = NotBelow0(b - e);
                int s = 0;
                if (tipsToolbar) {
                    s = bar.height();
                    b = NotBelow0(b - s);
                    out.TipsToolbar = Shown(QRect(0, b, w, bar.height()));
                }
                out.TipsPane = Shown(QRect(0, b + s, w, e), true);
                h = NotBelow0(h - (s + e));
                break;
            }
            case kTipsLeft: {
                const int e = NotBelow0(Share(w, in.TipsWidth));
                int top = t;
                int height = h;
                if (tipsToolbar) {
                    out.TipsToolbar = Shown(QRect(0, t, e, bar.height()));
                    top = t + bar.height();
                    height = NotBelow0(h - bar.height());
                }
                out.TipsPane = Shown(QRect(0, top, e, height), true);
                // What follows starts to the right of the pane: with 1000 free and 30 percent, l
                // becomes 300 and w 700.
                l = e;
                w = NotBelow0(w - e);
                break;
            }
            // Takes the right side and also an alignment value not named above. l stays as it is,
            // since the free area loses its right edge.
            default: {
                const int e = NotBelow0(Share(w, in.TipsWidth));
                const int x = NotBelow0(w - e);
                int top = t;
                int height = h;
                if (tipsToolbar) {
                    out.TipsToolbar = Shown(QRect(x, t, e, bar.height()));
                    top = t + bar.height();
                    height = NotBelow0(h - bar.height());
                }
                out.TipsPane = Shown(QRect(x, top, e, height), true);
                w = NotBelow0(w - e);
                break;
            }
        }
    }

    if ((flags & Rows) != 0) {
        // Placed before the scroll bar narrows w, which is how the heading comes to span both.
        if ((flags & ListHeading) != 0) {
            // Across the rows and their scroll bar.
            out.ListHeading = Shown(QRect(l, t, w, in.ListHeadingHeight));
            t += in.ListHeadingHeight;
            h = NotBelow0(h - in.ListHeadingHeight);
        }
        if ((flags & RowsScrollBar) != 0) {
            w = NotBelow0(w - in.ScrollBarWidth);
            out.ScrollBar = Shown(QRect(l + w, t, in.ScrollBarWidth, h));
        }
        out.Rows = Shown(QRect(l, t, w, h), true);
        // Tested before the divisions below. Free is filled in here because this return skips the
        // end of the method.
        if (in.CharHeight <= 0 || in.CharWidth <= 0) {
            out.Free = QRect(l, t, w, h);
            Err::Raise(RunTime::ErrDivisionByZero, QStringLiteral("MainFrm.ResizeForm"),
                       QCoreApplication::translate(
                           "MainFrm", "La lista non ha una dimensione dei caratteri."));
            DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.ResizeForm"));
            return true;
        }
        const int innerHeight = NotBelow0(h - in.RowsBorder.height());
        const int innerWidth = NotBelow0(w - in.RowsBorder.width());
        int rows = innerHeight / in.CharHeight;
        // One column fewer than fits: 700 inside, a left margin of 5 and characters 8 wide give
        // 695 / 8 = 86, less one is 85. A narrow window still gets one column.
        int cols = (innerWidth - in.RowLeftMargin) / in.CharWidth - 1;
        if (cols < 1)
            cols = 1;
        if (rows < 1) {
            // Not even one row fits. One is kept all the same, so the list grows taller than its
            // room, and the toolbar is marked to be raised as well.
            out.MainToolbar.Raise = true;
            rows = 1;
        }
        out.ListSet = true;
        // The fields are 16 bits wide, so the counts are cut to 32767 before the cast.
        out.ListRows = static_cast<qint16>(std::min(rows, 0x7fff));
        out.ListCols = static_cast<qint16>(std::min(cols, 0x7fff));
        // Whole rows only; the border stays.
        out.Rows.Geometry.setHeight(h - innerHeight + in.CharHeight * out.ListRows);
        // A tips pane beside the list follows its trimmed height, less the tips toolbar: 388 and a
        // toolbar of 20 give 368.
        if ((flags & TipsPane) != 0 && (in.TipsAlign == kTipsLeft || in.TipsAlign == kTipsRight)) {
            out.TipsPane.Geometry.setHeight(
                NotBelow0(out.Rows.Geometry.height() - in.TipsToolbar.height()));
        }
    }

    // The main pane and the web client pane take the same remaining rectangle, so they cover one
    // another when both flags are set.
    if ((flags & MainPane) != 0)
        out.MainPane = Shown(QRect(l, t, w, h), true);

    if ((flags & WebClientPane) != 0) {
        out.WebClientTouched = true;
        out.WebClientPane = Shown(QRect(l, t, w, h), true);
    }
    out.Free = QRect(l, t, w, h);
    return false;
}

}  // namespace MainFrmLayout
