/*
 * Puts one event filter on the pane and its direct child widgets. The pane's own events serve just
 * to find widgets added later; the children's events carry the keys and clicks. A press and its
 * release arrive as separate events, so `pressed_` carries the answer of `linkFocused_` from one
 * to the other. The filter returns false on every path, so it observes input without consuming it.
 */
#include "platform/browser/webengine/PaneLinkEnter.h"

#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

PaneLinkEnter::PaneLinkEnter(QWidget& pane, std::function<bool()> linkFocused,
                             std::function<void(unsigned long time)> entered,
                             std::function<void(unsigned long time)> clicked)
    : QObject(&pane),
      pane_(pane),
      linkFocused_(std::move(linkFocused)),
      entered_(std::move(entered)),
      clicked_(std::move(clicked)) {
    pane_.installEventFilter(this);
    for (QObject* child : pane_.children())
        Watch(child);
}

void PaneLinkEnter::Watch(QObject* child) {
    // The pane's children include this object itself, which is no widget and stops here.
    if (child == nullptr || !child->isWidgetType())
        return;
    // A child that left the pane and came back still has the filter; it must report each release
    // once.
    child->removeEventFilter(this);
    child->installEventFilter(this);
}

bool PaneLinkEnter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pane_) {
        // The engine makes a new widget to draw some pages.
        if (event->type() == QEvent::ChildAdded)
            Watch(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease && event->spontaneous()) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && clicked_)
            clicked_(static_cast<unsigned long>(mouse->timestamp()));
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still fails
    // the test.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                       !key->isAutoRepeat();
    // Any other key event in between, an auto-repeat included, drops the pending press.
    if (!enter) {
        pressed_ = false;
        return false;
    }
    // Counted from the key's release: the release belongs to the page that takes the Enter.
    if (type == QEvent::KeyPress)
        pressed_ = linkFocused_ && linkFocused_();
    else if (std::exchange(pressed_, false) && entered_)
        entered_(static_cast<unsigned long>(key->timestamp()));
    return false;
}
