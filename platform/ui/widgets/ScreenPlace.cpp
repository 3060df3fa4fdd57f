/*
 * Centres a window by moving its top left corner; without a primary screen it stays put.
 */
#include "platform/ui/widgets/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ScreenPlace {

void Centre(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace ScreenPlace
