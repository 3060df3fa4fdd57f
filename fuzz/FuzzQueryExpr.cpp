// Feeds arbitrary text to the query server's expression parser. Every input either gives rows or
// a fault; the rows it gives must be what the lines say.
#include <cstdlib>

#include "client/query/qSrvExpression.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString expr = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QueryArgs rows;
    const qSrvExpression::ParseFault fault = qSrvExpression::Parse(expr, rows);
    check(fault.Number == 0 || fault.Number == 6 || fault.Number == 20018);
    const qint32 count = QueryArgCount(rows);
    check(count <= qSrvExpression::MaxLines);
    // Every row but a faulty last one is whole: a connector, a comparison, a value.
    const qint32 whole = fault.Number == 0 ? count : count - 1;
    for (qint32 n = 1; n <= whole; ++n) {
        const QueryArgRecord& row = rows[size_t(n)];
        check(row.Conj == QueryConjAnd || row.Conj == QueryConjOr);
        check(row.Cmp >= QueryCmpLess && row.Cmp <= QueryCmpNotEqual);
        check(!row.Value.isEmpty());
        check(row.Trunc == 0 || row.Trunc == -1);
        check(row.Value.size() < expr.size());
    }
    if (fault.Number == 20018)
        check(fault.Rest.size() <= expr.size());
    return 0;
}
