/*
 * Sets a dialog's owner through Qt's transient parent, finding the owner among the program's own
 * windows by its native handle.
 */
#include "setupactions/views/modPelRun.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace modPelRun {

// `owner` goes in and out: with previous owner A and `owner` B, the first call leaves A in the
// variable and a second swaps them back.
void SetOwnerWindow(QWidget& dialog, qint64& owner) {
    if (owner == 0)
        return;
    QWindow* target = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (static_cast<qint64>(window->winId()) == owner)
            target = window;
    dialog.winId();  // makes the dialog's native window
    QWindow* own = dialog.windowHandle();
    if (target == nullptr || own == nullptr || target == own)
        return;
    QWindow* previous = own->transientParent();
    own->setTransientParent(target);
    owner = previous != nullptr ? static_cast<qint64>(previous->winId()) : 0;
}

}  // namespace modPelRun
