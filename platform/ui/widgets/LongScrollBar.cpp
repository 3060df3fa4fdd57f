#include "platform/ui/widgets/LongScrollBar.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

LongScrollBar::LongScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("vscrBrowse"));
    // The reader does not move the list with it.
    setFocusPolicy(Qt::NoFocus);
    setRange(1, 1);
}

void LongScrollBar::SetMax(qint16 max) {
    setRange(1, qMax<qint16>(1, max));
}

void LongScrollBar::SetValue(qint16 value) {
    setValue(value);
}

// A thumb dragged or a page clicked would show a place the list is not at.
void LongScrollBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void LongScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void LongScrollBar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void LongScrollBar::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void LongScrollBar::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void LongScrollBar::wheelEvent(QWheelEvent* event) {
    event->accept();
    const qint32 notches = notches_.Take(*event);
    if (notches != 0 && wheeled_ && isEnabled())
        wheeled_(notches);
}
