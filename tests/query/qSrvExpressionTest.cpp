/*
 * Checks the parser that turns the text of a query into numbered rows. A line consists of
 * connector, index name, comparison and value, separated by tabs, and lines are separated by CR
 * LF. Tables of good and bad lines feed two parameterised tests, and plain tests cover several
 * lines, empty text and the size limits. A fault carries an error number, 0 when there is none,
 * and the text from the point where parsing stopped.
 */
#include <gtest/gtest.h>

#include "QueryFixture.h"
#include "client/query/qSrvExpression.h"

using qSrvExpression::Parse;
using qSrvExpression::ParseFault;

namespace {

struct GoodCase {
    const char* name;
    const char* expr;
    qint32 conj;
    const char* index;
    qint32 cmp;
    const char* value;
    qint32 trunc;
};

class ExpressionGoodTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ExpressionGoodTest, ALineGivesOneRow) {
    const GoodCase& c = GetParam();
    QueryArgs rows;
    const ParseFault fault = Parse(QString::fromLatin1(c.expr), rows);
    ASSERT_EQ(fault.Number, 0) << fault.Rest.toStdString();
    // Rows are numbered from 1, so the first one parsed is rows[1].
    ASSERT_EQ(QueryArgCount(rows), 1);
    QueryArgRecord expected;
    expected.Conj = c.conj;
    expected.Indexes = QString::fromLatin1(c.index);
    expected.Cmp = c.cmp;
    expected.Value = QString::fromLatin1(c.value);
    expected.Trunc = c.trunc;
    EXPECT_EQ(rows[1], expected);
}

// Connector and comparison ignore surrounding blanks, and the connector ignores case; index name
// and value are kept as written. The first three tabs split the line, so later ones belong to the
// value. One closing star is cut off and gives -1 as truncation, which leaves "a*" of "a**".
const GoodCase kGood[] = {
    {"SmallConnectorWithBlanksAndTruncation", " and \tNAMES\t = \tcarl*", QueryConjAnd, "NAMES",
     QueryCmpEqual, "carl", -1},
    {"OrNotEqual", "Or\tNAMES\t<>\tX", QueryConjOr, "NAMES", QueryCmpNotEqual, "X", 0},
    {"Less", "OR\tN\t<\tX", QueryConjOr, "N", QueryCmpLess, "X", 0},
    {"AtMost", "OR\tN\t<=\tX", QueryConjOr, "N", QueryCmpAtMost, "X", 0},
    {"AtLeast", "OR\tN\t>=\tX", QueryConjOr, "N", QueryCmpAtLeast, "X", 0},
    {"Greater", "OR\tN\t>\tX", QueryConjOr, "N", QueryCmpGreater, "X", 0},
    {"IndexNameKeepsItsBlanks", "OR\t NAMES \t=\tX", QueryConjOr, " NAMES ", QueryCmpEqual, "X", 0},
    {"ValueKeepsItsTabs", "AND\tN\t=\ta\tb", QueryConjAnd, "N", QueryCmpEqual, "a\tb", 0},
    {"ValueKeepsItsBlanks", "AND\tN\t=\t a b ", QueryConjAnd, "N", QueryCmpEqual, " a b ", 0},
    {"OnlyTheLastStarTruncates", "AND\tN\t=\ta**", QueryConjAnd, "N", QueryCmpEqual, "a*", -1},
    {"CrLfAtTheEnd", "OR\tN\t=\tX\r\n", QueryConjOr, "N", QueryCmpEqual, "X", 0},
};

// GoogleTest builds the test name from this field, so the names must be unique within the table
// and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Lines, ExpressionGoodTest, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    const char* expr;
    const char* rest;  // the argument of error 20018
};

class ExpressionBadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ExpressionBadTest, RaisesTheSyntaxErrorWithTheRemainingText) {
    const BadCase& c = GetParam();
    QueryArgs rows;
    const ParseFault fault = Parse(QString::fromLatin1(c.expr), rows);
    EXPECT_EQ(fault.Number, 20018);
    EXPECT_EQ(fault.Rest, QString::fromLatin1(c.rest));
}

