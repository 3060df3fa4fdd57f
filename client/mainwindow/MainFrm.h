#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "client/mainwindow/AdminFrm.h"
#include "client/mainwindow/ImageListView.h"
#include "client/mainwindow/MainFrmLayout.h"
#include "client/mainwindow/PopupMenuPort.h"
#include "client/mainwindow/SaveScreenFrm.h"
#include "client/mainwindow/ShellFrm.h"
#include "client/mainwindow/ToolbarModel.h"
#include "client/mainwindow/frmSwInfo.h"
#include "client/mainwindow/qcliTmrStack.h"
#include "client/mainwindow/qlcPopup.h"
#include "client/navigation/ActionRecord.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/present/KXCliModFind.h"
#include "client/present/PageSubstitution.h"
#include "client/present/qlcModuleImages.h"
#include "client/query/QueryArgRecord.h"
#include "client/query/qClientPort.h"
#include "client/startup/qlcModuleIdle.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Collection.h"
#include "platform/session/ButtonDef.h"

class ActionOpeners;
namespace Components {
class JpegConverter;
}
class BrowserPane;
class HistoryFrm;
class FormatFrm;
class ToolsFrm;
namespace KxRegSvr {
class Database;
class ServerWatch;
class TableDef;
class ViewDef;
}  // namespace KxRegSvr
class QueryFormSnapshot;
struct QueryBackFileData;
struct QueryContext;
class frmHtmlFind;
class frmMap;
class qlcBrowse;
class qlcRecord;
struct qlcGlobals;
namespace KxRegSvr {
class QueryForm;
}
namespace KxRtxOle {
class Bloom;
}

// What the main window's logic needs of its window. The Qt view implements it; tests use a fake.
class MainFrmPort {
public:
    virtual ~MainFrmPort() = default;

    virtual void SetWindowCaption(const QString& caption) = 0;
    // Status-bar panel 4, shown in shell mode.
    virtual void SetShellPanelVisible(bool visible) = 0;
    // The 60-second idle timer that calls MainFrm::IdleTimerTick.
    virtual void SetIdleTimerEnabled(bool enabled) = 0;
    // Runs MainFrm::IdleTimerTick once more in `ms` milliseconds, when that is before the
    // timer's next tick: the idle return comes at the idle limit, not up to a minute after it.
    virtual void IdleCheckIn(qint32 ms) { (void)ms; }
    // The 500 ms timer of the deferred-action queue that calls MainFrm::tmrAction_Timer. Without
    // one queued actions run only when something calls the tick.
    virtual void SetActionTimerEnabled(bool enabled) { (void)enabled; }
    // Closes the secondary windows that are open: the history list, the print wizard, the format
    // chooser and the tools window, in that order, then every other box and dialog.
    virtual void SecondaryWindowsShutDown() {}
    // Shows the screen lock and returns when it is unlocked (or after an error, with the screen
    // still locked). Without a window of its own the login form alone is the lock.
    virtual void ScreenLockShow(SaveScreenFrm& Form);
    // The main pane.
    virtual BrowserPane& HtmlWeb() = 0;
    // The tips pane, the web-client pane and the hidden print pane; null while the window has
    // none.
    virtual BrowserPane* TipsWeb() { return nullptr; }
    virtual BrowserPane* WebClient() { return nullptr; }
    virtual BrowserPane* HtmlPrint() { return nullptr; }
    // The layout: the sizes of the window and of its panes as they stand (the caller adds the
    // pane flags and the frame's settings), and the panes put where the layout decided.
    virtual MainFrmLayout::Input LayoutMetrics() { return {}; }
    virtual void LayoutApply(const MainFrmLayout::Result& layout) { (void)layout; }
    // Status-bar panels 1 (the main pane's status text) and 2 (its progress).
    virtual void SetStatusPanel(qint32 panel, const QString& text) {
        (void)panel;
        (void)text;
    }
    virtual QString StatusPanel(qint32 panel) const {
        (void)panel;
        return {};
    }
    virtual void SetStatusPanelVisible(qint32 panel, bool visible) {
        (void)panel;
        (void)visible;
    }
    // The picture of a status-bar panel: kPictureChecked or kPictureUnchecked (the record
    // selection's ticked and empty boxes, 17 by 17 pixels).
    static constexpr qint32 kPictureChecked = 32760;
    static constexpr qint32 kPictureUnchecked = 32761;
    virtual void SetStatusPanelPicture(qint32 panel, qint32 picture) {
        (void)panel;
        (void)picture;
    }
    // The format chooser: shows `Form` modally until it hides; true when it cannot be shown
    // (without a chooser nothing is chosen).
    [[nodiscard]] virtual bool FormatShow(FormatFrm& Form) {
        (void)Form;
        return true;
    }
    // The browser message hook on the program's thread; true when it could not be installed.
    [[nodiscard]] virtual bool HookInstall() = 0;
    virtual void HookRemove() = 0;
    virtual void TakeFocus() = 0;
    // Whether a button of the window's toolbars has the keyboard focus (only the keyboard puts
    // it there).
    [[nodiscard]] virtual bool ToolbarFocused() const { return false; }
    // The pane of the page the view shows (the main pane, or the web client's in its view) as a
    // control the focus can be given to and remembered as the one to go back to after a long
    // operation; null when the window cannot name it (TakeFocus then serves).
    virtual QObject* MainPaneControl() { return nullptr; }
    // Loads the history dialog anew (its list empty); null when the window has none. The window
    // owns it until HistoryUnload.
    virtual HistoryFrm* HistoryLoad() { return nullptr; }
    virtual void HistoryUnload() {}
    // The web-client pane "Browser": made on first use and kept, shown by the layout while the
    // view's flags have WebClientPane; null when the window cannot have one. Release hides it.
    virtual BrowserPane* WebClientCreate() { return nullptr; }
    virtual void WebClientRelease() {}
    // Opens `url` in the desktop's browser application; false when it could not.
    virtual bool OpenBrowserApplication(const QUrl& url) {
        (void)url;
        return false;
    }
    // The addresses of the address bar's list, newest first.
    virtual void SetAddressList(const QStringList& list) { (void)list; }
    // The system's warning sound.
    virtual void Beep() {}
    // The reader's latest action runs later (a search waiting on its page): a box it brings
    // before ReaderActionSettled takes the keys typed after it. Each pending one is settled once.
    virtual void ReaderActionPending() {}
    virtual void ReaderActionSettled() {}
    // Toolbars that hold keyed buttons.
    enum class Toolbar { Main, Other, Tips };
    // Draws the enabled state of the button `key` of `toolbar`: 0 done, 1 the toolbar has no
    // such button, -1 after an error. MainFrm keeps the toolbars' states itself; the answer
    // counts only for a key its toolbars lack. Without toolbars every answer is 1.
    virtual qint32 EnableButtonLow(Toolbar toolbar, const QString& key, bool enabled) {
        (void)toolbar;
        (void)key;
        (void)enabled;
        return 1;
    }
    // The toolbar `toolbar` changed (buttons, their states, its image list): the window draws
    // it again from `model`.
    virtual void ToolbarChanged(Toolbar toolbar, const ToolbarModel& model) {
        (void)toolbar;
        (void)model;
    }
    // Draws the toolbar faces of every button definition of `database` with the captions for
    // `language`: large (57 x 51), small (16 x 16) and wide (305 x 16), keyed by definition key.
    // True on failure, recorded; the faces drawn so far stay. Without a window nothing is drawn.
    [[nodiscard]] virtual bool LoadBitmaps(const KxRegSvr::Database& database,
                                           const QString& language) {
        (void)database;
        (void)language;
        return false;
    }
    // Shows the tools window modally until a tool is chosen or the window closed, which leaves
    // the result in form.Tag. True when it cannot be shown. Without a window nothing is chosen.
    [[nodiscard]] virtual bool ToolsShow(ToolsFrm& form);
    // Shows the find dialog modally until a button hides it; true when it cannot be shown.
    [[nodiscard]] virtual bool ShowFindDialog(frmHtmlFind& form) {
        (void)form;
        return true;
    }
    // Shows the map window modally until "Chiudi" hides it; true (error raised) when the picture
    // cannot be loaded or the window shown.
    [[nodiscard]] virtual bool ShowMapWindow(frmMap& form) {
        (void)form;
        return true;
    }
    // The product-information about box; true when it cannot be shown.
    [[nodiscard]] virtual bool ProductAboutShow() { return true; }
    // Shows the view pop-up menu at the mouse and waits; the tag of the entry chosen, empty when
    // it was dismissed. Without a menu nothing is chosen.
    virtual QString PopupMenuShow() { return {}; }
    // New windows of the administration list and of the run dialog; none when the window
    // cannot show them.
    virtual std::unique_ptr<AdminFrmPort> NewAdminFrm() { return nullptr; }
    virtual std::unique_ptr<ShellFrmPort> NewShellFrm() { return nullptr; }
    // A new installed-software window; none when the window cannot show it.
    virtual std::unique_ptr<frmSwInfoPort> NewSwInfo() { return nullptr; }
};

