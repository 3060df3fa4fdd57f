#include "platform/ui/widgets/KeyboardOnShow.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/ui/widgets/HeldInput.h"

namespace {

// The reader's keys kept in mind until a window of the program has had them: seconds of a
// quick reader's typing.
constexpr size_t kMostUnread = 64;
// The longest a box an action of the reader's brings takes to come on a loaded machine: a box
// later than that came of something else.
constexpr unsigned long kMostActionToBoxMs = 3000;
// The longest the keys wait for an action pending: ample for a box on a loaded machine.
constexpr int kMostPendingMs = 3000;

// The display's clock counts milliseconds in 32 bits and wraps: later is less than half a turn
// ahead.
bool Later(unsigned long time, unsigned long than) {
    return static_cast<qint32>(static_cast<quint32>(time) - static_cast<quint32>(than)) > 0;
}

xcb_key_press_event_t KeyOf(const std::array<char, 32>& raw) {
    xcb_key_press_event_t key;
    std::memcpy(&key, raw.data(), sizeof key);
    return key;
}

std::array<char, 32> RawOf(const xcb_key_press_event_t& key) {
    static_assert(sizeof key <= 32, "a key event of the display is 32 bytes at most");
    std::array<char, 32> raw{};
    std::memcpy(raw.data(), &key, sizeof key);
    return raw;
}

bool IsPress(const std::array<char, 32>& raw) {
    return (KeyOf(raw).response_type & 0x7F) == XCB_KEY_PRESS;
}

}  // namespace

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

void KeyboardOnShow::InstallFromStart() {
    if (KeyboardOnShow* filter = Instance())
        filter->fromStart_ = true;
}

void KeyboardOnShow::TakeNow(QWidget& window) {
    KeyboardOnShow* filter = Instance();
    if (filter == nullptr)
        return;
    // Not shown yet: the toolkit maps the window and only then, once the program has gone on,
    // gives it the keyboard; the reader sees it in between. Mapped here with the keyboard as it
    // shows.
    if (!window.isVisible()) {
        filter->mapping_ = &window;
        return;
    }
    // A program started from another's window: that one has the keyboard and takes what the
    // reader types until this one has it, so the window shown just now (the display has its
    // map) takes it at once, in the same run of requests.
    if (filter->fromStart_ && window.isVisible() && window.internalWinId() != 0) {
        filter->pending_ = &window;
        filter->giveNow(&window);
        return;
    }
    filter->give(window);
}

void KeyboardOnShow::ActionPending(unsigned long time) {
    KeyboardOnShow* filter = Instance();
    if (filter == nullptr)
        return;
    if (time == 0)
        time = filter->action_;
    // The earliest of actions pending together: the keys after it are the box's.
    if (filter->pendingDepth_ == 0)
        filter->boxCame_ = false;
    if (filter->pendingDepth_++ == 0 || filter->pendingAction_ == 0 ||
        Later(filter->pendingAction_, time))
        filter->pendingAction_ = time != 0 ? time : 1;
    // An action that never settles (its work failed on the way) holds no key for long.
    QTimer::singleShot(kMostPendingMs, filter, [filter, wait = ++filter->waits_] {
        if (filter->waits_ != wait || filter->pendingDepth_ == 0)
            return;
        filter->pendingDepth_ = 0;
        filter->pendingAction_ = 0;
        filter->releaseWaiting();
    });
}

void KeyboardOnShow::ActionSettled() {
    KeyboardOnShow* filter = Instance();
    if (filter == nullptr || filter->pendingDepth_ == 0 || --filter->pendingDepth_ > 0)
        return;
    filter->pendingAction_ = 0;
    // From the event loop: the settled action's caller may still be on its way out.
    QMetaObject::invokeMethod(filter, &KeyboardOnShow::releaseWaiting, Qt::QueuedConnection);
}

void KeyboardOnShow::releaseWaiting() {
    // A new action pending meanwhile keeps them for its own box.
    if (pendingDepth_ > 0)
        return;
    const auto keys = std::exchange(waiting_, {});
    for (const auto& [window, key] : keys) {
        if (window == nullptr)
            continue;
        // Still the reader's: a key that is a command of the program's works as it came.
        HeldInput::Mark(*key);
        QCoreApplication::sendEvent(window, key.get());
    }
}

