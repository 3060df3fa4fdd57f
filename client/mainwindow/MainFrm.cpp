/*
 * Runs the main window's session: loading and unloading, the first page, the caption, moves
 * through the navigation stack and recovery after failures. StartSession prepares the language,
 * catalogue access, button faces and idle timing, then FirstStep clears the stack and hands the
 * configured first action to Configure; Back runs earlier actions through Configure too. MoveHtml,
 * Back, History and the recovery methods share stack_. FirstStep and Back are put off through
 * AfterWaits while a procedure is waiting. Failures travel as true or -1, and CriticalError
 * decides whether the screen is kept.
 */
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/FormatFrm.h"
#include "client/mainwindow/ToolsFrm.h"

#include <QCoreApplication>
#include <cmath>

#include "client/database/CatalogGeneration.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/QueryFormString.h"
#include "client/navigation/HistoryFrm.h"
#include "client/present/qlcModuleFormat.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleHook.h"
#include "client/startup/qlcModuleLogon.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/Registry.h"
#include "platform/session/ServerWatch.h"
#include "platform/ui/UiLanguage.h"

namespace {

// The value given to CloseWin when even the first page cannot be shown.
constexpr qint32 kQuit = 2;

}  // namespace

MainFrm::MainFrm(qlcGlobals& globals, MainFrmPort& window)
    : PageFontSize(globals.HtmlFontSize),
      globals_(globals),
      window_(window),
      unbuilt_(std::make_unique<MainFrmOpeners>(*this)) {
    tools_ = std::make_unique<ToolsFrm>(*this);
    format_ = std::make_unique<FormatFrm>();
    // The chooser gets its window, hook flags and idle clock through callbacks, so it needs to
    // know neither the window port nor the globals.
    format_->SetView([this](FormatFrm& form) { return window_.FormatShow(form); });
    format_->HookFlagsSet = [this](qint32 value) { qlcModule::HookFlagsSet(globals_, value); };
    format_->IdleTimerReset = [this] { qlcModule::IdleTimerReset(idle_); };
    openers_ = unbuilt_.get();
    // Query pages push what the reader typed, so that leaving one unrun can keep it.
    BrowserPane& pane = window_.HtmlWeb();
    pane.AddPageScript(QStringLiteral("qrove-query-form"), QueryFormPushScript());
    pane.SetPageMessageHandler([this](const QString& text, const QUrl& document) {
        const QString kind = QStringLiteral("QRYFORM:");
        const QString run = QStringLiteral("QRYRUN:");
        // Judged by the document the script ran in, as command links are.
        if (!PageTrusted(window_.HtmlWeb().Url()) || !PageTrusted(document))
            return;
        // The prefix is taken off before the text is passed on; a message with neither prefix is
        // ignored.
        if (text.startsWith(kind))
            QueryFormPushed(text.mid(kind.size()));
        else if (text.startsWith(run))
            QueryRunPushed(text.mid(run.size()));
    });
}

MainFrm::~MainFrm() {
    // Form_Unload clears loaded_, so a window already unloaded is not torn down a second time.
    if (loaded_)
        Form_Unload();
}

void MainFrm::EnsureLoaded() {
    if (!loaded_)
        Form_Load();
}

void MainFrm::Form_Load() {
    // Set first, so that an EnsureLoaded reached during the loading does not start it again.
    loaded_ = true;
    qlcModule::IdleTimerReset(idle_);
    (void)HookExplorer();
    const qint32 browserFlags =
        globals_.Registry != nullptr ? globals_.Registry->Config().BrowserFlags : 0;
    // Bit 0 of the flags turns silence off: 0, also the value used without a session, makes the
    // pane silent, and 1 does not.
    window_.HtmlWeb().SetSilent((browserFlags & 1) == 0);
    window_.SetShellPanelVisible(globals_.ShellMode != 0);
}

