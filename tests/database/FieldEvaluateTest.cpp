/*
 * Tests the filling of field values into expressions and the reading of subfields by position
 * rules. FieldEvaluate replaces "$#code#" with a field's value and "$<code>" with one occurrence
 * per call, moving a cursor that the caller passes back until it is 0; an expression that starts
 * with "<A>" and has a repeating field is run as a script. StripRule takes one item off a rule
 * text, and GetIsbdField uses such rules to cut a piece out of a longer text. The functions return
 * true on failure and leave number and source in the shared error state, which SetUp clears.
 */
#include <gtest/gtest.h>

#include "CoreAppEnvironment.h"

#include <QCoreApplication>
#include <memory>

#include "client/database/CatalogWriter.h"
#include "client/database/Uni2TagInc.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"

using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;
using Uni2TagInc::FieldEvaluate;
using Uni2TagInc::FieldOccurrenceFind;
using Uni2TagInc::GetIsbdField;
using Uni2TagInc::ScriptEval;
using Uni2TagInc::StripRule;

namespace {

// The pointer itself is not used: initialising it makes the Add call run before main starts the
// tests.
const auto* const kEnvironment = CoreAppEnvironment::Add();

// A record's field array with its code index.
struct Record {
    FieldArray fields;
    QByteArray index;
};
Record record(std::initializer_list<std::pair<qint32, QByteArray>> list) {
    Record r{CatalogWriter::Fields(list), {}};
    // Slot 0 holds no field, so the walk starts at 1. The index holds the tags as 16-bit numbers
    // in field order and must stay in step with the array, since a match in it stands for a
    // position there.
    for (size_t p = 1; p < r.fields.size(); ++p)
        r.index += KxRtxOle::Utility::IntegerToBytes(static_cast<qint16>(r.fields[p].Tag));
    return r;
}

class FieldEvaluateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
    }
    // Every result of a caller's loop on the cursor.
    static QStringList loop(const Record& r, QString expression, bool* failed = nullptr) {
        QStringList results;
        qint32 cursor = 1;
        // The bound stops a cursor that never returns to 0 from hanging the test run.
        for (int guard = 0; guard < 20; ++guard) {
            QString result;
            // FieldEvaluate writes into the expression it is given, so each round starts from a
            // fresh copy.
            QString e = expression;
            if (FieldEvaluate(e, r.index, r.fields, result, cursor)) {
                // The flag is only ever set, so the caller must start it at false; without it, a
                // failure shows just as a shorter list.
                if (failed != nullptr)
                    *failed = true;
                break;
            }
            results << result;
            if (cursor == 0)
                break;
        }
        return results;
    }
    const Record rec_ =
        record({{1, "ID1"}, {200, "Title"}, {856, "a.jpg"}, {700, "Rossi"}, {856, "b \"x\".jpg"}});
};

TEST_F(FieldEvaluateTest, PlainTextIsReturnedOnceAndStopsTheCursor) {
    // A marker that is not at the start is plain text.
    QString expression = QStringLiteral("no placeholders <A>");
    QString result;
    qint32 cursor = 1;
    ASSERT_FALSE(FieldEvaluate(expression, rec_.index, rec_.fields, result, cursor));
    EXPECT_EQ(result, expression);
    EXPECT_EQ(cursor, 0);
}

TEST_F(FieldEvaluateTest, FixedFieldsFillEveryPlaceholderAndWriteTheExpressionBack) {
    QString expression = QStringLiteral("$#200# by $#700#, $#200#; [$#999#] $<856>");
    QString result;
    qint32 cursor = 1;
    ASSERT_FALSE(FieldEvaluate(expression, rec_.index, rec_.fields, result, cursor));
    // The fixed fields are filled in for good, with nothing for the absent 999, while "$<856>"
    // stays for the next occurrence. Only the result holds its value, in quotes.
    EXPECT_EQ(expression, "Title by Rossi, Title; [] $<856>");
    EXPECT_EQ(result, "Title by Rossi, Title; [] \"a.jpg\"");
}

TEST_F(FieldEvaluateTest, RepeatingFieldGivesOneResultPerOccurrence) {
    // Quotes inside a value are passed on as they are, without escaping.
    EXPECT_EQ(loop(rec_, QStringLiteral("img=$<856>")),
              QStringList({"img=\"a.jpg\"", "img=\"b \"x\".jpg\""}));
    // The cursor stops at the last occurrence; a record without the field gives "" at once.
    EXPECT_EQ(loop(rec_, QStringLiteral("img=$<857>")), QStringList({""}));
}

