#pragma once

#include <QVariant>
#include <QVariantList>
#include <memory>

#include "client/loans/LoanContext.h"
#include "client/mainwindow/ActionOpeners.h"

class MainFrm;

// The window's own openers: menu and help pages in the main pane, the NAVIGATE page references,
// going back, finding in the page, starting programs, the loan servers. The browse, record and
// export members belong to the views, which install their openers over these; until they do (and
// after they remove them) those members fail, recorded under their own names.
class MainFrmOpeners : public ActionOpeners {
public:
    explicit MainFrmOpeners(MainFrm& frm) : frm_(frm) {}

    [[nodiscard]] bool OpenMenu(ActionRecord& Rec, const QString& PageName) override;
    [[nodiscard]] bool OpenHelp(ActionRecord& Rec) override;
    [[nodiscard]] bool NavigateExecute(const QString& PageRef) override;
    [[nodiscard]] bool Back(qint32 Steps) override;
    [[nodiscard]] bool DbSelect(ActionRecord& Rec) override;
    [[nodiscard]] bool OpenWebClient(ActionRecord& Rec) override;
    void WebClientClose() override;
    [[nodiscard]] qint16 ExecuteCmdWebClient(const QString& Cmd, const QString& Arg,
                                             bool FromKeyboard) override;
    [[nodiscard]] bool TipsBack() override;
    [[nodiscard]] bool TipVisible(bool Show) override;
    [[nodiscard]] bool ShellApplication(ActionRecord& Rec) override;
    // CLIENTSETUP and SHELLWIN.
    [[nodiscard]] bool ClientSetup() override;
    [[nodiscard]] bool ShellWindow() override;
    [[nodiscard]] bool RecordMap(const QString& Arg) override;
    // LANG: the reader's language becomes Rec.ActionArg, confirmed in it; the page shown stays.
    [[nodiscard]] bool LanguageChange(ActionRecord& Rec) override;
    // ADMIN and the image views: MainFrm's own.
    [[nodiscard]] bool OpenAdmin(ActionRecord& Rec) override;
    [[nodiscard]] bool OpenImage(ActionRecord& Rec) override;
    [[nodiscard]] bool OpenImageUM(ActionRecord& Rec) override;
    [[nodiscard]] bool OpenImageList(ActionRecord& Rec) override;
    [[nodiscard]] qint16 ExecuteCmdImage(const QString& Cmd, const QString& Arg,
                                         bool FromKeyboard) override;
    [[nodiscard]] qint16 ExecuteCmdImageList(const QString& Cmd, const QString& Arg,
                                             bool FromKeyboard) override;
    [[nodiscard]] bool ExecuteCmd(const QString& Cmd, const QString& Arg,
                                  bool FromKeyboard) override;
    // LOANSTART and LOANQUIT: the current database's loan server.
    [[nodiscard]] qint32 LoanServerAdd() override;
    [[nodiscard]] bool LoanServerRemove() override;
    [[nodiscard]] bool LoanServersReload() override;
    void LoanServersClear() override;
    // LOANACTION: reads the loan form of the page shown and posts it as a transaction. The page
    // answers later: the transaction runs then, and its failure takes the critical-error path.
    // A post while the previous one still waits for its page is dropped.
    [[nodiscard]] bool LoanActionClient(ActionRecord& Rec) override;
    // LOANIC, LOANSHOW, LOANOOC and the availability page of the current record.
    [[nodiscard]] bool LoanInCatalog(ActionRecord& Rec) override;
    [[nodiscard]] bool LoanShow(ActionRecord& Rec) override;
    [[nodiscard]] bool LoanOutOfCatalog(ActionRecord& Rec) override;
    [[nodiscard]] bool RecordLoan(bool Refresh) override;
    // The current record view shows its availability page.
    bool LoanOwned() const { return loanOwned_; }
    void LoanOwnedClear() override { loanOwned_ = false; }
    // LOANACTION's second half: `Page` is what the loan form's script gave back. True on failure
    // (recorded as "MainFrm.LoanActionClient").
    [[nodiscard]] bool LoanActionContinue(ActionRecord& Rec, const QVariant& Page);
    // Query pages: MainFrm's own.
    [[nodiscard]] bool QueryExecute(ActionRecord& Rec, qint32 Mode) override;
    [[nodiscard]] bool QueryResult(ActionRecord& Rec) override;
    [[nodiscard]] bool QueryExecuteScript(bool SaveOnly) override;
    [[nodiscard]] bool OpenQuery(ActionRecord& Rec, const QString& BackFile) override;
    [[nodiscard]] bool QueryResultScript() override;
    [[nodiscard]] bool QueryRefresh() override;
    [[nodiscard]] bool HtmlSearch(bool NewSearch) override;
    [[nodiscard]] bool HtmlSearchIn(BrowserPane& Pane, bool NewSearch) override;
    [[nodiscard]] bool OtherDisp() override;
    [[nodiscard]] bool HelpChmShow(const QString& PageName) override;
    [[nodiscard]] bool DocumentReplace(BrowserPane& Pane, const QString& FrameUrl,
                                       bool MainPane) override;

    // The views' members: a window without its views fails them.
    [[nodiscard]] bool OpenBrowse(ActionRecord& Rec, qint32 BrowseOptions) override;
    [[nodiscard]] qint32 OpenRecord(ActionRecord& Rec) override;
    [[nodiscard]] bool RecordLink(ActionRecord& Rec) override;
    [[nodiscard]] bool BrowseSetOps() override;
    [[nodiscard]] bool BrowseFind(const QString& Key, qint32 Mode, const QString& Text) override;
    [[nodiscard]] bool BrowseNavigate(qint32 Move, qint32 Flags, const QString& Text) override;
    [[nodiscard]] bool RecordSelect(qint32 Mode) override;
    [[nodiscard]] bool BrowseExport(const QString& Arg) override;
    [[nodiscard]] bool RecordViewExport(const QString& Arg) override;
    [[nodiscard]] qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard) override;
    [[nodiscard]] qint16 ExecuteCmdRecord(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard) override;
    [[nodiscard]] bool ExportHtml(BrowserPane* Pane) override;

protected:
    // After LANG: the view on screen shows itself again in the new language (a menu or a query
    // page from the new language's file, the query form keeping what the reader typed). True on
    // failure.
    [[nodiscard]] virtual bool ViewLanguageShow();
    MainFrm& Frm() { return frm_; }

private:
    // ViewLanguageShow of a menu view.
    [[nodiscard]] bool MenuLanguageShow();
    // The loans procedures' context: the session's, with the window's idle clock and font.
    LoanContext loanContext() const;
    // LOANSHOW and LOANOOC: one command to the server while the frame stands still.
    bool loanCommand(ActionRecord& Rec, const char* procedure, const QString& command,
                     QVariantList values);

    // Shows the table's tips page `TipsName` beside the record; true on failure.
    bool loanTipsShow(const QString& TipsName, bool Replay);

    MainFrm& frm_;
    bool loanOwned_ = false;
    // The page the loan servers write the answers of posted transactions into; named on the
    // first post and kept for the window's life.
    QString loanPage_;
    // A posted loan form waits for its page; each post has its number, so a late answer of an
    // abandoned one is dropped.
    bool loanPostBusy_ = false;
    quint32 loanPostRequest_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
