#pragma once

#include <QString>

#include "client/query/QueryArgRecord.h"

// The query expressions of the query server: lines separated by CR LF (one at the very end is
// allowed), each "connector TAB index TAB comparison TAB value". The connector is AND or OR in
// any letter case and the comparison one of <, <=, =, >=, > and <>, both with blanks around
// them ignored; the index name is taken as written; the value is the rest of the line (TABs
// included), whose final "*" asks for truncation and which must not be empty.
namespace qSrvExpression {

// Limits of an expression: longer lines and more lines are refused with an overflow.
inline constexpr qint32 MaxLineLength = 32766;
inline constexpr qint32 MaxLines = 32767;

// What Parse found wrong.
struct ParseFault {
    qint32 Number = 0;  // 0 none; 20018 a line that does not read; 6 overflow
    QString Rest;       // for 20018: the line as far as it remained at the failing step
};

// Appends one row for each line of `Expr` to `Rows` (1-based, see QueryArgs), in order: Conj,
// Indexes, Cmp, Value and Trunc set, the rest 0. An empty expression gives no rows. Returns the
// fault; on a fault `Rows` holds the rows read before it.
[[nodiscard]] ParseFault Parse(const QString& Expr, QueryArgs& Rows);

}  // namespace qSrvExpression
