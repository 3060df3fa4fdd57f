#include "platform/browser/webengine/PaneDesktopGuard.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

#include "platform/browser/PageClipboard.h"

PaneDesktopGuard::PaneDesktopGuard(QWidget& pane, std::function<bool()> trusted)
    : QObject(&pane), pane_(pane), trusted_(std::move(trusted)) {
    pane_.installEventFilter(this);
    for (QObject* child : pane_.children())
        Watch(child);
    // The engine reads the clipboard when the page pastes, through the application's clipboard:
    // what it finds there is kept clean from the moment the page has the focus, and again each
    // time the clipboard changes meanwhile. A copy of another program's reaches this one before
    // any key or click that follows it.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (HasFocus())
                KeepFilesAway(mode);
        });
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != nullptr && (now == &pane_ || pane_.isAncestorOf(now)))
                PageChanged();
        });
    }
}

void PaneDesktopGuard::PageChanged() {
    if (!HasFocus())
        return;
    KeepFilesAway(QClipboard::Clipboard);
    KeepFilesAway(QClipboard::Selection);
}

bool PaneDesktopGuard::Trusted() const {
    return trusted_ && trusted_();
}

bool PaneDesktopGuard::HasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == &pane_ || pane_.isAncestorOf(focus));
}

void PaneDesktopGuard::KeepFilesAway(QClipboard::Mode mode) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || Trusted() ||
        (mode == QClipboard::Selection && !clipboard->supportsSelection()) ||
        (mode != QClipboard::Clipboard && mode != QClipboard::Selection))
        return;
    const QMimeData* data = clipboard->mimeData(mode);
    if (data == nullptr)
        return;
    // The copy takes the place of the other program's data: the page's paste, which comes after,
    // finds the copy. Setting it tells of a change, which finds nothing more to take out.
    if (std::unique_ptr<QMimeData> kept = PageClipboard::WithoutFiles(*data))
        clipboard->setMimeData(kept.release(), mode);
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
            // A drop cannot be cut as a paste is: it goes to the page whole or not at all, by
            // the paste's own judgment, so a path is kept from the page by either road.
            if (const QMimeData* data = static_cast<const QDropEvent*>(event)->mimeData())
                return !PageClipboard::Harmless(*data) && !Trusted();
            return false;
        default:
            return false;
    }
}
