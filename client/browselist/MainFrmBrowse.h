#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "client/browselist/FindFrm.h"
#include "client/navigation/ActionRecord.h"

class BrowseViewPort;
class MainFrm;
class RowPicPort;
class cBrowseKey;
class qcliStack;
class qlcBrowse;
class qlcBrowseCache;
struct qlcContext;

namespace KxRegSvr {
class BrowseDef;
class Database;
class StemDef;
class Registry;
}  // namespace KxRegSvr
namespace KxRtxOle {
class Bloom;
}

// The main window's browse view: its set-up, its opening, the page of keys drawn into the rows'
// picture, the movements by row and by page, and the buttons and status panel that follow the
// list. It always works on the list of the top navigation frame of `frm`. Boolean results are
// failure flags (true = failed, the reason recorded under "MainFrm.<procedure>"); command
// results are 0 done and -1 failed.
class MainFrmBrowse final {
public:
    // Display flags of a list.
    static constexpr qint32 kShowChecks = 0x1;
    static constexpr qint32 kShowFolds = 0x2;
    static constexpr qint32 kShowCursor = 0x4;
    static constexpr qint32 kScrollOnRowUp = 0x8;
    static constexpr qint32 kScrollOnRowDown = 0x10;

    // View flags of OpenBrowse and ConfigureBrowse.
    static constexpr qint32 kViewCapture = 0x1;
    static constexpr qint32 kViewGoTop = 0x2;

    // Flags of BrowseRedrawAll.
    static constexpr qint32 kRedrawKeepList = 0x1;
    static constexpr qint32 kRedrawClear = 0x4;

    // Row-cursor icons of BrowseRowFocus.
    static constexpr qint32 kCursorFirst = 4;
    static constexpr qint32 kCursorLast = 5;

    MainFrmBrowse(MainFrm& frm, BrowseViewPort& view);

    // --- Set-up and opening ------------------------------------------------------------------

    // Sets the window up for browse `BrowseName`; `Restore` keeps the list's cursor, rectangles
    // and margins (a replay or a font change). `Flags` go into the frame (without kViewGoTop) on a
    // new set-up and come back from it on a restore.
    [[nodiscard]] bool ConfigureBrowse(const QString& BrowseName, bool Restore, qint32& Flags);
    // Shows or hides the key input box, with the stem's font and prompt.
    [[nodiscard]] bool ConfigureStemVisible(const QString& StemName, bool Shown);
    // Builds the find dialog for stem `StemName` (again only when the stem or the reader's
    // language changed) and sets its fields' initial texts; `FocusField` is the last field
    // marked to take the focus, 0 when none is.
    [[nodiscard]] bool ConfigureStem(const QString& StemName, qint32& FocusField);
    // Opens the browse view of action 2 or 8, or restores it on a replay.
    [[nodiscard]] bool OpenBrowse(ActionRecord& Rec, qint32& Flags);
    // Lays the panes out by FormFlags and fits the list to the rows' picture; with `Refresh`
    // and keys on the page, the page is drawn again from its first key.
    [[nodiscard]] bool ResizeForm(bool Refresh);
    // After the window's layout: the page drawn again from its first key, the cursor kept on
    // the page, the movement buttons set. Nothing for an empty page.
    [[nodiscard]] bool ListRedraw();

    // --- Key rows and drawing ----------------------------------------------------------------

    // Loads key `KeyNo` of the list into `Key` as rows.
    [[nodiscard]] bool BrowseGetKey(qint32 KeyNo, cBrowseKey& Key, qlcBrowseCache* Cache);
    // Builds a page from key `ItemNo` (0 = the first) and draws it; `KeepRows` rows of the
    // page's kept key stay; `Backward` fills it upwards from the bottom.
    [[nodiscard]] bool BrowseRedrawAll(qint32 ItemNo, qint32 KeepRows, bool Backward, qint32 Flags);
    [[nodiscard]] bool BrowseRedrawItem(qint32 Item, qint32 FirstRow, qint32 LastRow);
    [[nodiscard]] bool BrowseCheckRow(qint32 Item);
    // Draws (`Show`) or erases the row cursor at CurrRow; `Icon` kCursorFirst or kCursorLast
    // picks the end forms. `Show` puts the long scroll bar at the cursor key's place.
    [[nodiscard]] bool BrowseRowFocus(bool Show, qint32 Icon = 0);
    // Draws the page again (`Keep`) or rebuilds it from the cursor's key.
    [[nodiscard]] bool BrowsePaint(bool Keep);
    // The long scroll bar at the place of the cursor's key among the list's keys (a list
    // longer than the bar's range scaled by its factor); nothing for a list without the bar.
    void BrowseScrollPlace(qlcBrowse& List);
    // The rows' picture lost its pixels: draws them again, or takes the critical-error path.
    void RowPic_Paint();

