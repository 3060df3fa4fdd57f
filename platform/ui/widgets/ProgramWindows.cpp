#include "platform/ui/widgets/ProgramWindows.h"

#include <QApplication>
#include <QEvent>

ProgramWindows& ProgramWindows::Instance() {
    auto* app = QCoreApplication::instance();
    if (auto* found = app->findChild<ProgramWindows*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    auto* list = new ProgramWindows(app);  // owned by the application
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            list->Take(widget);
    }
    app->installEventFilter(list);
    return *list;
}

ProgramWindows::ProgramWindows(QObject* parent) : QObject(parent) {}

bool ProgramWindows::IsProgramWindow(const QWidget* widget) {
    if (widget == nullptr || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

void ProgramWindows::Take(QWidget* window) {
    if (!IsProgramWindow(window))
        return;
    for (const QPointer<QWidget>& known : windows_) {
        if (known == window)
            return;
    }
    windows_.append(window);
}

bool ProgramWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType())
        Take(static_cast<QWidget*>(watched));
    return false;
}

QList<QWidget*> ProgramWindows::Windows(const QWidget* except) const {
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : windows_) {
        // A window that has become a child (a form docked into the frame) is no window now; a
        // hidden one that belongs to another window (a main window's find or tools window) is
        // its owner's to unload.
        if (window != nullptr && window != except && window->isWindow() &&
            (window->isVisible() || window->parentWidget() == nullptr))
            windows.append(window);
    }
    return windows;
}

bool ProgramWindows::Unload(QWidget* window) {
    windows_.removeIf(
        [window](const QPointer<QWidget>& known) { return known == nullptr || known == window; });
    return window != nullptr && window->close();
}
