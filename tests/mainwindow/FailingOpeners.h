/*
 * A base for test doubles of ActionOpeners: a test derives from it and overrides the members its
 * scenario needs. The other members hand their own name to the shared fail(), which raises and
 * records an error and returns true, the failure value of the bool members. Members with a numeric
 * result turn that into -1. DocumentReplace stays out of this scheme and reports success.
 */
#pragma once

#include <QString>

#include "client/mainwindow/ActionOpeners.h"
#include "client/navigation/ActionRecord.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

// The openers of a test that overrides only what it drives: every other member fails, recorded
// under "MainFrm.<name>" (error 20000), so an action the test did not expect takes the
// critical-error path. The page filler fills nothing.
class FailingOpeners : public ActionOpeners {
public:
    // The text given to fail() repeats the member's name and becomes part of the recorded source,
    // so renaming a member means changing its text too. A new pure virtual function in
    // ActionOpeners needs an entry here as well, or neither this class nor the doubles derived
    // from it can be instantiated.
    bool OpenMenu(ActionRecord&, const QString&) override { return fail("OpenMenu"); }
    bool OpenBrowse(ActionRecord&, qint32) override { return fail("OpenBrowse"); }
    bool OpenHelp(ActionRecord&) override { return fail("OpenHelp"); }
    // Returning the true of fail() directly would convert it to 1. The conditional maps it to -1
    // instead; the 0 is there for the form only, since fail() has no path that returns false.
    qint32 OpenRecord(ActionRecord&) override { return fail("OpenRecord") ? -1 : 0; }
    bool OpenQuery(ActionRecord&, const QString&) override { return fail("OpenQuery"); }
    bool OpenAdmin(ActionRecord&) override { return fail("OpenAdmin"); }
    bool LanguageChange(ActionRecord&) override { return fail("LanguageChange"); }
    bool OpenWebClient(ActionRecord&) override { return fail("OpenWebClient"); }
    bool OpenImage(ActionRecord&) override { return fail("OpenImage"); }
    bool OpenImageUM(ActionRecord&) override { return fail("OpenImageUM"); }
    bool OpenImageList(ActionRecord&) override { return fail("OpenImageList"); }
    bool QueryExecute(ActionRecord&, qint32) override { return fail("QueryExecute"); }
    bool QueryResult(ActionRecord&) override { return fail("QueryResult"); }
    bool QueryExecuteScript(bool) override { return fail("QueryExecuteScript"); }
    bool RecordLink(ActionRecord&) override { return fail("RecordLink"); }
    bool BrowseSetOps() override { return fail("BrowseSetOps"); }
    bool BrowseFind(const QString&, qint32, const QString&) override { return fail("BrowseFind"); }
    bool BrowseNavigate(qint32, qint32, const QString&) override { return fail("BrowseNavigate"); }
    bool RecordSelect(qint32) override { return fail("RecordSelect"); }
    bool BrowseExport(const QString&) override { return fail("BrowseExport"); }
    bool RecordViewExport(const QString&) override { return fail("RecordViewExport"); }
    // Returns false, which is success, and leaves the pane and the text alone. A scenario that
    // fills a page on its way thus needs no override, but a test that wants to see the page's
    // content has to supply one.
    bool DocumentReplace(BrowserPane&, const QString&, bool) override { return false; }
    bool RecordMap(const QString&) override { return fail("RecordMap"); }
    bool LoanOutOfCatalog(ActionRecord&) override { return fail("LoanOutOfCatalog"); }
    bool LoanInCatalog(ActionRecord&) override { return fail("LoanInCatalog"); }
    bool LoanShow(ActionRecord&) override { return fail("LoanShow"); }
    bool LoanActionClient(ActionRecord&) override { return fail("LoanActionClient"); }
    // Numeric like OpenRecord, although LoanServerRemove beside it is a bool: failure is -1 here
    // and true there.
    qint32 LoanServerAdd() override { return fail("LoanServerAdd") ? -1 : 0; }
    bool LoanServerRemove() override { return fail("LoanServerRemove"); }
    bool LoanServersReload() override { return fail("LoanServersReload"); }
    bool RecordLoan(bool) override { return fail("RecordLoan"); }
    bool ExecuteCmd(const QString&, const QString&, bool) override { return fail("ExecuteCmd"); }
    bool Back(qint32) override { return fail("Back"); }
    bool ShellApplication(ActionRecord&) override { return fail("ShellApplication"); }
    bool DbSelect(ActionRecord&) override { return fail("DbSelect"); }
    bool ClientSetup() override { return fail("ClientSetup"); }
    bool ShellWindow() override { return fail("ShellWindow"); }
    bool NavigateExecute(const QString&) override { return fail("NavigateExecute"); }
    // The ExecuteCmd variants from here on return a 16-bit number, so they fail with -1, whereas
    // ExecuteCmd itself fails with true. A double that overrides one must keep that type and
    // meaning.
    qint16 ExecuteCmdBrowse(const QString&, const QString&, bool) override {
        return fail("ExecuteCmdBrowse") ? -1 : 0;
    }
    qint16 ExecuteCmdRecord(const QString&, const QString&, bool) override {
        return fail("ExecuteCmdRecord") ? -1 : 0;
    }
    qint16 ExecuteCmdImage(const QString&, const QString&, bool) override {
        return fail("ExecuteCmdImage") ? -1 : 0;
    }
    qint16 ExecuteCmdImageList(const QString&, const QString&, bool) override {
        return fail("ExecuteCmdImageList") ? -1 : 0;
    }
    qint16 ExecuteCmdWebClient(const QString&, const QString&, bool) override {
        return fail("ExecuteCmdWebClient") ? -1 : 0;
    }
    // The pane is not looked at, so a null pointer fails in the same way as a real pane.
    bool ExportHtml(BrowserPane*) override { return fail("ExportHtml"); }
    bool HtmlSearch(bool) override { return fail("HtmlSearch"); }
    bool HtmlSearchIn(BrowserPane&, bool) override { return fail("HtmlSearchIn"); }
    bool OtherDisp() override { return fail("OtherDisp"); }
    bool QueryResultScript() override { return fail("QueryResultScript"); }
    bool QueryRefresh() override { return fail("QueryRefresh"); }
    bool TipsBack() override { return fail("TipsBack"); }
    bool TipVisible(bool) override { return fail("TipVisible"); }
    bool HelpChmShow(const QString&) override { return fail("HelpChmShow"); }

protected:
    // Protected rather than private, so that a derived double can raise or compare the same
    // number.
    static constexpr qint32 kErrNotInTest = 20000;

    // Uses no object state. For "OpenMenu" the source becomes "MainFrm.OpenMenu" and the text
    // "OpenMenu is not part of this test."; the name must be a plain Latin-1 literal, as it is
    // read that way in both places.
    static bool fail(const char* name) {
        const QString source = QStringLiteral("MainFrm.") + QLatin1String(name);
        // Comes before ErrorRecord, which is passed nothing but the source: the number and the
        // text have to be set by then.
        Err::Raise(kErrNotInTest, source,
                   QStringLiteral("%1 is not part of this test.").arg(QLatin1String(name)));
        DvRtxExtra::ErrorRecord(source);
        // The constant true lets a bool member pass the result straight on as its own failure.
        return true;
    }
};
