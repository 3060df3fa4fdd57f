// The page of keys: each key's rows, the page built from a key forwards or backwards, and the
// drawing of rows, check boxes, fold icons and the row cursor into the rows' picture.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/MainFrmBrowse.h"

#include <vector>
#include "client/browselist/RowPicPort.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcBrowseCache.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseOccs.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/ActionRecord.h"
#include "client/navigation/NavigationErrors.h"
#include "client/startup/qlcGlobals.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"

namespace {

// Turns keys into wrapped rows, stacks them into a page and paints that page into a picture.
// BrowsePaint calls BrowseRedrawAll, which fills the list's KeyList through BrowseGetKey and then
// hands every item to BrowseRedrawItem and BrowseCheckRow. A successful BrowseRedrawAll leaves
// CurrRow at 0, so its caller sets the current row afterwards and only then shows the cursor.
// TopRow is a key's first row counted from 0 at the top of the page, and is negative when the key
// begins above it. A bool result of true means failure.
constexpr char16_t kStyleMark = 1;

// The number of style codes whose marker falls within the first `width` visible positions of
// `piece`, each code counting as one position.
qint32 MarkersWithin(const QString& piece, qint32 width) {
    qint32 n = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = piece.indexOf(QChar(kStyleMark), from);
        // The n codes already counted are taken off the index, since each takes a mark and a code
        // character but only one position. With width 3 and marks at indexes 0 and 5, the first
        // gives 1 and is counted, the second gives 6 - 1 = 5 and ends the search with 1.
        if (at < 0 || (at + 1) - n > width)
            return n;
        ++n;
        from = at + 1;
    }
}

}  // namespace

// Fills Key by splitting the loaded text at tabs and wrapping each piece to ListCols. Key is
// cleared only once the text and the definition are at hand, so an earlier failure leaves it
// untouched, while a failure in adding a row leaves it partly filled. Cache may be null.
bool MainFrmBrowse::BrowseGetKey(qint32 KeyNo, cBrowseKey& Key, qlcBrowseCache* Cache) {
    const QString source = NavigationErrors::MainFrmSource("BrowseGetKey");
    qlcBrowse* list = TopList("BrowseGetKey");
    if (list == nullptr)
        return true;
    QString text;
    qint32 occs = 0;
    qint32 keyNo = KeyNo;
    if (qlcModule::BrowseKeyLoad(context(), *list, keyNo, 0, text, occs, {}, Cache) != 0)
        return NavigationErrors::Trace(source);
    const qint32 margin = list->RowLeftMargin;
    const qint32 charWidth = list->CharWidth;
    const KxRegSvr::BrowseDef* def = list->BrowseRef.get();
    if (def == nullptr) {
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La lista non ha una definizione."));
    }
    // The leading tab makes the occurrences text start a row of its own.
    if (def->ShowOccurrences != 0) {
        text += u'\t' + qlcModule::BrowseOccsText(frm_.OpenDatabase({}), language(), occs);
    }
    // The space after the tab is needed: an empty piece yields no row in the loop below, so tabs
    // alone would add no blank rows.
    for (qint32 i = 0; i < def->SpacingRows; ++i)
        text += QStringLiteral("\t ");

    Key.Clear();
    Key.KeyNo = KeyNo;
    const qint32 width = list->ListCols;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype tab = text.indexOf(u'\t', from);
        if (tab < 0)
            tab = text.size();
        QString piece = text.mid(from, tab - from);
        from = tab + 1;
        while (!piece.isEmpty()) {
            // Counted afresh for each row, because the wrap takes the row off the front of the
            // piece. The codes widen the limit so that they do not use up visible columns: 40
            // columns with two codes in reach wrap at 42.
            const qint32 markers = MarkersWithin(piece, width);
            const qsizetype before = piece.size();
            const QString row = KxRtxOle::Utility::WordWrap(
                piece, 0, 0, static_cast<qint16>(qBound(-32768, width + markers, 32767)));
            // SetText has to come first, because SetWidth addresses the row by Key.Rows, which
            // must already count it. Style characters are part of the width: 10 characters at a
            // CharWidth of 8 with a margin of 4 give 84.
            if (Key.SetText(Key.Rows + 1, row) ||
                Key.SetWidth(Key.Rows, static_cast<qint32>(row.size()) * charWidth + margin)) {
                return NavigationErrors::Trace(source);
            }
            // A wrap that took nothing would never end.
            if (piece.size() >= before)
                break;
        }
    }
    return false;
}

