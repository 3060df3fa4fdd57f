#pragma once

#include <QString>

class BrowserPane;
struct ActionRecord;

// What the action dispatcher (MainFrm::Configure) hands each action to: the view openers, the
// browse list, loans, the command router and the other windows. Each member that the running
// program does not have yet records error 20000 "... is not available yet" under its own name
// ("MainFrm.OpenImage" …) and fails, so an action that needs it takes the critical-error path and
// the program goes on; the views' engineers override the members as they build them. Boolean
// results are failure flags; the openers test the record's LOG bit and write the activity
// record themselves.
class ActionOpeners {
public:
    virtual ~ActionOpeners() = default;

    // Views.
    [[nodiscard]] virtual bool OpenMenu(ActionRecord& Rec, const QString& PageName);
    [[nodiscard]] virtual bool OpenBrowse(ActionRecord& Rec, qint32 BrowseOptions);
    [[nodiscard]] virtual bool OpenHelp(ActionRecord& Rec);
    // 0 when the record view opened.
    [[nodiscard]] virtual qint32 OpenRecord(ActionRecord& Rec);
    [[nodiscard]] virtual bool OpenQuery(ActionRecord& Rec, const QString& BackFile);
    [[nodiscard]] virtual bool OpenAdmin(ActionRecord& Rec);
    [[nodiscard]] virtual bool LanguageChange(ActionRecord& Rec);
    [[nodiscard]] virtual bool OpenWebClient(ActionRecord& Rec);
    [[nodiscard]] virtual bool OpenImage(ActionRecord& Rec);
    [[nodiscard]] virtual bool OpenImageUM(ActionRecord& Rec);
    [[nodiscard]] virtual bool OpenImageList(ActionRecord& Rec);

    // Query pages.
    [[nodiscard]] virtual bool QueryExecute(ActionRecord& Rec, qint32 Mode);
    [[nodiscard]] virtual bool QueryResult(ActionRecord& Rec);
    // Saves (SaveOnly) or runs the query form shown in the top frame.
    [[nodiscard]] virtual bool QueryExecuteScript(bool SaveOnly);

    // Browse list and records.
    [[nodiscard]] virtual bool RecordLink(ActionRecord& Rec);
    [[nodiscard]] virtual bool BrowseSetOps();
    [[nodiscard]] virtual bool BrowseFind(const QString& Key, qint32 Mode, const QString& Text);
    [[nodiscard]] virtual bool BrowseNavigate(qint32 Move, qint32 Flags, const QString& Text);
    [[nodiscard]] virtual bool RecordMap(const QString& Arg);
    // The character of a key press that goes to the browse list as "KEYBOARD" (its type-ahead
    // reads it); nothing without the browse list.
    virtual void KeyboardModeSet(qint32 KeyAscii) { (void)KeyAscii; }
    // Gives the focus back to the browse rows when they are shown; nothing without them.
    virtual void RowPicFocus() {}
    // After a layout: the row cursor off, the rows redrawn from the list's first key, the
    // current row kept inside the list, the row and page buttons set. Nothing without the
    // browse view. True on failure.
    [[nodiscard]] virtual bool BrowseRedraw() { return false; }
    // Toggles the selection of the record shown (mode 0) and refreshes its panel.
    [[nodiscard]] virtual bool RecordSelect(qint32 Mode);
    // EXPORT of the browse view (its keys or their records) and of the record view (the record
    // shown), with the command's argument.
    [[nodiscard]] virtual bool BrowseExport(const QString& Arg);
    [[nodiscard]] virtual bool RecordViewExport(const QString& Arg);

    // Pages.
    // Fills the placeholders of the page that completed in `Pane` (`FrameUrl`: of that frame
    // only; empty: the document); for the main pane (`MainPane`) the page's title becomes the
    // window's caption context. Without the page filler nothing is filled. True on failure.
    [[nodiscard]] virtual bool DocumentReplace(BrowserPane& Pane, const QString& FrameUrl,
                                               bool MainPane);
    // Closes the web-client pane; nothing when it is not open.
    virtual void WebClientClose() {}

