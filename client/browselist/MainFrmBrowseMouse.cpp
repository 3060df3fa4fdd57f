// The mouse on the rows: the pointer and tool tip that say what a click would do, the press
// that moves the row cursor and marks the ends of a range, and the click that opens, checks or
// unchecks.
#include <cstdlib>

#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/RowPicPort.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcModuleIdle.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// These are bits of the frame's ToolTips mask. A tip whose bit is off is replaced by an empty
// text, so the tip of the place just left does not linger.
constexpr qint32 kTipCheck = 1;
constexpr qint32 kTipFolder = 2;
constexpr qint32 kTipLink = 4;

}  // namespace

// Turns a pixel height into a 1-based position in KeyList and a 1-based row inside that key. With
// CharHeight 16 and keys whose TopRow is 0, 2 and 5, Y = 50 gives row 3, so Item is 2 and RowInKey
// is 2. Without a frame or a measured CharHeight both outputs stay untouched, which is why callers
// start them at 0.
void MainFrmBrowse::BrowseHitTest(qint32, qint32 Y, qint32& Item, qint32& RowInKey) {
    qcliStack* top = qlcModule::StackTop(frm_.Stack());
    if (top == nullptr)
        return;
    const qlcBrowse& list = top->Browse();
    if (list.CharHeight == 0)
        return;
    const qint32 row = Y / list.CharHeight;
    const qint32 count = list.KeyList.Count();
    // The first key that starts below the row ends the search, and the key before it is the hit.
    // This relies on TopRow rising through KeyList. A row above the first key gives Item 0 and
    // leaves RowInKey alone.
    for (qint32 i = 1; i <= count; ++i) {
        if (row < (*list.KeyList.Item(i))->TopRow) {
            Item = i - 1;
            if (Item >= 1)
                RowInKey = row - (*list.KeyList.Item(Item))->TopRow + 1;
            return;
        }
    }
    // No key follows the last one to mark its end, so its own row count is the limit. Blank space
    // under the list falls through to Item 0.
    if (count > 0) {
        const cBrowseKey& last = **list.KeyList.Item(count);
        if (row < last.TopRow + last.Rows) {
            Item = count;
            RowInKey = row - last.TopRow + 1;
            return;
        }
    }
    Item = 0;
}

// Works out the pointer for a position and stores it in CurrCurs, which RowPic_MouseDown and
// RowPic_Click then read to decide what a press or click means. Returns true only when there is no
// list, and a negative Y is ignored without error.
bool MainFrmBrowse::BrowseMouseMove(qint32, qint32, qint32 X, qint32 Y) {
    if (Y < 0)
        return false;
    qlcBrowse* found = TopList("BrowseMouseMove");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    const qint32 tips = qlcModule::StackTop(frm_.Stack())->ToolTips;
    RowPicPort& pic = view_.RowPic();
    qint32 item = 0;
    qint32 rowInKey = 0;
    BrowseHitTest(X, Y, item, rowInKey);
    qint32 id = kPointerHand;
    if (item < 1) {
        id = 0;
    } else {
        const cBrowseKey& key = **list.KeyList.Item(item);
        // Pixels from the key's top edge. A key may span several text rows, while its check box
        // and folder take up only the icon's height at the top.
        const qint32 inKey = Y - list.CharHeight * key.TopRow;
        if (X >= list.CheckRectLeft() && X <= list.CheckRectRight()) {
            if (inKey <= list.CheckRectBottom()) {
                id = list.Checked(key.KeyNo) ? kPointerEraser : kPointerPencil;
                pic.SetToolTip((tips & kTipCheck) ? frm_.TipCheck() : QString());
            } else {
                id = 0;
            }
        } else if (X >= list.FoldRectLeft() && X <= list.FoldRectRight()) {
            if (inKey > list.FoldRectBottom()) {
                id = 0;
                pic.SetToolTip({});
            } else {
                pic.SetToolTip((tips & kTipFolder) ? frm_.TipFolder() : QString());
            }
        } else if (X < list.RowLeftMargin || rowInKey < 1 || rowInKey > key.Rows ||
                   X > key.WidthAt(rowInKey)) {
            id = 0;
        }
    }
    // The picture is told of a pointer only when it changes. A new list starts with CurrCurs at
    // -1, so even the plain pointer 0 counts as a change on the first move.
    if (id != list.CurrCurs) {
        pic.SetPointer(id);
        if (id == 0)
            pic.SetToolTip({});
        if (id == kPointerHand)
            pic.SetToolTip((tips & kTipLink) ? frm_.TipLink() : QString());
        list.CurrCurs = static_cast<qint16>(id);
    }
    return false;
}

