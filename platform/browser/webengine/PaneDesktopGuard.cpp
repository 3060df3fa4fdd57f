#include "platform/browser/webengine/PaneDesktopGuard.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Files and addresses: the engine hands a page the files of these (their names with them) and
// goes to the first address when the page does not take the drop.
bool CarriesAddresses(const QMimeData* data) {
    return data != nullptr && data->hasUrls();
}

bool ClipboardCarriesAddresses(QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr && CarriesAddresses(clipboard->mimeData(mode));
}

}  // namespace

PaneDesktopGuard::PaneDesktopGuard(QWidget& pane, std::function<bool()> trusted)
    : QObject(&pane), pane_(pane), trusted_(std::move(trusted)) {
    pane_.installEventFilter(this);
    for (QObject* child : pane_.children())
        Watch(child);
}

void PaneDesktopGuard::Watch(QObject* child) {
    if (child == nullptr || !child->isWidgetType())
        return;
    child->removeEventFilter(this);
    child->installEventFilter(this);
}

bool PaneDesktopGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pane_ && event->type() == QEvent::ChildAdded) {
        Watch(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    if (!Refused(event))
        return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
        static_cast<QDragMoveEvent*>(event)->ignore();
    else
        event->accept();
    return true;
}

bool PaneDesktopGuard::Refused(QEvent* event) const {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (!CarriesAddresses(static_cast<const QDropEvent*>(event)->mimeData()))
                return false;
            break;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) ||
                !ClipboardCarriesAddresses(QClipboard::Clipboard))
                return false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (static_cast<const QMouseEvent*>(event)->button() != Qt::MiddleButton ||
                !ClipboardCarriesAddresses(QClipboard::Selection))
                return false;
            break;
        default:
            return false;
    }
    return !(trusted_ && trusted_());
}
