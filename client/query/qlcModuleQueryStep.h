#pragma once

#include <QString>

#include "client/query/QueryArgRecord.h"

struct QueryContext;

namespace KxRtxOle {
class Bloom;
}

// The step executor: evaluates query rows against the indexes of one database into a
// record-number set.
namespace qlcModule {

// Flags of QueryStep.
inline constexpr qint32 QueryStepNoDialog = 0x1;

// What QueryStep and QueryRun return when the reader stopped the search.
inline constexpr qint32 QueryCancelled = -32000;

// How the result is combined with a caller's set at the end (QueryStep's CombineOp); 0 takes
// row 1's connector as the caller stored it.
inline constexpr qint32 QueryCombineAnd = 1;
inline constexpr qint32 QueryCombineOr = 2;
inline constexpr qint32 QueryCombineXor = 3;
inline constexpr qint32 QueryCombineExclude = 4;

// Evaluates rows 1..n of `Args` against the indexes of database `DbName` ("" = the current
// one) into `Result`, which is dimensioned to the records that row 1's index leads to. Each
// row's key range comes from halving seeks in its index, its occurrence lists are loaded (and
// followed through linking indexes down to record numbers), and the rows are combined in order;
// rows split from one value (Chained) are combined among themselves first, and a ">=" or ">" row
// followed by an AND "<" or "<=" row on the same index is one key range. Writes Conj (2 on the
// first evaluated row, 3/4 and 5 on a range pair), Hits and Total back into the rows. At the end
// `Result` is combined with `CombineSet` (when given) by `CombineOp`.
// Unless `Flags` has QueryStepNoDialog, the context's progress dialog is up during the search
// and its button stops it.
// Returns the number of records in `Result`; QueryCancelled when the reader stopped the search;
// -1 on failure, recorded under "qlcModule.QueryStep". `Result` keeps what had been combined
// into it when the search ends early.
[[nodiscard]] qint32 QueryStep(const QueryContext& Context, QueryArgs& Args,
                               KxRtxOle::Bloom& Result, qint32 Flags, const QString& DbName,
                               const KxRtxOle::Bloom* CombineSet, qint32 CombineOp);

// `Result` combined in place with `CombineSet` by `CombineOp` (QueryCombineAnd … Exclude; any
// other value, or no set, leaves it as it is), as QueryStep does at its end. True when the set
// operation fails (the reason pending, not recorded).
[[nodiscard]] bool QueryCombine(KxRtxOle::Bloom& Result, const KxRtxOle::Bloom* CombineSet,
                                qint32 CombineOp);

// True while a search with its progress dialog runs. The dialog lets window events run, so page
// scripts can call in meanwhile: the page bridge refuses every call that would reach the query
// server until this is false, and QueryStep and QueryRun refuse to start inside it.
[[nodiscard]] bool QuerySearchBusy();

}  // namespace qlcModule