// The remaining text begins with the part that was refused: a bad connector returns the full line,
// a bad comparison returns it with the value behind it. A missing value returns nothing, and a
// lone star counts as a missing value because nothing is left once it is cut off.
const BadCase kBad[] = {
    {"NoTab", "OR NAMES = X", "OR NAMES = X"},
    {"UnknownConnector", "XOR\tNAMES\t=\tX", "XOR\tNAMES\t=\tX"},
    {"EmptyConnector", "\tNAMES\t=\tX", "\tNAMES\t=\tX"},
    {"NoSecondTab", "OR\tNAMES", "NAMES"},
    {"NoThirdTab", "OR\tNAMES\t=", "="},
    {"ComparisonTurned", "OR\tNAMES\t=>\tX", "=>\tX"},
    {"TwoEquals", "OR\tNAMES\t==\tX", "==\tX"},
    {"BlankInsideComparison", "OR\tNAMES\t< =\tX", "< =\tX"},
    {"OnlyAStar", "OR\tNAMES\t=\t*", ""},
    {"EmptyValue", "OR\tNAMES\t=\t", ""},
    {"EmptyLineInside", "OR\tN\t=\tX\r\n\r\nOR\tN\t=\tY", ""},
};

INSTANTIATE_TEST_SUITE_P(Lines, ExpressionBadTest, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExpressionTest, LinesGiveRowsInOrder) {
    QueryArgs rows;
    ASSERT_EQ(Parse("OR\tA\t=\tx\r\nAND\tB\t>=\ty*\r\nor\tC\t<\tz", rows).Number, 0);
    ASSERT_EQ(QueryArgCount(rows), 3);
    EXPECT_EQ(rows[1].Indexes, "A");
    EXPECT_EQ(rows[2].Conj, QueryConjAnd);
    EXPECT_EQ(rows[2].Cmp, QueryCmpAtLeast);
    EXPECT_EQ(rows[2].Trunc, -1);
    EXPECT_EQ(rows[3].Conj, QueryConjOr);
    EXPECT_EQ(rows[3].FieldNo, 0);
}

TEST(ExpressionTest, EmptyExpressionGivesNoRows) {
    // Empty text is valid and gives no rows, whereas an empty line between two others is a fault.
    QueryArgs rows;
    EXPECT_EQ(Parse(QString(), rows).Number, 0);
    EXPECT_EQ(QueryArgCount(rows), 0);
}

TEST(ExpressionTest, LinesUpTo32766CharactersAndUpTo32767LinesAreTaken) {
    const QString head = QStringLiteral("OR\tN\t=\t");
    QueryArgs rows;
    // The head is 7 characters, so the longest value accepted here has 32759. One more character
    // makes a line of 32767 and gives error 6.
    const QString longest = head + QString(32766 - head.size(), u'v');
    ASSERT_EQ(Parse(longest, rows).Number, 0);
    EXPECT_EQ(rows[1].Value.size(), 32766 - head.size());

    rows.clear();
    const ParseFault tooLong = Parse(longest + u'v', rows);
    EXPECT_EQ(tooLong.Number, 6);

    QString many;
    // Each line ends in CR LF, including the last, and that closing break adds no row: exactly
    // 32767 come out. The line appended below is number 32768 and gives error 6.
    for (qint32 n = 0; n < 32767; ++n)
        many += QStringLiteral("OR\tN\t=\tX\r\n");
    rows.clear();
    ASSERT_EQ(Parse(many, rows).Number, 0);
    EXPECT_EQ(QueryArgCount(rows), 32767);
    rows.clear();
    EXPECT_EQ(Parse(many + QStringLiteral("OR\tN\t=\tX"), rows).Number, 6);
}

}  // namespace