TEST_F(FieldEvaluateTest, CodesAreReadLikeNumbers) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"$# 200abc#", "Title"},  // leading blanks and trailing text are ignored
        {"$#199.6#", "Title"},    // rounded
        {"$#x#", ""},             // no digits: code 0
        {"a $#200", "a Title"},   // no closing "#": the code runs to the end
    };
    for (const auto& c : cases) {
        QString expression = QString::fromLatin1(c.expression);
        QString result;
        qint32 cursor = 1;
        ASSERT_FALSE(FieldEvaluate(expression, rec_.index, rec_.fields, result, cursor))
            << c.expression;
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.expression;
    }
    // 40000 is above 32767, the highest signed 16-bit number, so it fails with the overflow error
    // 6 and is not treated as an absent field.
    QString expression = QStringLiteral("$#40000#");
    QString result;
    qint32 cursor = 1;
    EXPECT_TRUE(FieldEvaluate(expression, rec_.index, rec_.fields, result, cursor));
    EXPECT_EQ(LastErrorNumber(), 6);
    EXPECT_EQ(LastErrorSource(), "Uni2TagInc.FieldEvaluate");
}

// A value holding a placeholder is text: it was expanded again (and could loop) before.
TEST_F(FieldEvaluateTest, ValuesAreNeverExpandedAgain) {
    const Record r = record({{10, "$#10#"}, {20, "see $#30#"}, {30, "x"}, {40, "$<30>"}});
    QString expression = QStringLiteral("[$#10#] [$#20#] [$#40#]");
    QString result;
    qint32 cursor = 1;
    ASSERT_FALSE(FieldEvaluate(expression, r.index, r.fields, result, cursor));
    EXPECT_EQ(result, "[$#10#] [see $#30#] [$<30>]");
    // The "$<30>" that came in as the value of field 40 does not count as a repeating placeholder,
    // so there is no second round.
    EXPECT_EQ(cursor, 0);
}

TEST_F(FieldEvaluateTest, ScriptMarkerEvaluatesWithTheValueBound) {
    // In a script both kinds of placeholder stand for string values, so the expression can call
    // methods on one and join the other without writing quotes around them.
    EXPECT_EQ(loop(rec_, QStringLiteral("<A>$<856>.toUpperCase() + ' / ' + $#700#")),
              QStringList({"A.JPG / Rossi", "B \"X\".JPG / Rossi"}));
    // Without a repeating field the marker stays text.
    EXPECT_EQ(loop(rec_, QStringLiteral("<A>$#200#")), QStringList({"<A>Title"}));
}

// Quotes and a marker inside a value cannot break out of the script's string or make a script.
TEST_F(FieldEvaluateTest, HostileValuesComeOutAsText) {
    // Each part would change the outcome if it were read as code: the marker, the closing quote,
    // the throw, the backslash and "$#1#", which names a field this record has.
    const QByteArray hostile = "<A>\"); throw 1; (\" ' \\ $#1# <A>";
    const Record r = record({{1, "ID"}, {300, hostile}, {310, "<A>1+1"}});
    EXPECT_EQ(loop(r, QStringLiteral("<A>$<300>")), QStringList({QString::fromLatin1(hostile)}));
    // A value at the start of a plain expression never turns it into a script.
    EXPECT_EQ(loop(r, QStringLiteral("$#310# $<1>")), QStringList({"<A>1+1 \"ID\""}));
}

TEST_F(FieldEvaluateTest, ScriptFailureIsAFailure) {
    bool failed = false;
    // The trailing plus leaves the script incomplete.
    loop(rec_, QStringLiteral("<A>$<856> +"), &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "Uni2TagInc.ScriptEval::SyntaxError");
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("\r\n(R="));
}

TEST_F(FieldEvaluateTest, ScriptEvalRunsStatementsFirst) {
    QVariant result;
    ASSERT_FALSE(
        ScriptEval(QStringLiteral("f(v)"), result, QStringLiteral("VBSCript"), false,
                   {QStringLiteral("var k = 2"), QStringLiteral("function f(x) { return x + k; }")},
                   {{QStringLiteral("v"), QStringLiteral("a")}}));
    EXPECT_EQ(result.toString(), "a2");
}

TEST_F(FieldEvaluateTest, FieldOccurrenceFindWithAndWithoutCodeIndex) {
    for (const bool indexed : {true, false}) {
        const QByteArray index = indexed ? rec_.index : QByteArray();
        QByteArray value("stale");
        // The second 856 is the fifth field of the record. An empty index must give the same
        // answer by searching the fields themselves.
        EXPECT_EQ(FieldOccurrenceFind(rec_.fields, 856, index, value, 2), 5);
        EXPECT_EQ(value, "b \"x\".jpg");
        // There is no third occurrence: the position is 0 and the old value is emptied, so it
        // cannot pass for a match.
        EXPECT_EQ(FieldOccurrenceFind(rec_.fields, 856, index, value, 3), 0);
        EXPECT_TRUE(value.isEmpty());
        // Occurrences count from 1, so 0 finds nothing even for a field that is there.
        EXPECT_EQ(FieldOccurrenceFind(rec_.fields, 200, index, value, 0), 0);
    }
}

