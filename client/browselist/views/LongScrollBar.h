#pragma once

#include <QScrollBar>

// The list's long-range scroll bar: its maximum, value and enabled state. A list longer than
// its range is scaled by the list (one step for several keys); the bar only shows the position.
class LongScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    explicit LongScrollBar(QWidget* parent = nullptr);

    qint16 Max() const { return static_cast<qint16>(maximum()); }
    qint16 Value() const { return static_cast<qint16>(value()); }
    void SetMax(qint16 max);
    void SetValue(qint16 value);
};