// The main window: shows the session's pages in its main pane, keeps its caption, installs the
// message hook and runs the idle clock's minute check.
class MainFrm final : public qClientPort {
public:
    static constexpr qint32 kIdleTimerMs = 60000;

    MainFrm(qlcGlobals& globals, MainFrmPort& window);
    ~MainFrm() override;
    MainFrm(const MainFrm&) = delete;
    MainFrm& operator=(const MainFrm&) = delete;

    // The window's load, run on first use: the message hook (unless DebugFlag), the main pane's
    // silent mode from the profile, the shell-mode panel.
    void Form_Load();
    // Removes the hook, the idle timer and the web client; never fails.
    void Form_Unload();
    // Before the window goes: stops every pane and waits while it is busy, at most
    // KXCliMod::kStopWaitMs each. Never cancels.
    void Form_QueryUnload();
    // The first activation lays the window out; later ones do nothing.
    void Form_Activate();
    // A change of the window's size: the layout, then every frame marked resized. A failure
    // takes the critical-error path.
    void Form_Resize();
    // Mouse on the window's free area: a move restarts the idle clock; a right button release
    // runs the view's "POPUP" command.
    void Form_MouseMove();
    void Form_MouseUp(Qt::MouseButton Button);
    // Status bar: any mouse press restarts the idle clock; a click on the panel "RECSEL"
    // toggles the current record's selection.
    void StatusBar_MouseDown();
    void StatusBar_PanelClick(const QString& Key);

    // --- Layout --------------------------------------------------------------------------

    // Lays the panes out for FormFlags and the top frame's settings; `Redraw` also redraws the
    // browse rows when the list holds keys. True on failure (recorded "MainFrm.ResizeForm").
    [[nodiscard]] bool ResizeForm(bool Redraw);
    // Marks every frame of the stack resized. True on failure.
    [[nodiscard]] bool ResizeBack();
    // The window set-up of the menu and help views: the frame's tool and tips settings from
    // the definition named, the panes of a page view, the status panels, the layout and the
    // remembered text size. True on failure.
    [[nodiscard]] bool ConfigureMenu(const QString& Name);
    [[nodiscard]] bool ConfigureHelp(const QString& Name);
    [[nodiscard]] bool ConfigureWebClient(const QString& Name);
    // Gives the main pane the focus and remembers it as the control the focus goes back to when
    // the frame is enabled again after an action or a dialog.
    void MainPaneFocus();
    // The record view's set-up for the table Rec.ActionArg: as a page view, but a new view
    // starts from a blank pane (a replay keeps its page), "OWNED" is off without an active loan
    // server, and status panel 3 (the selection) is shown while panels 1 and 2 keep their text.
    [[nodiscard]] bool ConfigureRecord(const ActionRecord& Rec);
    // The panes the current view shows (MainFrmLayout::PaneFlag bits).
    qint32 FormFlags = 0;
    // The free rectangle of the last layout: where the rows, the main pane and the web client
    // go.
    const QRect& FreeArea() const { return freeArea_; }

    // --- Web client ----------------------------------------------------------------------

    // Opens the web-client view: Rec.ActionArg "name::reference" or a reference alone (the
    // first definition). True on failure.
    [[nodiscard]] bool OpenWebClient(ActionRecord& Rec);
    // Whether an address typed into the address bar may be shown: false when it may, after an
    // address without a protocol got the definition's first; true when it is refused (the reader
    // told) or on failure.
    [[nodiscard]] bool WebClientCheckUrl(QString& Url);
    // Whether the web-client pane must not go to `Url`: its protocol is not one the definition
    // allows (compared without case), or no definition is open. The program's own addresses and
    // the pane's own history are not checked; "about:" pages load nothing and pass.
    [[nodiscard]] bool WebClientUrlRefused(const QString& Url,
                                           BrowserPane::NavigationKind Kind) const;
    // A navigation of the web-client pane begins: the idle clock restarts; an address the
    // definition does not allow is cancelled, any other marks a page load under way.
    void mBrowser_BeforeNavigate2(const QString& Url, BrowserPane::NavigationKind Kind,
                                  bool& Cancel);
    // Tells the reader the protocols the web client allows (message "10005=WEB PROTOCOL").
    void WebClientProtocolsShow();
    // The web-client view's table: every result is 0, a failure recorded as
    // "MainFrm.ExecuteCmdWebClient".
    [[nodiscard]] qint16 ExecuteCmdWebClient(const QString& Cmd, const QString& Arg,
                                             bool FromKeyboard);
    // The web client's pop-up menu: runs the entry chosen through its table.
    [[nodiscard]] bool WebClientPopup();
    // Stops the pane (bounded wait), removes it and forgets its flags. Never fails.
    void WebClientClose();
    // Sends the web-client pane to the address the view opened with. Always false.
    bool WebClientHome();
    // The address bar: Enter on a typed address (kept in the list, newest first, at most
    // kAddressListMax), or an address chosen from the list.
    void cmbAddress_Enter(const QString& Text);
    void cmbAddress_Click(const QString& Text);
    static constexpr qint32 kAddressListMax = 21;
    const QStringList& AddressList() const { return addressList_; }
    qint32 WebClientNo = 0;
    QString WebHome;

