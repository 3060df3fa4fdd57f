#include "client/mainwindow/MainFrmOpeners.h"

#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/qlcModuleShell.h"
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
        frm_.ConfigureMenu(Rec.ActionArg) ||
        qlcModule::MenuShow(globals, frm_.Stack(), frm_.Idle(), Rec, frm_.CaptionContext(),
                            position, frm_.Window().HtmlWeb(), url, PageName) ||
        frm_.TipShow(Rec.Replay)) {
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
        frm_.ConfigureHelp(Rec.ActionArg) ||
        qlcModule::HelpShow(globals, frm_.Stack(), frm_.Idle(), Rec, frm_.CaptionContext(),
                            position, frm_.Window().HtmlWeb()) ||
        frm_.TipShow(Rec.Replay)) {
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

bool MainFrmOpeners::OpenWebClient(ActionRecord& Rec) {
    if (frm_.OpenWebClient(Rec))
        return true;
    LogIfAsked(frm_, Rec);
    return false;
}

void MainFrmOpeners::WebClientClose() {
    frm_.WebClientClose();
}

qint32 MainFrmOpeners::LoanServerAdd() {
    QString loadLog;
    return qlcModule::LoanServerAdd(frm_.Globals().Loans, {}, false, loadLog, 0) ? -1 : 0;
}

bool MainFrmOpeners::LoanServerRemove() {
    return qlcModule::LoanServerRemove(frm_.Globals().Loans, {});
}

bool MainFrmOpeners::TipsBack() {
    return frm_.TipsBack();
}

bool MainFrmOpeners::TipVisible(bool Show) {
    return frm_.TipVisible(Show);
}

bool MainFrmOpeners::ExecuteCmd(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    return frm_.ExecuteCmd(Cmd, Arg, FromKeyboard) != 0;
}

bool MainFrmOpeners::DbSelect(ActionRecord& Rec) {
    return frm_.DbSelect(Rec) != 0;
}

bool MainFrmOpeners::QueryExecute(ActionRecord& Rec, qint32 Mode) {
    return frm_.QueryExecute(Rec, Mode != 0);
}

bool MainFrmOpeners::QueryResult(ActionRecord& Rec) {
    return frm_.QueryResult(Rec);
}

bool MainFrmOpeners::QueryExecuteScript(bool SaveOnly) {
    return frm_.QueryExecuteScript(SaveOnly);
}

bool MainFrmOpeners::OpenQuery(ActionRecord& Rec, const QString& BackFile) {
    return frm_.OpenQuery(Rec, BackFile);
}

bool MainFrmOpeners::QueryResultScript() {
    return frm_.QueryResultScript();
}

bool MainFrmOpeners::QueryRefresh() {
    return frm_.QueryRefresh();
}

bool MainFrmOpeners::HtmlSearch(bool NewSearch) {
    return frm_.HtmlSearch(frm_.Window().HtmlWeb(), NewSearch);
}

bool MainFrmOpeners::DocumentReplace(BrowserPane& Pane, const QString& FrameUrl, bool MainPane) {
    // The pages of a frameset keep their placeholders: only a document on its own is filled.
    if (FrameUrl.isEmpty())
        frm_.DocumentReplace(Pane, MainPane);
    return false;
}

bool MainFrmOpeners::ShellApplication(ActionRecord& Rec) {
    return qlcModule::ShellApplication(frm_, Rec, frm_.Globals().Frame);
}

bool MainFrmOpeners::ClientSetup() {
    return frm_.ClientSetup() != 0;
}

bool MainFrmOpeners::ShellWindow() {
    return frm_.ShellWindow() != 0;
}
