#include "platform/ui/widgets/InputAfterAnswer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// A display that never gives the keyboard back keeps the reader waiting no longer.
constexpr int kMostKeyboardBackMs = 2000;

bool isKey(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

// A key the reader typed, on its way to a widget of `window`.
bool readersKeyIn(const QObject* watched, const QEvent& event, const QWidget& window) {
    return watched->isWidgetType() && event.spontaneous() && isKey(event.type()) &&
           static_cast<const QWidget*>(watched)->window() == &window;
}

// Keys typed after a box was answered while the box's caller's work holds the window the box
// came over (disabled, so that none of its widgets has the keyboard): they wait until the window
// is enabled again, and go to the widget that has the keyboard then, followed by those typed
// meanwhile. Without that the keys had nowhere to go and were lost, while the caller went on to
// show the page the reader was typing for. A child of the window; gone once the keys are handed
// on, or after a while when the window stays disabled.
class KeysAfterWork final : public QObject {
    // Ample for the caller's work: a language switch on a loaded machine takes seconds.
    static constexpr int kMostWorkMs = 10000;

public:
    // The wait of `window`, new when the window is disabled and none waits yet; null when the
    // window takes keys now.
    static KeysAfterWork* For(QWidget* window) {
        if (window == nullptr || window->isEnabled() || !window->isVisible())
            return nullptr;
        for (QObject* child : window->children()) {
            if (auto* wait = dynamic_cast<KeysAfterWork*>(child))
                return wait;
        }
        return new KeysAfterWork(*window);
    }
    ~KeysAfterWork() override { qApp->removeEventFilter(this); }
    KeysAfterWork(const KeysAfterWork&) = delete;
    KeysAfterWork& operator=(const KeysAfterWork&) = delete;

    void Keep(std::unique_ptr<QEvent> event) { kept_.push_back(std::move(event)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &window_ && type == QEvent::EnabledChange) {
            if (window_.isEnabled() && !enabled_) {
                enabled_ = true;
                // The caller gives the keyboard to one of the window's widgets just after: the
                // keys go once it has. Until then this wait sees the reader's keys first, before
                // a hold installed meanwhile (a page's), which would put them ahead of these.
                qApp->installEventFilter(this);
                QTimer::singleShot(0, this, &KeysAfterWork::handOn);
            }
            return false;
        }
        if (!readersKeyIn(watched, *event, window_))
            return false;
        kept_.emplace_back(event->clone());
        return true;
    }

private:
    explicit KeysAfterWork(QWidget& window) : QObject(&window), window_(window) {
        qApp->installEventFilter(this);
        QTimer::singleShot(kMostWorkMs, this, &QObject::deleteLater);
    }

    void handOn() {
        qApp->removeEventFilter(this);
        const QPointer<QWidget> keys = window_.focusWidget();
        const std::vector<std::unique_ptr<QEvent>> kept = std::exchange(kept_, {});
        deleteLater();
        // Sent now, in their order: at the event loop's top no one's work is under way, and the
        // keys the display sends later come after them.
        for (const std::unique_ptr<QEvent>& event : kept) {
            if (keys == nullptr)
                break;
            QCoreApplication::sendEvent(keys, event.get());
        }
    }

    QWidget& window_;
    bool enabled_ = false;
    std::vector<std::unique_ptr<QEvent>> kept_;
};

// Keys the display sent to a box's window before it gave the keyboard back, that the program
// reads only after the box's caller has gone on (the box's wait for the keyboard ran out): the
// box stays a while, hidden, its window there to take them, and hands them on to where the
// reader's other keys went.
class LateKeys final : public QObject {
    // Ample for the display's last keys to come in.
    static constexpr int kLingerMs = 5000;

public:
    // The keys go to `keys`, else to the wait of the window behind for its caller's work.
    static void Linger(std::unique_ptr<QDialog> box, QPointer<QWidget> keys,
                       QPointer<KeysAfterWork> wait) {
        if (box == nullptr || qApp == nullptr)
            return;
        QDialog* kept = box.release();
        // A child of the box: it goes with the box, whoever deletes it.
        new LateKeys(*kept, std::move(keys), std::move(wait));
        QTimer::singleShot(kLingerMs, kept, &QObject::deleteLater);
    }
    // The same for a box its caller keeps: the wait ends after a while, or as the box shows
    // again, whose keys are then its own.
    static void Watch(QDialog& box, QPointer<QWidget> keys, QPointer<KeysAfterWork> wait) {
        if (qApp == nullptr)
            return;
        auto* late = new LateKeys(box, std::move(keys), std::move(wait));
        QTimer::singleShot(kLingerMs, late, &QObject::deleteLater);
    }
    ~LateKeys() override { qApp->removeEventFilter(this); }
    LateKeys(const LateKeys&) = delete;
    LateKeys& operator=(const LateKeys&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &box_ && type == QEvent::Show) {
            qApp->removeEventFilter(this);
            deleteLater();
            return false;
        }
        if (!readersKeyIn(watched, *event, box_))
            return false;
        if (keys_ != nullptr)
            QCoreApplication::postEvent(keys_, event->clone());
        else if (wait_ != nullptr)
            wait_->Keep(std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    LateKeys(QDialog& box, QPointer<QWidget> keys, QPointer<KeysAfterWork> wait)
        : QObject(&box), box_(box), keys_(std::move(keys)), wait_(std::move(wait)) {
        qApp->installEventFilter(this);
    }

    QDialog& box_;
    QPointer<QWidget> keys_;
    QPointer<KeysAfterWork> wait_;
};

// The window the keys go back to: the active one, else, when that one is going (a window that
// brought this box closed just before it came), the box's parent's.
QWidget* WindowBefore(const QDialog& box) {
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->isVisible())
        return active;
    QWidget* parent = box.parentWidget();
    return parent != nullptr ? parent->window() : active;
}

}  // namespace

