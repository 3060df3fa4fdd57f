#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/ui/widgets/ProgramWindows.h"

// The window that was active when a box or dialog came up is active again once it has gone:
// without that, a display that has no window manager to hand the keyboard back leaves it with no
// window, what the reader types next is lost, and a moment later the whole program counts as
// left, which closes a menu the reader has opened meanwhile. When no window was active, the
// window of `owner` (the one the dialog was opened over) takes it, and so it does when the window
// that was active has gone meanwhile; without an owner, the program's window shown last (the frame
// behind the login dialog, whose own activation has not arrived yet when the dialog comes).
class ActiveWindowBack final {
public:
    explicit ActiveWindowBack(QWidget* owner = nullptr)
        : window_(Going(QApplication::activeWindow()) ? nullptr : QApplication::activeWindow()),
          owner_(owner != nullptr ? owner->window() : nullptr) {
        if (window_ == nullptr)
            window_ = owner_ != nullptr ? owner_.data() : ShownLast();
    }
    ~ActiveWindowBack() {
        // A window that went meanwhile takes nothing: the owner's does.
        QWidget* back = !Going(window_) ? window_.data() : !Going(owner_) ? owner_.data() : nullptr;
        if (back != nullptr)
            back->activateWindow();
    }
    ActiveWindowBack(const ActiveWindowBack&) = delete;
    ActiveWindowBack& operator=(const ActiveWindowBack&) = delete;

    // Nothing to give back: the keyboard never left that window.
    void Forget() { window_ = nullptr; }

private:
    // A window that is gone or going: a box just answered is still the active one until the
    // display has taken the keyboard from it.
    static bool Going(const QWidget* window) { return window == nullptr || !window->isVisible(); }
    static QWidget* ShownLast() {
        const QList<QWidget*> windows = ProgramWindows::Instance().Windows();
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            if ((*it)->isVisible() && !(*it)->isMinimized())
                return *it;
        }
        return nullptr;
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
};

// The same for a window shown and closed without exec (a viewer, a wait or progress window),
// each time it is shown: gone while it has the keyboard (the reader clicked into it), it gives
// the keyboard back to the window that was active when it came, else to its parent's window. One
// that never had the keyboard leaves it where it is. It is the window's child.
class ActiveWindowBackOnHide final : public QObject {
public:
    explicit ActiveWindowBackOnHide(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
        if (window.isVisible())
            back_.emplace(window.parentWidget());
        keyboard_ = QApplication::activeWindow() == &window;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                if (!back_)
                    back_.emplace(static_cast<QWidget*>(watched)->parentWidget());
                break;
            case QEvent::WindowActivate:
                keyboard_ = true;
                break;
            case QEvent::WindowDeactivate:
                // A window that is going loses the keyboard just before it hides: it had it.
                if (!static_cast<QWidget*>(watched)->isHidden())
                    keyboard_ = false;
                break;
            case QEvent::Hide:
                if (back_) {
                    if (!keyboard_)
                        back_->Forget();
                    back_.reset();
                }
                keyboard_ = false;
                break;
            default:
                break;
        }
        return false;
    }

private:
    std::optional<ActiveWindowBack> back_;
    bool keyboard_ = false;
};