// Builds the page, unless kRedrawKeepList is set, and draws all its keys. ItemNo 0 starts at the
// list's first key. A nonzero KeepRows carries one key over from the old page, the last one going
// forward or the first going backward; ItemNo must then be that key's number, because filling goes
// on from its neighbour.
bool MainFrmBrowse::BrowseRedrawAll(qint32 ItemNo, qint32 KeepRows, bool Backward, qint32 Flags) {
    const QString source = NavigationErrors::MainFrmSource("BrowseRedrawAll");
    qlcBrowse* list = TopList("BrowseRedrawAll");
    if (list == nullptr)
        return true;
    const ScreenPointerScope pointer(frm_.Globals().ScreenPointer, RunTime::PointerHourglass);
    auto& keys = list->KeyList;
    // A page whose keys cannot be read (a server gone) leaves the page shown as it was.
    const auto shown = keys;
    // The tops are saved apart because the list holds shared pointers: moving the kept key to its
    // new place would change it in the copied list too.
    std::vector<qint16> shownTops;
    for (qint32 k = 1; k <= shown.Count(); ++k)
        shownTops.push_back((*shown.Item(k))->TopRow);
    const qint16 shownRow = list->CurrRow;
    const qint16 shownCurs = list->CurrCurs;
    const auto keepShown = [&] {
        keys = shown;
        for (qint32 k = 1; k <= keys.Count(); ++k)
            (*keys.Item(k))->TopRow = shownTops[static_cast<size_t>(k - 1)];
        list->CurrRow = shownRow;
        list->CurrCurs = shownCurs;
        return NavigationErrors::Trace(source);
    };
    list->CurrRow = 0;
    list->CurrCurs = -1;
    const qint32 listRows = list->ListRows;

    if ((Flags & kRedrawKeepList) == 0) {
        qint32 itemNo = ItemNo;
        qint32 keepRows = KeepRows;
        bool backward = Backward;
        for (;;) {
            qint32 current = itemNo != 0 ? itemNo : list->NextItem(0);
            qint32 filled = 0;
            qint32 count = 0;
            if (keepRows != 0 && keys.Count() > 0) {
                while (keys.Count() > 1)
                    (void)keys.Remove(backward ? 2 : 1);
                filled = keepRows;
                count = 1;
            } else {
                keys.Clear();
                keepRows = 0;
            }
            qint32 nextRow = 0;
            if (backward) {
                if (keepRows != 0) {
                    cBrowseKey& kept = **keys.Item(1);
                    // Going backward, the kept key shows its first KeepRows rows at the foot of
                    // the page: with 20 rows and 1 kept, its top is row 19.
                    kept.TopRow = static_cast<qint16>(listRows - keepRows);
                    nextRow = kept.TopRow;
                    current = list->PreviousItem(current);
                } else {
                    nextRow = listRows;
                }
            } else if (keepRows != 0) {
                cBrowseKey& kept = **keys.Item(1);
                // Going forward, the kept key shows its last KeepRows rows at the head of the
                // page: a key of 3 rows with 1 kept gets top -2, and the next key starts at row 1.
                kept.TopRow = static_cast<qint16>(keepRows - kept.Rows);
                nextRow = keepRows;
                current = list->NextItem(current);
            }

            // A remote list fetches the page's keys in one request.
            std::unique_ptr<qlcBrowseCache> cache;
            KxRegSvr::Registry* session = registry();
            KxRegSvr::Database* database = frm_.OpenDatabase({});
            if (session != nullptr && !session->RemoteServer().isEmpty() && database != nullptr &&
                database->Remote) {
                cache = std::make_unique<qlcBrowseCache>();
                qint32 at = current;
                // At most ListRows keys are asked for, which fills the page as long as each key
                // has at least one row. The walk must go in the same direction as the fill below.
                for (qint32 i = 0; i < listRows && at >= 1; ++i) {
                    if (cache->RowAdd({}, at, 0))
                        return keepShown();
                    at = backward ? list->PreviousItem(at) : list->NextItem(at);
                }
            }

            // The last key placed may run over the page. On 20 rows with 18 filled, a key of 4
            // rows leaves two rows hidden, below the page going forward, or above it with a top of
            // -2 going backward.
            while (filled < listRows && current >= 1) {
                auto key = std::make_shared<cBrowseKey>();
                if (BrowseGetKey(current, *key, cache.get()))
                    return keepShown();
                ++count;
                const qint32 rows = key->Rows;
                if (backward) {
                    // Backward, nextRow is the top of the key placed before, so the rows come off
                    // first: from 20, a key of 3 rows stands at 17 and the next, of 2 rows, at 15.
                    nextRow -= rows;
                    key->TopRow = static_cast<qint16>(nextRow);
                    if (count > 1 ? BrowseKeyPutFirst(keys, key) : keys.Add(key))
                        return keepShown();
                } else {
                    key->TopRow = static_cast<qint16>(nextRow);
                    nextRow += rows;
                    if (keys.Add(key))
                        return keepShown();
                }
                filled += rows;
                current = backward ? list->PreviousItem(current) : list->NextItem(current);
            }
            // A short list stands at the top of the rows; an empty one has no first key to ask
            // about.
            if (backward && keys.Count() > 0 && (*keys.Item(1))->TopRow > 0 &&
                list->PreviousItem((*keys.Item(1))->KeyNo) == 0) {
                // The backward fill ran out of keys before reaching row 0, so the page is built
                // again forward from the first key. If the keys take 12 of 20 rows, the first
                // would otherwise stand at row 8 with blank rows above it. The second pass cannot
                // come back here, since backward is now false.
                itemNo = 0;
                keepRows = 0;
                backward = false;
                continue;
            }
            break;
        }
    }

    // While the tag is W, BrowsePaint returns without drawing, so a paint that arrives during
    // drawing does not start another redraw.
    RowPicTag = u'W';
    if (Flags & kRedrawClear)
        view_.RowPic().Clear();
    const qint32 count = keys.Count();
    for (qint32 k = 1; k <= count; ++k) {
        if (BrowseRedrawItem(k, 0, listRows))
            return NavigationErrors::Trace(source);
        (void)BrowseCheckRow(k);
    }
    list->CurrCurs = -1;
    return false;
}

