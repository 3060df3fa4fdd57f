#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/loans/LoanCallRunner.h"
#include "client/loans/qlcModuleLoanAction.h"
#include "client/loans/qlcModuleLoanPage.h"
#include "client/loans/qlcModuleLoanPost.h"
#include "client/loans/qlcModuleLoanRequest.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModulePages.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "platform/browser/BrowserPane.h"
#include "platform/components/ParamBag.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

constexpr qint32 kPointerDefault = 0;
// How long a posted loan form waits for its page to be read.
constexpr qint32 kLoanPostTimeoutMs = 10000;
const char kLoanActionClient[] = "QRove.MainFrm.LoanActionClient";

void LogLoanIfAsked(MainFrm& frm, const ActionRecord& rec) {
    if ((rec.Flags & ActionFlag::Log) != 0 && !rec.Replay)
        (void)frm.LogWrite(rec);
}

// The application frame's window state: 0 normal, 1 minimised, 2 maximised, 3 full screen; -1
// without a frame. Read and set through the frame's own properties and slots, so that the logic
// needs no widgets.
qint32 FrameWindowState(const qlcGlobals& globals) {
    const QObject* frame = globals.Frame.data();
    if (frame == nullptr)
        return -1;
    if (frame->property("fullScreen").toBool())
        return 3;
    if (frame->property("minimized").toBool())
        return 1;
    return frame->property("maximized").toBool() ? 2 : 0;
}

void FrameWindowStateSet(const qlcGlobals& globals, qint32 state) {
    QObject* frame = globals.Frame.data();
    if (frame == nullptr || state < 0 || state > 3 || FrameWindowState(globals) == state)
        return;
    static const char* const kShow[] = {"showNormal", "showMinimized", "showMaximized",
                                        "showFullScreen"};
    (void)QMetaObject::invokeMethod(frame, kShow[state]);
}

// The record set of the top frame; null when the top frame has none.
qlcRecord* TopRecord(MainFrm& frm) {
    qint32 level = 0;
    qcliStack* top = qlcModule::StackGet(frm.Stack(), level);
    return top != nullptr && top->HasRecord() ? &top->Record() : nullptr;
}

}  // namespace

LoanContext MainFrmOpeners::loanContext() const {
    LoanContext context = frm_.Globals().Loans;
    context.IdleReset = [&frm = frm_] { qlcModule::IdleTimerReset(frm.Idle()); };
    context.HtmlFontSize = frm_.PageFontSize;
    return context;
}

bool MainFrmOpeners::LoanServersReload() {
    QString errors;
    QString added;
    QString loadLog;
    // Each server's attach restarts the idle clock: a slow attach is no idle reader.
    if (qlcModule::LoanServerLoadAll(loanContext(), errors, added, loadLog))
        (void)qlcModule::DispError(frm_.Globals(), errors, kStyleExclamation);
    return false;
}

void MainFrmOpeners::LoanServersClear() {
    if (frm_.Globals().Loans.Registry != nullptr)
        frm_.Globals().Loans.Registry->LoanServers().Clear();
}

bool MainFrmOpeners::LoanActionClient(ActionRecord& Rec) {
    LogLoanIfAsked(frm_, Rec);
    const LoanContext context = loanContext();
    qint32 flags = 0;
    if (!qlcModule::LoanIsActive(context, {}, flags)) {
        // Nothing can answer the post: the reader is told and the view stays as it is.
        context.Show(context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")),
                     kStyleExclamation);
        return false;
    }
    if (loanPostBusy_)
        return false;
    loanPostBusy_ = true;
    const quint32 request = ++loanPostRequest_;
    const std::weak_ptr<char> alive = alive_;
    const ActionRecord rec = Rec;
    BrowserPane& pane = frm_.Window().HtmlWeb();
    pane.RunScript(qlcModule::LoanPostScript(), [this, alive, request, rec](const QVariant& page) {
        if (alive.expired() || !loanPostBusy_ || request != loanPostRequest_)
            return;
        loanPostBusy_ = false;
        ActionRecord posted = rec;
        // A loan service that did not answer has been told the reader; the program goes on.
        if (LoanActionContinue(posted, page) && !LoanCallRunner::NoAnswer())
            frm_.CriticalError();
    });
    if (QCoreApplication::instance() == nullptr)
        return false;
    QTimer::singleShot(kLoanPostTimeoutMs, [this, alive, request, ticket = pane.Ticket()] {
        if (alive.expired() || !loanPostBusy_ || request != loanPostRequest_)
            return;
        loanPostBusy_ = false;
        // The loan page went before it answered: its post goes with it.
        if (!frm_.Window().HtmlWeb().Shows(ticket))
            return;
        Err::Raise(
            20000, QLatin1String(kLoanActionClient),
            QCoreApplication::translate("MainFrm", "La pagina del prestito non ha risposto."));
        DvRtxExtra::ErrorRecord(QLatin1String(kLoanActionClient), 4);
        frm_.CriticalError();
    });
    return false;
}

