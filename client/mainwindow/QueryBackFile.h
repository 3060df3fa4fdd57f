#pragma once

#include <QByteArray>
#include <QString>

#include "client/query/QueryArgRecord.h"

// What a query page's back-file holds: the form, its browse, the query's hit count and the rows
// as the form gave them (saved unrun, from row 0) or as the query ran (from row 1). The layout
// is in docs/formats.md ("Query back-file").
struct QueryBackFileData final {
    QString FormName;
    QString FormBrowse;
    qint32 HitCount = 0;
    qint16 ComboFlag = 0;  // -1: the form's rows carry combo-box states
    // The first row stored: 0 (the parsed array, entry 0 included) or 1 (the rows of a run).
    qint32 LowBound = 1;
    // 1-based like every row array: entry 0 always exists once the array has rows; an empty
    // vector is an array without rows, stored as the bounds 1 and 0.
    QueryArgs Records;
};

namespace QueryBackFile {

// The file's bytes, in the UTF-8 layout: every text as typed, whatever its length. True on
// failure (a LowBound other than 0 or 1, a text past 2 GB), recorded under "MainFrm.QuerySave";
// `Bytes` is then empty.
[[nodiscard]] bool Compose(const QueryBackFileData& Data, QByteArray& Bytes);

// Reads the bytes of a back-file of either layout (UTF-8, or the older Windows-1252). True on
// failure (cut short, bounds that no writer makes), recorded under "MainFrm.QueryLoad"; `Data` is
// then left as it was.
[[nodiscard]] bool Parse(const QByteArray& Bytes, QueryBackFileData& Data);

}  // namespace QueryBackFile