InputAfterAnswer::InputAfterAnswer(QDialog& box)
    : owner_(nullptr), box_(box), before_(WindowBefore(box)) {
    QObject::connect(&box_, &QDialog::finished, this, [this] { qApp->installEventFilter(this); });
}

InputAfterAnswer::InputAfterAnswer(std::unique_ptr<QDialog>& box) : InputAfterAnswer(*box) {
    owner_ = &box;
}

InputAfterAnswer::~InputAfterAnswer() {
    qApp->removeEventFilter(this);
    QPointer<QWidget> keys = before_ != nullptr ? before_->focusWidget() : nullptr;
    // No widget of the window has the keyboard while the caller's work holds it.
    const QPointer<KeysAfterWork> wait = KeysAfterWork::For(before_);
    for (auto& [receiver, event] : kept_) {
        const bool key = isKey(event->type());
        if (event->type() == QEvent::MouseButtonPress)
            keys = receiver;
        QWidget* target = key ? keys.data() : receiver.data();
        if (target != nullptr)
            QCoreApplication::postEvent(target, event.release());
        else if (key && wait != nullptr)
            wait->Keep(std::move(event));
    }
    if (owner_ != nullptr)
        LateKeys::Linger(std::move(*owner_), keys, wait);
    else
        LateKeys::Watch(box_, keys, wait);
}

void InputAfterAnswer::KeyboardBack() {
    if (before_ == nullptr || !before_->isVisible() || QApplication::activeWindow() == before_)
        return;
    QEventLoop wait;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &wait, [this, &wait] {
        if (before_ == nullptr || QApplication::activeWindow() == before_)
            wait.quit();
    });
    before_->activateWindow();
    if (before_ == nullptr || QApplication::activeWindow() == before_)
        return;
    bound.start(kMostKeyboardBackMs);
    wait.exec();
}

bool InputAfterAnswer::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return false;
    const bool onBox = watched == &box_ || box_.isAncestorOf(static_cast<QWidget*>(watched));
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // A click on the box that is going does nothing.
            if (!event->spontaneous() || onBox)
                return false;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            // The reader's, or those a box answered just before this one's answer handed on to
            // it: they were typed after the answer that ended this one, and go on with it.
            if (!event->spontaneous() && !onBox)
                return false;
            break;
        default:
            return false;
    }
    kept_.emplace_back(static_cast<QWidget*>(watched), std::unique_ptr<QEvent>(event->clone()));
    return true;
}
