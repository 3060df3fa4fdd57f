/*
 * Carries out the window's actions by handing them to MainFrm or to the qlcModule procedures, and
 * fails the actions that need the browse and record views. A bool result is true on failure; the
 * numeric members that translate one give -1 for failure and 0 for success. Menu and help pages
 * run through one chain of steps that stops at the first failure, each step using what an earlier
 * one left in the action record, the navigation stack or the position. A language change sets the
 * session's language first, then refreshes the window's own texts, and finally shows the current
 * view again.
 */
#include "client/mainwindow/MainFrmOpeners.h"

#include <QCoreApplication>

#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/qlcModuleShell.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "platform/ui/UiLanguage.h"

namespace {

// The number the failures of the views' members are recorded with.
constexpr qint32 kErrWithoutViews = 20000;

// Openers write the activity record of a new (not replayed) action that asks for one.
void LogIfAsked(MainFrm& frm, const ActionRecord& rec) {
    // The action goes on even if the record can't be written: LogWrite records its own failure
    // when no session is open, and its result is dropped here.
    if ((rec.Flags & ActionFlag::Log) != 0 && !rec.Replay)
        (void)frm.LogWrite(rec);
}

// A member that only the views have: recorded under "MainFrm.<name>"; true.
bool WithoutViews(const char* name) {
    // The same source names both the raised error and its record, so a failed call can be traced
    // to the member that was asked for. The result is the constant true, which lets the bool
    // members return it directly.
    const QString source = NavigationErrors::MainFrmSource(name);
    Err::Raise(kErrWithoutViews, source,
               QCoreApplication::translate(
                   "MainFrm", "%1 richiede le viste del programma, che questa finestra non ha.")
                   .arg(QLatin1String(name)));
    DvRtxExtra::ErrorRecord(source);
    return true;
}

}  // namespace

bool MainFrmOpeners::OpenBrowse(ActionRecord&, qint32) {
    return WithoutViews("OpenBrowse");
}
qint32 MainFrmOpeners::OpenRecord(ActionRecord&) {
    // WithoutViews returns true, so this gives -1: the bool failure has to become a number for
    // callers that read a numeric result. ExecuteCmdBrowse and ExecuteCmdRecord do the same.
    return WithoutViews("OpenRecord") ? -1 : 0;
}
bool MainFrmOpeners::RecordLink(ActionRecord&) {
    return WithoutViews("RecordLink");
}
bool MainFrmOpeners::BrowseSetOps() {
    return WithoutViews("BrowseSetOps");
}
bool MainFrmOpeners::BrowseFind(const QString&, qint32, const QString&) {
    return WithoutViews("BrowseFind");
}
bool MainFrmOpeners::BrowseNavigate(qint32, qint32, const QString&) {
    return WithoutViews("BrowseNavigate");
}
bool MainFrmOpeners::RecordSelect(qint32) {
    return WithoutViews("RecordSelect");
}
bool MainFrmOpeners::BrowseExport(const QString&) {
    return WithoutViews("BrowseExport");
}
bool MainFrmOpeners::RecordViewExport(const QString&) {
    return WithoutViews("RecordViewExport");
}
qint16 MainFrmOpeners::ExecuteCmdBrowse(const QString&, const QString&, bool) {
    return WithoutViews("ExecuteCmdBrowse") ? -1 : 0;
}
qint16 MainFrmOpeners::ExecuteCmdRecord(const QString&, const QString&, bool) {
    return WithoutViews("ExecuteCmdRecord") ? -1 : 0;
}
bool MainFrmOpeners::ExportHtml(BrowserPane*) {
    return WithoutViews("ExportHtml");
}

bool MainFrmOpeners::OpenMenu(ActionRecord& Rec, const QString& PageName) {
    qlcGlobals& globals = frm_.Globals();
    const ScreenPointerScope busy(globals.ScreenPointer, RunTime::PointerHourglass);
    LogIfAsked(frm_, Rec);
    qint32 position = 0;
    QString url;
    // The order matters. The null test guards the dereference in MenuOpen, MenuOpen sets the
    // position that MenuShow needs, and the window is configured before the page is shown. The tip
    // comes last, so a page that failed to show brings up no tip. Any true ends the chain and
    // leaves the later steps undone.
    if (globals.Registry == nullptr ||
        qlcModule::MenuOpen(frm_.Stack(), *globals.Registry, Rec, position) ||
        frm_.ConfigureMenu(Rec.ActionArg) ||
        qlcModule::MenuShow(globals, frm_.Stack(), frm_.Idle(), Rec, frm_.CaptionContext(),
                            position, frm_.Window().HtmlWeb(), url, PageName) ||
        frm_.TipShow(Rec.Replay)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.OpenMenu"), 4);
        return true;
    }
    // Reached only after every step succeeded; a failed open returns earlier and leaves the focus
    // alone.
    RowPicFocus();
    return false;
}

