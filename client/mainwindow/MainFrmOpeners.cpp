#include "client/mainwindow/MainFrmOpeners.h"

#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qlcModulePages.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"

namespace {

// Openers write the activity record of a new (not replayed) action that asks for one.
void LogIfAsked(MainFrm& frm, const ActionRecord& rec) {
    if ((rec.Flags & ActionFlag::Log) != 0 && !rec.Replay)
        (void)frm.LogWrite(rec);
}

}  // namespace

bool MainFrmOpeners::OpenMenu(ActionRecord& Rec, const QString& PageName) {
    qlcGlobals& globals = frm_.Globals();
    qint32 position = 0;
    QString url;
    if (globals.Registry == nullptr ||
        qlcModule::MenuOpen(frm_.Stack(), *globals.Registry, Rec, position) ||
        qlcModule::MenuShow(globals, frm_.Stack(), frm_.Idle(), Rec, frm_.CaptionContext(),
                            position, frm_.Window().HtmlWeb(), url, PageName)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.OpenMenu"), 4);
        return true;
    }
    LogIfAsked(frm_, Rec);
    return false;
}

bool MainFrmOpeners::OpenHelp(ActionRecord& Rec) {
    qlcGlobals& globals = frm_.Globals();
    qint32 position = 0;
    if (qlcModule::HelpOpen(globals, frm_.Stack(), Rec, position) ||
        qlcModule::HelpShow(globals, frm_.Stack(), frm_.Idle(), Rec, frm_.CaptionContext(),
                            position, frm_.Window().HtmlWeb())) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.OpenHelp"), 4);
        return true;
    }
    LogIfAsked(frm_, Rec);
    return false;
}

bool MainFrmOpeners::NavigateExecute(const QString& PageRef) {
    return qlcModule::NavigateExecute(frm_.Stack(), frm_.Idle(), frm_.Window().HtmlWeb(), PageRef);
}

bool MainFrmOpeners::Back(qint32 Steps) {
    return frm_.Back(Steps);
}

qint32 MainFrmOpeners::LoanServerAdd() {
    QString loadLog;
    return qlcModule::LoanServerAdd(frm_.Globals().Loans, {}, false, loadLog, 0) ? -1 : 0;
}

bool MainFrmOpeners::LoanServerRemove() {
    return qlcModule::LoanServerRemove(frm_.Globals().Loans, {});
}

bool MainFrmOpeners::ExecuteCmd(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    return frm_.ExecuteCmd(Cmd, Arg, FromKeyboard) != 0;
}
