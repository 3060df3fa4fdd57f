#include "platform/browser/webengine/PaneInputHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

// A page that never ends its load holds no one's input for long.
constexpr int kMostInputHeldMs = 8000;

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
    bound_.setSingleShot(true);
    bound_.setInterval(kMostInputHeldMs);
    connect(&bound_, &QTimer::timeout, this, &PaneInputHold::Release);
}

PaneInputHold::~PaneInputHold() {
    if (holding_ && qApp != nullptr)
        qApp->removeEventFilter(this);
}

void PaneInputHold::Start() {
    bound_.start();
    if (std::exchange(holding_, true))
        return;
    qApp->installEventFilter(this);
}

void PaneInputHold::Release() {
    bound_.stop();
    if (!std::exchange(holding_, false))
        return;
    qApp->removeEventFilter(this);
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
    if (clicked && pane_.isVisible() && !input->hasFocus())
        input->setFocus(Qt::MouseFocusReason);
    for (std::unique_ptr<QEvent>& event : std::exchange(kept_, {})) {
        QWidget* target = input;
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod) {
            QWidget* focused = QApplication::focusWidget();
            if (focused != nullptr && (focused == &pane_ || pane_.isAncestorOf(focused)))
                target = focused;
        }
        QCoreApplication::postEvent(target, event.release());
    }
}

bool PaneInputHold::eventFilter(QObject* watched, QEvent* event) {
    if (!holding_ || !ReaderInput(event->type()) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != &pane_ && !pane_.isAncestorOf(widget))
        return false;
    kept_.push_back(std::unique_ptr<QEvent>(event->clone()));
    return true;
}