bool MainFrmOpeners::LoanActionContinue(ActionRecord& Rec, const QVariant& Page) {
    const auto failed = [] {
        DvRtxExtra::ErrorRecord(QLatin1String(kLoanActionClient), 4);
        return true;
    };
    qlcGlobals& globals = frm_.Globals();
    QString summary;
    if (qlcModule::LoanPostRead(Page, Rec.ActionArg, summary))
        return failed();
    Components::ParamBag bag;
    bag.Set(QStringLiteral("BOOKINFO"), summary);
    if (loanPage_.isEmpty()) {
        const QString temp = globals.Settings != nullptr ? globals.Settings->TempDir() : QString();
        loanPage_ = KxRtxOle::Utility::TempFileName(temp, {}, QStringLiteral("HTM"));
        if (loanPage_.isEmpty())
            return failed();
    }
    bag.Set(QStringLiteral("HTMLFILE"), loanPage_);
    QString dbName;
    const qint32 answer = qlcModule::LoanAction(loanContext(), Rec.ActionArg, bag, dbName);
    if (answer == 1) {
        // Back to the view below; a record view that showed its availability shows it again.
        if (frm_.TimerActionAdd(ActionNo::Back, {}, {}, false, 0) ||
            (loanOwned_ && frm_.TimerActionAdd(0, QStringLiteral("OWNED"), {}, false, 0)))
            return failed();
        return false;
    }
    if (answer != 0)
        return failed();
    ActionRecord view;
    view.Action = ActionNo::LoanAction;
    view.ActionArg = bag.Get(QStringLiteral("MENU"), QString()).toString();
    qint32 level = 0;
    qcliStack* top = qlcModule::StackGet(frm_.Stack(), level);
    const qint16 topAction = top != nullptr ? top->Action : 0;
    if (topAction == ActionNo::LoanAction) {
        // An answer view already: its page is replaced in place.
        frm_.Window().HtmlWeb().Navigate(QUrl::fromLocalFile(loanPage_));
        const QString tips = bag.Get(QStringLiteral("TIPS"), QString()).toString();
        BrowserPane* tipsPane = frm_.Window().TipsWeb();
        if (!tips.isEmpty() && tipsPane != nullptr &&
            qlcModule::TipShow(globals, frm_.Stack(), frm_.Idle(), tips, *tipsPane, Rec.Replay))
            return failed();
        return false;
    }
    if (topAction == ActionNo::Record && top->HasRecord()) {
        qlcRecord& record = top->Record();
        if (qlcModule::RecordFlush(record))
            return failed();
        record.LoanVisible = false;
    }
    if (OpenMenu(view, loanPage_))
        return failed();
    return false;
}

bool MainFrmOpeners::LoanInCatalog(ActionRecord& Rec) {
    LogLoanIfAsked(frm_, Rec);
    qlcGlobals& globals = frm_.Globals();
    const LoanContext context = loanContext();
    qint32 flags = 0;
    if (!qlcModule::LoanIsActive(context, {}, flags)) {
        context.Show(context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")),
                     kStyleExclamation);
    } else {
        const QString request = Rec.ActionArg.section(u',', 0, 0);
        const QString copy = Rec.ActionArg.section(u',', 1);
        qlcRecord* record = TopRecord(frm_);
        QString summary;
        QString answer;
        bool failed = true;
        if (record == nullptr) {
            Err::Raise(20000, QStringLiteral("MainFrm.LoanInCatalog"),
                       QCoreApplication::translate("MainFrm", "Non è mostrata nessuna notizia."));
            DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.LoanInCatalog"));
        } else {
            // The server may change the frame's window state while it works: it gets it back.
            const qint32 state = FrameWindowState(globals);
            failed = qlcModule::RecordLoanRequest(context, *record, request.trimmed().toInt(), {},
                                                  summary, copy.trimmed().toInt(), answer);
            FrameWindowStateSet(globals, state);
        }
        record = nullptr;
        if (failed && !LoanCallRunner::NoAnswer()) {
            (void)qlcModule::DispError(globals, {}, kStyleExclamation);
        } else if (failed) {
            // Told already that the loan service does not answer: the record stays as it was.
        } else {
            // The reader learns what became of the request (recorded, refused, unknown copy)
            // before the availability is shown again.
            if (!answer.trimmed().isEmpty())
                (void)qlcModule::DispMessage(globals, answer, kStyleInformation);
            (void)RecordLoan(true);
        }
    }
    if (context.ScreenPointer)
        context.ScreenPointer(kPointerDefault);
    return false;
}