    // --- Movements ---------------------------------------------------------------------------

    [[nodiscard]] bool BrowseRowDown(bool FromKeyboard);
    [[nodiscard]] bool BrowseRowUp(bool FromKeyboard);
    [[nodiscard]] bool BrowsePageDown();
    [[nodiscard]] bool BrowsePageUp();
    [[nodiscard]] bool BrowseTop();
    [[nodiscard]] bool BrowseBottom();

    // --- Buttons, panel, input box -----------------------------------------------------------

    [[nodiscard]] bool BrowseRefreshPanel();
    // The heading above the rows: a search's list says the search and its records, an index
    // its name and entries, in the reader's language. It only tells: a search that cannot be
    // read back leaves the list's own name, never a failure.
    void BrowseRefreshHeading();
    [[nodiscard]] bool BrowseSetButtState(qlcBrowse& List);
    [[nodiscard]] bool BrowseScrollButtState(qlcBrowse& List, bool Redraw = true);
    // -1 when the cursor's key is the list's last (first) or there is no cursor, 0 otherwise,
    // 1 after an error.
    qint32 BrowseCheckBottom(qlcBrowse& List);
    qint32 BrowseCheckTop(qlcBrowse& List);
    // Empties the typed key and the input box; never fails.
    void InputBoxClear();
    // Gives the focus to the main window, then to the rows when they are enabled.
    void RowPicFocus();

    // --- Selection and opening ---------------------------------------------------------------

    // Checks (1) or unchecks (2) the key at page position `ItemNo`, clears the selection (3) or
    // recounts it (4); the buttons and the panel follow.
    [[nodiscard]] bool BrowseSelect(qint32 ItemNo, qint32 Mode);
    // Opens what the current key (or the checked keys combined by `Op`, 1 AND or 2 OR) points
    // to, as the browse definition says; nothing when `Expected` is given and the key's first
    // row reads otherwise.
    [[nodiscard]] bool BrowseNavigate(bool Selected, qint32 Op, const QString& Expected);
    // Opens the list of the checked keys.
    [[nodiscard]] bool BrowseSubSet(bool Selected);
    // The OPEN command: the typed key is sought, else the current key opens.
    [[nodiscard]] bool BrowseOpenAction(const QString& Arg);

    // --- Key search, capture, font ------------------------------------------------------------

    // Seeks `SeekValue` through the list's stem: a single key moves the list to it, a word
    // search opens the AND of the words' keys. Without a value the find dialog asks for it,
    // with `Initial` in its first field; a cancelled dialog is no failure. A search refused for
    // what was asked (SearchLimits::Refused) is told in a box and leaves the list as it stood,
    // what was typed kept: the dialog asks again with it.
    [[nodiscard]] bool BrowseFind(const std::optional<QString>& SeekValue, bool SingleKey,
                                  const QString& Initial);
    // The character in KeyboardMode, by the list's typing mode.
    [[nodiscard]] bool BrowseFindKeyboard();
    // The FIND command.
    [[nodiscard]] bool BrowseFindAction();
    // The CAPTURE command: the checked keys (or the current one) go back to the query page.
    [[nodiscard]] bool BrowseCapture();
    // The FONT command: the rows one size larger (after 14 points, 8).
    [[nodiscard]] bool BrowseFontChange();
    // After LANG: the list on top set up again in the new language (its caption, the find
    // box's label, the status panel, the tips page), at the same keys. True on failure.
    [[nodiscard]] bool ListLanguageShow();

    // --- Filters and set operations -----------------------------------------------------------

    // The FILTER command: the list's keys combined with a filter the reader picks (one offered
    // filter is taken without asking) open in a new frame.
    [[nodiscard]] bool BrowseFilters();
    // The SETOPS command: the set-operations window combines the list's keys with saved sets;
    // an applied result replaces the list's keys in place, with nothing checked.
    [[nodiscard]] bool BrowseSetOps();
    // The set-operations window (index name, the list's key set): 1 when the reader applied a
    // result, now in the set; 0 closed without change; -1 after an error it has shown. None:
    // the program has no such window, and SETOPS fails.
    std::function<qint32(const QString& IndexName, KxRtxOle::Bloom& Set)> SetOpsWindow;

    // --- Mouse -------------------------------------------------------------------------------

    // Mouse pointers over the rows: the hand (the key opens), the pencil (checks), the reversed
    // pencil (unchecks); 0 the arrow.
    static constexpr qint32 kPointerHand = 32101;
    static constexpr qint32 kPointerPencil = 32102;
    static constexpr qint32 kPointerEraser = 32103;
    // Shift states and buttons of the mouse events.
    static constexpr qint32 kShift = 1;
    static constexpr qint32 kCtrl = 2;
    static constexpr qint32 kLeftButton = 1;
    static constexpr qint32 kRightButton = 2;