std::optional<KeyboardOnShow::RawKey> KeyboardOnShow::RawFor(const QKeyEvent& key,
                                                             const QWidget& window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || window.internalWinId() == 0)
        return std::nullopt;
    // The toolkit keeps the key's code and state as the display sent them.
    xcb_key_press_event_t raw{};
    raw.response_type = key.type() == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    raw.detail = static_cast<xcb_keycode_t>(key.nativeScanCode());
    raw.time = static_cast<xcb_timestamp_t>(key.timestamp());
    raw.root = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data->root;
    raw.event = static_cast<xcb_window_t>(window.internalWinId());
    raw.state = static_cast<uint16_t>(key.nativeModifiers());
    raw.same_screen = 1;
    return RawOf(raw);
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
    if (x11 == nullptr || !window->isVisible() || window->windowHandle() == nullptr) {
        // Gone before it had the keyboard: the keys kept for it go nowhere.
        if (window == modal_)
            flushKept();
        return;
    }
    if (QApplication::activeWindow() != window) {
        // Before the program has read any time from the display (its first window, at its
        // start), the display's own time: the toolkit reads a later one with the next change to
        // a window of the program, before it moves the keyboard itself.
        xcb_connection_t* display = x11->connection();
        xcb_set_input_focus(display, XCB_INPUT_FOCUS_PARENT,
                            static_cast<xcb_window_t>(window->winId()),
                            lastSeen_ != 0 ? static_cast<xcb_timestamp_t>(lastSeen_)
                                           : static_cast<xcb_timestamp_t>(XCB_CURRENT_TIME));
        xcb_flush(display);
    }
    // The keys kept for it follow the keyboard.
    if (window == modal_)
        flushKept();
}

void KeyboardOnShow::modalShown(QWidget& modal) {
    modal_ = &modal;
    modalSince_ = 0;
    pressed_.clear();
    // The reader's action that brought the box: one marked as run later, else the reader's
    // latest click or key, when the box comes soon after it (the program may leave an action's
    // work for after a wait that holds it). None (a box of the program's own, a timer's, long
    // after the reader last did anything): the keys typed once it is on the screen.
    const bool recent = action_ != 0 && !Later(lastSeen_, action_ + kMostActionToBoxMs);
    keysSince_ = pendingAction_ != 0 ? pendingAction_ : (recent ? action_ : 0);
    std::deque<RawKey> keys;
    // The box has come: the keys after it are the box's, and once it has gone, where the
    // reader answering it meant them (the box's own hand-back sees to them), not the wait's.
    boxCame_ = pendingDepth_ > 0;
    // The keys that waited for the action go to its box, before those typed after them.
    for (const auto& [window, key] : std::exchange(waiting_, {})) {
        if (const std::optional<RawKey> raw = RawFor(*key, modal))
            keys.push_back(*raw);
    }
    if (keysSince_ != 0) {
        // Read from the display after the action and had by no window: the toolkit would hand
        // them to the window behind, which the box blocks, and drop them.
        for (auto key = unread_.begin(); key != unread_.end();) {
            const xcb_key_press_event_t read = KeyOf(*key);
            if (!Later(keysSince_, read.time) && blockedByModal(read.event)) {
                keys.push_back(*key);
                key = unread_.erase(key);
            } else {
                ++key;
            }
        }
    } else {
        keys.clear();
    }
    std::stable_sort(keys.begin(), keys.end(), [](const RawKey& a, const RawKey& b) {
        return Later(KeyOf(b).time, KeyOf(a).time);
    });
    kept_.clear();
    for (const RawKey& key : keys) {
        const xcb_keycode_t code = KeyOf(key).detail;
        // A key let go whose press went elsewhere (the key that brought the box) stays there.
        if (IsPress(key))
            pressed_.insert(code);
        else if (pressed_.erase(code) == 0)
            continue;
        kept_.push_back(key);
    }
    // Until the box has the keyboard, the keys after these wait behind them.
    keeping_ = keysSince_ != 0;
    give(modal);
}

