#pragma once

#include <QString>

#include "client/startup/qlcModuleIdle.h"

class BrowserPane;
struct qlcGlobals;

// What the main window's logic needs of its window. The Qt view implements it; tests use a fake.
class MainFrmPort {
public:
    virtual ~MainFrmPort() = default;

    virtual void SetWindowCaption(const QString& caption) = 0;
    // Status-bar panel 4, shown in shell mode.
    virtual void SetShellPanelVisible(bool visible) = 0;
    // The 60-second idle timer that calls MainFrm::IdleTimerTick.
    virtual void SetIdleTimerEnabled(bool enabled) = 0;
    // The main pane.
    virtual BrowserPane& HtmlWeb() = 0;
    // The browser message hook on the program's thread; true when it could not be installed.
    [[nodiscard]] virtual bool HookInstall() = 0;
    virtual void HookRemove() = 0;
    virtual void TakeFocus() = 0;
};

// The main window: shows the session's pages in its main pane, keeps its caption, installs the
// message hook and runs the idle clock's minute check.
class MainFrm final {
public:
    static constexpr qint32 kIdleTimerMs = 60000;

    MainFrm(qlcGlobals& globals, MainFrmPort& window);
    ~MainFrm();
    MainFrm(const MainFrm&) = delete;
    MainFrm& operator=(const MainFrm&) = delete;

    // The window's load, run on first use: the message hook (unless DebugFlag), the main pane's
    // silent mode from the profile, the shell-mode panel.
    void Form_Load();
    // Removes the hook and stops the pane; never fails.
    void Form_Unload();
    bool Loaded() const { return loaded_; }

    // The caption: the current database's title when the profile's window flags have 2, then
    // " - " and `context` when it is not empty (remembered as CaptionContext), with the
    // configuration variables substituted. 0, or -1 (recorded "MainFrm.SetCaption").
    [[nodiscard]] qint16 SetCaption(const QString& context);
    // Starts the session in the window: tool tips, the idle timer when the profile sets idle
    // actions, and the first page. 0, or -1 after message 20000 was shown.
    [[nodiscard]] qint16 StartSession();
    // Resets the window to the profile's first action (1 a menu, 3 a page) and shows its page in
    // the reader's language. True on failure.
    [[nodiscard]] bool FirstStep();
    // Installs the message hook; true in debug mode (no hook) or on failure.
    [[nodiscard]] bool HookExplorer();
    // Removes the hook; HookPassAll is true afterwards. True when the removal failed.
    [[nodiscard]] bool UnHookExplorer();
    // The minute timer: while HookBusy only restarts the idle clock; once the profile's idle
    // limit has passed, returns to the first page when the idle actions ask for it.
    void IdleTimerTick();

    const QString& CaptionContext() const { return captionContext_; }
    const QString& TipCheck() const { return tipCheck_; }
    const QString& TipFolder() const { return tipFolder_; }
    const QString& TipLink() const { return tipLink_; }
    bool HookInstalled() const { return hookInstalled_; }
    qlcModule::IdleClock& Idle() { return idle_; }

private:
    void EnsureLoaded();

    qlcGlobals& globals_;
    MainFrmPort& window_;
    bool loaded_ = false;
    bool hookInstalled_ = false;
    QString captionContext_;
    QString tipCheck_;
    QString tipFolder_;
    QString tipLink_;
    QString mainButtonSet_;
    QString tipsButtonSet_;
    qlcModule::IdleClock idle_;
};
