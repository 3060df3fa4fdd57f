#include "platform/ui/widgets/LongScrollBar.h"

#include <QEvent>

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

void LongScrollBar::ShowPlace(bool enabled, qint16 max, qint16 value) {
    setEnabled(false);
    SetMax(max);
    SetValue(value);
    setEnabled(enabled);
}

// The mouse leaves the bar where the list put it (a thumb dragged or a page clicked would show a
// place the list is not at), and its wheel moves the list. A disabled bar, as any widget, is
// handed no mouse.
bool LongScrollBar::event(QEvent* event) {
    if (!isEnabled())
        return QScrollBar::event(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
            event->accept();
            return true;
        case QEvent::Wheel:
            wheel_.Take(static_cast<QWheelEvent&>(*event));
            return true;
        default:
            return QScrollBar::event(event);
    }
}