void MainFrmBrowse::RowPic_MouseMove(qint32 Button, qint32 Shift, qint32 X, qint32 Y) {
    qlcModule::IdleTimerReset(frm_.Idle());
    if (BrowseMouseMove(Button, Shift, X, Y)) {
        (void)NavigationErrors::Trace(NavigationErrors::MainFrmSource("RowPic_MouseMove"));
        frm_.CriticalError();
    }
}

// Moves the row cursor to the pressed key and notes the ends of a range; RowPic_Click does the
// opening or checking afterwards, from the CurrRow, StartSel and EndSel left here.
void MainFrmBrowse::RowPic_MouseDown(qint32 Button, qint32 Shift, qint32 X, qint32 Y) {
    const QString source = NavigationErrors::MainFrmSource("RowPic_MouseDown");
    qlcBrowse* found = TopList("RowPic_MouseDown");
    if (found == nullptr) {
        frm_.CriticalError();
        return;
    }
    qlcBrowse& list = *found;
    qint32 item = 0;
    qint32 rowInKey = 0;
    BrowseHitTest(X, Y, item, rowInKey);
    // The focus is taken off while CurrRow still names the old row, and put on again once it names
    // the new one. A press on blank space sets CurrRow to 0, and RowPic_Click then does nothing.
    if (BrowseRowFocus(false)) {
        (void)NavigationErrors::Trace(source);
        frm_.CriticalError();
        return;
    }
    list.CurrRow = static_cast<qint16>(item);
    if (BrowseRowFocus(true)) {
        (void)NavigationErrors::Trace(source);
        frm_.CriticalError();
        return;
    }
    const bool pencil = list.CurrCurs == kPointerPencil || list.CurrCurs == kPointerEraser;
    if (Button == kLeftButton && pencil && item >= 1) {
        const qint32 keyNo = (*list.KeyList.Item(item))->KeyNo;
        // Shift marks a range with SelType 1, Ctrl one with SelType 0. The first press sets
        // StartSel, the next with the same modifier sets EndSel: Shift on key 12 and then on key 7
        // leaves 12 and 7. Changing the modifier starts a new range at the pressed key.
        if (Shift == kShift) {
            if (list.StartSel <= 0 || list.SelType != 1) {
                list.StartSel = keyNo;
                list.EndSel = 0;
                list.SelType = 1;
            } else {
                list.EndSel = keyNo;
            }
        } else if (Shift == kCtrl) {
            if (list.SelType != 0 || list.StartSel <= 0) {
                list.StartSel = keyNo;
                list.EndSel = 0;
                list.SelType = 0;
            } else {
                list.EndSel = keyNo;
            }
        } else {
            // No modifier, or a combination such as Shift with Ctrl, drops the range, so the click
            // affects just the one key.
            list.StartSel = 0;
            list.EndSel = 0;
        }
    }
    if (Button == kRightButton) {
        // The frame pointer is kept only to be compared, never followed. The level is compared as
        // well, because a new frame may be given the address of a freed one.
        const qcliStack* frame = qlcModule::StackTop(frm_.Stack());
        const qint32 level = qlcModule::StackLevel(frm_.Stack());
        (void)BrowsePopup();
        // A command of the menu may have left the list (CLOSE, OPEN): its frame, perhaps gone,
        // is no longer the one on the screen, and the new view has set its own buttons.
        if (qlcModule::StackTop(frm_.Stack()) != frame ||
            qlcModule::StackLevel(frm_.Stack()) != level)
            return;
    }
    // Both flags are brought up to date before the scroll buttons are set. RowPic_Wheel also stops
    // on them.
    list.IsTop = BrowseCheckTop(list) != 0;
    list.IsBottom = BrowseCheckBottom(list) != 0;
    if (BrowseScrollButtState(list)) {
        (void)NavigationErrors::Trace(source);
        frm_.CriticalError();
    }
}

