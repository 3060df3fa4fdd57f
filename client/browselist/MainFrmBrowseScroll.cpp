// Moving through the list: one key up or down (the picture's pixels move by a row and only the
// row that comes in is drawn), a page up or down, the first and the last key.
#include <memory>
#include <optional>

#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/RowPicPort.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/navigation/NavigationErrors.h"

namespace {

// Moves the cursor and the page through the list, keeping KeyList, each key's TopRow and CurrRow
// in step with the picture. Row steps wipe the cursor, shift the picture one row at a time and
// draw the row uncovered, reading keys as they come into view. Page moves and jumps to either end
// mostly leave the building to BrowseRedrawAll and then choose the current row. CurrRow has to be
// set before the ends are checked and the cursor is drawn. Items count from 1, and At needs an
// item that exists.
cBrowseKey& At(qlcBrowse& list, qint32 item) {
    return **list.KeyList.Item(item);
}

}  // namespace

// Here down is the way the picture moves, so a step down the list passes false. The strip left
// behind is filled with background, because the new row would otherwise be printed over old
// pixels.
bool MainFrmBrowse::scrollOneRow(qlcBrowse& list, bool down) {
    RowPicPort& pic = view_.RowPic();
    const qint32 height = list.CharHeight;
    if (down) {
        pic.ScrollPixels(height);
        pic.FillBack(0, 0, pic.InnerWidth(), height);
    } else {
        pic.ScrollPixels(-height);
        pic.FillBack(0, pic.InnerHeight() - height, pic.InnerWidth(), height);
    }
    return false;
}

// Stacks the keys from one item to another, with the first one's TopRow as the anchor: a top of -1
// with keys of 2, 3 and 1 rows gives tops -1, 1 and 4.
bool MainFrmBrowse::layKeys(qlcBrowse& list, qint32 from, qint32 to) {
    qint32 top = At(list, from).TopRow;
    for (qint32 i = from; i <= to; ++i) {
        cBrowseKey& key = At(list, i);
        key.TopRow = static_cast<qint16>(top);
        top += key.Rows;
    }
    return false;
}

// The end of a movement: the buttons when an end of the list was reached or left, else the
// cursor alone.
bool MainFrmBrowse::endMark(qlcBrowse& list) {
    // Both ends from the current key: a list of one key is at its top and its bottom at once.
    const bool top = BrowseCheckTop(list) != 0;
    const bool bottom = BrowseCheckBottom(list) != 0;
    // Compared before the flags are overwritten: on leaving an end both new flags may be false,
    // yet the buttons still have to change.
    const bool changed = top != list.IsTop || bottom != list.IsBottom;
    list.IsTop = top;
    list.IsBottom = bottom;
    // At an end the cursor takes that end's form, which the buttons' state draws.
    return changed || top || bottom ? BrowseScrollButtState(list) : BrowseRowFocus(true);
}

// Common start of a row step. A returned value is the caller's final result; nullopt means that
// list is set, has at least one key, and the step can go on.
std::optional<bool> MainFrmBrowse::rowStepBegin(const char* procedure, qlcBrowse*& list) {
    list = TopList(procedure);
    if (list == nullptr)
        return true;
    // The cursor is wiped while CurrRow and the tops still match the picture; after a scroll its
    // pixels would have moved along.
    if (BrowseRowFocus(false))
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource(procedure));
    InputBoxClear();
    if (list->KeyList.Count() == 0)
        return BrowseScrollButtState(*list);
    return std::nullopt;
}

