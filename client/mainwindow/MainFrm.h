#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "client/mainwindow/ActionRecord.h"
#include "client/mainwindow/SaveScreenFrm.h"
#include "client/mainwindow/qcliTmrStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcModuleIdle.h"
#include "platform/rtx/Collection.h"

class ActionOpeners;
class BrowserPane;
class qlcBrowse;
class qlcRecord;
class QUrl;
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
    // The 500 ms timer of the deferred-action queue that calls MainFrm::tmrAction_Timer. Without
    // one queued actions run only when something calls the tick.
    virtual void SetActionTimerEnabled(bool enabled) { (void)enabled; }
    // Closes the secondary windows that are open: the history list, the print wizard, the format
    // chooser and the tools window, in that order.
    virtual void SecondaryWindowsShutDown() {}
    // Shows the screen lock and returns when it is unlocked (or after an error, with the screen
    // still locked). Without a window of its own the login form alone is the lock.
    virtual void ScreenLockShow(SaveScreenFrm& Form);
    // The main pane.
    virtual BrowserPane& HtmlWeb() = 0;
    // The browser message hook on the program's thread; true when it could not be installed.
    [[nodiscard]] virtual bool HookInstall() = 0;
    virtual void HookRemove() = 0;
    virtual void TakeFocus() = 0;
    // The system's warning sound.
    virtual void Beep() {}
    // Toolbars that hold keyed buttons.
    enum class Toolbar { Main, Other, Tips };
    // Sets the enabled state of the button `key` of `toolbar`: 0 done, 1 the toolbar has no such
    // button, -1 after an error. Without toolbars every answer is 1.
    virtual qint32 EnableButtonLow(Toolbar toolbar, const QString& key, bool enabled) {
        (void)toolbar;
        (void)key;
        (void)enabled;
        return 1;
    }
    // Shows the view pop-up menu at the mouse and waits; the tag of the entry chosen, empty when
    // it was dismissed. Without a menu nothing is chosen.
    virtual QString PopupMenuShow() { return {}; }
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
    // Resets the navigation stack to its base frame and runs the profile's first action through
    // Configure, whose opener pushes the first page's frame. True on failure.
    [[nodiscard]] bool FirstStep();
    // After a page of the main pane ("M") or the tips pane (any other code) completed: records it
    // in the top frame's history unless the program did (UrlAlreadyStored), or overwrites the
    // current entry (`AddMode` false), and sets the back buttons by the history's length.
    [[nodiscard]] bool MoveHtml(const QString& PaneCode, const QString& Url, qint32 Flags,
                                const QString& Target, bool AddMode);
    // Goes back `Steps` levels and shows the frame on top again (a replay); at the first page
    // the session ends instead. True on failure.
    [[nodiscard]] bool Back(qint32 Steps = 1);
    // Enables or disables the button `key` of the main toolbar, else of the tools window's.
    // A key neither holds is no error. True on failure.
    [[nodiscard]] bool EnableButton(const QString& key, bool enabled);
    // Installs the message hook; true in debug mode (no hook) or on failure.
    [[nodiscard]] bool HookExplorer();
    // Removes the hook; HookPassAll is true afterwards. True when the removal failed.
    [[nodiscard]] bool UnHookExplorer();
    // The minute timer: while HookBusy only restarts the idle clock; once the profile's idle
    // limit has passed it closes the secondary windows and then quits when the closing time has
    // come, else ends the session, goes back to the first page or locks the screen, the first
    // the idle actions ask for. The tick does not restart the clock itself.
    void IdleTimerTick();
    // Whether the closing time (hour * 100 + minute, 0 = none) has come at `now`: a later hour,
    // or the same hour from its minute on; no wrap past midnight.
    static bool ClosingTimePassed(qint32 ClosingTime, const QTime& now);

    // --- Deferred actions ------------------------------------------------------------------
    // Queues an action for the dispatcher, or the command `Cmd` for the command router when it
    // is not empty, to run at a later tick of the action timer, which it switches on. False.
    [[nodiscard]] bool TimerActionAdd(qint32 Action, const QString& Cmd, const QString& ActionArg,
                                      bool FromHtml, qint32 Flags);
    // Runs the oldest queued entry; the timer goes off once the queue is empty. A failed entry
    // takes the critical-error path and gives true; the others still run at later ticks.
    [[nodiscard]] bool TimerActionExecute();
    void tmrAction_Timer();
    qint32 ActionsQueued() const { return ActionQueue.Count(); }

    // --- Export servers --------------------------------------------------------------------
    // The export spec "SVR=ProgID,arguments" hands `Browse` (none: the record set `Record` alone)
    // to the export server of that ProgID through a record cursor (qCurrSet); "HTML" asks for
    // the built-in export. 0 the server did the export; 1 go on with the built-in export (after
    // a server's 1, `Spec` is the text it left in its arguments); -1 failure: recorded as
    // "MainFrm.ExportServer", or the server's own error shown when it answered -1.
    [[nodiscard]] qint32 ExportServer(QString& Spec, std::shared_ptr<qlcBrowse> Browse,
                                      std::shared_ptr<qlcRecord> Record);

    // The failure path of the window's events: shows the pending error and goes back to the
    // first step; when that fails too, message 20001 and the program quits (CloseWin, mode 2).
    void CriticalError();

    // --- Commands of the views ------------------------------------------------------------
    // Results: 0 done (also for a keyword the table does not know), -1 failed with the error
    // recorded and nothing shown. Keywords compare exactly.

    // Hands the command to the table of the view the top frame shows (its action); a view
    // without a table does nothing.
    [[nodiscard]] qint16 ExecuteCmd(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    [[nodiscard]] qint16 ExecuteCmdMenu(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    [[nodiscard]] qint16 ExecuteCmdHelp(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    [[nodiscard]] qint16 ExecuteCmdQuery(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    // The tips pane's table, reached only from its own toolbar.
    [[nodiscard]] qint16 ExecuteCmdTips(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    // Pops back to the first view and shows it again (a replay); nothing at the first view.
    [[nodiscard]] qint16 GoHome();
    // The main toolbar's click: runs the button tag's command; a click while the previous one
    // still runs is dropped. A failure takes the critical-error path.
    void tlbrMain_ButtonClick(const QString& Tag);
    // Ctrl+Shift (not Alt) with any button opens the administration choices.
    void tlbrMain_MouseDown(qint32 Shift);
    void tlbrTips_ButtonClick(const QString& Key);

    // Back one page inside the frame's main-pane history; the menu view goes to the first step
    // when there is none, the query view marks its form for restoring. True on failure.
    [[nodiscard]] bool MenuBack();
    [[nodiscard]] bool HelpBack();
    [[nodiscard]] bool QueryBack();
    // HELP of the views: the help page of the definition the top frame shows, as a new help view
    // (or the compiled help file, or the tips pane the reader hid). True on failure.
    [[nodiscard]] bool MenuHelp();
    [[nodiscard]] bool HelpHelp();
    [[nodiscard]] bool QueryHelp();
    [[nodiscard]] bool TipsHelp();
    // The view pop-up menu: the command and argument of the entry chosen, empty for none.
    [[nodiscard]] bool PopupExecute(QString& Cmd, QString& Arg);
    [[nodiscard]] bool MenuPopup();
    [[nodiscard]] bool HelpPopup();
    [[nodiscard]] bool QueryPopup();
    // The pop-up menu holds at least one entry.
    bool PopupBuilt = false;
    // The query page, once loaded, refills its form from the frame's query file.
    bool QueryRestorePending = false;

    // The pane's zoom level and its point size. Always 0.
    qint16 GetHTMLFont(BrowserPane& Pane, qint32& Level, float& Size);
    // Sets the pane's zoom: one step up (after the largest the smallest), or the level given, or
    // with a negative level the level of `Size`. Size and Level come back as what now applies.
    // Always 0; a failure is recorded.
    qint16 FontChange(BrowserPane& Pane, bool Step, float& Size, qint32& Level);

    // --- Command links and actions ------------------------------------------------------

    // Every navigation of a pane the window watches passes here before anything loads. A
    // "DVQ:" link (`Url` as the page's author wrote it) is cancelled and its commands run one
    // after the other through Configure: the first unknown or empty command shows
    // "29451=SYS UNKACTION MSG" and ends the link, a failing one takes the critical-error path,
    // a refused password ends it quietly. A link from a page that is not trusted (PageTrusted)
    // runs nothing. Any other navigation first saves a query form that was never run, and goes
    // instead to its address with the configuration variables replaced when it holds any.
    // `PaneFlag` is the pane's load-under-way flag.
    void BeforeNavigate(BrowserPane& Browser, const QString& Url, bool& Cancel, bool& PaneFlag);
    // Carries out one action (the table of action numbers), with the frame window disabled
    // meanwhile; `Stop` becomes true when a PASSWORD action is refused. `FromHtml`: the action
    // comes from a page link (arguments expanded, BACK and QUIT act as a page's). True on failure.
    [[nodiscard]] bool Configure(ActionRecord& Rec, bool FromHtml, qint32 BrowseOptions,
                                 bool& Stop);
    // Asks for a password and compares it exactly ("_TPAPT_": the administrator password of the
    // profile). False when the reader typed it; a wrong one shows message 20023.
    [[nodiscard]] bool PasswordAsk(const QString& Password);
    // Writes the activity record of an action: "CFG=", "USR=", "DB=", "ACT=", "ARG=", "PRM="
    // joined by CRLF; passwords in the arguments of ADMIN, LOGIN, PASSWORD and KXRSELECT are
    // masked. True when the record could not be composed.
    [[nodiscard]] bool LogWrite(const ActionRecord& Rec, const std::optional<QString>& Prm = {},
                                const std::optional<QString>& Source = {},
                                std::optional<qint32> ActionNo = {});
    // Whether a page may send actions: a local file inside the configuration's folder or the
    // program's temp folder.
    bool PageTrusted(const QUrl& page) const;

    // Where Configure sends the actions; none: every view reports "not available yet". Not
    // owned.
    void SetOpeners(ActionOpeners* openers);
    ActionOpeners& Openers();
    qlcModule::NavStack& Stack() { return stack_; }
    qlcGlobals& Globals() { return globals_; }
    MainFrmPort& Window() { return window_; }
    // What the frames' record sets are opened with: the session's catalogue context, completed
    // at each session start with the record formats and the configuration's patches.
    const qlcContext& CatalogContext() const { return stack_.Context; }

    // A page load of the pane is under way (set by BeforeNavigate, cleared on completion).
    bool HtmlWebByProgram = false;
    // The reader closed the tips pane.
    bool TipsPaneFlag = false;
    // Point sizes of the main pane's pages and of the web-client pane.
    float PageFontSize = 10;
    float WebFontSize = 2;

    const QString& CaptionContext() const { return captionContext_; }
    const QString& TipCheck() const { return tipCheck_; }
    const QString& TipFolder() const { return tipFolder_; }
    const QString& TipLink() const { return tipLink_; }
    bool HookInstalled() const { return hookInstalled_; }
    qlcModule::IdleClock& Idle() { return idle_; }
    SaveScreenFrm& SaveScreen() { return saveScreen_; }

private:
    void EnsureLoaded();
    // The catalogue procedures' context of the session, handed to every new frame.
    void InstallCatalogContext();
    bool RunAction(ActionRecord& Rec, bool FromHtml, qint32 BrowseOptions, bool& Stop);
    bool SaveUnrunQuery();
    using Table = qint16 (MainFrm::*)(const QString&, const QString&, bool);
    // The commands the page views share, on the main pane; nullopt for another keyword.
    std::optional<qint16> CommonCommand(const QString& Cmd);
    bool PageBack(const char* Procedure, bool Menu);
    bool ViewHelp(const char* Procedure, const QString& PageName, bool TipsFirst, bool Hourglass);
    bool ViewPopup(const char* Procedure, Table Run);
    bool PageZoom(BrowserPane& Pane, float& Size);
    bool mainToolbarBusy_ = false;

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
    SaveScreenFrm saveScreen_{globals_};
    KxRtxOle::Collection<std::shared_ptr<qcliTmrStack>> ActionQueue;
    qlcModule::NavStack stack_;
    std::unique_ptr<ActionOpeners> unbuilt_;
    ActionOpeners* openers_ = nullptr;
    // Configure calls under way: only the outermost enables the frame again.
    qint32 configureDepth_ = 0;
    // The link being run came from a trusted page.
    bool linkTrusted_ = false;
};