void MainFrmBrowse::RowPic_Click() {
    const QString source = NavigationErrors::MainFrmSource("RowPic_Click");
    qlcBrowse* found = TopList("RowPic_Click");
    if (found == nullptr) {
        frm_.CriticalError();
        return;
    }
    qlcBrowse& list = *found;
    if (list.CurrRow <= 0)
        return;
    bool failed = false;
    switch (list.CurrCurs) {
        case kPointerHand:
            failed = frm_.ExecuteCmd(QStringLiteral("OPEN"), {}, false) != 0;
            break;
        case kPointerPencil:
        case kPointerEraser: {
            // Read before BrowseMouseMove runs below, since that call may change CurrCurs while
            // the range still needs the original choice. BrowseSelect takes 1 to check and 2 to
            // uncheck, BrowseRangeSelect 1 and 0.
            const bool check = list.CurrCurs == kPointerPencil;
            const qint32 item = list.CurrRow;
            failed = BrowseSelect(item, check ? 1 : 2);
            // CurrRow is read again and checked against the key count instead of reusing item, so
            // that the lookup stays inside KeyList whatever the selection did to it.
            if (!failed && list.CurrRow >= 1 && list.CurrRow <= list.KeyList.Count()) {
                const qint32 top = (*list.KeyList.Item(list.CurrRow))->TopRow;
                failed = BrowseMouseMove(kLeftButton, 0, list.RowLeftMargin, list.CharHeight * top);
            }
            // The count changes with the range: the buttons and the panel follow it too. A range
            // marked upwards ends where it started.
            if (!failed && list.EndSel > 0) {
                // The chain stops at the first step that fails. With StartSel 12 and EndSel 7 the
                // range passed on is 7 to 12.
                failed = qlcModule::BrowseRangeSelect(list, qMin(list.StartSel, list.EndSel),
                                                      qMax(list.StartSel, list.EndSel),
                                                      check ? 1 : 0) != 0 ||
                         BrowsePaint(true) || BrowseSetButtState(list) || BrowseRefreshPanel();
            }
            break;
        }
        default:
            break;
    }
    if (failed) {
        (void)NavigationErrors::Trace(source);
        frm_.CriticalError();
    }
}

// Runs one row command per notch, so -3 gives at most three ROWUP commands. The list is looked up
// again on each pass because a command may change the stack.
void MainFrmBrowse::RowPic_Wheel(qint32 Notches) {
    qlcModule::IdleTimerReset(frm_.Idle());
    const QString command = Notches > 0 ? QStringLiteral("ROWDOWN") : QStringLiteral("ROWUP");
    // A fast spin gives many notches at once: the list stops at its end, and so does the wheel.
    for (qint32 step = 0; step < std::abs(Notches); ++step) {
        qlcBrowse* list = TopList("RowPic_Wheel");
        if (list == nullptr) {
            // TopList has already recorded an error, but turning the wheel with no list open is
            // harmless, so the record is cleared instead of being reported.
            KxRtxOle::Utility::ErrorClear();
            return;
        }
        if (Notches > 0 ? list->IsBottom : list->IsTop)
            return;
        if (frm_.ExecuteCmd(command, {}, true) != 0) {
            frm_.CriticalError();
            return;
        }
    }
}

// Returns true when the key was used, even if its command failed and was reported, and false to
// leave the key to others. Moving keys run their own command; the rest go through KEYBOARD, which
// finds the code in KeyboardMode.
bool MainFrmBrowse::RowPic_KeyPress(qint32 Key, const QString& Text) {
    static const struct {
        qint32 key;
        const char* command;
    } kMoves[] = {{Qt::Key_Down, "ROWDOWN"}, {Qt::Key_Up, "ROWUP"}, {Qt::Key_PageDown, "PGDOWN"},
                  {Qt::Key_PageUp, "PGUP"},  {Qt::Key_Home, "TOP"}, {Qt::Key_End, "BOTTOM"}};
    constexpr qint32 kBackspace = 8;
    constexpr qint32 kEnter = 13;
    QString command;
    for (const auto& move : kMoves) {
        if (move.key == Key)
            command = QString::fromLatin1(move.command);
    }
    // Only single characters from 32 up, except 127, are accepted as text, so "a" gives 97 while
    // control characters and longer texts give 0 and are refused.
    if (command.isEmpty()) {
        qint32 code = 0;
        if (Key == Qt::Key_Backspace)
            code = kBackspace;
        else if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
            code = kEnter;
        else if (Text.size() == 1 && Text.at(0).unicode() >= 32 && Text.at(0).unicode() != 127)
            code = Text.at(0).unicode();
        if (code == 0)
            return false;
        // Must be set before the command runs, as KEYBOARD is passed no argument of its own.
        KeyboardMode = code;
        command = QStringLiteral("KEYBOARD");
    }
    qlcModule::IdleTimerReset(frm_.Idle());
    if (frm_.ExecuteCmd(command, {}, true) != 0)
        frm_.CriticalError();
    return true;
}
