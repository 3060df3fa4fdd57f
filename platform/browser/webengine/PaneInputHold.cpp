#include "platform/browser/webengine/PaneInputHold.h"

#include <QApplication>
#include <QEvent>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/ui/widgets/HeldInput.h"

namespace {

// A page that never ends its load holds no one's input for long.
constexpr int kMostInputHeldMs = 8000;
// How long the kept input waits for the page to take it, and how often it asks.
constexpr qint64 kMostPageWaitMs = 3000;
constexpr int kPageLookMs = 10;

// The holds of every pane, so that a page that comes in another pane takes the input kept for
// one that has gone from the screen.
std::vector<PaneInputHold*>& AllHolds() {
    static std::vector<PaneInputHold*> holds;
    return holds;
}

bool ReaderInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

}  // namespace

PaneInputHold::PaneInputHold(QWidget& pane) : QObject(&pane), pane_(pane) {
    AllHolds().push_back(this);
    bound_.setSingleShot(true);
    bound_.setInterval(kMostInputHeldMs);
    // A page that never answers whether it takes input gets it all the same.
    connect(&bound_, &QTimer::timeout, this, [this] {
        if (releasing_)
            handOver();
        else
            Release();
    });
}

PaneInputHold::~PaneInputHold() {
    std::vector<PaneInputHold*>& holds = AllHolds();
    holds.erase(std::remove(holds.begin(), holds.end(), this), holds.end());
    if ((holding_ || draining_) && qApp != nullptr)
        qApp->removeEventFilter(this);
}

void PaneInputHold::watch(bool on) {
    // Installed once: the application calls a filter as often as it was installed.
    qApp->removeEventFilter(this);
    if (on)
        qApp->installEventFilter(this);
}

void PaneInputHold::Start() {
    bound_.start();
    ++serial_;
    releasing_ = false;
    loadBegan_ = false;
    // The reader's input kept for a pane that has gone from the screen since (the page the
    // reader asked for comes in this one instead) waits for this pane's page, first.
    for (PaneInputHold* other : AllHolds()) {
        if (other == this || !other->holding_ || other->pane_.isVisible())
            continue;
        std::vector<std::unique_ptr<QEvent>> earlier = std::exchange(other->kept_, {});
        other->bound_.stop();
        other->releasing_ = false;
        other->holding_ = false;
        // One still delivering what it handed over watches until that is in.
        if (!other->draining_)
            other->watch(false);
        for (std::unique_ptr<QEvent>& event : kept_)
            earlier.push_back(std::move(event));
        kept_ = std::move(earlier);
    }
    if (std::exchange(holding_, true) || draining_)
        return;
    watch(true);
}

void PaneInputHold::Keep(const QInputEvent& event) {
    if (!holding_)
        Start();
    // Before the first kept event the reader made after it.
    const auto later = std::find_if(kept_.cbegin(), kept_.cend(), [&event](const auto& kept) {
        return kept->isInputEvent() &&
               static_cast<const QInputEvent&>(*kept).timestamp() > event.timestamp();
    });
    kept_.insert(later, std::unique_ptr<QEvent>(event.clone()));
}

void PaneInputHold::LoadBegan() {
    if (holding_ && !releasing_ && !std::exchange(loadBegan_, true))
        bound_.start();
}

void PaneInputHold::Release() {
    bound_.stop();
    if (!holding_ || releasing_)
        return;
    // The widget that takes the pane's input now: the engine may have made a new one for the
    // new page.
    QWidget* input = pane_.focusProxy() != nullptr ? pane_.focusProxy() : &pane_;
    // A click kept meanwhile gave the focus to the widget that showed the old page, which may be
    // gone with it; a click that comes again from the program gets no focus of its own. The
    // reader clicked into the pane: it takes the focus, and the words typed after the click
    // follow it there.
    const bool clicked = std::any_of(kept_.cbegin(), kept_.cend(), [](const auto& event) {
        return event->type() == QEvent::MouseButtonPress;
    });
    // Keys let go of meanwhile (those of the command that brought the page) wait for nothing.
    const bool typed = std::any_of(kept_.cbegin(), kept_.cend(), [](const auto& event) {
        return event->type() == QEvent::KeyPress;
    });
    if ((!clicked && !typed) || !pane_.isVisible() || !readyCheck_) {
        handOver();
        return;
    }
    if (clicked && !input->hasFocus())
        input->setFocus(Qt::MouseFocusReason);
    // The engine drops a click on a page it has not drawn yet, and the page takes the focus a
    // moment after the pane (a new page of another site later still): keys that reach it before
    // are lost, however soon after the click they come. The kept input waits for the page; what
    // comes meanwhile is kept too, after it.
    releasing_ = true;
    bound_.start();
    pageWait_.start();
    awaitPage();
}

