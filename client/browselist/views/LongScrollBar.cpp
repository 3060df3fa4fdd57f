#include "client/browselist/views/LongScrollBar.h"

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
