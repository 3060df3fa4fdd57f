#include "platform/browser/webengine/PaneDragGuard.h"

#include <QDrag>
#include <QGuiApplication>
#include <QWidget>

PaneDragGuard::PaneDragGuard(QWidget& pane) : QObject(&pane), pane_(pane) {
    end_.setSingleShot(true);
    end_.setInterval(0);
    connect(&end_, &QTimer::timeout, this, [this] {
        if (pane_.findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
            QDrag::cancel();
    });
    pane_.installEventFilter(this);
}

bool PaneDragGuard::eventFilter(QObject* watched, QEvent* event) {
    // The engine makes its drag a child of the pane just before the drag runs (the child is not
    // yet a drag as it is added). With the button still held, the reader's release ends it as
    // usual.
    if (watched == &pane_ && event->type() == QEvent::ChildAdded &&
        QGuiApplication::mouseButtons() == Qt::NoButton)
        end_.start();
    return false;
}