bool MainFrmOpeners::loanCommand(ActionRecord& Rec, const char* procedure, const QString& command,
                                 QVariantList values) {
    LogLoanIfAsked(frm_, Rec);
    const LoanContext context = loanContext();
    const qint32 pointer = context.ScreenPointer ? context.ScreenPointer(11) : 0;
    bool failed = true;
    qint32 flags = 0;
    if (!qlcModule::LoanIsActive(context, {}, flags)) {
        context.Show(context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")),
                     kStyleExclamation);
        failed = false;
    } else {
        // A loan server may open windows of its own: the frame gets its state back afterwards.
        const qint32 state = FrameWindowState(frm_.Globals());
        if (context.FrameEnable)
            context.FrameEnable(false);
        const std::optional<QVariant> answer =
            qlcModule::LoanServerCall(context, {}, command, values);
        if (answer) {
            if (context.IdleReset)
                context.IdleReset();
            failed = false;
        } else if (LoanCallRunner::NoAnswer()) {
            failed = false;  // the reader has been told; the view stays
        } else {
            DvRtxExtra::ErrorRecord(NavigationErrors::MainFrmSource(procedure), 4);
        }
        if (context.FrameEnable)
            context.FrameEnable(true);
        FrameWindowStateSet(frm_.Globals(), state);
        frm_.MainPaneFocus();
    }
    if (context.ScreenPointer)
        context.ScreenPointer(pointer);
    return failed;
}

bool MainFrmOpeners::LoanShow(ActionRecord& Rec) {
    return loanCommand(Rec, "LoanShow", QStringLiteral("LoanShow"), {Rec.ActionArg});
}

bool MainFrmOpeners::LoanOutOfCatalog(ActionRecord& Rec) {
    return loanCommand(Rec, "LoanOutOfCatalog", QStringLiteral("LoanExecute"), {QString(), 0});
}

bool MainFrmOpeners::RecordLoan(bool Refresh) {
    const QString source = QStringLiteral("MainFrm.RecordLoan");
    qlcGlobals& globals = frm_.Globals();
    qlcRecord* record = TopRecord(frm_);
    if (record == nullptr || globals.Registry == nullptr) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("MainFrm", "Non è mostrata nessuna notizia."));
        DvRtxExtra::ErrorRecord(source);
        (void)qlcModule::DispError(globals, {}, kStyleExclamation);
        return false;
    }
    BrowserPane& pane = frm_.Window().HtmlWeb();
    const KxRegSvr::Database* database = frm_.OpenDatabase({});
    const KxRegSvr::TableDef* table = nullptr;
    if (database != nullptr && database->Tables.Exists(record->Name))
        table = database->Tables.Item(record->Name)->get();
    // The tips pane follows the loan frame only when the table has a tips page of its own for
    // it and the view shows the tips pane.
    const bool loanTips = table != nullptr && !table->LoanTips.isEmpty() &&
                          table->LoanTips != table->TipsName &&
                          (frm_.FormFlags & MainFrmLayout::TipsPane) != 0;
    const bool wasVisible = record->LoanVisible;
    if (record->LoanVisible) {
        record->LoanVisible = false;
        frm_.HtmlWebByProgram = true;
        if (!Refresh) {
            pane.Navigate(QUrl::fromLocalFile(record->RecordFile));
            // The record's tips page is shown anew: showing the frame's current tips entry
            // again would keep the availability's tips beside the record.
            if (loanTips && !table->TipsName.isEmpty() && loanTipsShow(table->TipsName, false)) {
                (void)qlcModule::DispError(globals, {}, kStyleExclamation);
                return false;
            }
            loanOwned_ = false;
            return false;
        }
    }
    QString dbName;
    const qint32 shown = qlcModule::RecordLoanShow(
        loanContext(), *record, 0, dbName, false, table != nullptr ? table->LoanSortBy : QString(),
        table != nullptr ? table->LoanLinksOnly : QString());
    if (shown == -1)
        return false;
    if (shown != 0) {
        if (!LoanCallRunner::NoAnswer())
            (void)qlcModule::DispError(globals, {}, kStyleExclamation);
        return false;
    }
    record->LoanVisible = true;
    frm_.HtmlWebByProgram = true;
    pane.Navigate(QUrl::fromLocalFile(record->FrameFile));
    if (loanTips && loanTipsShow(table->LoanTips, wasVisible)) {
        (void)qlcModule::DispError(globals, {}, kStyleExclamation);
        return false;
    }
    loanOwned_ = true;
    return false;
}

bool MainFrmOpeners::loanTipsShow(const QString& TipsName, bool Replay) {
    BrowserPane* tips = frm_.Window().TipsWeb();
    if (tips == nullptr)
        return false;
    return qlcModule::TipShow(frm_.Globals(), frm_.Stack(), frm_.Idle(), TipsName, *tips, Replay);
}