    // Loans.
    [[nodiscard]] virtual bool LoanOutOfCatalog(ActionRecord& Rec);
    [[nodiscard]] virtual bool LoanInCatalog(ActionRecord& Rec);
    [[nodiscard]] virtual bool LoanShow(ActionRecord& Rec);
    [[nodiscard]] virtual bool LoanActionClient(ActionRecord& Rec);
    // 0 when the loan server of the current database started.
    [[nodiscard]] virtual qint32 LoanServerAdd();
    [[nodiscard]] virtual bool LoanServerRemove();
    // The administration's loan choices: every loan database's server attached anew (the
    // failures shown to the reader), and every server let go.
    [[nodiscard]] virtual bool LoanServersReload();
    virtual void LoanServersClear() {}
    // Shows (`Refresh`: again) or hides the availability page beside the current record.
    [[nodiscard]] virtual bool RecordLoan(bool Refresh);
    // The first page is shown anew: no record view shows its availability page any more.
    virtual void LoanOwnedClear() {}

    // The main window's own commands and windows.
    [[nodiscard]] virtual bool ExecuteCmd(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard);
    // Back `Steps` levels (history list) or one.
    [[nodiscard]] virtual bool Back(qint32 Steps);
    [[nodiscard]] virtual bool ShellApplication(ActionRecord& Rec);
    [[nodiscard]] virtual bool DbSelect(ActionRecord& Rec);
    [[nodiscard]] virtual bool ClientSetup();
    [[nodiscard]] virtual bool ShellWindow();
    // Command tables of the views built elsewhere: 0 done, -1 failed with the error recorded.
    [[nodiscard]] virtual qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg,
                                                  bool FromKeyboard);
    [[nodiscard]] virtual qint16 ExecuteCmdRecord(const QString& Cmd, const QString& Arg,
                                                  bool FromKeyboard);
    [[nodiscard]] virtual qint16 ExecuteCmdImage(const QString& Cmd, const QString& Arg,
                                                 bool FromKeyboard);
    [[nodiscard]] virtual qint16 ExecuteCmdImageList(const QString& Cmd, const QString& Arg,
                                                     bool FromKeyboard);
    [[nodiscard]] virtual qint16 ExecuteCmdWebClient(const QString& Cmd, const QString& Arg,
                                                     bool FromKeyboard);
    // Prints the page `Pane` shows (the main, tips or web-client pane; null when the view has
    // none).
    [[nodiscard]] virtual bool ExportHtml(BrowserPane* Pane);
    // Asks for a text and finds it in the main pane's page (NewSearch), or finds it again.
    [[nodiscard]] virtual bool HtmlSearch(bool NewSearch);
    // The same in the page of `Pane` (the tips pane's own FIND).
    [[nodiscard]] virtual bool HtmlSearchIn(BrowserPane& Pane, bool NewSearch);
    // The tools window: shows it and runs the tool chosen.
    [[nodiscard]] virtual bool OtherDisp();
    // Runs the query-result action with the page's "QRYRES" element.
    [[nodiscard]] virtual bool QueryResultScript();
    // Shows the query page again, its form refilled from the frame's query file.
    [[nodiscard]] virtual bool QueryRefresh();
    // The tips pane: back one page; shown or hidden.
    [[nodiscard]] virtual bool TipsBack();
    [[nodiscard]] virtual bool TipVisible(bool Show);
    // Opens the page's entry in the database's compiled help file.
    [[nodiscard]] virtual bool HelpChmShow(const QString& PageName);
    // Navigates the main pane to a page reference ("file@@flags@@target").
    [[nodiscard]] virtual bool NavigateExecute(const QString& PageRef);

protected:
    // Records "<name> is not available yet" under "MainFrm.<name>"; true.
    static bool NotAvailable(const char* name);
};
