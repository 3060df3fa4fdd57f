#pragma once

class QWidget;

// Where a window stands on the screen. A display without a window manager places nothing: a
// window that does not place itself stands at the screen's top left corner.
namespace ScreenPlace {

// Moves `window`, at its size of now, to the middle of the primary screen's free area.
void Centre(QWidget& window);

}  // namespace ScreenPlace