void MainFrm::Form_Unload() {
    const KxRtxOle::Utility::ExitBlock ignored;
    window_.SetIdleTimerEnabled(false);
    window_.HtmlWeb().Stop();
    // HistoryShown and history_ are set while History() has its modal list up, so this reaches a
    // list still open when the window goes.
    if (HistoryShown && history_ != nullptr)
        history_->ShutDown();
    openers_->WebClientClose();
    (void)UnHookExplorer();
    ShelfFilesDelete();
    serverWatch_.reset();
    // From here on EnsureLoaded loads the window anew.
    loaded_ = false;
}

// A hook already installed is removed first, so repeated calls leave at most one. In debug mode
// none is installed and the result is true with nothing recorded; Form_Load ignores the result.
bool MainFrm::HookExplorer() {
    (void)UnHookExplorer();
    if (globals_.DebugFlag)
        return true;
    globals_.HookPassAll = false;
    if (window_.HookInstall()) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.HookExplorer"), 4);
        return true;
    }
    hookInstalled_ = true;
    return false;
}

bool MainFrm::UnHookExplorer() {
    // Raised even when no hook is installed: HookExplorer calls this first, and its debug exit
    // leaves the flag up.
    globals_.HookPassAll = true;
    if (hookInstalled_) {
        window_.HookRemove();
        hookInstalled_ = false;
    }
    return false;
}

qint16 MainFrm::SetCaption(const QString& context) {
    EnsureLoaded();
    if (globals_.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, QStringLiteral("MainFrm.SetCaption"),
                   QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.SetCaption"));
        return -1;
    }
    KxRegSvr::Registry& registry = *globals_.Registry;
    QString text;
    // Bit 1 of the window flags puts the database's title in front, in the reader's language or
    // else its plain Title. The title "Catalogue" with the context "Search" gives "Catalogue -
    // Search".
    if ((registry.Config().WindowFlags & 2) != 0) {
        if (const KxRegSvr::Database* database = registry.CurrentDatabase()) {
            text = registry.LocalizedText(database->Titles, registry.User().LanguageCode);
            if (text.isEmpty())
                text = database->Title;
        }
    }
    if (!context.isEmpty()) {
        // An empty context leaves the remembered one as it was, and the caption then shows the
        // title alone.
        captionContext_ = context;
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += context;
    }
    // Variables are replaced last, over title and context together, so both may contain them.
    window_.SetWindowCaption(registry.SubstituteVars(text, registry.Variables().Items));
    return 0;
}

qint16 MainFrm::StartSession() {
    EnsureLoaded();
    const QString source = QStringLiteral("MainFrm.StartSession");
    const ScreenPointerScope busy(globals_.ScreenPointer, RunTime::PointerHourglass);

    // Stays a failure until FirstStep has succeeded, so the one test at the end covers a missing
    // session, missing faces and a failed first page alike.
    qint16 result = -1;
    if (globals_.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
    } else {
        KxRegSvr::Registry& registry = *globals_.Registry;
        // Every text drawn from now on in the reader's language, the toolkit's too.
        (void)UiLanguage::Use(registry.User().LanguageCode);
        InstallCatalogContext();
        // The faces first: the first view's toolbars are built from them.
        const bool noFaces = LoadBitmaps();
        mainButtonSet_.clear();
        tipsButtonSet_.clear();
        TipTextsLoad();
        // The session's idle time counts from its start, whatever the logon took.
        qlcModule::IdleTimerReset(idle_);
        window_.SetIdleTimerEnabled(registry.Config().IdleActions != 0);
        // A limit shorter than the timer's minute falls due before its first tick.
        window_.IdleCheckIn(qlcModule::IdleTimeLeft(idle_, registry.Config().IdleLimit));
        sessionLanguage_ = registry.User().LanguageCode;
        // Missing faces let the steps above finish and withhold just the first page. FirstStep
        // also answers false when it was put off, so a start under a wait counts as done and a
        // later failure is shown by the deferred call.
        if (!noFaces && !FirstStep()) {
            const KxRtxOle::Utility::ExitBlock ignored;
            MainPaneFocus();
            result = 0;
        }
    }
    if (result != 0)
        (void)qlcModule::DispError(
            globals_,
            globals_.Registry != nullptr ? globals_.Registry->MessageText(20000) : QString(),
            RunTime::BoxExclamation);
    return result;
}

