#pragma once

#include <QRect>

class QWidget;

// Dialogs whose design places controls in twips. The design was drawn for a narrower system
// font than ours, so its sizes are a floor: FitToText grows what would clip its text.
namespace TwipsGeometry {

constexpr int kTwipsPerPixel = 15;

[[nodiscard]] QRect ToPixels(int left, int top, int width, int height);
[[nodiscard]] QRect ToPixels(const QRect& twips);

// Grows the direct children of `dialog` that cannot show their text in their font, and the
// dialog with them. Without a layout: labels and buttons widen to their text, wrapped labels
// and fields heighten to theirs, and what lies right of (below) a grown control moves right
// (down) by as much, so columns, rows and order stay as designed; a control spanning the grown
// column stretches. With a layout: the dialog grows to the layout's minimum. Tab order and
// alignment are untouched. Call once the texts and design geometry are set.
void FitToText(QWidget& dialog);

}  // namespace TwipsGeometry
