#include "platform/browser/webengine/PaneFocusKeeper.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

PaneFocusKeeper::PaneFocusKeeper(QWidget& pane) : QObject(&pane), pane_(pane) {
    pane_.installEventFilter(this);
    for (QObject* child : pane_.children())
        Watch(child);
}

void PaneFocusKeeper::Watch(QObject* child) {
    if (child == nullptr || !child->isWidgetType())
        return;
    child->removeEventFilter(this);
    child->installEventFilter(this);
}

bool PaneFocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pane_) {
        if (event->type() == QEvent::ChildAdded)
            Watch(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::Hide:
            // Hidden on its own while the pane stays (not with the pane, nor with its window): the
            // engine is replacing it. Whether the window is active or not, it was the keyboard's
            // place in the window.
            if (widget->isHidden() && pane_.isVisible() &&
                (widget->hasFocus() || pane_.window()->focusWidget() == widget)) {
                QWidget* next = pane_.focusProxy();
                // The new one may be there already; else it takes the keyboard once it shows.
                if (next != nullptr && next != widget && next->isVisible())
                    next->setFocus(Qt::OtherFocusReason);
                else
                    carried_ = true;
            }
            break;
        case QEvent::Show:
            if (carried_ && widget == pane_.focusProxy() && pane_.isVisible()) {
                carried_ = false;
                widget->setFocus(Qt::OtherFocusReason);
            }
            break;
        default:
            break;
    }
    return false;
}
