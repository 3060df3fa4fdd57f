#pragma once

#include <QJsonArray>
#include <QString>
#include <functional>

#include "client/query/QueryArgRecord.h"

struct QueryBackFileData;
namespace KxRegSvr {
class QueryForm;
class Registry;
}  // namespace KxRegSvr

// What the program writes into a loaded query page or result page. The page's elements change
// through one script each, run in the page with the data these functions compose; the texts of
// the form and of the rows never become script source (they travel as JSON).
namespace QueryPageFill {

// The options every field list of the form gets: for each field not hidden, in order, its value
// (the field's name, or its position among all fields when it has none), its caption in
// `Language`, its browse name and its default row.
QJsonArray FieldOptions(const KxRegSvr::QueryForm& Form, const KxRegSvr::Registry& Registry,
                        const QString& Language);

// The script that fills the field lists: a function of the options above, which returns the
// number of rows filled.
const QString& CompletionScript();

// The rows a back-file's records put back into the form, from record 1: a record that is not
// chained starts a row (connector "OR" for Conj 2, else "AND"; its field ordinal, comparison,
// value up to its NUL, list index and truncation); a chained one adds its value to the row's
// with " && " (Conj 1) or " || " (Conj 2), any other connector calling `Beep` instead; an empty
// term (a stop word) adds nothing. Each row
// also carries the ordinal of every option value the page may hold (`Form`'s field names).
QJsonArray RestoreRows(const QueryArgs& Records, const std::function<void()>& Beep);

// The script that refills the rows: a function of (rows, field names, combo flag, capture) that
// returns "" when done, else the name of the element it lacked. When the rows are done, a
// capture ({name, value}, or null) puts its value into the element of that name or id; an
// element it cannot set is passed over.
const QString& RestoreScript();

// The body of a result page with its row template repeated per shown term and its placeholders
// filled from `Data`. `Body` is the page's source text between its body tags (the parser moves
// the template marker out of its table in the live page). True on failure (a marker missing:
// 20024; a field, connector or comparison the page cannot show), recorded under
// "MainFrm.QueryResultCompleteHtml".
[[nodiscard]] bool ResultBody(const QString& Body, const QueryBackFileData& Data,
                              const KxRegSvr::QueryForm& Form, KxRegSvr::Registry& Registry,
                              const QString& Language, QString& Out);

// The text between the body tags of a page's source; the whole text when it has none.
QString SourceBody(const QString& Page);

}  // namespace QueryPageFill
