#pragma once

#include <QWheelEvent>

// Whole notches of a mouse wheel, positive towards the reader (the way down a list). A wheel
// or touchpad that reports parts of a notch adds them up until one is whole.
class WheelNotches final {
public:
    qint32 Take(const QWheelEvent& event) {
        // One notch is 120 eighths of a degree; a wheel turned up reports a positive angle.
        constexpr int kNotch = 120;
        rest_ -= event.angleDelta().y();
        const qint32 notches = rest_ / kNotch;
        rest_ -= notches * kNotch;
        return notches;
    }

private:
    int rest_ = 0;
};
