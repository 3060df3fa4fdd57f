#pragma once

#include <QList>
#include <QString>

#include "autolist/sections/RegEntry.h"

// One autorun list of the editor: its entries in the order of the rows that show them (rows
// numbered from 1), each kept under its entry key, and the selected row. A list's order is the
// order the user sees and the order it is saved in.
class RunList final {
public:
    qint32 Count() const { return static_cast<qint32>(rows_.size()); }
    bool IsEmpty() const { return rows_.isEmpty(); }
    const QList<RegEntry>& Entries() const { return rows_; }
    // The entry of a row (1..Count()).
    const RegEntry& Row(qint32 row) const { return rows_.at(row - 1); }
    // The row of the entry kept under `key`; 0 when there is none.
    qint32 RowOf(const QString& key) const;

    // The selected row, 0 for none; selecting a row outside the list selects none.
    qint32 Selected() const { return selected_; }
    void Select(qint32 row) { selected_ = row >= 1 && row <= Count() ? row : 0; }

    // Makes the list the given entries, in order, with row 1 selected when there is one. False
    // when two entries share a key (the list is then left empty).
    [[nodiscard]] bool Assign(const QList<RegEntry>& entries);
    void Clear();

    // Appends an entry as a new last row. False when its key is taken.
    [[nodiscard]] bool Append(const RegEntry& entry);
    // Gives a row another entry (a new key included). False when that key is another row's.
    [[nodiscard]] bool Replace(qint32 row, const RegEntry& entry);
    void Remove(qint32 row);
    // Exchanges a row's entry with the row `direction` (-1 up, 1 down) away; false when there is
    // no such row.
    [[nodiscard]] bool Swap(qint32 row, qint32 direction);

    // Whether a row other than `ownRow` bears `name` (without regard to case) for an entry of
    // the same kind as `type`: system ("KX") or Windows ("EX"), by the types' first two letters.
    bool NameTaken(qint32 ownRow, const QString& type, const QString& name) const;

private:
    QList<RegEntry> rows_;
    qint32 selected_ = 0;
};