    // The page position of the key under `Y` (0 none) and the row of the key there (1 = its
    // first); nothing is written without a row height.
    void BrowseHitTest(qint32 X, qint32 Y, qint32& Item, qint32& RowInKey);
    [[nodiscard]] bool BrowseMouseMove(qint32 Button, qint32 Shift, qint32 X, qint32 Y);
    void RowPic_MouseMove(qint32 Button, qint32 Shift, qint32 X, qint32 Y);
    void RowPic_MouseDown(qint32 Button, qint32 Shift, qint32 X, qint32 Y);
    void RowPic_Click();
    // A key pressed on the rows (a Qt key code and the text it types): the arrow, page, Home
    // and End keys move the list; a character, Backspace or Enter goes to the KEYBOARD command.
    // Whether the key was used; a failure takes the critical-error path.
    bool RowPic_KeyPress(qint32 Key, const QString& Text);
    // The mouse wheel over the list or its scroll bar, in whole notches (positive towards the
    // reader): one key a notch, as the arrow keys step. A failure takes the critical-error path.
    void RowPic_Wheel(qint32 Notches);

    // --- Commands ----------------------------------------------------------------------------

    // The browse view's command table.
    [[nodiscard]] qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard);
    // HELP: the browse definition's help page (compiled help, or the tips pane the reader hid,
    // or a new help view above the list, which is saved first).
    [[nodiscard]] bool BrowseHelp();
    // INFO: the product-information page `Arg` as a help view above the saved list, or the
    // product-information box when no such page is configured.
    [[nodiscard]] bool BrowseProductInfo(const QString& Arg);
    // POPUP: the view pop-up menu; the entry chosen runs through this table.
    [[nodiscard]] bool BrowsePopup();

    // --- Window state ------------------------------------------------------------------------

    // The CAPTURE button stands in the place of OPEN or OPENREC.
    bool CaptureEnabled = false;
    // The text typed into the list and the key being handled (the tick of the last key typed is
    // the window's StemPaneState).
    QString TypedKey;
    qint32 KeyboardMode = 0;
    // Drawing state of the rows: 'L' not laid out, 'W' the program draws, 'O' on the screen.
    QChar RowPicTag = u'L';
    // The stem and language the input box was last built for.
    QString LastStemName;
    QString LastStemLanguage;
    // The find dialog, and the stem and language it was last built for.
    FindFrm FindForm;
    QString LastFindStemName;
    QString LastFindLanguage;

    MainFrm& Frm() { return frm_; }
    BrowseViewPort& View() { return view_; }
    // The top frame's list; null (error recorded under `source`) when the stack is empty.
    qlcBrowse* TopList(const char* source);

private:
    KxRegSvr::Registry* registry();
    // The current database's stem `StemName`; null (recorded under `source`) when no database
    // is current or the stem is not configured.
    const KxRegSvr::StemDef* StemFind(const QString& StemName, const QString& source);
    // The top frame's list and the current database, checked to have a browse definition;
    // null (recorded under `procedure`) otherwise.
    qlcBrowse* DefinedList(const char* procedure, KxRegSvr::Database*& database);
    const qlcContext& context();
    QString language();
    bool scrollOneRow(qlcBrowse& list, bool down);
    bool layKeys(qlcBrowse& list, qint32 from, qint32 to);
    // The end of a step: the list's ends settled from the current key; the buttons and the
    // cursor set when an end changed or the list stands at one, else the cursor drawn again.
    bool endMark(qlcBrowse& list);
    // The start of a one-row step: the cursor erased and the input box emptied. A result when
    // the step ends there (failure, or an empty page whose buttons were set).
    std::optional<bool> rowStepBegin(const char* procedure, qlcBrowse*& list);
    // Saves the top frame's list to its temporary files before another view opens above it.
    bool parkList(const char* procedure);
    // The seek of `text` by BrowseFind, the words one by one for a word search; `refused`
    // when the search was refused and the reader told so.
    bool findKeys(const KxRegSvr::StemDef* stem, QString& text, bool singleKey, bool byFields,
                  bool& refused);
    // The typed text made ready for the seek by the stem's first field; false on failure.
    bool typedForSeek(const char* source, QString& text);
    // Whether OPEN and CAPTURE seek the typed text instead of acting on the current key: not in
    // the type-ahead, which has sought it already.
    bool typedAwaitsSeek(const qlcBrowse& list) const;

    MainFrm& frm_;
    BrowseViewPort& view_;
};
