#pragma once

#include <QtGlobal>

class QWidget;

namespace modPelRun {

// Makes the window whose handle is `owner` the owner of `dialog` (it stays over that window) and
// puts the previous owner's handle (0 for none) into `owner`; with `owner` 0, or a handle that
// names no window of the program, nothing changes.
void SetOwnerWindow(QWidget& dialog, qint64& owner);

}  // namespace modPelRun
