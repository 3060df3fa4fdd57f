#pragma once

#include <QDeadlineTimer>
#include <QString>

#include "client/database/RemoteRequest.h"
#include "client/query/QueryArgRecord.h"

struct QueryContext;
struct qlcContext;

namespace KxRegSvr {
class Database;
class Registry;
}  // namespace KxRegSvr

namespace KxRtxOle {
class Bloom;
}

// The named query runner: runs a stored query form of a database with the rows that the query
// page built from the reader's input.
namespace qlcModule {

// The remote retrieval server's query request.
using RemoteRequest::QRC_QUERY;

// Runs query form `QueryName` of database `DbName` ("" = the current one) with `Args` into
// `Result` (emptied first), then combines it with `CombineSet` (when given) by `CombineOp` as
// QueryStep does.
// A local database: adds a row for each hidden field of the form (its default condition: a
// connector word, a comparison, a value with an optional "*"), rewrites the values of word
// fields into " && " lists, splits values joined by " || " or " && " into chained rows, passes
// the terms of fields with a stop-word table through that table, and runs the rows through
// QueryStep with its progress dialog. A database of the remote retrieval server: sends the rows
// as one QRC_QUERY request and takes the rows, the count and the set from the reply, the set
// then combined as a local one is.
// A row whose value is an entry chosen from the page row's list (DropEnabled, ListIndex >= 0) on
// a field that is no words field runs as a whole heading (QueryTruncHeading), whatever its
// truncation. `Args` comes back as the rows were run (with their Hits and Total, without hidden
// rows, no value holding a NUL, each with the connector it was given: the OR of the first term
// evaluated is the step executor's own; a remote reply's rows take the page rows' list states,
// which do not travel, from the rows they were run for); it is left as passed when the call ends
// before the rows ran (and when a remote reply counts no hits). Returns the number of hits;
// QueryCancelled (-32000) when the reader stopped the search; -1 on failure, the reason recorded
// ("qlcModule.QueryRun" for the runner's own errors).
[[nodiscard]] qint32 QueryRun(const QueryContext& Context, const QString& QueryName,
                              QueryArgs& Args, KxRtxOle::Bloom& Result, const QString& DbName,
                              const KxRtxOle::Bloom* CombineSet, qint32 CombineOp);

// The rows that QueryRun hands to the step executor for `Args` on the local database `DbName`
// ("" = the current one), built as QueryRun builds them (hidden rows, word lists, split values,
// stop words) into `Run`. With `TermsMost` above 0 it stops once `Run` holds more terms with a
// value than that (the caller only asks whether a search is small). Returns 0 when every row is
// built; 1 when it stopped at `TermsMost`; QueryCancelled when `Context.StopAt` passed; -1 on
// failure (recorded under "qlcModule.QueryRun"; a row past SearchLimits is error
// kErrSearchRowTooLong).
[[nodiscard]] qint32 QueryRunRows(const QueryContext& Context, const QString& QueryName,
                                  const QueryArgs& Args, QueryArgs& Run, const QString& DbName,
                                  qint32 TermsMost = 0);

// The 1-based position of field `FieldName` (compared without case) in query form `FormName`
// of database `DbName`: the number itself for a name that reads as a number (rounded half to
// even), 0 for an empty name, -1 when the form or the field is missing (error 20016 recorded
// under "qlcModule.QueryFieldOrdinal").
[[nodiscard]] qint32 QueryFieldOrdinal(const qlcContext& Context, const QString& FormName,
                                       const QString& FieldName, const QString& DbName);

// The row of a hidden field's default condition: a connector word ("AND" or "OR", any letter
// case), a blank, a comparison ("=", ">", ">=", "<", "<=", "<>"; blanks may stand between its
// two characters) and the value, whose "*" at the end asks for truncation. Sets Conj, Cmp,
// Trunc and Value; true when the condition does not read so ("Hidden field error.", error
// 20000, recorded under "qlcModule.QueryRun"). `Condition` is trimmed already.
[[nodiscard]] bool QueryHiddenParse(const QString& Condition, QueryArgRecord& Row);

// A word field's value (up to its first NUL) as a list of its words joined by " && ", keeping
// the " || " and " && " written between them. Words are cut as the index cut them
// (KxRtxOle::Utility::IndexWords): at blanks and at punctuation, so "a  b || l'c" gives
// "a && b || l && c"; each word as the value writes it, in its own script.
[[nodiscard]] QString QueryWordList(const QString& Value);
// The same into `Words`, each word as stored when `AsStored`; true (nothing cut) once `StopAt`
// has passed.
[[nodiscard]] bool QueryWordList(const QString& Value, const QDeadlineTimer& StopAt, bool AsStored,
                                 QString& Words);

// Whether nothing is left of `Value` (up to its first NUL) in the key form of browse list
// `BrowseName` of `Database`: its sort form under the list's index's sort tables (the default
// table when the list, its index or a table is not found) is empty. A term of punctuation only
// ("?*", "-") has no key form, and truncated it would match every key.
[[nodiscard]] bool QueryKeyFormEmpty(const KxRegSvr::Registry& Registry,
                                     const KxRegSvr::Database& Database, const QString& BrowseName,
                                     const QString& Value);

}  // namespace qlcModule