    // --- Panes ---------------------------------------------------------------------------

    // A page or one frame of a frameset completed in `Pane` ("M" main, "T" tips, "W" web
    // client, "P" print). `Frames`: the locations of the document's frames; nullopt when the
    // pane holds no document. Fills the page's placeholders, then, once per page, runs
    // MoveHtml with the navigation's one-shot flags (0x4000 a frameset completes with its
    // first frame, 0x2 replaces the history entry) and clears `ByProgram`. True on failure,
    // recorded, shown nowhere.
    [[nodiscard]] bool DocumentComplete(BrowserPane& Pane, const QString& PaneCode,
                                        const QString& Url,
                                        const std::optional<QStringList>& Frames, bool& ByProgram);
    // A navigation of the main or tips pane committed: the idle clock restarts and the
    // progress panel empties while the view shows it. Always 0.
    qint16 ProgressClear();
    // The main pane's progress and status text, while the view shows them (flag 0x200).
    void HtmlWeb_ProgressChange(qint32 Progress, qint32 ProgressMax);
    void HtmlWeb_StatusTextChange(const QString& Text);
    // Whether a page's request for a new window is refused: `FromMainPanes` for the main and
    // tips panes, else the web client's. Free browsing allows all.
    [[nodiscard]] bool WebBrowserFilterNewWindow(bool FromMainPanes);
    // Set by every completion that ran its completion step; the print routine waits for it.
    bool DocumentLoaded = false;
    bool TipsWebByProgram = false;
    // The shown web-client definition's flags; bit 0: its pane may open new windows.
    qint32 WebClientFlags = 0;
    // The tick of the last key typed into the browse list; the layout starts it again.
    qint32 StemPaneState = 0;
    bool WebClientByProgram = false;
    bool PrintByProgram = false;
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
    // Lists the views of the stack (but the record lists of action 6) in the history dialog and
    // goes back to the one the reader picks. True on failure.
    [[nodiscard]] bool History();
    // The history dialog is up.
    bool HistoryShown = false;
    // Enables or disables the button `key` of the main toolbar, else of the tools window's.
    // A key neither holds is no error. True on failure.
    [[nodiscard]] bool EnableButton(const QString& key, bool enabled);

    // --- Toolbars, keyboard and the tools window --------------------------------------------

    // A view's set-up loads its button set, pop-up set, large-buttons flag and tips buttons
    // (bits 1 BACK, 2 QUIT, 4 CLOSE, 8 HELP): the toolbars are rebuilt only when the set
    // differs from the one loaded (the signatures); the same set puts back its tags and enabled
    // states, and a change of tool tips only the tool tips. Builds the shortcut table and the
    // pop-up menu, sets FormFlags bits MainToolbar and TipsToolbar. True on failure (recorded
    // "MainFrm.LoadButtons"); a failed rebuild forgets the signatures so that the next call
    // builds again.
    [[nodiscard]] bool LoadButtons(const KxRegSvr::ButtonDefs& ButtonSet,
                                   const KxRegSvr::PopupSet& PopupSet, bool LargeButtons,
                                   qint32 TipsButtons);
    // The toolbar faces of the current database's buttons, drawn once per session start.
    // True on failure (recorded "MainFrm.LoadBitmaps").
    [[nodiscard]] bool LoadBitmaps();
    // Draws the faces again in the user's language, as the captions are on them, and the three
    // toolbars with them; their buttons stay. True on failure (recorded "MainFrm.FacesRedraw").
    [[nodiscard]] bool FacesRedraw();
    // Reads the key rows' tool tips (check box, folder, link) in the reader's language: at the
    // session's start and when the reader changes the language.
    void TipTextsLoad();
    // A message in the status bar's first panel that belongs to the view on screen (and, in a
    // record view, to its record): it goes when another view or record is shown.
    void ViewMessageShow(const QString& Text);
    // Clears the first panel when the view or record on screen is not the one whose message it
    // shows; called as a view is laid out and as a record is shown.
    void ViewMessageCheck();
    // The main toolbar, the tools window's toolbar and the tips pane's toolbar.
    ToolbarModel tlbrMain;
    ToolbarModel tlbrOther;
    ToolbarModel tlbrTips;
    // The view pop-up menu's entries (index 0 always exists).
    struct PopupEntry {
        QString Caption;
        QString Tag;
        bool Enabled = true;
        bool Visible = true;
    };
    QList<PopupEntry> O_POPUP{PopupEntry{}};
    // The loaded set's signature ("1"/"0" for large buttons, then "CODE|" per entry), its tool
    // tips (one per button, each followed by a TAB), and the shortcuts of the keyed buttons of
    // both toolbars: per button NUL, 1 (typed character) or NUL (key with shift state), the
    // character or key code, the shift state, the button key, NUL.
    const QString& MainButtonSet() const { return mainButtonSet_; }
    const QString& TipsButtonSet() const { return tipsButtonSet_; }
    const QString& ShortcutTable() const { return shortcutTable_; }
    // The shortcut of a key (virtual-key code and shift state: 1 Shift, 2 Ctrl, 4 Alt) or of a
    // typed character: the command and argument of its button's tag. Cmd is empty when the key
    // is no shortcut, its button is disabled or the keyboard may not run it; a key's button that
    // neither toolbar holds runs its key as the command (a character's runs nothing). 0, or -1
    // (recorded "MainFrm.ToolbarKeyDown" / "MainFrm.ToolbarKeyPress").
    [[nodiscard]] qint16 ToolbarKeyDown(qint32 KeyCode, qint32 Shift, QString& Cmd, QString& Arg);
    [[nodiscard]] qint16 ToolbarKeyPress(qint32 KeyAscii, QString& Cmd, QString& Arg);
    // The 1-based place on the tools window's toolbar of the button whose shortcut is that key
    // (KeyDown: key code and shift state) or typed character; 0 when it is on no button there.
    qint32 OtherShortcut(bool KeyDown, qint32 Key, qint32 Shift) const;
    // The window's key events: a shortcut runs its command from the keyboard and the key is
    // consumed (set to 0); in a browse view a typed character that is no shortcut goes to the
    // list as "KEYBOARD". 1 consumed, 0 not a command, -1 failed (recorded). A key that comes
    // while another key's command runs passes unhandled. The Form_ events take the
    // critical-error path on failure.
    [[nodiscard]] qint32 FormKeyDown(qint32& KeyCode, qint32 Shift);
    [[nodiscard]] qint32 FormKeyPress(qint32& KeyAscii);
    void Form_KeyDown(qint32& KeyCode, qint32 Shift);
    void Form_KeyPress(qint32& KeyAscii);
    // The character last handed to the browse list as "KEYBOARD".
    qint32 KeyboardMode = 0;
    bool InKeyHandler = false;
    // OTHER: shows the tools window and runs the tool chosen through ExecuteCmd. Nothing chosen
    // is success. True on failure (recorded "MainFrm.OtherDisp").
    [[nodiscard]] bool OtherDisp();
    ToolsFrm& Tools() { return *tools_; }
    // The format chooser, loaded once and reused.
    FormatFrm& FormatForm() { return *format_; }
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
    // "MainFrm.ExportServer", or the server's own error shown when it answered -1. After a
    // server that wrote files, the reader is told where they are.
    [[nodiscard]] qint32 ExportServer(QString& Spec, std::shared_ptr<qlcBrowse> Browse,
                                      std::shared_ptr<qlcRecord> Record);
    // What the reader is told after an export: where each of `files` was written, in the
    // session's language.
    static QString ExportWrittenText(KxRegSvr::Registry* registry, const QStringList& files);

