#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QWidget;
struct qlcGlobals;

// The kiosk's input filter on the whole application (ExplorerHookRules decides): every window
// but the main window, the browser panes' focus widgets included, loses Alt, Escape, F1-F16 and
// most Ctrl keys, and the right button unless the profile frees it; keystrokes and swallowed
// right-button events are copied to the main window. While HookPassAll is set everything passes.
//
// Only events that come from the window system are looked at: events the program sends pass, as
// messages sent to a window passed the Windows hook on retrieved messages. Copies go straight to
// the main window's event handler, neither tried as shortcuts nor handed on to its parents.
//
// MainFrm's HookExplorer removes a previous filter, stops with True when DebugFlag is on, sets
// HookPassAll to False and calls Install; its UnHookExplorer sets HookPassAll to True and calls
// Remove. The filter reads `globals` on every event and must not outlive it.
class ExplorerHookFilter final : public QObject {
    Q_OBJECT

public:
    ExplorerHookFilter(qlcGlobals& globals, QWidget* mainWindow, bool freeRightButton,
                       QObject* parent = nullptr);
    ~ExplorerHookFilter() override;

    // Installs the filter on the application (again, when it already is); true when there is no
    // application to install it on (recorded as "ExplorerHookFilter.Install").
    [[nodiscard]] bool Install();
    void Remove();
    // Whether the main window took the copy of this key press, as a form that sees its
    // controls' keys first and keeps them: the control then leaves the key alone.
    bool TakenByMainWindow(const QEvent* event) const;
    bool Installed() const { return installed_; }

    // Called for every input of the reader to the main window's panes and to the program's
    // other windows, its boxes and dialogs (keys, mouse movement, buttons and wheel, touch), as
    // the window system delivers it: the idle clock restarts there, since a box left open no
    // longer holds it. The panes hand their input to a browser that tracks the mouse itself, so
    // the main window's own handlers never see most of it.
    void SetUserInputHandler(std::function<void()> handler) { userInput_ = std::move(handler); }

    void SetFreeRightButton(bool free) { freeRightButton_ = free; }
    bool FreeRightButton() const { return freeRightButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsUserInput(QObject* watched, const QEvent* event) const;
    bool FilterKey(QWidget* receiver, QEvent* event);
    bool FilterMouse(QWidget* receiver, QEvent* event);
    void CopyKey(const QObject* receiver, const QEvent* event);
    void CopyMouse(const QEvent* event);
    void Dispatch(QEvent& copy);

    qlcGlobals& globals_;
    QPointer<QWidget> mainWindow_;
    bool freeRightButton_;
    bool installed_ = false;
    std::function<void()> userInput_;

    // Keystrokes copied to the main window lately, to know them when they come back.
    struct CopiedKey {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool taken = false;                 // the main window took the copy
        const QObject* receiver = nullptr;  // the widget it was copied at
    };
    bool TakeCopied(const QEvent* event);
    // The copy of `event` itself, when it was copied: a key a widget left alone goes on to its
    // parents as the same event, copied once at the first of them.
    const CopiedKey* CopyOf(const QEvent* event) const;
    std::array<CopiedKey, 16> copied_{};
    std::size_t nextCopied_ = 0;

    // The event this filter let through last, at its receiver. Qt calls the application's
    // filters by their place in a list that a filter installed meanwhile shifts: when the key's
    // action installed one (a box that keeps the keys typed after it), the same event comes to
    // this filter again at once, and must not run its action twice.
    struct Passed {
        const QEvent* event = nullptr;
        const QObject* at = nullptr;
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
    };
    Passed passed_;
};