bool MainFrmOpeners::OpenHelp(ActionRecord& Rec) {
    qlcGlobals& globals = frm_.Globals();
    const ScreenPointerScope busy(globals.ScreenPointer, RunTime::PointerHourglass);
    LogIfAsked(frm_, Rec);
    qint32 position = 0;
    // Same sequence as OpenMenu, but without a registry test of its own, because HelpOpen and
    // HelpShow receive the whole globals and nothing here dereferences the registry.
    if (qlcModule::HelpOpen(globals, frm_.Stack(), Rec, position) ||
        frm_.ConfigureHelp(Rec.ActionArg) ||
        qlcModule::HelpShow(globals, frm_.Stack(), frm_.Idle(), Rec, frm_.CaptionContext(),
                            position, frm_.Window().HtmlWeb()) ||
        frm_.TipShow(Rec.Replay)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.OpenHelp"), 4);
        return true;
    }
    RowPicFocus();
    return false;
}

bool MainFrmOpeners::NavigateExecute(const QString& PageRef) {
    return qlcModule::NavigateExecute(frm_.Stack(), frm_.Idle(), frm_.Window().HtmlWeb(), PageRef);
}

bool MainFrmOpeners::Back(qint32 Steps) {
    return frm_.Back(Steps);
}

bool MainFrmOpeners::OpenWebClient(ActionRecord& Rec) {
    // Logged before the pane is opened, so an attempt that fails afterwards still has its activity
    // record.
    LogIfAsked(frm_, Rec);
    return frm_.OpenWebClient(Rec);
}

qint16 MainFrmOpeners::ExecuteCmdWebClient(const QString& Cmd, const QString& Arg,
                                           bool FromKeyboard) {
    return frm_.ExecuteCmdWebClient(Cmd, Arg, FromKeyboard);
}

void MainFrmOpeners::WebClientClose() {
    frm_.WebClientClose();
}

qint32 MainFrmOpeners::LoanServerAdd() {
    QString loadLog;
    // The procedure's true for failure becomes -1. The text it may leave in loadLog is not passed
    // on to the caller.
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
    // Any nonzero answer counts as failure, so -1 and 1 both come back as true; the exact code is
    // lost to callers of this member.
    return frm_.ExecuteCmd(Cmd, Arg, FromKeyboard) != 0;
}

bool MainFrmOpeners::DbSelect(ActionRecord& Rec) {
    return frm_.DbSelect(Rec) != 0;
}

