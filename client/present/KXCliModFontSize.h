#pragma once

#include <QtGlobal>

// The pages' text size: the five zoom levels of a browser pane (0 smallest to 4 largest) and the
// point sizes they stand for.
namespace KXCliMod {

// The point size of zoom level `Level`: 9, 10, 12, 14 for levels 1 to 4, 8 for any other.
float HtmlRangeToFontSize(qint32 Level);
// The zoom level of a point size: below 9 gives 0, below 10 1, below 12 2, below 14 3, else 4.
qint32 FontSizeToHtmlRange(float PointSize);

}  // namespace KXCliMod
