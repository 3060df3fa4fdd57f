#pragma once

#include <QWheelEvent>
#include <functional>

// Whole notches of a mouse wheel, positive towards the reader (the way down a list), handed to
// the handler. A wheel or touchpad that reports parts of a notch adds them up until one is whole.
class WheelNotches final {
public:
    void SetHandler(std::function<void(qint32 notches)> handler) { handler_ = std::move(handler); }

    // Takes `event`, which then moves nothing else, and hands on the notches made whole by it.
    void Take(QWheelEvent& event) {
        event.accept();
        // One notch is 120 eighths of a degree; a wheel turned up reports a positive angle.
        constexpr int kNotch = 120;
        rest_ -= event.angleDelta().y();
        const qint32 notches = rest_ / kNotch;
        rest_ -= notches * kNotch;
        if (notches != 0 && handler_)
            handler_(notches);
    }

private:
    std::function<void(qint32)> handler_;
    int rest_ = 0;
};