// Draws those rows of one key that lie between page rows FirstRow and LastRow, both included, and
// inside the page. Scrolling passes a range of one row, so that only the strip just uncovered is
// printed.
bool MainFrmBrowse::BrowseRedrawItem(qint32 Item, qint32 FirstRow, qint32 LastRow) {
    const QString source = NavigationErrors::MainFrmSource("BrowseRedrawItem");
    qlcBrowse* list = TopList("BrowseRedrawItem");
    if (list == nullptr)
        return true;
    RowPicTag = u'W';
    const std::shared_ptr<cBrowseKey>* item = list->KeyList.Item(Item);
    if (item == nullptr)
        return NavigationErrors::Trace(source);
    const cBrowseKey& key = **item;
    RowPicPort& pic = view_.RowPic();
    const qint32 charHeight = list->CharHeight;
    const qint32 listRows = list->ListRows;
    qint32 y = charHeight * key.TopRow;
    pic.ItemAt(y, charHeight * key.Rows);
    qint32 row = key.TopRow;
    // Kept outside the row loop, because a style switched on in one wrapped row stays on in the
    // next until its code comes again.
    qint32 style = 0;
    qint32 given = 0;
    bool mark = false;
    for (qint32 r = 1; r <= key.Rows; ++r, y += charHeight, ++row) {
        if (row >= listRows)
            break;
        const QString& text = key.TextAt(r);
        const qsizetype length = text.size();
        if (row < FirstRow || row < 0) {
            // Rows above the page still carry their style codes into the rows below.
            for (qsizetype at = text.indexOf(QChar(kStyleMark)); at >= 0 && at + 1 < length;
                 at = text.indexOf(QChar(kStyleMark), at + 2)) {
                // Codes toggle their bits: a code of 2 turns style 0 into 2, and the same code
                // later turns it back to 0. Skipping a row's codes would therefore invert the
                // style of the rows after it.
                style ^= text.at(at + 1).unicode();
            }
            mark = true;
            continue;
        }
        if (row > LastRow)
            break;
        qint32 x = list->RowLeftMargin;
        qsizetype at = 0;
        while (at < length) {
            // Several codes may follow each other before any text. A mark that ends the row
            // without a code changes nothing, and the step of 2 then passes the end, which the
            // check below catches.
            while (at < length && text.at(at) == QChar(kStyleMark)) {
                if (at + 1 < length)
                    style ^= text.at(at + 1).unicode();
                at += 2;
            }
            if (at >= length)
                break;
            qsizetype end = text.indexOf(QChar(kStyleMark), at);
            if (end < 0)
                end = length;
            // The style is set only when it differs from the one last given, or for the first text
            // after skipped rows.
            if (mark || style != given) {
                pic.SetStyle(style & (RowPicPort::kItalic | RowPicPort::kBold |
                                      RowPicPort::kStrike | RowPicPort::kUnderline));
                given = style;
                mark = false;
            }
            x = pic.Print(x, y, text.mid(at, end - at));
            at = end;
        }
    }
    // Drawing is over, so the next paint is answered with a real redraw.
    RowPicTag = u'O';
    return false;
}