// Queues `work` when a wait is held and answers true, which tells the caller to return at once;
// false means that nothing was queued and the caller goes on itself. FirstStep and Back pass a
// lambda that calls them again, and that second call does the real work once no wait is held.
bool MainFrm::AfterWaits(std::function<void()> work) {
    if (!KxRtxOle::WaitScope::Held())
        return false;
    // The weak pointer expires with the window, so work still queued by then is dropped instead of
    // running on a dangling `this`.
    KxRtxOle::WaitScope::AfterWaits([alive = std::weak_ptr<char>(alive_), work = std::move(work)] {
        if (!alive.expired())
            work();
    });
    return true;
}

// StartSession calls this for each session, because the texts kept here come from that session's
// registry.
void MainFrm::TipTextsLoad() {
    KxRegSvr::Registry* registry = globals_.Registry;
    tipCheck_ = modAppMsg::AppMessage(registry, QStringLiteral("65193=TIP CHECK MSG"));
    tipFolder_ = modAppMsg::AppMessage(registry, QStringLiteral("18868=TIP FOLDER MSG"));
    tipLink_ = modAppMsg::AppMessage(registry, QStringLiteral("33828=TIP LINK MSG"));
}

// Starts again from the configured first action. True is a failure; false means done or put off. A
// failure of the deferred run is shown inside the lambda, since the caller that could have
// reported it has returned by then.
bool MainFrm::FirstStep() {
    const QString source = QStringLiteral("MainFrm.FirstStep");
    // Clearing the stack ends every frame: not under a procedure that waits with one in hand.
    if (AfterWaits([this] {
            if (FirstStep()) {
                const KxRtxOle::Utility::ExitBlock ignored;
                (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
            }
        }))
        return false;
    KxRegSvr::Registry* registry = globals_.Registry;
    if (registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    const KxRegSvr::ClientConfig& config = registry->Config();
    TipsPaneFlag = false;
    // A search page left before it completed keeps no form to restore for the next one.
    QueryRestorePending = false;
    // A web page left open (the idle return, a failure) goes with the reader who opened it.
    if (window_.WebClient() != nullptr)
        WebClientClose();
    // The push gives the cleared stack a bottom frame. History and SearchAgain leave level 1 out
    // and look from level 2 upwards.
    if (qlcModule::StackClear(stack_) || qlcModule::StackPush(stack_))
        return true;
    // The push has just succeeded, so the top frame is used without a test for null.
    qlcModule::StackTop(stack_)->LargeButtons = true;
    ActionRecord first;
    first.Action = config.FirstAction;
    first.ActionArg = config.FirstActionArg;
    first.Replay = false;
    first.Desc = HistoryFrm::Describe(HistoryFrm::Kind::Logon);
    mainButtonSet_.clear();
    tipsButtonSet_.clear();
    // A configured size of 12 is taken as it is; 0 or a negative one gives 10.
    PageFontSize = config.HtmlFontSize > 0 ? static_cast<float>(config.HtmlFontSize) : 10.0F;
    WebFontSize = 2;
    bool stop = false;
    if (Configure(first, false, 0, stop))
        return true;
    Openers().LoanOwnedClear();
    return false;
}

// Records a navigation of the main pane ("M") or the tips pane in the top frame, then sets that
// pane's buttons to match. With AddMode the address is added to the frame's history; without it
// the main pane's entry is rewritten. An empty stack, or a top frame with another kind of action,
// just has the pane's flag cleared. True on failure.
bool MainFrm::MoveHtml(const QString& PaneCode, const QString& Url, qint32 Flags,
                       const QString& Target, bool AddMode) {
    enum class Kind { Page, List, Other };
    const bool mainPane = PaneCode == QLatin1String("M");
    // A reference, so that the assignment at the end changes the pane's own flag on the stack; the
    // failure exits leave that flag as it was.
    bool& stored = mainPane ? stack_.UrlAlreadyStored : stack_.TipsUrlAlreadyStored;
    const qcliStack* top = qlcModule::StackTop(stack_);
    if (top != nullptr) {
        // Page frames keep a history of main-pane addresses. List frames add none for the main
        // pane, but their tips pane is recorded like that of a page.
        Kind kind = Kind::Other;
        switch (top->Action) {
            case ActionNo::Menu:
            case ActionNo::Help:
            case ActionNo::Query:
            case ActionNo::LoanAction:
                kind = Kind::Page;
                break;
            case ActionNo::Browse:
            case ActionNo::Record:
            case ActionNo::BrowseInternal:
            case ActionNo::Image:
            case ActionNo::ImageList:
            case ActionNo::ImageUM:
            case ActionNo::ImageTag:
                kind = Kind::List;
                break;
            default:
                break;
        }
        if (kind != Kind::Other) {
            // Without AddMode the tips pane writes nothing, though its buttons are still set
            // below.
            if (!AddMode) {
                if (mainPane && qlcModule::StackWriteUrl(stack_, Url, Target, Flags, {}))
                    return true;
            } else if (!stored) {
                if (!mainPane) {
                    if (qlcModule::StackAddTips(stack_, Url, Target, Flags))
                        return true;
                } else if (kind == Kind::Page &&
                           qlcModule::StackAddUrl(stack_, Url, Target, Flags, {})) {
                    return true;
                }
            }
            if (mainPane && kind == Kind::Page) {
                // Read after the address was stored, so that the buttons follow the new state. On
                // a query frame, position 0 or 1 enables QUERY and UNDO and disables BACK;
                // position 2 does the reverse.
                const bool back = top->UrlPos() == 2;
                if (top->Action == ActionNo::Query &&
                    (EnableButton(QStringLiteral("QUERY"), top->UrlPos() < 2) ||
                     EnableButton(QStringLiteral("UNDO"), top->UrlPos() < 2)))
                    return true;
                if (EnableButton(QStringLiteral("BACK"), back))
                    return true;
            } else if (!mainPane) {
                const bool on = top->TipsUrlPos() == 2;
                for (const char* key : {"BACK", "CLOSE"}) {
                    // Called directly because EnableButton tries the main and the other toolbar,
                    // not the tips one. Just a negative result is a failure here; 1 is let pass.
                    if (EnableButtonLow(MainFrmPort::Toolbar::Tips, QLatin1String(key), on) < 0)
                        return true;
                }
            }
        }
    }
    // The flag counts for one navigation: while set it kept the address from being added, and the
    // next navigation with AddMode adds again.
    stored = false;
    return false;
}

// Goes back `Steps` levels by letting BackTrack fill a record and running that record through
// Configure. False also means put off; the deferred call then hands a failure to CriticalError, as
// no caller is left to receive it.
bool MainFrm::Back(qint32 Steps) {
    if (AfterWaits([this, Steps] {
            if (Back(Steps))
                CriticalError();
        }))
        return false;
    ActionRecord rec;
    if (qlcModule::BackTrack(globals_, stack_, rec, Steps))
        return true;
    // BackTrack may leave nothing to run again; the step back is then complete and counts as a
    // success.
    if (!rec.Replay)
        return false;
    bool stop = false;
    return Configure(rec, false, 0, stop);
}

// Fills the history list from the stack, shows it modally and turns the level picked into a number
// of steps for Back. Leaving the list without a choice is no failure.
bool MainFrm::History() {
    const QString source = QStringLiteral("MainFrm.History");
    HistoryFrm* form = window_.HistoryLoad();
    if (form == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("MainFrm", "Manca l'elenco della cronologia."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    HistoryFrmPort& list = form->List();
    list.Clear();
    const qint32 depth = qlcModule::StackLevel(stack_);
    for (qint32 level = 2; level <= depth; ++level) {
        // A copy keeps the loop counter, which is also stored with the item, apart from whatever
        // StackGet does with its argument.
        qint32 at = level;
        const qcliStack* frame = qlcModule::StackGet(stack_, at);
        // The item carries its level, because frames left out of the list make the row number
        // useless for finding the frame again.
        if (frame != nullptr && frame->Action != ActionNo::Back)
            list.AddItem(HistoryFrm::Line(frame->Desc), level);
    }
    if (list.ListCount() > 0)
        list.SetListIndex(0);
    // These two let Form_Unload find the list while ShowModal has not yet returned, so both are
    // set before the show and taken back after it.
    HistoryShown = true;
    history_ = form;
    // With 2 the hook lets messages through to the dialog; it has to go back to 0 once the list is
    // closed.
    qlcModule::HookFlagsSet(globals_, 2);
    list.ShowModal();
    qlcModule::HookFlagsSet(globals_, 0);
    history_ = nullptr;
    HistoryShown = false;
    // The tag is read before HistoryUnload, while the form is certain to be there. A tag that is
    // no number gives 0, which means no choice.
    bool numeric = false;
    const double tag = form->Tag.toDouble(&numeric);
    const qint32 chosen = numeric ? static_cast<qint32>(std::nearbyint(tag)) : 0;
    window_.HistoryUnload();
    // At depth 5, choosing level 2 goes back 3 steps. Choosing 5, the level shown, moves nothing.
    if (chosen > 0 && chosen < depth && Back(depth - chosen)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    return false;
}

// Tries the main toolbar and, when that answers 1, the other one. A 1 from the second counts as
// success, so a key that neither toolbar takes is no failure; a negative result from either is
// recorded.
bool MainFrm::EnableButton(const QString& key, bool enabled) {
    qint32 result = EnableButtonLow(MainFrmPort::Toolbar::Main, key, enabled);
    if (result == 1)
        result = EnableButtonLow(MainFrmPort::Toolbar::Other, key, enabled) < 0 ? -1 : 0;
    if (result < 0) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.EnableButton"), 4);
        return true;
    }
    return false;
}

void MainFrm::InstallCatalogContext() {
    // The logon has set the session, the temp folder and the file transfers; a window started
    // on a session opened elsewhere (tests) sets them here.
    if (globals_.Catalog.Registry != globals_.Registry)
        qlcModule::SessionContextSet(globals_);
    else if (!globals_.Query.IndexCache)
        qlcModule::QueryContextSet(globals_);
    qlcContext& context = globals_.Catalog;
    qlcModule::InstallRecordFormatSet(context, globals_.FormatServers, globals_.ComponentFactory);
    // Read at each use: the patches are loaded again at every logon.
    context.Patch = [&globals = globals_](const QString& name) -> std::optional<QString> {
        // An absent patch gives nullopt, which keeps it apart from a patch whose text is empty.
        // The test also has to come before Item is dereferenced.
        if (!globals.Patches.Exists(name))
            return std::nullopt;
        return *globals.Patches.Item(name);
    };
    // Assigned last, so that the stack's context includes the record formats and the patch lookup
    // set above.
    stack_.Context = context;
}

// Chooses the recovery by the last error number, so it has to run before anything clears or
// replaces that error. A damaged reply, a lost server and a renewed catalogue have their own ways
// out; other errors lead back to the first page, and if that fails too the program is asked to
// close.
void MainFrm::CriticalError() {
    // A reply of the server that could not be read breaks nothing here: the reader reads it in
    // plain words and keeps what the screen shows; the next action asks the server afresh.
    if (KxRtxOle::Utility::LastErrorNumber() == kErrReplyDamaged) {
        (void)qlcModule::DispFailure(globals_, {});
        return;
    }
    // Both tests are made before the display, so the choice below does not depend on the error
    // number DispError leaves behind.
    const bool serverGone = KxRtxOle::Utility::LastErrorNumber() == kErrServerGone;
    const bool renewed = KxRtxOle::Utility::LastErrorNumber() == kErrCatalogRenewed;
    (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
    // The catalogue was rebuilt under the session: what the screen shows belongs to the old
    // one, so the reader searches again, in the new one.
    if (renewed) {
        // This error has been shown; clearing it leaves the number free for one raised by
        // SearchAgain.
        KxRtxOle::Utility::ErrorClear();
        if (SearchAgain())
            (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
        // A failed SearchAgain is shown and ends here, without going on to the first page.
        return;
    }
    // What the screen shows was read before the server went: it stays, and the next action
    // reaches the server again once it is back.
    if (serverGone) {
        KxRtxOle::Utility::ErrorClear();
        WatchServer();
        return;
    }
    if (!FirstStep())
        return;
    (void)qlcModule::DispError(
        globals_, globals_.Registry != nullptr ? globals_.Registry->MessageText(20001) : QString(),
        RunTime::BoxExclamation);
    // CloseWin may be unset; the message above is then the last step.
    if (globals_.CloseWin)
        globals_.CloseWin(kQuit, nullptr);
}

// Clears the catalogue pins when none of the frames from level 1 to `Levels` shows or holds a list
// or a record. One such frame is enough to leave the pins alone, since its content was read from
// the catalogue they belong to. With `Levels` 0 they are cleared at once.
void MainFrm::CatalogRenew(qint32 Levels) {
    for (qint32 at = 1; at <= Levels; ++at) {
        qint32 place = at;
        const qcliStack* frame = qlcModule::StackGet(stack_, place);
        if (frame == nullptr)
            continue;
        // HasBrowse and HasRecord also catch a frame whose action is a different one but which
        // still holds a list or record.
        if (frame->Action == ActionNo::Browse || frame->Action == ActionNo::BrowseInternal ||
            frame->Action == ActionNo::Record || frame->Action == ActionNo::QueryResult ||
            frame->HasBrowse() || frame->HasRecord())
            return;
    }
    // A terminal in use reaches a rebuilt catalogue at its next step from a page like these.
    CatalogPins::Program().Clear();
}

// Moves to the current catalogue and goes back to a page that does not depend on the old one. True
// when Back fails; false also covers the case where no move is needed.
bool MainFrm::SearchAgain() {
    // Every catalogue file opened from now on is of the current generation.
    CatalogPins::Program().Clear();
    // The nearest search page below the lists and records of the old catalogue; without one,
    // the nearest page that shows no list or record.
    const qint32 level = qlcModule::StackLevel(stack_);
    // 0 means not found, and a hit ends both loops, so the second runs just when there is no query
    // frame. With Menu at 2, Query at 3, Browse at 4 and Record at 5 the target is 3, and Back
    // goes 2 steps.
    qint32 target = 0;
    for (qint32 at = level; at >= 2 && target == 0; --at) {
        qint32 place = at;
        const qcliStack* frame = qlcModule::StackGet(stack_, place);
        if (frame != nullptr && frame->Action == ActionNo::Query)
            target = at;
    }
    for (qint32 at = level; at >= 2 && target == 0; --at) {
        qint32 place = at;
        const qcliStack* frame = qlcModule::StackGet(stack_, place);
        if (frame != nullptr && frame->Action != ActionNo::Browse &&
            frame->Action != ActionNo::BrowseInternal && frame->Action != ActionNo::Record &&
            frame->Action != ActionNo::QueryResult)
            target = at;
    }
    // Without a suitable page there is nowhere to go back to, and a target at the top is the page
    // already shown. The pins are cleared in both cases.
    if (target == 0 || target == level)
        return false;
    return Back(level - target);
}
