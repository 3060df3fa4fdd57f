#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The program's own windows (main windows, dialogs, tool windows; not menus or tips) in the
// order they were first shown. A window stays in the list, hidden or not, until it is unloaded
// here or destroyed: the frame's unload and the idle return take them down last-opened first
// from this one list. Qt's own list of top-level widgets has no order. A hidden window that
// belongs to another window is left to its owner, which unloads it with itself.
class ProgramWindows final : public QObject {
    Q_OBJECT

public:
    // The application's list, made on first use. Windows already on screen then are taken in
    // the order Qt gives them; every window shown later comes in its turn.
    static ProgramWindows& Instance();

    // The windows still loaded, first opened first, without `except`.
    [[nodiscard]] QList<QWidget*> Windows(const QWidget* except = nullptr) const;

    // Takes `window` out of the list and closes it; false when its close was refused.
    bool Unload(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ProgramWindows(QObject* parent);
    void Take(QWidget* window);
    static bool IsProgramWindow(const QWidget* widget);

    QList<QPointer<QWidget>> windows_;
};
