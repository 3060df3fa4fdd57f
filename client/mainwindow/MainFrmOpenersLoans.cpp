#include <QUrl>

#include "client/database/qlcRecord.h"
#include "client/loans/qlcModuleLoanPage.h"
#include "client/loans/qlcModuleLoanRequest.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qcliStack.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

constexpr qint32 kStyleExclamation = 48;
constexpr qint32 kPointerDefault = 0;

void LogIfAsked(MainFrm& frm, const ActionRecord& rec) {
    if ((rec.Flags & ActionFlag::Log) != 0 && !rec.Replay)
        (void)frm.LogWrite(rec);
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

bool MainFrmOpeners::LoanInCatalog(ActionRecord& Rec) {
    LogIfAsked(frm_, Rec);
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
                       QStringLiteral("No record is shown."));
            DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.LoanInCatalog"));
        } else {
            failed = qlcModule::RecordLoanRequest(context, *record, request.trimmed().toInt(), {},
                                                  summary, copy.trimmed().toInt(), answer);
        }
        if (!failed)
            (void)RecordLoan(true);
        else
            (void)qlcModule::DispError(globals, {}, kStyleExclamation);
    }
    if (context.ScreenPointer)
        context.ScreenPointer(kPointerDefault);
    return false;
}

bool MainFrmOpeners::loanCommand(ActionRecord& Rec, const char* procedure, const QString& command,
                                 QVariantList values) {
    LogIfAsked(frm_, Rec);
    const LoanContext context = loanContext();
    const qint32 pointer = context.ScreenPointer ? context.ScreenPointer(11) : 0;
    bool failed = true;
    qint32 flags = 0;
    if (!qlcModule::LoanIsActive(context, {}, flags)) {
        context.Show(context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")),
                     kStyleExclamation);
        failed = false;
    } else {
        if (context.FrameEnable)
            context.FrameEnable(false);
        const std::optional<QVariant> answer =
            qlcModule::LoanServerCall(context, {}, command, values);
        if (answer) {
            if (context.IdleReset)
                context.IdleReset();
            failed = false;
        } else {
            DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.") + QLatin1String(procedure), 4);
        }
        if (context.FrameEnable)
            context.FrameEnable(true);
        frm_.Window().TakeFocus();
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
        Err::Raise(20000, source, QStringLiteral("No record is shown."));
        DvRtxExtra::ErrorRecord(source);
        (void)qlcModule::DispError(globals, {}, kStyleExclamation);
        return false;
    }
    BrowserPane& pane = frm_.Window().HtmlWeb();
    if (record->LoanVisible) {
        record->LoanVisible = false;
        frm_.HtmlWebByProgram = true;
        if (!Refresh) {
            pane.Navigate(QUrl::fromLocalFile(record->RecordFile));
            loanOwned_ = false;
            return false;
        }
    }
    const KxRegSvr::Database* database = globals.Registry->CurrentDatabase();
    const KxRegSvr::TableDef* table = nullptr;
    if (database != nullptr && database->Tables.Exists(record->Name))
        table = database->Tables.Item(record->Name)->get();
    QString dbName;
    const qint32 shown = qlcModule::RecordLoanShow(
        loanContext(), *record, 0, dbName, false, table != nullptr ? table->LoanSortBy : QString(),
        table != nullptr ? table->LoanLinksOnly : QString());
    if (shown == -1)
        return false;
    if (shown != 0) {
        (void)qlcModule::DispError(globals, {}, kStyleExclamation);
        return false;
    }
    record->LoanVisible = true;
    frm_.HtmlWebByProgram = true;
    pane.Navigate(QUrl::fromLocalFile(record->FrameFile));
    loanOwned_ = true;
    return false;
}
