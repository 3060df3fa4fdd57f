// The main window's two timers: the minute check of the kiosk's idle clock and closing time, and
// the deferred-action queue.

#include <exception>
#include <functional>
#include <utility>

#include "client/database/CatalogErrors.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/QueryFormString.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/ReaderTraces.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/Registry.h"
#include "platform/ui/UiLanguage.h"

namespace {

// Bits of the profile's idle actions.
constexpr qint32 kIdleEndSession = 1;
constexpr qint32 kIdleFirstPage = 2;
constexpr qint32 kIdleScreenLock = 4;
// MDIFrm::CloseWin modes.
constexpr qint32 kCloseEndSession = 1;
constexpr qint32 kCloseQuit = 2;

// The program ends the session by itself (`mode` of MDIFrm::CloseWin): nobody is there to type
// the exit password, confirm or choose, and the next reader must not find this one's session.
// The window may be gone when the frame returns: only `globals` is touched after.
void CloseUnattended(qlcGlobals& globals, qint32 mode) {
    const std::function<void(qint32, const KXRCONNECTION*)> close = globals.CloseWin;
    if (!close)
        return;
    const bool before = std::exchange(globals.ExitUnattended, true);
    close(mode, nullptr);
    globals.ExitUnattended = before;
}

const char* const kTimerActionAdd = "QRove.MainFrm.TimerActionAdd";
const char* const kTimerActionExecute = "QRove.MainFrm.TimerActionExecute";

}  // namespace

bool MainFrm::ClosingTimePassed(qint32 ClosingTime, const QTime& now) {
    if (ClosingTime == 0)
        return false;
    // A time that cannot be read counts as passed: the terminal closes rather than stays open.
    if (!now.isValid() || ClosingTime < 0)
        return true;
    const qint32 hour = ClosingTime / 100;
    const qint32 minute = ClosingTime % 100;
    return now.hour() > hour || (now.hour() == hour && now.minute() >= minute);
}

void MainFrm::IdleTimerTick() {
    if (globals_.Registry == nullptr)
        return;
    const KxRegSvr::ClientConfig& config = globals_.Registry->Config();
    // A limit of 0 is reached at every tick: the idle actions alone say whether the minute check
    // acts at all.
    if (!qlcModule::IdleTimerDue(globals_, idle_, config.IdleLimit)) {
        window_.IdleCheckIn(qlcModule::IdleTimeLeft(idle_, config.IdleLimit));
        return;
    }
    const bool closing = ClosingTimePassed(config.ClosingTime, qlcModule::IdleClockTime(idle_));
    {
        const KxRtxOle::Utility::ExitBlock ignored;
        // Whatever the reader left open goes, boxes and dialogs too (their procedures go on as
        // cancelled); the screen lock only when the program closes.
        saveScreen_.Ending = closing;
        window_.SecondaryWindowsShutDown();
    }
    // A lock already shown is the idle state itself.
    if (saveScreen_.Active && !closing)
        return;
    // The procedures of the windows just closed still hold what the first page or the end of
    // the session would free: the action waits until they have returned, once however many
    // ticks come meanwhile (a long print).
    if (idleEndWaiting_)
        return;
    if (AfterWaits([this] {
            idleEndWaiting_ = false;
            if (globals_.Registry != nullptr)
                IdleEnd();
        })) {
        idleEndWaiting_ = true;
        return;
    }
    IdleEnd();
}

