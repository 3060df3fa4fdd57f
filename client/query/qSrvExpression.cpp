/*
 * Turns query text into argument rows, one line at a time. Parse cuts the text at CR LF, checks
 * the limits and passes each line with a newly added row to parseLine, which strips connector,
 * index and comparison at successive TABs and keeps what remains as the value. The first fault
 * ends the run.
 */
#include "client/query/qSrvExpression.h"

#include <array>
#include <utility>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityText.h"

namespace qSrvExpression {

namespace {

constexpr qint32 kErrSyntax = 20018;

const QString kCrLf = QStringLiteral("\r\n");

// The comparisons in the order of their codes (QueryCmp*).
const std::array<QString, 6> kComparisons = {QStringLiteral("<"), QStringLiteral("<="),
                                             QStringLiteral("="), QStringLiteral(">="),
                                             QStringLiteral(">"), QStringLiteral("<>")};

ParseFault syntax(QString rest) {
    return {kErrSyntax, std::move(rest)};
}

// One line into `row`.
ParseFault parseLine(const QString& line, QueryArgRecord& row) {
    qsizetype tab = line.indexOf(u'\t');
    if (tab < 0)
        return syntax(line);
    const QString conj = KxRtxOle::Utility::TrimBlanks(line.left(tab)).toUpper();
    if (conj == QLatin1String("AND"))
        row.Conj = QueryConjAnd;
    else if (conj == QLatin1String("OR"))
        row.Conj = QueryConjOr;
    else
        return syntax(line);
    QString rest = line.mid(tab + 1);

    tab = rest.indexOf(u'\t');
    if (tab < 0)
        return syntax(rest);
    row.Indexes = rest.left(tab);
    rest = rest.mid(tab + 1);

    tab = rest.indexOf(u'\t');
    if (tab < 0)
        return syntax(rest);
    const QString cmp = KxRtxOle::Utility::TrimBlanks(rest.left(tab));
    qsizetype code = 0;
    // The position found is the code itself: ">=" gives 3, and running off the end means an
    // unknown comparison.
    while (code < qsizetype(kComparisons.size()) && kComparisons[size_t(code)] != cmp)
        ++code;
    if (code == qsizetype(kComparisons.size()))
        return syntax(rest);
    row.Cmp = qint32(code);
    rest = rest.mid(tab + 1);

    // One star is removed: "ab**" becomes "ab*" with truncation, and a lone "*" fails the empty
    // test below.
    if (rest.endsWith(u'*')) {
        row.Trunc = -1;
        rest.chop(1);
    }
    if (rest.isEmpty())
        return syntax(QString());
    row.Value = rest;
    return {};
}

}  // namespace

ParseFault Parse(const QString& Expr, QueryArgs& Rows) {
    qint32 lines = 0;
    qsizetype start = 0;
    // A final CR LF puts start at the end, so no empty last line is parsed; an empty line
    // elsewhere fails for want of a TAB.
    while (start < Expr.size()) {
        qsizetype end = Expr.indexOf(kCrLf, start);
        if (end < 0)
            end = Expr.size();
        if (end - start > MaxLineLength || ++lines > MaxLines)
            return {kErrOverflow, {}};
        const ParseFault fault = parseLine(Expr.mid(start, end - start), QueryArgAdd(Rows));
        if (fault.Number != 0)
            return fault;
        start = end + kCrLf.size();
    }
    return {};
}

}  // namespace qSrvExpression
