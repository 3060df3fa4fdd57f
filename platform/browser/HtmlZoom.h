#pragma once

#include <QtGlobal>

// The one table between a pane's text-size levels and point sizes: 0 → 8, 1 → 9, 2 → 10, 3 → 12,
// 4 → 14; any other level is 8 points.
namespace HtmlZoom {

inline float HtmlRangeToFontSize(qint32 Level) {
    switch (Level) {
        case 1:
            return 9;
        case 2:
            return 10;
        case 3:
            return 12;
        case 4:
            return 14;
        default:
            return 8;
    }
}

// The level whose size band holds `Size`: below 9 → 0, below 10 → 1, below 12 → 2, below 14 → 3,
// else 4.
inline qint32 FontSizeToHtmlRange(float Size) {
    if (Size < 9)
        return 0;
    if (Size < 10)
        return 1;
    if (Size < 12)
        return 2;
    if (Size < 14)
        return 3;
    return 4;
}

}  // namespace HtmlZoom