    // The failure path of the window's events: shows the pending error and goes back to the
    // first step; when that fails too, message 20001 and the program quits (CloseWin, mode 2).
    // A retrieval server that went away is told in plain words and the reader stays where they
    // were, while the window watches for the server's return.
    void CriticalError();
    // After a rebuild of the catalogue under the session: forgets its generation and goes back
    // to the search page below what the screen shows. True on failure (pending).
    [[nodiscard]] bool SearchAgain();
    // Forgets the session's catalogue generation when frames 1 to `Levels` show and keep nothing
    // read from it (no list, record or search result): the catalogue files read next are of the
    // newest generation, and nothing on screen or a step back mixes with them.
    void CatalogRenew(qint32 Levels);
    // Watches for the session's retrieval server to listen again, and says in status panel 1
    // when it does.
    void WatchServer();
    bool WatchingServer() const;

    // --- Commands of the views ------------------------------------------------------------
    // Results: 0 done (also for a keyword the table does not know), -1 failed with the error
    // recorded and nothing shown. Keywords compare exactly.
    static qint16 CommandResult(bool failed) { return failed ? -1 : 0; }

    // Hands the command to the table of the view the top frame shows (its action); a view
    // without a table does nothing.
    [[nodiscard]] qint16 ExecuteCmd(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    [[nodiscard]] qint16 ExecuteCmdMenu(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    [[nodiscard]] qint16 ExecuteCmdHelp(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    [[nodiscard]] qint16 ExecuteCmdQuery(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    // The tips pane's table, reached only from its own toolbar.
    [[nodiscard]] qint16 ExecuteCmdTips(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    // The commands the page views share, on the main pane; nullopt for another keyword.
    std::optional<qint16> CommonCommand(const QString& Cmd);
    // Pops back to the first view and shows it again (a replay); nothing at the first view.
    [[nodiscard]] qint16 GoHome();
    // The main toolbar's click: runs the button tag's command; a click while the previous one
    // still runs is dropped. A failure takes the critical-error path.
    void tlbrMain_ButtonClick(const QString& Tag);
    // A click on the button drawn at 1-based `Position` with `Key`: its own tag runs, though
    // other buttons of the set share its command.
    void tlbrMain_ButtonPress(const QString& Key, qint32 Position);
    // Ctrl+Shift (not Alt) with any button opens the administration choices.
    void tlbrMain_MouseDown(qint32 Shift);
    void tlbrTips_ButtonClick(const QString& Key);

    // Back one page inside the frame's main-pane history; the menu view goes to the first step
    // when there is none, the query view marks its form for restoring. True on failure.
    [[nodiscard]] bool MenuBack();
    [[nodiscard]] bool HelpBack();
    [[nodiscard]] bool QueryBack();
    // Back one page inside the frame's tips history; nothing with one page. True on failure.
    [[nodiscard]] bool TipsBack();
    // Shows or hides the tips pane (remembered as TipsPaneFlag) and lays the window out again.
    [[nodiscard]] bool TipVisible(bool Show);
    // The tips page of the view just set up, in the tips pane, when the view shows it.
    [[nodiscard]] bool TipShow(bool Replay);
    // HELP of the views: the help page of the definition the top frame shows, as a new help view
    // (or the compiled help file, or the tips pane the reader hid). True on failure.
    [[nodiscard]] bool MenuHelp();
    [[nodiscard]] bool HelpHelp();
    [[nodiscard]] bool QueryHelp();
    [[nodiscard]] bool TipsHelp();
    // The help of a view: `PageName` in the compiled help file (help mode 1), else the tips
    // pane when the reader hid it and its tips offer help (`TipsFirst`), else the view's content
    // parked by `Park` (true on failure) and the page opened as a new help view. Errors are
    // recorded under "MainFrm.<Procedure>".
    [[nodiscard]] bool ViewHelp(const char* Procedure, const QString& PageName, bool TipsFirst,
                                bool Hourglass, const std::function<bool()>& Park = {});
    // The help page a help command opens for `PageName`: that page, or for an empty name the
    // first page's help when it has a file in the reader's language; else empty.
    QString HelpPageShown(const KxRegSvr::Database& database, const QString& PageName) const;
    // INFO of a view: the product-information page named `Arg` opened as a new view, the view's
    // content parked by `Park` first (true on failure); without such a page the
    // product-information box is shown instead. Errors are recorded under "MainFrm.<Procedure>".
    [[nodiscard]] bool ViewProductInfo(const char* Procedure, const QString& Arg, bool Hourglass,
                                       const std::function<bool()>& Park);
    // The pop-up menu of a view: the entry chosen runs through the view's command table `Run`.
    // Errors are recorded under "MainFrm.<Procedure>".
    using CommandTable = std::function<qint16(const QString&, const QString&, bool)>;
    [[nodiscard]] bool ViewPopup(const char* Procedure, const CommandTable& Run);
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

    // --- Query pages -----------------------------------------------------------------------
    // Boolean results are failure flags, the reason recorded under "MainFrm.<procedure>".

    // Reads the query page of the main pane into its query-form string and runs it through
    // QueryExecute. Reading a page is asynchronous: the page's snapshot arrives later and the
    // query runs then (a failure there takes the critical-error path); a QUERY while the last
    // one waits for its page is dropped. `Quiet` (leaving a page that was never run) uses the
    // snapshot the page last pushed and only saves the form; a page that is no query page is
    // left alone.
    [[nodiscard]] bool QueryExecuteScript(bool Quiet);
    // Runs (or, quiet, only saves) a query-form string held in Rec.ActionArg: the rows are saved
    // to the top frame's query back-file and, after a run, the hits to its browse's TidFile;
    // then the list of hits opens, or the form's result page in the query's frame.
    [[nodiscard]] bool QueryExecute(ActionRecord& Rec, bool Quiet);
    // Opens the list of hits (action 8 over the browse named by Rec.ActionArg up to its first
    // "&") above the query's frame, whose browse backup file is dropped after; its
    // record-number file stays until the frame ends, for a later OPEN.
    // Unless `KeepHistory`, the query frame's current page entry is taken off and put back.
    [[nodiscard]] bool QueryResult(ActionRecord& Rec, bool KeepHistory = false);
    // Writes the top frame's query back-file (a new ".TMP" name when it has none). A file that
    // cannot be opened shows "10008=ERR QUERYSAVE", drops the frame's reference and is no
    // failure. `LowBound` 0 stores entry 0 of `Records` too.
    [[nodiscard]] bool QuerySave(const QueryArgs& Records, qint32 LowBound, bool ComboFlag,
                                 const QString& FormName, qint32 HitCount);
    // Reads the query back-file of `Frame` (the top frame when null); error 20008 when the
    // frame has none or it cannot be opened.
    [[nodiscard]] bool QueryLoad(QueryBackFileData& Data, const qcliStack* Frame = nullptr);
    // The QUERY action: a new frame (unless Rec.Replay) showing the query page of the form
    // Rec.ActionArg in the reader's language. `BackFile`, when given, becomes the frame's query
    // back-file and the form is refilled from it once the page has loaded.
    [[nodiscard]] bool OpenQuery(ActionRecord& Rec, const QString& BackFile);
    // Opens the frame (unless a replay), checks the form and picks its page for the language
    // (1-based `FileIndex`); no page: "37696=QRY INVALID MSG".
    [[nodiscard]] bool QueryOpen(ActionRecord& Rec, qint32& FileIndex);
    // Records the page in the top frame and navigates the main pane to it; a replay shows the
    // frame's current page again (and refills its form when the frame has a back-file). A
    // negative `FileIndex` takes the last one shown.
    [[nodiscard]] bool QueryShow(ActionRecord& Rec, const QString& Caption, qint32& FileIndex);
    // The window's set-up for the query form `FormName`.
    [[nodiscard]] bool ConfigureQuery(const QString& FormName);
    // After LANG: the query view on top shows its form again from the new language's page, in
    // the same frame, refilled with what the reader had in it (every action keeps an unrun form
    // in the frame's back-file first). True on failure.
    [[nodiscard]] bool QueryLanguageShow();
    // Whether the main pane shows one of the result pages of `Form`.
    bool ShowsResultPage(const KxRegSvr::QueryForm& Form);
    // OPEN of a result page: the list of hits over the browse its QRYRES element names (read
    // from the page, so the list opens once the page has answered).
    [[nodiscard]] bool QueryResultScript();
    // UNDO of a query view: the frame's current page again, its form refilled from the frame's
    // back-file when it has one.
    [[nodiscard]] bool QueryRefresh();
    // The query page has loaded (the page bridge's completion, action 2): fills every row's
    // field list with the form's fields and, when a restore is pending, refills the rows from
    // the frame's back-file (QueryRestore). The page answers later; a failure then shows the
    // pending error. False once started.
    [[nodiscard]] bool QueryCompleteHtml() override;
    // Refills the page's rows from the top frame's back-file, which goes afterwards; no
    // back-file shows "10007=ERR QUERYRESTORE" and is no failure.
    [[nodiscard]] bool QueryRestore(const KxRegSvr::QueryForm& Form);
    // The result page has loaded (the page bridge's completion, action 4): one row of its
    // template per term of the frame's back-file, its hit count and browse name. The template
    // is read from the page's source text. False once started; a failure shows the pending
    // error.
    [[nodiscard]] bool QueryResultCompleteHtml() override;
    // QUERY of a list: flushes the list and opens the query form `QueryName` in a new frame,
    // refilled from a copy of the back-file of the nearest frame below that ran that form
    // (unless `Replay`); the form's defaults when none did.
    [[nodiscard]] bool BrowseQuery(const QString& QueryName, qint16 Replay);
    // The last file index QueryShow was given.
    qint32 QueryShowLastFile = 0;

    // A query page pushed its snapshot (JSON) after the reader changed it.
    void QueryFormPushed(const QString& Json);
    // What the query page last pushed; null when nothing is kept.
    const QueryFormSnapshot* QueryPagePushed() const { return queryPagePush_.get(); }
    // The query page at `Url` asked for its search (Enter in a field, its submit button): QUERY
    // runs, after the page's event, when that page is the query view shown.
    void QueryRunPushed(const QString& Url);
    // What the query engine runs the page's queries with: the session's query context over this
    // window's catalogue context.
    QueryContext QueryEngineContext() const;
    // The page script that pushes a query page's snapshot when the reader changes it (and an
    // empty one as the page starts: the fields' lists are not filled yet, and what an earlier
    // visit of the same page pushed is not this visit's). The program pushes again
    // after filling a form, through the page's window.__qroveFormPush(). It also sends the
    // request of QueryRunPushed.
    static const QString& QueryFormPushScript();
    // How long QUERY waits for the page's snapshot, and at most for the page's fill.
    static constexpr qint32 kQueryScriptTimeoutMs = 10000;
    // How long QUERY on a page whose field lists are still empty, a value typed beside one,
    // waits for the page to ask for its fill (a page that asks for none is then read as it is).
    static constexpr qint32 kQueryFillStartMs = 4000;
    // Hands `Next` true once the query page has the field lists and values the program puts
    // into it after it loads: at once when no fill is under way, after it when one is. False
    // when the fill failed or a later one began; never when the page goes first. The fill ends
    // with QueryFillDone.
    void QueryAfterFill(std::function<void(bool)> Next);
    void QueryFillDone(bool Filled);
    // Tests hold the fill of a loaded query page here, to act while it is under way: handed
    // the fill, they run it later (if the page is still shown). Unset, the fill runs at once.
    std::function<void(std::function<void()>)> QueryFillHold;
    // Tests hold the page's request for its fill here, to act before the fill begins, as
    // QueryFillHold does.
    std::function<void(std::function<void()>)> QueryCompleteHold;

    // --- Command links and actions ------------------------------------------------------

    // Every navigation of a pane the window watches passes here before anything loads. A
    // "DVQ:" link (`Url` as the page's author wrote it) is cancelled and its commands run one
    // after the other through Configure: the first unknown or empty command shows
    // "29451=SYS UNKACTION MSG" and ends the link, a failing one takes the critical-error path,
    // a refused password ends it quietly. A link from a page that is not trusted (PageTrusted),
    // or from a document of it that is not (`LinkDocument`, the document the link is in when
    // the pane tells), runs nothing. Any other navigation first saves a query form that was never
    // run, and goes instead to its address with the configuration variables replaced when it
    // holds any. `PaneFlag` is the pane's load-under-way flag.
    void BeforeNavigate(BrowserPane& Browser, const QString& Url, bool& Cancel, bool& PaneFlag,
                        const QUrl* LinkDocument = nullptr);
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
    // The configuration's folder and the program's temp folder.
    QStringList TrustedFolders() const;

    // Fills the placeholders of the page `Browser` has loaded, when the page is trusted (the
    // configuration's folders and the program's temp pages); with `Caption` its title becomes
    // the caption's context text. With `FrameUrl`, the page's frame at that address is filled
    // instead, when that frame's page is trusted too. The pane answers later; the work ends in
    // its callbacks.
    void DocumentReplace(BrowserPane& Browser, bool Caption, const QString& FrameUrl = {});
    // Keeps a message for the next page that asks for it by `Key`.
    void AsyncMessageSet(const QString& Key, const QString& Text);
    // Reloads the page of `Browser` (after a zoom change) and keeps the reloaded page out of the
    // frame's history. True on failure (recorded as "MainFrm.RefreshHtml").
    [[nodiscard]] bool RefreshHtml(BrowserPane& Browser);

    // The picture of the first ","-item of `Arg` in the modal map window. False also when it
    // could not be shown: the map's own box has told the reader why, once.
    [[nodiscard]] bool RecordMap(QString& Arg);
    // The product information: the configured page `Rec.ActionArg` when it has a file in the
    // reader's language (Rec becomes a menu action to replay), else the about box (ActionArg
    // emptied). Always 0; errors are recorded and shown.
    qint16 ProductInfoShow(ActionRecord& Rec);

    // --- Image views --------------------------------------------------------------------------
    // The image view steps through qlcGlobals::Images one image at a time, the image-list view
    // through ImageList a page of thumbnails (or one image) at a time; each new state is shown
    // by loading the view's page again, out of the history, and sets the buttons "PREVREC",
    // "NEXTREC", "ZOOMIN" and "ZOOMOUT". Failures are recorded under "MainFrm.<procedure>".
    ImageListView ImageList;
    [[nodiscard]] bool ImageForward();
    [[nodiscard]] bool ImageBack();
    [[nodiscard]] bool ImageRefresh();
    // `ZoomStep` +1 or -1, kept inside the zoom list.
    [[nodiscard]] bool ImageZoom(qint32& ZoomStep);
    [[nodiscard]] bool ImageListForward();
    [[nodiscard]] bool ImageListBack();
    // The same page or image again.
    [[nodiscard]] bool ImageListRefresh();
    [[nodiscard]] bool ImageListZoom(qint32& ZoomStep);
    // The openers of the image views, above the record view: IMAGELIST (a page of thumbnails,
    // or one image alone), IMAGEUM (one of the table's UNIMARC image references) and IMAGE or
    // IMAGETAG (an image link of the record format). Each shows the menu page the record's
    // table names, copies or reads the top frame's record first and flushes its set. A replay
    // (back to the view) shows the view again from the state its opening left, reading no
    // record. True on failure, recorded under "MainFrm.<opener>".
    [[nodiscard]] bool OpenImageList(ActionRecord& Rec);
    [[nodiscard]] bool OpenImageUM(ActionRecord& Rec);
    [[nodiscard]] bool OpenImage(ActionRecord& Rec);
    // The command tables of the image view and of the image-list view: FORWARD steps forward
    // as NEXTREC does; the image list's BACK from one image goes back to its page of thumbnails.
    [[nodiscard]] qint16 ExecuteCmdImage(const QString& Cmd, const QString& Arg, bool FromKeyboard);
    [[nodiscard]] qint16 ExecuteCmdImageList(const QString& Cmd, const QString& Arg,
                                             bool FromKeyboard);
    // The image-list placeholder's text: each thumbnail of the page as a link to it alone
    // ("DVQ:IMAGELIST=" and its number over the list), or the one image shown, at its zoom;
    // files that do not exist are left out. "" when none exists.
    QString ImageListResolve();
    // "FIND" (`ShowDialog`) and "FINDNEXT" in the page `Browser` shows: through the find dialog,
    // or the last search again. True on failure (recorded).
    [[nodiscard]] bool HtmlSearch(BrowserPane& Browser, bool ShowDialog);
    PageSubstitution& Pages() { return pages_; }

    // --- Named pop-up lists and what the page bridge asks of the window (qClientPort) -----
    // The lists live as long as the window; a list is emptied by PopupCreate, never dropped.
    // Indexes count from 0 but PopupRemove's, a position from 1 or an item key. Failures are
    // recorded under "MainFrm.<name>"; ListShow also shows its own.
    // The keys of browse `BrowseName` (from its first, at most `Items`) into the main pane's
    // page: each key's text, escaped, into the first "<!-- DVQ@LABEL -->" left, and a spine
    // picture of its first record (200 $a, $e, $f drawn upright on the background picture
    // `ImageList`, a path of its own or beside the page) into the first "<!-- DVQ@IMAGE -->"
    // left; markers left over go. The spines are JPEG files in the temp folder, deleted when
    // the page goes. The page takes the text after the call. The range texts are not read.
    [[nodiscard]] bool BookShelf(const QString& ImageList, QString& DbName, QString& BrowseName,
                                 QString& RangeStart, QString& RangeEnd, qint32& Items) override;
    [[nodiscard]] bool PopupCreate(const QString& Name) override;
    [[nodiscard]] bool PopupAppend(const QString& MenuName, const QString& Caption,
                                   const QString& Value, const QString& Key) override;
    [[nodiscard]] bool PopupRemove(const QString& MenuName, const QVariant& Index) override;
    [[nodiscard]] bool PopupItem(const QString& MenuName, qint32 Index, QString& Caption,
                                 QString& Value) override;
    [[nodiscard]] bool PopupSelect(const QString& MenuName, qint32 Index) override;
    [[nodiscard]] bool PopupShow(const QString& MenuName, qint32& ItemSelected) override;
    qint32 PopupCount(const QString& MenuName) override;
    [[nodiscard]] bool ListShow(const QString& MenuName, QString& Value) override;
    // The browse action (2) with `BrowseName` through Configure, not from a link.
    [[nodiscard]] bool ConfigureBrowse(const QString& BrowseName, qint32 ViewFlags) override;
    [[nodiscard]] bool BrowseFind(const QString& SeekText, bool NoWords,
                                  const QString& Text) override;
    // CaptureFieldName and CaptureValue of the program-wide values.
    void SetCapture(const QString& FieldName, const QString& Value) override;
    // The pending error in the exclamation box (DispError with style 48).
    void DispError() override;

    // DBSELECT: makes the database `Rec.ActionArg` current (nothing when it is already, letter
    // case aside) and attaches its loan server; the views are left as they are. 0, or -1.
    [[nodiscard]] qint16 DbSelect(ActionRecord& Rec);

    // Administration. The ADMIN action and the toolbar's Ctrl+Shift click check the password
    // with AdminPasswordRight (false whenever the profile has no administrator password, so
    // administration is off then), then call AdminRun, which shows the administration list and
    // carries out the entry chosen: a failure is shown and the run counts as done (0), except
    // for the software window, whose failure is -1.
    [[nodiscard]] bool AdminPasswordRight(const QString& Typed) const;
    // ADMIN: Rec.ActionArg, when it is the administrator password, opens the list at once;
    // otherwise the password is asked (masked). Cancel, a wrong password (message 20023) and
    // every entry but the software window end as done. True only when the procedure itself
    // failed or the software window did.
    [[nodiscard]] bool OpenAdmin(ActionRecord& Rec);
    [[nodiscard]] qint16 AdminRun();
    // One entry of the administration list (AdminFrm::Entry), as AdminRun carries it out.
    [[nodiscard]] qint16 AdminEntryRun(qint32 Entry);
    // SHELLWIN: the run dialog, then the program started without waiting. 0, also after a
    // cancel; -1 when the dialog could not be shown or the program did not start (recorded,
    // nothing shown).
    [[nodiscard]] qint16 ShellWindow();
    // CLIENTSETUP: the session's client set-up dialog on the INI section QROVE, saved when
    // changed. 0, or -1 (recorded, nothing shown).
    [[nodiscard]] qint16 ClientSetup();
    // The installed-software window over the component lists that "$$SWINFO$$" names (else
    // SETUP.LST in the program folder). 0 once it is closed; -1 when a list cannot be read
    // (recorded, nothing shown).
    [[nodiscard]] qint16 ShowSwInfo();

    // How the lists are shown; none: nothing is ever chosen or confirmed. Not owned.
    void SetPopupMenuPort(PopupMenuPort* port) { popupPort_ = port; }
    KxRtxOle::Collection<qlcPopupList> PopupLists;
    // The index chosen in the last context menu, -1 for none.
    qint32 PopupChoice = -1;

    // Where Configure sends the actions; none: the window's own openers, whose browse, record
    // and export members fail. Not owned.
    void SetOpeners(ActionOpeners* openers);
    ActionOpeners& Openers();
    // The session's current database; null when none is open, recorded under `Source` unless
    // that is empty.
    KxRegSvr::Database* OpenDatabase(const QString& Source) const;
    // The definition of the record table `TableName` in the current database; null when no
    // database is open or it defines no such table, recorded under `Source` unless that is empty.
    KxRegSvr::TableDef* RecordTableOf(const QString& TableName, const QString& Source);
    // The query form `FormName` of the current database; null (recorded under `Source`) when
    // no database is open or it has no such form.
    std::shared_ptr<KxRegSvr::QueryForm> QueryFormOf(const QString& Source,
                                                     const QString& FormName);
    qlcModule::NavStack& Stack() { return stack_; }
    qlcGlobals& Globals() { return globals_; }
    MainFrmPort& Window() { return window_; }
    // What the frames' record sets are opened with: the session's catalogue context, completed
    // at each session start with the record formats and the configuration's patches.
    const qlcContext& CatalogContext() const { return stack_.Context; }

    // --- Record view ---------------------------------------------------------------------
    // The display format last chosen for each record table, by table name; the export reads it.
    KxRtxOle::Collection<qint32> ExportSettings;
    // The page anchor ("#name") the next record page opens at; set by a record link, cleared by
    // the record display.
    QString RecordAnchor;

    // A page load of the pane is under way (set by BeforeNavigate, cleared on completion).
    bool HtmlWebByProgram = false;
    // The reader closed the tips pane.
    bool TipsPaneFlag = false;
    // Point sizes of the main pane's pages (the program's, which the record pages read too)
    // and of the web-client pane.
    float& PageFontSize;
    float WebFontSize = 2;

    bool Activated() const { return activated_; }
    const QString& CaptionContext() const { return captionContext_; }
    const QString& TipCheck() const { return tipCheck_; }
    const QString& TipFolder() const { return tipFolder_; }
    const QString& TipLink() const { return tipLink_; }
    bool HookInstalled() const { return hookInstalled_; }
    qlcModule::IdleClock& Idle() { return idle_; }
    SaveScreenFrm& SaveScreen() { return saveScreen_; }

private:
    // While a procedure waits in the event loop (KxRtxOle::WaitScope) it may hold frames, lists
    // and sets that `work` would free: `work` then runs once the waits are over and the answer
    // is true. False when nothing waits: the caller goes on itself.
    bool AfterWaits(std::function<void()> work);
    // The idle limit's action, once the windows the reader left are closed: the quit at closing
    // time, else the end of the session (neither asks the exit password or anything else), the
    // first page in the session's language, or the screen lock.
    void IdleEnd();
    // An idle action waits for the waits to end.
    bool idleEndWaiting_ = false;
    // The first page the idle return asked for is still on its way: the next reader's idle time
    // counts from its coming, not from the return.
    bool idleFirstPageComing_ = false;
    // The reader has gone and the window stays for the next one: the web page left open, the
    // addresses typed, the text typed that the window keeps for a later page, and what the pages
    // and the clipboard keep go with the reader.
    void ReaderLeft();
    // The language the session started in, which the idle return gives the next reader.
    QString sessionLanguage_;
    // Whose message the first panel shows: the view's frame, its level and its record.
    struct ViewMessageOwner {
        const void* Frame = nullptr;
        qint32 Level = 0;
        qint32 Record = 0;
        bool operator==(const ViewMessageOwner&) const = default;
    };
    ViewMessageOwner viewMessageOwner();
    std::optional<ViewMessageOwner> viewMessage_;
    void EnsureLoaded();
    // The catalogue procedures' context of the session, handed to every new frame.
    void InstallCatalogContext();
    bool RunAction(ActionRecord& Rec, bool FromHtml, qint32 BrowseOptions, bool& Stop);
    // A new view that failed to open because the server's reply could not be read, or the
    // server went, is taken off down to `Level` and the view below shown again as it was: the
    // reader stays where they were, and the same action works once the server answers well.
    void OpenUndo(qint32 Level);
    bool SaveUnrunQuery();
    bool QueryScriptContinue(const QueryFormSnapshot& Page, bool Quiet);
    bool QueryShowResultPage(const KxRegSvr::QueryForm& Form, qint32 Hits);
    bool QueryTidWrite(const KxRtxOle::Bloom& Result);
    QString QueryDescription(const KxRegSvr::QueryForm& Form, const QueryArgs& Records,
                             qint32 Members) const;
    void QueryDebug(const QString& line) const;
    void QueryNameToPage(const QString& Name);
    // Shows the pending error of a page completion that failed after its start.
    void QueryCompletionFailed();
    bool PageBack(const char* Procedure, bool Menu);
    bool PageZoom(BrowserPane& Pane, float& Size);
    // The set-up shared by the page views (query, menu, help, record): the frame's tool and tips
    // settings, the layout bits, the status panels, the layout and the font. `ToolTips`, when
    // given, stands for the definition's; `RecordPanels`: the record view's status panels (3
    // shown, 1 and 2 kept) instead of a page view's. `Blank` empties the main pane once the
    // buttons are loaded.
    bool ConfigurePageView(const KxRegSvr::ViewDef& Def, const QString& TipsName,
                           const QString& Source, bool Blank,
                           std::optional<qint32> ToolTips = std::nullopt,
                           bool RecordPanels = false);
    // The end of every view set-up: status panels 1 and 2 emptied, 3 hidden, the layout, and
    // the remembered text size on the view's pane.
    bool ViewSetupEnd(BrowserPane& Pane, float& Size);
    bool mainToolbarBusy_ = false;
    // The list `MenuName`; null (recorded under "MainFrm.<procedure>") when there is none.
    qlcPopupList* popupList(const QString& MenuName, const char* procedure);
    // The item at a page's index from 0; null (recorded under `procedure`) outside the list.
    qlcPopup* popupAt(qlcPopupList& list, qint32 Index, const char* procedure);
    PopupMenuPort noPopupPort_;
    PopupMenuPort* popupPort_ = nullptr;

    qlcGlobals& globals_;
    MainFrmPort& window_;
    bool loaded_ = false;
    bool activated_ = false;
    // The main pane shows the blank page of a view's set-up until the view's own page
    // completes: the blank page's completion, which comes after the view has stored its page,
    // is no page of the view and must not take the page's history and navigation marks.
    bool mainPaneBlank_ = false;
    HistoryFrm* history_ = nullptr;
    QStringList addressList_;
    QRect freeArea_;
    bool hookInstalled_ = false;
    QString captionContext_;
    QString tipCheck_;
    QString tipFolder_;
    QString tipLink_;
    QString mainButtonSet_;
    QString tipsButtonSet_;
    QString shortcutTable_;
    // The definition keys that have toolbar faces (case-folded), as the last LoadBitmaps drew.
    // Until a LoadBitmaps has succeeded the toolbars take any image key (no faces to check).
    QSet<QString> faceKeys_;
    bool facesDrawn_ = false;
    std::unique_ptr<ToolsFrm> tools_;
    std::unique_ptr<FormatFrm> format_;
    qint32 EnableButtonLow(MainFrmPort::Toolbar toolbar, const QString& key, bool enabled);
    ToolbarModel& ToolbarOf(MainFrmPort::Toolbar toolbar);
    bool LoadPopup(const KxRegSvr::Database& database, const QString& language,
                   const KxRegSvr::PopupSet& PopupSet);
    bool LoadMainSet(const KxRegSvr::Database& database, const QString& language,
                     const KxRegSvr::ButtonDefs& ButtonSet, bool LargeButtons, const QString& Tips);
    bool RefreshMainSet(const KxRegSvr::Database& database, const KxRegSvr::ButtonDefs& ButtonSet);
    bool ToolTipsMainSet(const QString& Tips);
    bool LoadTipsButtons(qint32 TipsButtons);
    qint16 ToolbarKey(const QString& Code, bool KeyDown, QString& Cmd, QString& Arg);
    // The first shortcut entry of the four-character key `Code`: its button key, and how many
    // entries of that key come before it. False when the table has none.
    bool ShortcutEntry(const QString& Code, QString& Key, qint32* Before = nullptr) const;
    // The button that entry stands for, its toolbar and 1-based place; null when gone.
    const ToolbarModel::Button* ShortcutButton(const QString& Code, MainFrmPort::Toolbar& Toolbar,
                                               qint32& Position) const;
    // Esc on a help page, which is no shortcut there: the command of the view's CLOSE button,
    // when it shows one that can be pressed (a reader leaves help by the key every window
    // answers); Cmd empty otherwise. 0, or -1 when the button's tag cannot be read.
    qint16 HelpLeaveKey(qint32 KeyCode, qint32 Shift, QString& Cmd, QString& Arg);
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
    // The query page's snapshot as it last pushed it; QUERY waiting for a snapshot.
    std::unique_ptr<QueryFormSnapshot> queryPagePush_;
    bool queryScriptBusy_ = false;
    quint32 queryScriptRequest_ = 0;
    // The query page the program is filling in (its field lists, the values put back), and what
    // waits for that fill.
    bool queryFilling_ = false;
    bool queryFillBegun_ = false;  // a fill began, on the page queryFillTicket_ names
    BrowserPane::PageTicket queryFillTicket_;
    std::function<void(bool)> queryAfterFill_;
    // What waits in queryAfterFill_ waits for the fill of the page queryAwaitTicket_ names to
    // begin; each such wait is numbered.
    bool queryAwaiting_ = false;
    BrowserPane::PageTicket queryAwaitTicket_;
    quint32 queryAwaitSerial_ = 0;
    // Whether QUERY `request` is still the one waiting for its page (the window still there).
    std::function<bool()> queryCurrent(quint32 request) const;
    // What reads the page of QUERY `request` (queryReadPage) once its fill is done; a fill that
    // failed drops the QUERY. `settle` settles the reader's action either way.
    std::function<void(bool)> queryReadOnceFilled(quint32 request, bool MayWait,
                                                  const std::function<void()>& settle);
    // Reads the query page of QUERY `request` and runs its search; with `MayWait`, a page not
    // filled in yet (a value beside an empty field list) is read again once it is.
    void queryReadPage(quint32 request, bool MayWait, const std::function<void()>& settle);
    // Hands `Next` true once the fill of the page shown has begun and ended, or when none has
    // begun within kQueryFillStartMs; false as QueryAfterFill does.
    void queryAwaitFill(std::function<void(bool)> Next);
    // The fill of the loaded query page: its field lists, then the rows of a pending restore.
    void queryFill();
    // QueryCompleteHtml, unless a test holds it.
    [[nodiscard]] bool queryCompleteNow();
    // Callbacks that may outlive the window test it before they touch it.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    PageSubstitution pages_;
    KXCliMod::FindState findState_;
    std::unique_ptr<qlcModule::ImagePort> imagePort_;
    std::unique_ptr<KxRegSvr::ServerWatch> serverWatch_;
    // The image views' steps.
    bool ImageViewShow(qsizetype Page);
    bool ImageButtonsSet();
    bool ImageZoomButtonsSet();
    bool ImageListStep(bool Forward);
    // The openers' shared steps: the zoom list of `Def`; the view's page opened (the record
    // view's set flushed, a new frame unless a replay, the window set up, the page shown into
    // ImagePages[Entry]); the buttons of a view shown again from its state.
    void ImageWidthsSet(const KxRegSvr::TableDef& Def);
    bool ImagePageOpen(ActionRecord& Rec, const QString& Page, qsizetype Entry);
    bool ImageViewReplay(ActionRecord& Rec, qsizetype Entry, const QString& Source);
    // The single image view's page `Page` opened with its buttons and the picture focused; true
    // on failure (passed on under `Source`).
    bool ImageViewOpen(ActionRecord& Rec, const QString& Page, const QString& Source);
    // An image opener's steps around `Pick`, which sets the image state from the record view's
    // record and table and names the view's page (true on failure, recorded under `source`).
    using ImagePagePick = std::function<bool(const QString& source, const KxRegSvr::TableDef& Def,
                                             qlcRecord& Record, QString& Page)>;
    bool OpenImageView(ActionRecord& Rec, const char* Procedure, const ImagePagePick& Pick);
    // The commands both image views answer alike: help, the pop-up menu, no text to copy or
    // find, and the window's common commands.
    qint16 ImageCommandCommon(const QString& Cmd);
    // A key event's frame: ignored while another key's command runs, the idle timer reset and
    // a failure (-1 from `Handle`) recorded under `Procedure`.
    qint32 KeyEventRun(const char* Procedure, const std::function<qint32()>& Handle);
    // The toolbar's answer to a key: -1 when the look-up failed, 0 when no command, else the
    // command run and the key consumed (1, or -1 when it failed).
    qint32 KeyCommandRun(qint16 Lookup, const QString& Cmd, const QString& Arg, qint32& Key);
    // The bookshelf's converter, made on first use; its spine files and their page.
    Components::JpegConverter* JpegConverter();
    void ShelfPageGone(const QUrl& Shown);
    void ShelfFilesDelete();
    std::unique_ptr<QObject> jpegConverter_;
    QStringList shelfFiles_;
    QUrl shelfPage_;
};