bool MainFrmBrowse::BrowseCheckRow(qint32 Item) {
    qlcBrowse* list = TopList("BrowseCheckRow");
    if (list == nullptr)
        return true;
    const std::shared_ptr<cBrowseKey>* item = list->KeyList.Item(Item);
    if (item == nullptr)
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowseCheckRow"));
    const cBrowseKey& key = **item;
    // The check box and fold icon belong to the key's first row, so a key that begins above the
    // page has none to draw.
    if (key.TopRow < 0)
        return false;
    const qint32 y = list->CharHeight * key.TopRow;
    if (list->DisplayFlags & kShowChecks) {
        view_.RowPic().CopyIcon(
            list->Checked(key.KeyNo) ? RowPicPort::kIconChecked : RowPicPort::kIconUnchecked,
            list->CheckRectLeft(), y);
    }
    if (list->DisplayFlags & kShowFolds)
        view_.RowPic().CopyIcon(RowPicPort::kIconFold, list->FoldRectLeft(), y);
    return false;
}

// Draws the cursor at the current key, or wipes it when Show is false. It reads CurrRow and that
// key's TopRow, so the wipe must come before either changes, or the old cursor stays in the
// picture.
bool MainFrmBrowse::BrowseRowFocus(bool Show, qint32 Icon) {
    qlcBrowse* list = TopList("BrowseRowFocus");
    if (list == nullptr)
        return true;
    // Every move of the list ends here: the bar shows the place, with a cursor drawn or not.
    if (Show)
        BrowseScrollPlace(*list);
    if (list->CurrRow <= 0 || (list->DisplayFlags & kShowCursor) == 0)
        return false;
    const std::shared_ptr<cBrowseKey>* item = list->KeyList.Item(list->CurrRow);
    if (item == nullptr)
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowseRowFocus"));
    RowPicPort& pic = view_.RowPic();
    qint32 y = list->CharHeight * (*item)->TopRow;
    // A key that begins above the page still gets its cursor, on the top row. One that begins
    // below the picture gets it at the foot: an inner height of 320 and an icon height of 16 give
    // 305.
    if (y < 0)
        y = 0;
    else if (y >= pic.InnerHeight())
        y = pic.InnerHeight() - RowPicPort::kIconHeight + 1;
    if (Show) {
        const qint32 icon = Icon == kCursorFirst  ? RowPicPort::kIconCursorFirst
                            : Icon == kCursorLast ? RowPicPort::kIconCursorLast
                                                  : RowPicPort::kIconCursor;
        pic.CopyIcon(icon, list->CursRectLeft(), y);
    } else {
        pic.FillBack(list->CursRectLeft(), y, RowPicPort::kIconWidth, RowPicPort::kIconHeight);
    }
    return false;
}

