#pragma once

#include <QtGlobal>

class QObject;
struct qlcGlobals;

// Keyboard focus and the frame's enabled state around long operations.
namespace qlcModule {

// Asks `control` to take the focus (its setFocus slot) and remembers it as FocusControl, also
// when it could not take the focus. Never fails.
void FocusSet(qlcGlobals& globals, QObject* control);

// Enables or disables the application frame. Enabling gives the focus back to FocusControl (to
// what the frame shows, through FocusFrame, when that control is gone, hidden or disabled) and
// clears both hook flags; disabling sets them to 3, so the hook passes everything and the idle
// clock is held while the frame is disabled. Always 0.
qint16 FrameEnable(qlcGlobals& globals, bool enabled);

}  // namespace qlcModule
