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
    void SetWheelHandler(std::function<void(qint32 notches)> handler) {
        wheeled_ = std::move(handler);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::function<void(qint32)> wheeled_;
    WheelNotches notches_;
};