void PaneInputHold::awaitPage() {
    readyCheck_([hold = QPointer<PaneInputHold>(this), serial = serial_](bool ready) {
        if (!hold || hold->serial_ != serial || !hold->releasing_)
            return;
        if (ready || hold->pageWait_.elapsed() >= kMostPageWaitMs) {
            hold->handOver();
            return;
        }
        QTimer::singleShot(kPageLookMs, hold, [hold, serial] {
            if (hold && hold->serial_ == serial && hold->releasing_)
                hold->awaitPage();
        });
    });
}

void PaneInputHold::handOver() {
    bound_.stop();
    releasing_ = false;
    if (!std::exchange(holding_, false))
        return;
    QWidget* input = pane_.focusProxy() != nullptr ? pane_.focusProxy() : &pane_;
    const bool clicked = std::any_of(kept_.cbegin(), kept_.cend(), [](const auto& event) {
        return event->type() == QEvent::MouseButtonPress;
    });
    if (clicked && pane_.isVisible() && !input->hasFocus())
        input->setFocus(Qt::MouseFocusReason);
    if (draining_)
        return;
    // Posted, not sent: a kept key may start one of the program's actions, which must not run
    // inside the caller's. The reader's next keys may be on their way already, and the window
    // system's events can come before the posted ones: they wait until the kept ones are in.
    draining_ = true;
    postKept();
}

void PaneInputHold::postKept() {
    QWidget* input = pane_.focusProxy() != nullptr ? pane_.focusProxy() : &pane_;
    for (std::unique_ptr<QEvent>& event : std::exchange(kept_, {})) {
        QWidget* target = input;
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod) {
            QWidget* focused = QApplication::focusWidget();
            // The widget that draws the page now takes the keys, even while the one that drew
            // the page before (the engine replaces it for a page in a process of its own) still
            // has the focus: keys sent to that one reach no page.
            if (focused != nullptr && (focused == &pane_ || pane_.isAncestorOf(focused))) {
                if (focused != input && input != &pane_ && input->isVisible())
                    input->setFocus(Qt::OtherFocusReason);
                else
                    target = focused;
            }
            // Gone from the screen, the pane takes no keys: they go where the keyboard is now.
            else if (!pane_.isVisible())
                target = focused;
        } else if (!pane_.isVisible()) {
            target = nullptr;
        }
        if (target == nullptr)
            continue;
        // Still the reader's: a key that is a command of the program's works as it came.
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            HeldInput::Mark(static_cast<const QKeyEvent&>(*event));
        posted_.emplace(event.get(), false);
        QCoreApplication::postEvent(target, event.release());
    }
    // Posted after them, so delivered after them.
    QMetaObject::invokeMethod(this, &PaneInputHold::drained, Qt::QueuedConnection);
}

void PaneInputHold::drained() {
    // Events whose widget went meanwhile were dropped undelivered.
    posted_.clear();
    // A new hold keeps what came for the page that comes next.
    if (holding_) {
        draining_ = false;
        return;
    }
    if (!kept_.empty()) {
        postKept();
        return;
    }
    draining_ = false;
    watch(false);
}

bool PaneInputHold::eventFilter(QObject* watched, QEvent* event) {
    if ((!holding_ && !draining_) || !ReaderInput(event->type()) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != &pane_ && !pane_.isAncestorOf(widget))
        return false;
    // A kept event on its way passes, and so it does up through the widgets that hold the page,
    // unless a new hold began before it arrived (a kept Enter that opened the next page): then
    // it is meant for that page.
    if (const auto posted = posted_.find(event); posted != posted_.end()) {
        if (posted->second || !holding_) {
            posted->second = true;
            return false;
        }
        posted_.erase(posted);
    }
    kept_.push_back(std::unique_ptr<QEvent>(event->clone()));
    return true;
}
