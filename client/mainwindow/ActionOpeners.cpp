/*
 * Provides bodies for the program's actions that carry nothing out. Apart from DocumentReplace,
 * each one passes its own name to NotAvailable, which raises and records an error, and then
 * reports failure to its caller. Methods returning bool report it as true, those returning a
 * number as -1. The arguments are ignored throughout, so no action record or pane is changed.
 */
#include "client/mainwindow/ActionOpeners.h"

#include "client/navigation/ActionRecord.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

namespace {
// The one number for all these actions; they differ by source and text.
constexpr qint32 kErrNotAvailable = 20000;
}

// Builds both texts from `name`: "OpenMenu" gives the source "MainFrm.OpenMenu" and the message
// "OpenMenu is not available yet in this program." The result is always true, so that a caller can
// return it directly as its failure flag.
bool ActionOpeners::NotAvailable(const char* name) {
    const QString source = QStringLiteral("MainFrm.") + QLatin1String(name);
    // Raised before ErrorRecord, which is given only the source and so depends on the pending
    // error for number and text.
    Err::Raise(kErrNotAvailable, source,
               QStringLiteral("%1 is not available yet in this program.").arg(QLatin1String(name)));
    DvRtxExtra::ErrorRecord(source);
    return true;
}

// The name passed on is repeated by hand here and below; a renamed method needs its text changed
// too, or the error names the wrong action.
bool ActionOpeners::OpenMenu(ActionRecord&, const QString&) {
    return NotAvailable("OpenMenu");
}
bool ActionOpeners::OpenBrowse(ActionRecord&, qint32) {
    return NotAvailable("OpenBrowse");
}
bool ActionOpeners::OpenHelp(ActionRecord&) {
    return NotAvailable("OpenHelp");
}
// Returning the bool itself would give 1; the conditional turns failure into -1. As NotAvailable
// always returns true, the 0 is not reached.
qint32 ActionOpeners::OpenRecord(ActionRecord&) {
    return NotAvailable("OpenRecord") ? -1 : 0;
}
bool ActionOpeners::OpenQuery(ActionRecord&, const QString&) {
    return NotAvailable("OpenQuery");
}
bool ActionOpeners::OpenAdmin(ActionRecord&) {
    return NotAvailable("OpenAdmin");
}
bool ActionOpeners::LanguageChange(ActionRecord&) {
    return NotAvailable("LanguageChange");
}
bool ActionOpeners::OpenWebClient(ActionRecord&) {
    return NotAvailable("OpenWebClient");
}
bool ActionOpeners::OpenImage(ActionRecord&) {
    return NotAvailable("OpenImage");
}
bool ActionOpeners::OpenImageUM(ActionRecord&) {
    return NotAvailable("OpenImageUM");
}
bool ActionOpeners::OpenImageList(ActionRecord&) {
    return NotAvailable("OpenImageList");
}
bool ActionOpeners::QueryExecute(ActionRecord&, qint32) {
    return NotAvailable("QueryExecute");
}
bool ActionOpeners::QueryResult(ActionRecord&) {
    return NotAvailable("QueryResult");
}
// Has no action record, yet fails the same way, since NotAvailable needs nothing but the name.
bool ActionOpeners::QueryExecuteScript(bool) {
    return NotAvailable("QueryExecuteScript");
}
bool ActionOpeners::RecordLink(ActionRecord&) {
    return NotAvailable("RecordLink");
}
bool ActionOpeners::BrowseSetOps() {
    return NotAvailable("BrowseSetOps");
}
bool ActionOpeners::BrowseFind(const QString&, qint32, const QString&) {
    return NotAvailable("BrowseFind");
}
bool ActionOpeners::BrowseNavigate(qint32, qint32, const QString&) {
    return NotAvailable("BrowseNavigate");
}
bool ActionOpeners::RecordSelect(qint32) {
    return NotAvailable("RecordSelect");
}
bool ActionOpeners::BrowseExport(const QString&) {
    return NotAvailable("BrowseExport");
}
bool ActionOpeners::RecordViewExport(const QString&) {
    return NotAvailable("RecordViewExport");
}
// The exception: it returns false and neither raises nor records anything, so a caller sees no
// error and the pane keeps its content.
bool ActionOpeners::DocumentReplace(BrowserPane&, const QString&, bool) {
    return false;
}
bool ActionOpeners::RecordMap(const QString&) {
    return NotAvailable("RecordMap");
}
bool ActionOpeners::LoanOutOfCatalog(ActionRecord&) {
    return NotAvailable("LoanOutOfCatalog");
}
bool ActionOpeners::LoanInCatalog(ActionRecord&) {
    return NotAvailable("LoanInCatalog");
}
bool ActionOpeners::LoanShow(ActionRecord&) {
    return NotAvailable("LoanShow");
}
bool ActionOpeners::LoanActionClient(ActionRecord&) {
    return NotAvailable("LoanActionClient");
}
// Does not reach the function of the same name in qlcModule, and reports differently: -1 for
// failure here, true there.
qint32 ActionOpeners::LoanServerAdd() {
    return NotAvailable("LoanServerAdd") ? -1 : 0;
}
bool ActionOpeners::LoanServerRemove() {
    return NotAvailable("LoanServerRemove");
}
bool ActionOpeners::LoanServersReload() {
    return NotAvailable("LoanServersReload");
}
// No loan request is sent; the flag is not looked at.
bool ActionOpeners::RecordLoan(bool) {
    return NotAvailable("RecordLoan");
}
bool ActionOpeners::ExecuteCmd(const QString&, const QString&, bool) {
    return NotAvailable("ExecuteCmd");
}
bool ActionOpeners::Back(qint32) {
    return NotAvailable("Back");
}
bool ActionOpeners::ShellApplication(ActionRecord&) {
    return NotAvailable("ShellApplication");
}
bool ActionOpeners::DbSelect(ActionRecord&) {
    return NotAvailable("DbSelect");
}
bool ActionOpeners::ClientSetup() {
    return NotAvailable("ClientSetup");
}
bool ActionOpeners::ShellWindow() {
    return NotAvailable("ShellWindow");
}
bool ActionOpeners::NavigateExecute(const QString&) {
    return NotAvailable("NavigateExecute");
}
// The five ExecuteCmd variants from here on return a 16-bit number, with -1 for failure, while
// ExecuteCmd itself returns true.
qint16 ActionOpeners::ExecuteCmdBrowse(const QString&, const QString&, bool) {
    return NotAvailable("ExecuteCmdBrowse") ? -1 : 0;
}
qint16 ActionOpeners::ExecuteCmdRecord(const QString&, const QString&, bool) {
    return NotAvailable("ExecuteCmdRecord") ? -1 : 0;
}
qint16 ActionOpeners::ExecuteCmdImage(const QString&, const QString&, bool) {
    return NotAvailable("ExecuteCmdImage") ? -1 : 0;
}
qint16 ActionOpeners::ExecuteCmdImageList(const QString&, const QString&, bool) {
    return NotAvailable("ExecuteCmdImageList") ? -1 : 0;
}
qint16 ActionOpeners::ExecuteCmdWebClient(const QString&, const QString&, bool) {
    return NotAvailable("ExecuteCmdWebClient") ? -1 : 0;
}
// The pane pointer is not followed, so null gives the same result as a real pane.
bool ActionOpeners::ExportHtml(BrowserPane*) {
    return NotAvailable("ExportHtml");
}
bool ActionOpeners::HtmlSearch(bool) {
    return NotAvailable("HtmlSearch");
}
bool ActionOpeners::HtmlSearchIn(BrowserPane&, bool) {
    return NotAvailable("HtmlSearchIn");
}
bool ActionOpeners::OtherDisp() {
    return NotAvailable("OtherDisp");
}
bool ActionOpeners::QueryResultScript() {
    return NotAvailable("QueryResultScript");
}
bool ActionOpeners::QueryRefresh() {
    return NotAvailable("QueryRefresh");
}
bool ActionOpeners::TipsBack() {
    return NotAvailable("TipsBack");
}
bool ActionOpeners::TipVisible(bool) {
    return NotAvailable("TipVisible");
}
// The text is ignored, so an empty one fails in the same way.
bool ActionOpeners::HelpChmShow(const QString&) {
    return NotAvailable("HelpChmShow");
}
