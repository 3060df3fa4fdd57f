#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// One row of a query: a search term with its field, connector, comparison and value, and what
// the step executor wrote back (its hits and the running total). The query page, the named
// query runner, the step executor, the query server and the result page all work on arrays of
// these rows.
struct QueryArgRecord {
    qint32 FieldNo = 0;    // 1-based ordinal of the term's field in the query form; 0 = no form
    qint32 Conj = 0;       // connector with the terms before: QueryConj*
    qint32 Cmp = 0;        // comparison of the index keys with the value: QueryCmp*
    qint32 Trunc = 0;      // non-zero: every key that begins with the value (QueryTrunc*)
    QString Value;         // the search value; readers take it up to its first NUL
    qint32 Hits = 0;       // records the term alone hit; -1 = no count of its own
    qint32 Total = 0;      // the running count after this row
    QString Indexes;       // the name of the index (browse) definition searched
    qint32 RemoteTag = 0;  // travels in the packed form only
    qint16 Chained = 0;    // 1: continues the group of words split from the row before
    qint16 Reserved = 0;
    qint16 DropEnabled = 0;    // -1: the page row's list can drop down
    qint16 BrowseEnabled = 0;  // -1: the page row offers its index
    qint32 ListIndex = 0;      // the chosen entry of the page row's list
    qint16 Hidden = 0;         // -1: added by the runner for a hidden field of the form

    bool operator==(const QueryArgRecord&) const = default;
};

// An array of rows, held 1-based like the records' field arrays: entry 0 exists and is never
// used, rows are 1 to size() - 1. An empty vector is an array that was never dimensioned.
using QueryArgs = std::vector<QueryArgRecord>;

// Connectors (QueryArgRecord::Conj). The step executor writes the range marks.
inline constexpr qint32 QueryConjAnd = 1;
inline constexpr qint32 QueryConjOr = 2;
inline constexpr qint32 QueryConjAndFrom = 3;  // AND, first row of a key range
inline constexpr qint32 QueryConjOrFrom = 4;   // OR, first row of a key range
inline constexpr qint32 QueryConjTo = 5;       // last row of a key range

// Comparisons (QueryArgRecord::Cmp).
inline constexpr qint32 QueryCmpLess = 0;
inline constexpr qint32 QueryCmpAtMost = 1;
inline constexpr qint32 QueryCmpEqual = 2;
inline constexpr qint32 QueryCmpAtLeast = 3;
inline constexpr qint32 QueryCmpGreater = 4;
inline constexpr qint32 QueryCmpNotEqual = 5;

// Truncations (QueryArgRecord::Trunc): any other non-zero value asks for every key that begins
// with the value. A whole heading is the key equal to the value and the keys that go on from it
// after a word break (the heading with its subdivisions or a qualifier), never a key that makes a
// longer word of it: the heading "Roma" takes "Roma - Storia", not "Romanzo". A peer that does
// not know it reads it as plain truncation.
inline constexpr qint32 QueryTruncNone = 0;
inline constexpr qint32 QueryTruncHeading = 2;

// Whether a row's keys only begin with its value: what the result page marks "*".
inline bool QueryTruncPrefix(qint32 trunc) {
    return trunc != QueryTruncNone && trunc != QueryTruncHeading;
}

// The upper bound of a row array (its last row), 0 for an array without rows.
inline qint32 QueryArgCount(const QueryArgs& args) {
    return args.empty() ? 0 : static_cast<qint32>(args.size() - 1);
}

// Grows the array by one fresh row, keeping the rows there, and returns the new last row.
QueryArgRecord& QueryArgAdd(QueryArgs& args);

namespace qlcModule {

// The packed form of the rows, as the QRC_QUERY request and its reply carry them: a packet
// (docs/formats.md, "Packets") holding the row count, then for each row FieldNo, Conj, Cmp,
// Trunc (32-bit), Value (text, NUL kept), Hits, Total (32-bit), Indexes (text), RemoteTag
// (32-bit) and Chained (16-bit). Reserved, DropEnabled, BrowseEnabled, ListIndex and Hidden do
// not travel. True on failure (recorded under "qlcModule.QueryArgPack"); `Text` then holds what
// was packed before the failure.
[[nodiscard]] bool QueryArgPack(QByteArray& Text, const QueryArgs& Args);

// Replaces `Args` by the rows packed in `Text`; the fields that do not travel are 0. True on
// failure (recorded under "qlcModule.QueryArgUnpack": a negative count, a packet cut short, a
// value that does not convert to its field's type); `Args` is then left as it was.
[[nodiscard]] bool QueryArgUnpack(const QByteArray& Text, QueryArgs& Args);

}  // namespace qlcModule
