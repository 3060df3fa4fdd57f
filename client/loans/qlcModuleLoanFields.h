#pragma once

#include <QString>

class qlcRecord;

// The copies table: a record's copies as text, one line per inventory number, each line seven
// columns each followed by a TAB (library, shelf mark, inventory, note and the inventory's three
// values "e5", "e6", "e7"), lines ended by CRLF; "" when the record has none.
namespace qlcModule {

// Builds the copies table of the current record of `Record` into `Text`. The lists hold items
// between TABs ("" = no filter): `LibList` only filters; `ShelfList` and `InvList` are consumed,
// each item found being taken out, so that a list whose items were all found is a single TAB
// (and the table stops there). `CopyNo` 0 takes every copy group, n only the n-th; `Kind` "S"
// (a serial) repeats pair "e7" as the note. Old-layout records (version 256 or lower) are read
// by LoanFieldsCollect_v1. `Flags` is not read. True on failure (the text holds the lines so
// far).
[[nodiscard]] bool LoanFieldsCollect(qlcRecord& Record, QString& Text, qint32 Flags,
                                     QString& ShelfList, QString& InvList, QString& LibList,
                                     const QString& DbName = {}, qint32 CopyNo = 0,
                                     const QString& Kind = {});
// The same for a record of the old layout, by semantic codes: the note and seventh columns stay
// empty.
[[nodiscard]] bool LoanFieldsCollect_v1(qlcRecord& Record, QString& Text, qint32 Flags,
                                        QString& ShelfList, QString& InvList, QString& LibList,
                                        const QString& DbName = {});
// Loads into `Value` the field after the first pair key (code 197) equal to `Key` within fields
// First..Last (a Last of 0 or past the end: the last field), read with `Flags`. The position of
// the value; 0 when no such pair lies there; -1 on failure.
[[nodiscard]] qint32 LoanLoadField(qlcRecord& Record, const QString& Key, QString& Value,
                                   qint32 First, qint32 Last, qint32 Flags,
                                   const QString& DbName = {});

}  // namespace qlcModule