// Steps to the next key. If that key is already on the page, the picture scrolls only as far as
// needed to show all of it; otherwise the list scrolls until the following key has come in at the
// foot.
bool MainFrmBrowse::BrowseRowDown(bool FromKeyboard) {
    const QString source = NavigationErrors::MainFrmSource("BrowseRowDown");
    qlcBrowse* found = nullptr;
    if (const std::optional<bool> done = rowStepBegin("BrowseRowDown", found))
        return *done;
    qlcBrowse& list = *found;
    auto& keys = list.KeyList;
    const qint32 listRows = list.ListRows;

    qint32 target = 0;
    qint32 rows = 0;
    bool listStep = true;
    if ((list.DisplayFlags & kScrollOnRowDown) == 0 || FromKeyboard) {
        target = list.CurrRow + 1;
        if (target <= keys.Count()) {
            listStep = false;
            if (target == keys.Count()) {
                const cBrowseKey& last = At(list, target);
                // Only the page's last key can run over the foot: top 18 with 4 rows on a page of
                // 20 needs 2 rows of scrolling. For other keys rows stays 0 and just the cursor
                // moves.
                rows = last.TopRow + last.Rows - listRows;
            }
        }
    }
    if (listStep) {
        target = keys.Count();
        const cBrowseKey& last = At(list, target);
        const qint32 oldTop = last.TopRow;
        const qint32 next = list.NextItem(last.KeyNo);
        qint32 newTop = oldTop;
        if (next == 0) {
            // With no further key, the step only brings the hidden rows of the last key into view,
            // if it has some.
            if (last.TopRow + last.Rows > listRows)
                newTop = listRows - last.Rows;
        } else {
            auto key = std::make_shared<cBrowseKey>();
            if (BrowseGetKey(next, *key, nullptr))
                return NavigationErrors::Trace(source);
            const qint32 added = key->Rows;
            if (keys.Add(std::move(key)))
                return NavigationErrors::Trace(source);
            // The old last key and the new one are to end together at the foot. On 20 rows, a last
            // key of 2 rows at top 18 and a new one of 3 give a new top of 15, so 3 rows are
            // scrolled.
            newTop = listRows - (At(list, target).Rows + added);
        }
        rows = oldTop - newTop;
    }

    while (rows > 0) {
        (void)scrollOneRow(list, false);
        cBrowseKey& first = At(list, 1);
        first.TopRow = static_cast<qint16>(first.TopRow - 1);
        // A key that has wholly left the page is dropped. The items then move down by one, so
        // target has to follow.
        if (first.TopRow + first.Rows <= 0 && keys.Count() > 1) {
            (void)keys.Remove(1);
            At(list, 1).TopRow = 0;
            --target;
        }
        --rows;
        (void)layKeys(list, 1, target);
        const cBrowseKey& shown = At(list, target);
        const qint32 after = shown.TopRow + shown.Rows;
        // The target key now ends above the foot, so the uncovered row belongs to the key after
        // it. That key is read if the page does not hold it yet, and becomes the target.
        if (after < listRows) {
            if (target == keys.Count()) {
                const qint32 next = list.NextItem(shown.KeyNo);
                if (next != 0) {
                    auto key = std::make_shared<cBrowseKey>();
                    if (BrowseGetKey(next, *key, nullptr) || keys.Add(std::move(key)))
                        return NavigationErrors::Trace(source);
                }
            }
            if (target < keys.Count()) {
                ++target;
                At(list, target).TopRow = static_cast<qint16>(after);
            }
        }
        (void)BrowseRedrawItem(target, listRows - 1, listRows);
        // The check box is drawn once, in the pass that brings in the key's first row.
        if (At(list, target).TopRow == listRows - 1)
            (void)BrowseCheckRow(target);
    }

    list.CurrRow = static_cast<qint16>(target);
    return endMark(list);
}

// Steps to the previous key. The cursor just moves if that key begins on the page; otherwise the
// picture scrolls down, first showing hidden rows of the page's first key if there are some.
bool MainFrmBrowse::BrowseRowUp(bool FromKeyboard) {
    const QString source = NavigationErrors::MainFrmSource("BrowseRowUp");
    qlcBrowse* found = nullptr;
    if (const std::optional<bool> done = rowStepBegin("BrowseRowUp", found))
        return *done;
    qlcBrowse& list = *found;
    auto& keys = list.KeyList;
    const qint32 listRows = list.ListRows;

    qint32 target = 0;
    qint32 rows = 0;
    bool listStep = true;
    std::shared_ptr<cBrowseKey> held;
    if ((list.DisplayFlags & kScrollOnRowUp) == 0 || FromKeyboard) {
        target = list.CurrRow - 1;
        if (target >= 1 && At(list, target).TopRow >= 0)
            listStep = false;
    }
    if (listStep) {
        target = 1;
        const cBrowseKey& first = At(list, 1);
        // A first key at top -2 needs 2 rows and no new key. At top 0 the previous key is read
        // now, because its row count decides how far to scroll.
        rows = -first.TopRow;
        const qint32 previous = first.TopRow == 0 ? list.PreviousItem(first.KeyNo) : 0;
        if (previous != 0) {
            held = std::make_shared<cBrowseKey>();
            if (BrowseGetKey(previous, *held, nullptr))
                return NavigationErrors::Trace(source);
            rows += held->Rows;
        }
    }

    while (rows >= 1) {
        (void)scrollOneRow(list, true);
        cBrowseKey& first = At(list, 1);
        first.TopRow = static_cast<qint16>(first.TopRow + 1);
        // The first key has moved off row 0, so another must go before it: the one held from
        // above, or one read here. Moving held empties it, so it is used once.
        if (first.TopRow > 0) {
            std::shared_ptr<cBrowseKey> key = std::move(held);
            if (!key) {
                const qint32 previous = list.PreviousItem(first.KeyNo);
                if (previous == 0)
                    break;
                key = std::make_shared<cBrowseKey>();
                if (BrowseGetKey(previous, *key, nullptr))
                    return NavigationErrors::Trace(source);
            }
            // Places the new key with its last row on row 0: 3 rows give top -2, and two more
            // passes bring it to 0.
            key->TopRow = static_cast<qint16>(1 - key->Rows);
            if (BrowseKeyPutFirst(keys, std::move(key)))
                return NavigationErrors::Trace(source);
            list.CurrRow = 2;
        }
        --rows;
        (void)layKeys(list, 1, keys.Count());
        // Keys pushed wholly below the foot are dropped, so that the last item is one still on the
        // page.
        while (keys.Count() > 1 && At(list, keys.Count()).TopRow >= listRows)
            (void)keys.Remove(keys.Count());
        if (BrowseRedrawItem(1, 0, 0))
            return NavigationErrors::Trace(source);
        if (At(list, 1).TopRow == 0 && BrowseCheckRow(1))
            return NavigationErrors::Trace(source);
    }

    list.CurrRow = static_cast<qint16>(target);
    return endMark(list);
}