// Moves the scroll bar to the current key's place among the list's keys. It does nothing when the
// bar has no range, no key is current, or the key has no ordinal.
void MainFrmBrowse::BrowseScrollPlace(qlcBrowse& List) {
    if (List.ScrollMax <= 0 || List.ScrollFact <= 0 || List.CurrRow <= 0)
        return;
    const std::shared_ptr<cBrowseKey>* item = List.KeyList.Item(List.CurrRow);
    const qint32 ordinal = item != nullptr ? List.BloSet.OrdinalOf((*item)->KeyNo) : 0;
    if (ordinal <= 0)
        return;
    // The last key is at the bar's end, the first at its start.
    const auto place = static_cast<qint32>(
        std::ceil(static_cast<double>(ordinal) / static_cast<double>(List.ScrollFact)));
    // Rounding up and clamping keep the value between 1 and ScrollMax: with a ScrollFact of 2,
    // ordinal 1 gives 1 and ordinal 5 gives 3.
    const auto value = static_cast<qint16>(std::clamp<qint32>(place, 1, List.ScrollMax));
    if (value == List.ScrollValue)
        return;
    List.ScrollValue = value;
    view_.ScrollBarSet(true, List.ScrollMax, value);
}

// Answers a paint of the rows' picture. With Keep the page's keys are drawn again as they stand;
// without it the page is rebuilt with the current key first.
bool MainFrmBrowse::BrowsePaint(bool Keep) {
    // This paint comes from drawing already done or under way, so it is skipped once and the tag
    // is set back for the next.
    if (RowPicTag == u'W') {
        RowPicTag = u'O';
        return false;
    }
    if (RowPicTag != u'O')
        return false;
    qlcBrowse* list = TopList("BrowsePaint");
    if (list == nullptr)
        return true;
    if (list->CurrRow <= 0 || list->CurrRow > list->KeyList.Count())
        return false;
    RowPicTag = u'W';
    qint32 cursor = 0;
    bool failed = false;
    // The cursor's row is put aside here because BrowseRedrawAll resets CurrRow to 0.
    if (Keep) {
        cursor = list->CurrRow;
        failed = BrowseRedrawAll((*list->KeyList.Item(1))->KeyNo, 0, false,
                                 kRedrawClear | kRedrawKeepList);
    } else {
        const qint32 start = (*list->KeyList.Item(list->CurrRow))->KeyNo;
        cursor = 1;
        failed = BrowseRedrawAll(start, 0, false, kRedrawClear);
    }
    if (failed)
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowsePaint"));
    list->CurrRow = static_cast<qint16>(cursor);
    return BrowseRowFocus(true);
}

void MainFrmBrowse::RowPic_Paint() {
    if (BrowsePaint(true)) {
        (void)NavigationErrors::Trace(NavigationErrors::MainFrmSource("RowPic_Paint"));
        // The paint handler has no result to pass a failure on with, so it ends here.
        frm_.CriticalError();
    }
}