void KeyboardOnShow::delivered(unsigned long time, bool action) {
    // Keys are read in the order they were typed: those before this input have had a window,
    // or the toolkit has dropped them.
    while (!unread_.empty() && !Later(KeyOf(unread_.front()).time, time))
        unread_.pop_front();
    if (action)
        action_ = time != 0 ? time : 1;
}

bool KeyboardOnShow::Managed(xcb_connection_t* display) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(display)).data->root;
    xcb_get_window_attributes_reply_t* rootAttributes =
        xcb_get_window_attributes_reply(display, xcb_get_window_attributes(display, root), nullptr);
    const bool managed = rootAttributes == nullptr || (rootAttributes->all_event_masks &
                                                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    std::free(rootAttributes);
    return managed;
}

bool KeyboardOnShow::mapWithKeyboard(QWidget& window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || window.internalWinId() == 0)
        return false;
    xcb_connection_t* display = x11->connection();
    // A window manager maps the window itself, later, and hands the keyboard as it does.
    if (!managed_.has_value())
        managed_ = Managed(display);
    if (*managed_)
        return false;
    // The keyboard on a window of the program's own (the box stands over it): the keys typed
    // meanwhile reach the program and go on to the box (toModal). Elsewhere (another program's
    // window, or the screen itself once the program's last box has gone) they would be lost.
    // Only the display knows for sure, and it is asked only when the toolkit believes a window
    // of the program has the keyboard: it hears late that the display gave it back to the
    // screen as a box went, or that another program took it.
    if (!fromStart_ && QGuiApplication::focusWindow() != nullptr) {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(display, xcb_get_input_focus(display), nullptr);
        const xcb_window_t focused = focus != nullptr ? focus->focus : XCB_NONE;
        std::free(focus);
        const QWidget* own =
            focused != XCB_NONE ? QWidget::find(static_cast<WId>(focused)) : nullptr;
        if (own != nullptr && own->window()->isVisible())
            return false;
    }
    // The toolkit's own map that follows changes nothing; it waits for the display's answer
    // before the program goes on, and the keyboard would follow only then.
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    xcb_map_window(display, id);
    const xcb_void_cookie_t focus = xcb_set_input_focus_checked(
        display, XCB_INPUT_FOCUS_PARENT, id,
        lastSeen_ != 0 ? static_cast<xcb_timestamp_t>(lastSeen_)
                       : static_cast<xcb_timestamp_t>(XCB_CURRENT_TIME));
    // Refused only for a window that is not on the screen after all: the toolkit's hand-off
    // then gives it.
    xcb_discard_reply(display, focus.sequence);
    xcb_flush(display);
    return true;
}

bool KeyboardOnShow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (event->spontaneous()) {
                const unsigned long time = static_cast<QInputEvent*>(event)->timestamp();
                seen(time);
                // Seen first by the window the toolkit hands it to, before any widget's own
                // filter keeps it: a window blocked by a modal one gets none.
                if (watched->isWindowType()) {
                    const bool key =
                        event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
                    // Typed after an action pending, for a window it may bring a box over: the
                    // key waits for the box.
                    if (key && pendingDepth_ > 0 && !boxCame_ && pendingAction_ != 0 &&
                        !Later(pendingAction_, time) &&
                        QApplication::activeModalWidget() == nullptr) {
                        // Had by the program now, in the wait.
                        delivered(time, false);
                        waiting_.emplace_back(watched, static_cast<QKeyEvent*>(event)->clone());
                        return true;
                    }
                    delivered(time, event->type() != QEvent::KeyRelease);
                }
            }
            break;
        case QEvent::Show:
            if (watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget->isWindow() && widget->isModal())
                    modalShown(*widget);
            } else if (modal_ != nullptr && watched == modal_->windowHandle()) {
                // The window's own show comes once the box has taken its place, just before
                // the toolkit maps it.
                (void)mapWithKeyboard(*modal_);
            } else if (mapping_ != nullptr && watched == mapping_->windowHandle()) {
                QWidget* window = mapping_;
                mapping_ = nullptr;
                // Left to the toolkit or a window manager: given as it would have been once
                // shown.
                if (!mapWithKeyboard(*window))
                    give(*window);
            }
            break;
        case QEvent::WindowActivate:
            // A box that got the keyboard another way takes the keys kept for it now.
            if (watched == modal_ && keeping_)
                flushKept();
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
    if (lastSeen_ == 0 || Later(time, lastSeen_))
        lastSeen_ = static_cast<quint32>(time);
}