TEST_F(FieldEvaluateTest, StripRuleTakesOneItemAndAHeader) {
    QByteArray rules = "200 12:a,1,5;e,8,3.210:c,1,2";
    quint8 subfield = 0;
    qint32 start = -1, length = -1;
    QByteArray tag, indicators;
    ASSERT_FALSE(StripRule(rules, subfield, start, length, &tag, &indicators));
    EXPECT_EQ(tag, "200");
    // The two characters right after the tag, here a blank and "1"; the "2" before the colon is
    // not returned.
    EXPECT_EQ(indicators, " 1");
    EXPECT_EQ(subfield, 'a');
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 5);
    // The item and its separator are gone from the text, so calling again takes the next one, "e".
    EXPECT_EQ(rules, "e,8,3.210:c,1,2");

    QByteArray item = "b,7";  // no second comma: no positions
    // Without a header the tag comes back empty, not left at "200" from the call before.
    ASSERT_FALSE(StripRule(item, subfield, start, length, &tag, &indicators));
    EXPECT_EQ(subfield, 'b');
    EXPECT_EQ(start, 0);
    EXPECT_EQ(tag, "");
    // An item without a subfield letter cannot be matched to anything, so it is refused.
    QByteArray bad = ",1,2";
    EXPECT_TRUE(StripRule(bad, subfield, start, length));
    EXPECT_EQ(LastErrorSource(), "Uni2TagInc.StripRule");
}

TEST_F(FieldEvaluateTest, GetIsbdFieldCountsMatchesAcrossGroups) {
    //                    1234567890123456789012345678901
    const QByteArray isbd = "Title : other / Smith. - Rome";
    // Positions count from 1: "a,26,4" cuts "Rome" from characters 26 to 29. The "x" has no
    // positions, which does no harm as long as it is not the item asked for.
    const QByteArray rules = "200 1:a,1,5;e,9,5;f,17,5.215:a,1,1.200:a,26,4;x;b,40,3";
    const struct {
        qint32 tag;
        char subfield;
        qint32 occurrence;
        // The second 'a' under 200 sits in the third group; the 'a' under 215 between them is not
        // counted.
        const char* result;
    } cases[] = {{200, 'a', 1, "Title"}, {200, 'a', 2, "Rome"}, {200, 'e', 1, "other"},
                 {200, 'f', 1, "Smith"}, {200, 'a', 3, ""},     {201, 'a', 1, ""},
                 {200, 'b', 1, ""}};  // a start beyond the text
    for (const auto& c : cases) {
        qint32 occurrence = c.occurrence;
        QByteArray result("stale");
        ASSERT_FALSE(
            GetIsbdField(isbd, rules, c.tag, static_cast<quint8>(c.subfield), occurrence, result))
            << c.tag << c.subfield << c.occurrence;
        EXPECT_EQ(result, c.result) << c.tag << c.subfield << c.occurrence;
    }
    // An occurrence of 0 is read as the first and written back as 1.
    qint32 occurrence = 0;
    QByteArray result;
    ASSERT_FALSE(GetIsbdField(isbd, rules, 200, 'a', occurrence, result));
    EXPECT_EQ(occurrence, 1);
    EXPECT_EQ(result, "Title");
}

TEST_F(FieldEvaluateTest, GetIsbdFieldRefusesBadPositions) {
    qint32 occurrence = 1;
    QByteArray result;
    // Position 0 is before the first character. The cases below fail for a missing second comma, a
    // negative length and a missing subfield; a start beyond the text, as tested above, gives an
    // empty result instead.
    EXPECT_TRUE(GetIsbdField("abc", "200:a,0,2", 200, 'a', occurrence, result));
    EXPECT_EQ(LastErrorSource(), "Uni2TagInc.GetIsbdField");
    EXPECT_TRUE(GetIsbdField("abc", "200:a,1", 200, 'a', occurrence, result));
    EXPECT_TRUE(GetIsbdField("abc", "200:a,1,-1", 200, 'a', occurrence, result));
    EXPECT_TRUE(GetIsbdField("abc", "200:,1,2", 200, 'a', occurrence, result));
}

}  // namespace
