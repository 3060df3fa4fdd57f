/*
 * Keeps an ordered list of entries whose keys are unique without regard to case. Rows count from 1
 * while the storage counts from 0, and row 0 stands for none, in a lookup as in the selection.
 * Append and Replace ask RowOf for the key before they write, and Assign fills the list through
 * Append, so a duplicate is refused on each of these ways in.
 */
#include "autolist/RunList.h"

qint32 RunList::RowOf(const QString& key) const {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (RegEntryKey(rows_[i]).compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<qint32>(i + 1);
    }
    return 0;
}

bool RunList::Assign(const QList<RegEntry>& entries) {
    Clear();
    for (const RegEntry& entry : entries) {
        if (!Append(entry)) {
            Clear();
            return false;
        }
    }
    Select(1);
    return true;
}

void RunList::Clear() {
    rows_.clear();
    selected_ = 0;
}

bool RunList::Append(const RegEntry& entry) {
    if (RowOf(RegEntryKey(entry)) != 0)
        return false;
    rows_.append(entry);
    return true;
}

bool RunList::Replace(qint32 row, const RegEntry& entry) {
    if (row < 1 || row > Count())
        return false;
    const qint32 holder = RowOf(RegEntryKey(entry));
    // A row may keep its own key, even in other letter case; only a key held by a different row
    // refuses the change.
    if (holder != 0 && holder != row)
        return false;
    rows_[row - 1] = entry;
    return true;
}

void RunList::Remove(qint32 row) {
    if (row < 1 || row > Count())
        return;
    rows_.removeAt(row - 1);
    // The selection keeps its number, not its entry, and is pulled back only past the end: with
    // row 3 of 3 selected, removing one row selects 2; removing the only row gives 0.
    if (selected_ > Count())
        selected_ = Count();
}

bool RunList::Swap(qint32 row, qint32 direction) {
    const qint32 other = row + direction;
    if (row < 1 || row > Count() || other < 1 || other > Count())
        return false;
    // The selected row number does not follow the entry; a caller that wants it to must call
    // Select itself.
    rows_.swapItemsAt(row - 1, other - 1);
    return true;
}

bool RunList::NameTaken(qint32 ownRow, const QString& type, const QString& name) const {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (static_cast<qint32>(i + 1) == ownRow)
            continue;
        if (rows_[i].RetValName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (rows_[i].Waitable.left(2) == type.left(2))
            return true;
    }
    return false;
}