void MainFrm::IdleEnd() {
    KxRegSvr::Registry& registry = *globals_.Registry;
    KxRegSvr::ClientConfig& config = registry.Config();
    if (ClosingTimePassed(config.ClosingTime, qlcModule::IdleClockTime(idle_))) {
        CloseUnattended(globals_, kCloseQuit);
        return;
    }
    saveScreen_.Ending = false;
    const qint32 actions = config.IdleActions;
    // The terminal starts afresh for the next reader: its idle time counts from here. (No page
    // load restarts the clock, the first page's included.)
    if ((actions & (kIdleEndSession | kIdleFirstPage | kIdleScreenLock)) != 0)
        qlcModule::IdleTimerReset(idle_);
    if ((actions & kIdleEndSession) != 0) {
        // The reader has gone without leaving: the end is nobody's choice, as at closing time.
        CloseUnattended(globals_, kCloseEndSession);
    } else if ((actions & kIdleFirstPage) != 0) {
        ReaderLeft();
        // The next reader starts in the session's language, whatever the last one chose.
        bool failed = false;
        if (!sessionLanguage_.isEmpty() &&
            registry.User().LanguageCode.compare(sessionLanguage_, Qt::CaseInsensitive) != 0)
            failed = registry.User().SetLanguage(sessionLanguage_) ||
                     UiLanguage::Use(sessionLanguage_) || FacesRedraw();
        if (failed || FirstStep()) {
            const KxRtxOle::Utility::ExitBlock ignored;
            (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
        } else {
            idleFirstPageComing_ = true;
        }
        // The next reader's idle time ends at the limit too, not at the timer's next minute.
        window_.IdleCheckIn(qlcModule::IdleTimeLeft(idle_, config.IdleLimit));
    } else if ((actions & kIdleScreenLock) != 0) {
        window_.ScreenLockShow(saveScreen_);
    }
}

void MainFrm::ReaderLeft() {
    const KxRtxOle::Utility::ExitBlock ignored;
    if (window_.WebClient() != nullptr)
        WebClientClose();
    addressList_.clear();
    window_.SetAddressList(addressList_);
    // What the reader typed and the window keeps from one page for a later one: the text for
    // a query field that a list was opened from, the text the page find looks for again, the
    // values of the query page.
    globals_.CaptureFieldName.clear();
    globals_.CaptureValue.clear();
    findState_ = {};
    // The query page's values as it last pushed them.
    queryPagePush_.reset();
    ReaderTraces::Clear();
}

bool MainFrm::TimerActionAdd(qint32 Action, const QString& Cmd, const QString& ActionArg,
                             bool FromHtml, qint32 Flags) {
    try {
        ActionRecord rec;
        rec.Action = Action;
        rec.ActionArg = ActionArg;
        rec.Flags = Flags;
        auto entry = std::make_shared<qcliTmrStack>();
        entry->SetRecord(rec);
        entry->Cmd = Cmd;
        entry->FromHtml = FromHtml;
        if (ActionQueue.Add(std::move(entry))) {
            return CatalogErrors::FailLibrary(QLatin1String(kTimerActionAdd));
        }
        window_.SetActionTimerEnabled(true);
        return false;
    } catch (const std::exception& e) {
        Err::Raise(20000, QLatin1String(kTimerActionAdd), QString::fromLocal8Bit(e.what()));
    }
    DvRtxExtra::ErrorRecord(QLatin1String(kTimerActionAdd));
    return true;
}

bool MainFrm::TimerActionExecute() {
    // Each entry may go back or open a view: not under a procedure that waits in the event loop
    // with frames in hand. The timer stays on and a later tick runs it.
    if (KxRtxOle::WaitScope::Held())
        return false;
    bool failed = false;
    try {
        if (ActionQueue.Count() == 0) {
            window_.SetActionTimerEnabled(false);
            return false;
        }
        const std::shared_ptr<qcliTmrStack> entry = *ActionQueue.Item(1);
        (void)ActionQueue.Remove(1);
        if (!entry->Cmd.isEmpty()) {
            failed = ExecuteCmd(entry->Cmd, entry->GetRecord().ActionArg, false) != 0;
        } else {
            ActionRecord rec = entry->GetRecord();
            bool stop = false;
            // A refused password only stops the rest of a link; a queued entry has no rest.
            failed = Configure(rec, entry->FromHtml, entry->Flags, stop);
        }
        if (failed) {
            DvRtxExtra::ErrorRecord(QLatin1String(kTimerActionExecute), 4);
        } else if (ActionQueue.Count() == 0) {
            window_.SetActionTimerEnabled(false);
        }
    } catch (const std::exception& e) {
        Err::Raise(20000, QLatin1String(kTimerActionExecute), QString::fromLocal8Bit(e.what()));
        DvRtxExtra::ErrorRecord(QLatin1String(kTimerActionExecute));
        failed = true;
    }
    if (failed)
        CriticalError();
    return failed;
}

void MainFrm::tmrAction_Timer() {
    (void)TimerActionExecute();
}
