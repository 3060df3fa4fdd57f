#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

// The window that was active when a box or dialog came up is active again once it has gone:
// without that, a display that has no window manager to hand the keyboard back leaves it with no
// window, what the reader types next is lost, and a moment later the whole program counts as
// left, which closes a menu the reader has opened meanwhile. When no window was active, the
// window of `owner` (the one the dialog was opened over) takes it.
class ActiveWindowBack final {
public:
    explicit ActiveWindowBack(QWidget* owner = nullptr)
        : window_(QApplication::activeWindow() != nullptr ? QApplication::activeWindow()
                  : owner != nullptr                      ? owner->window()
                                                          : nullptr) {}
    ~ActiveWindowBack() {
        if (window_ != nullptr && window_->isVisible())
            window_->activateWindow();
    }
    ActiveWindowBack(const ActiveWindowBack&) = delete;
    ActiveWindowBack& operator=(const ActiveWindowBack&) = delete;

private:
    QPointer<QWidget> window_;
};