bool KeyboardOnShow::blockedByModal(unsigned long window) const {
    QWidget* modal = modal_;
    if (modal == nullptr)
        return false;
    QWidget* target = QWidget::find(static_cast<WId>(window));
    target = target != nullptr ? target->window() : nullptr;
    if (target == nullptr || target == modal || modal->isAncestorOf(target))
        return false;
    // Blocked: every other window by an application-modal window, the windows it stands over by
    // one modal to its window.
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (QWidget* under = modal->parentWidget(); under != nullptr; under = under->parentWidget()) {
        if (under->window() == target)
            return true;
    }
    return false;
}

bool KeyboardOnShow::toModal(const xcb_key_press_event_t& key, bool sent) {
    // The display puts a modal window on the screen a moment before the program can give it the
    // keyboard (the toolkit waits for the display's answer in between, long on a loaded
    // machine), and sends what the reader types meanwhile to the window behind, which the modal
    // window blocks and the toolkit drops. Such a key goes to the modal window through the
    // display, after the keyboard, and so do the keys after it until it is back, so that they
    // keep their order.
    if (sent) {
        if (resent_ > 0)
            --resent_;
        return false;
    }
    QWidget* modal = modal_;
    if (modal == nullptr || !modal->isVisible() || modal->internalWinId() == 0 ||
        (QApplication::activeModalWidget() != modal && !keeping_)) {
        resent_ = 0;
        keeping_ = false;
        kept_.clear();
        return false;
    }
    const bool press = (key.response_type & 0x7F) == XCB_KEY_PRESS;
    if (resent_ == 0 && !keeping_) {
        if (keysSince_ != 0) {
            if (Later(keysSince_, key.time))
                return false;
        } else if (modalSince_ == 0 || Later(modalSince_, key.time)) {
            // A box no action of the reader's brought takes the keys typed once it was there.
            return false;
        }
        if (!blockedByModal(key.event))
            return false;
    }
    if (press)
        pressed_.insert(key.detail);
    else if (pressed_.erase(key.detail) == 0 && key.event != modal->internalWinId())
        return false;
    if (keeping_) {
        kept_.push_back(RawOf(key));
        return true;
    }
    resend(RawOf(key));
    return true;
}

void KeyboardOnShow::resend(const RawKey& raw) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWidget* modal = modal_;
    if (x11 == nullptr || modal == nullptr)
        return;
    xcb_key_press_event_t copy = KeyOf(raw);
    copy.event = static_cast<xcb_window_t>(modal->internalWinId());
    copy.child = XCB_NONE;
    const RawKey bytes = RawOf(copy);
    xcb_send_event(x11->connection(), 0, copy.event,
                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, bytes.data());
    xcb_flush(x11->connection());
    ++resent_;
}

void KeyboardOnShow::flushKept() {
    if (!std::exchange(keeping_, false))
        return;
    const std::deque<RawKey> keys = std::exchange(kept_, {});
    QWidget* modal = modal_;
    if (modal == nullptr || !modal->isVisible() || modal->internalWinId() == 0)
        return;
    for (const RawKey& key : keys)
        resend(key);
}

bool KeyboardOnShow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto* key = static_cast<const xcb_key_press_event_t*>(message);
            seen(key->time);
            const bool sent = (event->response_type & 0x80) != 0;
            if (toModal(*key, sent))
                return true;
            if (!sent) {
                unread_.push_back(RawOf(*key));
                if (unread_.size() > kMostUnread)
                    unread_.pop_front();
            }
            return false;
        }
        case XCB_PROPERTY_NOTIFY: {
            // The toolkit reads the time of a change to its own windows only.
            const auto* changed = static_cast<const xcb_property_notify_event_t*>(message);
            if (QWidget::find(static_cast<WId>(changed->window)) != nullptr)
                seen(changed->time);
            // The modal window's first change read since it showed: made as it was put on the
            // screen, before any key typed once it was.
            if (modal_ != nullptr && modalSince_ == 0 && changed->window == modal_->internalWinId())
                modalSince_ = changed->time != 0 ? changed->time : 1;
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
