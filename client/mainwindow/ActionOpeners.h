#pragma once

#include <QString>

class BrowserPane;
struct ActionRecord;

// What the action dispatcher (MainFrm::Configure) hands each action to: the view openers, the
// browse list, loans, the command router and the other windows. The window's own openers
// (MainFrmOpeners) and the views' (BrowseOpeners, ExportOpeners) implement it. Boolean results
// are failure flags; the openers test the record's LOG bit and write the activity record
// themselves.
class ActionOpeners {
public:
    virtual ~ActionOpeners() = default;

    // Views.
    [[nodiscard]] virtual bool OpenMenu(ActionRecord& Rec, const QString& PageName) = 0;
    [[nodiscard]] virtual bool OpenBrowse(ActionRecord& Rec, qint32 BrowseOptions) = 0;
    [[nodiscard]] virtual bool OpenHelp(ActionRecord& Rec) = 0;
    // 0 when the record view opened.
    [[nodiscard]] virtual qint32 OpenRecord(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool OpenQuery(ActionRecord& Rec, const QString& BackFile) = 0;
    [[nodiscard]] virtual bool OpenAdmin(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool LanguageChange(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool OpenWebClient(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool OpenImage(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool OpenImageUM(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool OpenImageList(ActionRecord& Rec) = 0;

    // Query pages.
    [[nodiscard]] virtual bool QueryExecute(ActionRecord& Rec, qint32 Mode) = 0;
    [[nodiscard]] virtual bool QueryResult(ActionRecord& Rec) = 0;
    // Saves (SaveOnly) or runs the query form shown in the top frame.
    [[nodiscard]] virtual bool QueryExecuteScript(bool SaveOnly) = 0;

    // Browse list and records.
    [[nodiscard]] virtual bool RecordLink(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool BrowseSetOps() = 0;
    [[nodiscard]] virtual bool BrowseFind(const QString& Key, qint32 Mode, const QString& Text) = 0;
    [[nodiscard]] virtual bool BrowseNavigate(qint32 Move, qint32 Flags, const QString& Text) = 0;
    [[nodiscard]] virtual bool RecordMap(const QString& Arg) = 0;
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
    [[nodiscard]] virtual bool RecordSelect(qint32 Mode) = 0;
    // EXPORT of the browse view (its keys or their records) and of the record view (the record
    // shown), with the command's argument.
    [[nodiscard]] virtual bool BrowseExport(const QString& Arg) = 0;
    [[nodiscard]] virtual bool RecordViewExport(const QString& Arg) = 0;

    // Pages.
    // Fills the placeholders of the page that completed in `Pane` (`FrameUrl`: of that frame
    // only; empty: the document); for the main pane (`MainPane`) the page's title becomes the
    // window's caption context. True on failure.
    [[nodiscard]] virtual bool DocumentReplace(BrowserPane& Pane, const QString& FrameUrl,
                                               bool MainPane) = 0;
    // Closes the web-client pane; nothing when it is not open.
    virtual void WebClientClose() {}

    // Loans.
    [[nodiscard]] virtual bool LoanOutOfCatalog(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool LoanInCatalog(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool LoanShow(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool LoanActionClient(ActionRecord& Rec) = 0;
    // 0 when the loan server of the current database started.
    [[nodiscard]] virtual qint32 LoanServerAdd() = 0;
    [[nodiscard]] virtual bool LoanServerRemove() = 0;
    // The administration's loan choices: every loan database's server attached anew (the
    // failures shown to the reader), and every server let go.
    [[nodiscard]] virtual bool LoanServersReload() = 0;
    virtual void LoanServersClear() {}
    // Shows (`Refresh`: again) or hides the availability page beside the current record.
    [[nodiscard]] virtual bool RecordLoan(bool Refresh) = 0;
    // The first page is shown anew: no record view shows its availability page any more.
    virtual void LoanOwnedClear() {}

    // The main window's own commands and windows.
    [[nodiscard]] virtual bool ExecuteCmd(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard) = 0;
    // Back `Steps` levels (history list) or one.
    [[nodiscard]] virtual bool Back(qint32 Steps) = 0;
    [[nodiscard]] virtual bool ShellApplication(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool DbSelect(ActionRecord& Rec) = 0;
    [[nodiscard]] virtual bool ClientSetup() = 0;
    [[nodiscard]] virtual bool ShellWindow() = 0;
    // Command tables of the views built elsewhere: 0 done, -1 failed with the error recorded.
    [[nodiscard]] virtual qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg,
                                                  bool FromKeyboard) = 0;
    [[nodiscard]] virtual qint16 ExecuteCmdRecord(const QString& Cmd, const QString& Arg,
                                                  bool FromKeyboard) = 0;
    [[nodiscard]] virtual qint16 ExecuteCmdImage(const QString& Cmd, const QString& Arg,
                                                 bool FromKeyboard) = 0;
    [[nodiscard]] virtual qint16 ExecuteCmdImageList(const QString& Cmd, const QString& Arg,
                                                     bool FromKeyboard) = 0;
    [[nodiscard]] virtual qint16 ExecuteCmdWebClient(const QString& Cmd, const QString& Arg,
                                                     bool FromKeyboard) = 0;
    // Prints the page `Pane` shows (the main, tips or web-client pane; null when the view has
    // none).
    [[nodiscard]] virtual bool ExportHtml(BrowserPane* Pane) = 0;
    // Asks for a text and finds it in the main pane's page (NewSearch), or finds it again.
    [[nodiscard]] virtual bool HtmlSearch(bool NewSearch) = 0;
    // The same in the page of `Pane` (the tips pane's own FIND).
    [[nodiscard]] virtual bool HtmlSearchIn(BrowserPane& Pane, bool NewSearch) = 0;
    // The tools window: shows it and runs the tool chosen.
    [[nodiscard]] virtual bool OtherDisp() = 0;
    // Runs the query-result action with the page's "QRYRES" element.
    [[nodiscard]] virtual bool QueryResultScript() = 0;
    // Shows the query page again, its form refilled from the frame's query file.
    [[nodiscard]] virtual bool QueryRefresh() = 0;
    // The tips pane: back one page; shown or hidden.
    [[nodiscard]] virtual bool TipsBack() = 0;
    [[nodiscard]] virtual bool TipVisible(bool Show) = 0;
    // Opens the page's entry in the database's compiled help file.
    [[nodiscard]] virtual bool HelpChmShow(const QString& PageName) = 0;
    // Navigates the main pane to a page reference ("file@@flags@@target").
    [[nodiscard]] virtual bool NavigateExecute(const QString& PageRef) = 0;
};
