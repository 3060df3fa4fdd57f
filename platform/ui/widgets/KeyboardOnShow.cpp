#include "platform/ui/widgets/KeyboardOnShow.h"

#include <xcb/xcb.h>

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
    // Posted: the window is on the screen once the call that shows it has returned, and what is
    // posted comes before the display's news and the timers the program reads next.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(&window)] {
            auto* x11 = qGuiApp != nullptr
                            ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                            : nullptr;
            if (x11 == nullptr || window == nullptr || !window->isVisible() ||
                window->windowHandle() == nullptr || QApplication::activeWindow() == window ||
                lastInput_ == 0)
                return;
            xcb_connection_t* display = x11->connection();
            xcb_set_input_focus(display, XCB_INPUT_FOCUS_PARENT,
                                static_cast<xcb_window_t>(window->winId()),
                                static_cast<xcb_timestamp_t>(lastInput_));
            xcb_flush(display);
        },
        Qt::QueuedConnection);
}

bool KeyboardOnShow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (event->spontaneous()) {
                const unsigned long time = static_cast<QInputEvent*>(event)->timestamp();
                if (time > lastInput_)
                    lastInput_ = time;
            }
            break;
        case QEvent::Show:
            if (watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget->isWindow() && widget->isModal())
                    give(*widget);
            }
            break;
        default:
            break;
    }
    return false;
}
