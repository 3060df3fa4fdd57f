#pragma once

#include <QScrollBar>
#include <functional>

#include "platform/ui/widgets/WheelNotches.h"

// The list's long-range scroll bar: its maximum, value and enabled state. A list longer than
// its range is scaled by the list (one step for several keys). The bar only shows the list's
// place: the mouse's presses, drags and menu leave it where the list put it, and its wheel goes
// to the wheel handler (whole notches, positive towards the reader), which moves the list.
class LongScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    explicit LongScrollBar(QWidget* parent = nullptr);

    qint16 Max() const { return static_cast<qint16>(maximum()); }
    qint16 Value() const { return static_cast<qint16>(value()); }
    void SetMax(qint16 max);
    void SetValue(qint16 value);
    // Shows the list at `value` of a range from 1 to `max` (at least 1), the bar enabled or not.
    void ShowPlace(bool enabled, qint16 max, qint16 value);
    void SetWheelHandler(std::function<void(qint32 notches)> handler) {
        wheel_.SetHandler(std::move(handler));
    }

protected:
    bool event(QEvent* event) override;

private:
    WheelNotches wheel_;
};
