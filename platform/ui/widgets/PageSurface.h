#pragma once

class QWidget;

// A window that is to hold a page pane draws through the graphics library from the start. The
// pane's page draws that way, and a window made for plain drawing is made anew by the window
// system when the page's widget joins it: the new window comes without the keyboard the old one
// had or was given, and what the reader typed meanwhile went to no window of the program's. Call
// before the window is first shown; a child of a window that holds one needs none.
namespace PageSurface {
void Prepare(QWidget& window);
}
