#include "platform/ui/widgets/KeyboardOnShow.h"

#include <xcb/xcb.h>

#include <cstring>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

KeyboardOnShow::KeyboardOnShow(QObject* parent) : QObject(parent) {}

KeyboardOnShow* KeyboardOnShow::Instance() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return nullptr;
    if (auto* found = app->findChild<KeyboardOnShow*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    auto* filter = new KeyboardOnShow(app);  // owned by the application
    app->installEventFilter(filter);
    app->installNativeEventFilter(filter);
    return filter;
}

void KeyboardOnShow::Install() {
    (void)Instance();
}

void KeyboardOnShow::TakeNow(QWidget& window) {
    if (KeyboardOnShow* filter = Instance())
        filter->give(window);
}

void KeyboardOnShow::give(QWidget& window) {
    // A dialog gives itself the focus just after the call that maps its window (the display has
    // that request by then): the keyboard goes then, in the same run of requests, before the
    // program reads anything else. Any other window once the call that shows it has returned.
    pending_ = &window;
    QMetaObject::invokeMethod(
        this, [this, window = QPointer<QWidget>(&window)] { giveNow(window); },
        Qt::QueuedConnection);
}

void KeyboardOnShow::giveNow(QWidget* window) {
    if (window == nullptr || pending_ != window)
        return;
    pending_ = nullptr;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || !window->isVisible() || window->windowHandle() == nullptr ||
        QApplication::activeWindow() == window)
        return;
    xcb_connection_t* display = x11->connection();
    // A program that has read no time yet (its first window, before any key) gives it as of now.
    xcb_set_input_focus(display, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                        static_cast<xcb_timestamp_t>(lastSeen_));
    xcb_flush(display);
}

bool KeyboardOnShow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (event->spontaneous())
                seen(static_cast<QInputEvent*>(event)->timestamp());
            break;
        case QEvent::Show:
            if (watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget->isWindow() && widget->isModal())
                    give(*widget);
            }
            break;
        case QEvent::FocusIn:
            if (pending_ != nullptr && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == pending_)
                giveNow(pending_);
            break;
        default:
            break;
    }
    return false;
}

void KeyboardOnShow::seen(unsigned long time) {
    // The display's clock counts milliseconds in 32 bits and wraps: later is less than half a
    // turn ahead.
    const auto ahead =
        static_cast<qint32>(static_cast<quint32>(time) - static_cast<quint32>(lastSeen_));
    if (lastSeen_ == 0 || ahead > 0)
        lastSeen_ = static_cast<quint32>(time);
}

bool KeyboardOnShow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            seen(static_cast<const xcb_key_press_event_t*>(message)->time);
            break;
        case XCB_PROPERTY_NOTIFY: {
            // The toolkit reads the time of a change to its own windows only.
            const auto* changed = static_cast<const xcb_property_notify_event_t*>(message);
            if (QWidget::find(static_cast<WId>(changed->window)) != nullptr)
                seen(changed->time);
            break;
        }
        case XCB_GE_GENERIC: {
            // The pointer's events of the input extension (press, release, motion, entering and
            // leaving a window): their time follows the event's type.
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            const auto* bytes = static_cast<const unsigned char*>(message);
            if (generic->event_type >= 4 && generic->event_type <= 8) {
                quint32 time = 0;
                std::memcpy(&time, bytes + 12, sizeof time);
                seen(time);
            }
            break;
        }
        default:
            break;
    }
    return false;
}