bool MainFrmOpeners::QueryExecute(ActionRecord& Rec, qint32 Mode) {
    // The frame only distinguishes zero from nonzero: modes 1 and 2 both arrive as true.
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

bool MainFrmOpeners::HelpChmShow(const QString& PageName) {
    return qlcModule::HelpChmShow(frm_.Globals(), PageName);
}

bool MainFrmOpeners::OtherDisp() {
    return frm_.OtherDisp();
}

bool MainFrmOpeners::HtmlSearch(bool NewSearch) {
    return frm_.HtmlSearch(frm_.Window().HtmlWeb(), NewSearch);
}

bool MainFrmOpeners::HtmlSearchIn(BrowserPane& Pane, bool NewSearch) {
    return frm_.HtmlSearch(Pane, NewSearch);
}

bool MainFrmOpeners::DocumentReplace(BrowserPane& Pane, const QString& FrameUrl, bool MainPane) {
    // The frame takes the flag before the address, the reverse of this member's order. No failure
    // is reported from here, so the result is false whatever happened.
    frm_.DocumentReplace(Pane, MainPane, FrameUrl);
    return false;
}

bool MainFrmOpeners::RecordMap(const QString& Arg) {
    // MainFrm::RecordMap takes a modifiable reference, so it gets a local copy; changes made to it
    // never reach the caller.
    QString arg = Arg;
    return frm_.RecordMap(arg);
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

// This member and the image openers below add no activity record here, unlike OpenMenu, OpenHelp
// and OpenWebClient.
bool MainFrmOpeners::OpenAdmin(ActionRecord& Rec) {
    return frm_.OpenAdmin(Rec);
}

bool MainFrmOpeners::OpenImage(ActionRecord& Rec) {
    return frm_.OpenImage(Rec);
}

bool MainFrmOpeners::OpenImageUM(ActionRecord& Rec) {
    return frm_.OpenImageUM(Rec);
}

bool MainFrmOpeners::OpenImageList(ActionRecord& Rec) {
    return frm_.OpenImageList(Rec);
}

qint16 MainFrmOpeners::ExecuteCmdImage(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    return frm_.ExecuteCmdImage(Cmd, Arg, FromKeyboard);
}

qint16 MainFrmOpeners::ExecuteCmdImageList(const QString& Cmd, const QString& Arg,
                                           bool FromKeyboard) {
    return frm_.ExecuteCmdImageList(Cmd, Arg, FromKeyboard);
}

bool MainFrmOpeners::LanguageChange(ActionRecord& Rec) {
    const QString source = QStringLiteral("MainFrm.LanguageChange");
    qlcGlobals& globals = frm_.Globals();
    // The activity record is written for a replay too.
    if ((Rec.Flags & ActionFlag::Log) != 0)
        (void)frm_.LogWrite(Rec);
    // Tested after the logging because LogWrite's result is ignored: without a session it fails
    // too, and control still arrives here, where User() would dereference null.
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    // The interface language is taken from the user's LanguageCode after SetLanguage, not from the
    // argument, so both follow what the session stored. If SetLanguage fails, the interface
    // language is not touched.
    if (registry->User().SetLanguage(Rec.ActionArg) ||
        UiLanguage::Use(registry->User().LanguageCode)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    // The toolbars' faces carry the buttons' captions, and the key rows have tool tips of the
    // session's texts: a reader who changed the language reads them in the new one from now on.
    if (frm_.FacesRedraw()) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    frm_.TipTextsLoad();
    // The confirmation comes in the new language.
    const QString text = KxRtxOle::Utility::FormatMessage(
        modAppMsg::AppMessage(registry, QStringLiteral("32742=LNG OK MSG")),
        registry->User().LanguageCode);
    (void)qlcModule::DispMessage(globals, text, kStyleInformation);
    // A virtual call, so a derived class can show its own views again. Failures inside it are
    // recorded here, under LanguageChange's name.
    if (ViewLanguageShow()) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    return false;
}

bool MainFrmOpeners::ViewLanguageShow() {
    const qcliStack* top = qlcModule::StackTop(frm_.Stack());
    // With nothing on the stack there is no view to show again, which counts as success.
    if (top == nullptr)
        return false;
    if (top->Action == ActionNo::Query)
        return frm_.QueryLanguageShow();
    // Safe for other actions as well: MenuLanguageShow returns false without doing anything unless
    // the top entry is a menu.
    return MenuLanguageShow();
}

bool MainFrmOpeners::MenuLanguageShow() {
    // The languages are offered on a menu's page: the menu view shown speaks the new language at
    // once, its page taken again from the new language's file in place of the old one.
    qlcModule::NavStack& stack = frm_.Stack();
    const qcliStack* top = qlcModule::StackTop(stack);
    qlcGlobals& globals = frm_.Globals();
    if (top == nullptr || top->Action != ActionNo::Menu || globals.Registry == nullptr)
        return false;
    ActionRecord rec;
    // The entry is read into rec before its address is deleted, since rec is what the page is
    // opened from again. The pointer top is not used after this line.
    if (qlcModule::StackTopGet(stack, rec) || qlcModule::StackDeleteUrl(stack))
        return true;
    // Clears the log bit alone and keeps the other flags, so the record handed to the steps below
    // no longer asks for an activity record.
    rec.Flags &= ~ActionFlag::Log;
    // The frame is there: the open step only picks the new language's file.
    rec.Replay = true;
    qint32 position = 0;
    QString url;
    if (qlcModule::MenuOpen(stack, *globals.Registry, rec, position) ||
        frm_.ConfigureMenu(rec.ActionArg)) {
        return true;
    }
    // Replay was set for the open step only. MenuShow must see a new showing, and TipShow gets the
    // matching false.
    rec.Replay = false;
    return qlcModule::MenuShow(globals, stack, frm_.Idle(), rec, frm_.CaptionContext(), position,
                               frm_.Window().HtmlWeb(), url, {}) ||
           frm_.TipShow(false);
}