// Builds the next page so that the bottom row shown becomes its top row, and makes the last key
// there current.
bool MainFrmBrowse::BrowsePageDown() {
    const QString source = NavigationErrors::MainFrmSource("BrowsePageDown");
    qlcBrowse* found = TopList("BrowsePageDown");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    InputBoxClear();
    if (list.KeyList.Count() == 0)
        return BrowseScrollButtState(list);
    const cBrowseKey& last = At(list, list.KeyList.Count());
    // Counts the bottom row shown plus the last key's hidden rows. Ending exactly at the foot
    // gives 1; running 2 rows over gives 3. Zero or less means the page is not full, and only the
    // cursor moves.
    const qint32 keep = last.TopRow + last.Rows - list.ListRows + 1;
    if (keep <= 0) {
        if (BrowseRowFocus(false))
            return NavigationErrors::Trace(source);
    } else if (list.NextItem(last.KeyNo) != 0) {
        if (BrowseRedrawAll(last.KeyNo, keep, false, kRedrawClear))
            return NavigationErrors::Trace(source);
    } else {
        // No key follows, so the page move becomes a single row step, which can still uncover the
        // last key's hidden rows.
        return BrowseRowDown(false);
    }
    list.CurrRow = static_cast<qint16>(list.KeyList.Count());
    return endMark(list);
}

bool MainFrmBrowse::BrowsePageUp() {
    const QString source = NavigationErrors::MainFrmSource("BrowsePageUp");
    qlcBrowse* found = TopList("BrowsePageUp");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    InputBoxClear();
    if (list.KeyList.Count() == 0)
        return BrowseScrollButtState(list);
    const cBrowseKey& first = At(list, 1);
    // Counts the top row shown plus the first key's rows hidden above it: top 0 gives 1, top -2
    // gives 3. Those rows then stand at the foot of the new page.
    const qint32 keep = 1 - first.TopRow;
    if (keep <= 0) {
        if (BrowseRowFocus(false))
            return NavigationErrors::Trace(source);
    } else if (list.PreviousItem(first.KeyNo) != 0) {
        if (BrowseRedrawAll(first.KeyNo, keep, true, kRedrawClear))
            return NavigationErrors::Trace(source);
    } else {
        return BrowseRowUp(false);
    }
    list.CurrRow = list.KeyList.Count() > 0 ? 1 : 0;
    return endMark(list);
}

bool MainFrmBrowse::BrowseTop() {
    qlcBrowse* list = TopList("BrowseTop");
    if (list == nullptr)
        return true;
    InputBoxClear();
    list->CurrRow = 1;
    RowPicTag = u'O';
    if (BrowseRedrawAll(0, 0, false, kRedrawClear))
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowseTop"));
    // Set again because the redraw has put CurrRow at 0; it stays 0 for a list without keys.
    list->CurrRow = list->Keys > 0 && list->KeyList.Count() > 0 ? 1 : 0;
    list->IsTop = true;
    list->IsBottom = BrowseCheckBottom(*list) != 0;
    return BrowseScrollButtState(*list);
}

bool MainFrmBrowse::BrowseBottom() {
    qlcBrowse* list = TopList("BrowseBottom");
    if (list == nullptr)
        return true;
    InputBoxClear();
    // Looking back from one past the size finds the last key, from which the page is filled
    // upwards. If the list is shorter than the page, BrowseRedrawAll turns to filling from the
    // top.
    const qint32 last = list->PreviousItem(list->Size() + 1);
    RowPicTag = u'O';
    if (BrowseRedrawAll(last, 0, true, kRedrawClear))
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowseBottom"));
    list->CurrRow = static_cast<qint16>(list->KeyList.Count());
    list->IsBottom = true;
    // A short list can be at its top as well, so this end is checked too, after CurrRow is set.
    list->IsTop = BrowseCheckTop(*list) != 0;
    return BrowseScrollButtState(*list);
}
