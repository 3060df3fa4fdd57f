/*
 * Exercises RecordFieldLoad, which finds one field of a record and returns its position counted
 * from 1, 0 when nothing matches, or -1 on failure. The field can be chosen by ordinal, tag, name
 * or alias, and the ordinal, tag and name are passed by pointer because the call also writes back
 * what it found. Most tests therefore check three things: the result, the loaded value and the
 * selectors afterwards. Records are built in memory with values that reveal their position, except
 * in the last test, which opens and reads a table on disk.
 */
#include "client/database/qlcModuleRecord.h"
#include "qlcRecordFixture.h"

using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;
using qlcModule::RecordFieldLoad;

namespace {

class RecordFieldLoadTest : public RecordFixture {
protected:
    // A record of table RECORDS with the given fields, values "v1", "v2" … unless given.
    qlcRecord& record(std::initializer_list<std::pair<qint32, QByteArray>> fields) {
        // SetFieldsCount and FieldFill return true on failure, hence EXPECT_FALSE. The count must
        // match the list, since the fields are then filled at positions 1 to size.
        qlcRecord& r = newRecord();
        r.Name = QStringLiteral("RECORDS");
        EXPECT_FALSE(r.SetFieldsCount(static_cast<qint32>(fields.size())));
        qint32 i = 0;
        // Only a null value gets the generated text: {20, {}} in second place becomes "v2", while
        // an empty but non-null "" stays empty.
        for (const auto& [code, value] : fields) {
            ++i;
            EXPECT_FALSE(
                r.FieldFill(i, code, value.isNull() ? "v" + QByteArray::number(i) : value, i));
        }
        return r;
    }
    // Code 10 stands at positions 1 and 3, so occurrence and window cases have a repeated code to
    // choose from.
    qlcRecord& codes10_20_10_30() { return record({{10, {}}, {20, {}}, {10, {}}, {30, {}}}); }
};

// One lookup and the position it must give, 0 for none. An empty ordinal or tag is sent as 0,
// which selects nothing; an empty occNum, start or end is sent as an absent option.
struct Selection {
    const char* name;
    std::optional<qint32> ordinal, tag, occNum, start, end;
    qint32 result;
};

class RecordFieldLoadSelection : public RecordFieldLoadTest,
                                 public ::testing::WithParamInterface<Selection> {};

TEST_P(RecordFieldLoadSelection, PicksThePositionWithinTheWindow) {
    const Selection s = GetParam();
    qlcRecord& r = codes10_20_10_30();
    // Starts with other text so that a lookup finding nothing must be seen to empty the value, not
    // merely leave it alone.
    QByteArray value("stale");
    qint32 ordinal = s.ordinal.value_or(0);
    qint32 tag = s.tag.value_or(0);
    EXPECT_EQ(RecordFieldLoad(r, value, &ordinal, &tag, nullptr, std::nullopt, s.occNum, 0, s.start,
                              s.end),
              s.result);
    // The ordinal is overwritten even when nothing is found: in OrdinalPastTheEnd it goes in as 5
    // and comes back as 0.
    EXPECT_EQ(ordinal, s.result);
    EXPECT_EQ(value, s.result > 0 ? "v" + QByteArray::number(s.result) : QByteArray());
}

// The window limits which positions a tag search may pick: with code 10 and start 2, position 1 is
// passed over and 3 is found, while the window 2 to 2 holds only code 20 and gives 0. Limits
// outside the record are tolerated, as -3 to 99 still finds code 30 at 4. An ordinal overrides
// tag, occurrence and window together.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFieldLoadSelection,
    ::testing::Values(Selection{"FirstOfTag", {}, 10, {}, {}, {}, 1},
                      Selection{"SecondOccurrence", {}, 10, 2, {}, {}, 3},
                      Selection{"ThirdOccurrenceIsNone", {}, 10, 3, {}, {}, 0},
                      Selection{"WindowStart", {}, 10, {}, 2, {}, 3},
                      Selection{"WindowOfOne", {}, 10, {}, 2, 2, 0},
                      Selection{"OccurrenceZeroIsFirst", {}, 10, 0, {}, {}, 1},
                      Selection{"NegativeOccurrenceIsFirst", {}, 10, -5, {}, {}, 1},
                      Selection{"WindowBelowOneAndPastTheEnd", {}, 30, {}, -3, 99, 4},
                      Selection{"Ordinal", 2, {}, {}, {}, {}, 2},
                      Selection{"OrdinalIgnoresTheWindow", 4, {}, 2, 1, 1, 4},
                      Selection{"OrdinalPastTheEnd", 5, {}, {}, {}, {}, 0},
                      Selection{"OrdinalBeforeTag", 4, 10, {}, {}, {}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The tag goes in as 10 but the ordinal decides, so it comes back as 20, the code at position 2.
TEST_F(RecordFieldLoadTest, OrdinalWritesBackTheCodeFound) {
    qlcRecord& r = codes10_20_10_30();
    QByteArray value;
    qint32 ordinal = 2;
    qint32 tag = 10;
    EXPECT_EQ(RecordFieldLoad(r, value, &ordinal, &tag), 2);
    EXPECT_EQ(tag, 20);
}

TEST_F(RecordFieldLoadTest, MissingOrNegativeSelectorsFailWith20018) {
    qlcRecord& r = codes10_20_10_30();
    QByteArray value;
    const struct {
        qint32 ordinal, tag, alias;
    } cases[] = {{0, 0, 0}, {-1, 0, 0}, {0, -10, 0}, {0, 0, -14}};
    for (const auto& c : cases) {
        // Clears the error of the previous pass, so that the number and source checked below must
        // come from this call.
        KxRtxOle::Utility::ErrorClear();
        qint32 ordinal = c.ordinal;
        qint32 tag = c.tag;
        EXPECT_EQ(RecordFieldLoad(r, value, &ordinal, &tag, nullptr, c.alias), -1);
        EXPECT_EQ(LastErrorNumber(), 20018);
        EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFieldLoad");
        // A failure writes nothing back.
        EXPECT_EQ(ordinal, c.ordinal);
        EXPECT_EQ(tag, c.tag);
    }
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, nullptr, nullptr, std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, QStringLiteral("NOSUCH")),
              -1);
}

TEST_F(RecordFieldLoadTest, ByNameWithBlanksCaseAndPrefix) {
    qlcRecord& r = record({{1, "ID1"}, {200, "first"}, {700, "author"}, {200, "second"}});
    QByteArray value;
    QString name = QStringLiteral("  title ");
    qint32 tag = 0;
    // The name is matched without its outer blanks and without regard to case, then replaced by
    // the configured spelling. The tag is 0 on entry, so it selects nothing and only receives the
    // code.
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, &tag, &name), 2);
    EXPECT_EQ(value, "first");
    EXPECT_EQ(tag, 200);
    EXPECT_EQ(name, "TITLE");

    name = QStringLiteral("tit");
    // Without the prefix flag "tit" is no match for TITLE. The name has to be set again before the
    // next call because this one overwrites it.
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, nullptr, &name, std::nullopt, 2), 0);
    EXPECT_TRUE(name.isEmpty());  // nothing found: the name of code 0, which has none
    name = QStringLiteral("tit");
    // Occurrence 2 counts the fields matched by the prefix: positions 2 and 4 both have code 200,
    // so the result is 4.
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, nullptr, &name, std::nullopt, 2,
                              qlcModule::FieldNamePrefix),
              4);
    EXPECT_EQ(value, "second");
    EXPECT_EQ(name, "TITLE");

    // Name before alias.
    name = QStringLiteral("author");
    // Alias 14 leads to code 1, which stands at position 1 here, so a result of 3 shows that the
    // name was used.
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, nullptr, &name, 14), 3);

    // A field without a definition stops a name search.
    qlcRecord& unknown = record({{555, "x"}, {200, "t"}});
    name = QStringLiteral("TITLE");
    // The matching title is at position 2, but the search meets code 555 first and ends with -1
    // instead of going on.
    EXPECT_EQ(RecordFieldLoad(unknown, value, nullptr, nullptr, &name), -1);
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFieldLoad");
}

TEST_F(RecordFieldLoadTest, ByTagWritesBackTheConfiguredName) {
    qlcRecord& r = record({{1, "ID1"}, {700, "author"}});
    QByteArray value;
    QString name;
    qint32 tag = 700;
    // The empty name does not count as a selector, so the tag decides and the name serves only as
    // output.
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, &tag, &name), 2);
    EXPECT_EQ(name, "AUTHOR");
}

TEST_F(RecordFieldLoadTest, BySemanticAlias) {
    qlcRecord& r = record({{200, "t"}, {1, "ID9"}, {700, "a"}});
    QByteArray value;
    qint32 tag = 0;
    // The alias is resolved through the field definitions to a code, here 1, and then that code is
    // looked for in the record, which has it at position 2.
    EXPECT_EQ(
        RecordFieldLoad(r, value, nullptr, &tag, nullptr, 14, std::nullopt, qlcModule::FieldRaw),
        2);
    EXPECT_EQ(value, "ID9");
    EXPECT_EQ(tag, 1);
    // No definition carries semantic 99; the definition of 18 names a code the record lacks.
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, nullptr, nullptr, 99), 0);
    qlcRecord& noTitle = record({{1, "ID"}});
    EXPECT_EQ(RecordFieldLoad(noTitle, value, nullptr, nullptr, nullptr, 18), 0);
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(RecordFieldLoadTest, FlagsChooseRawEscapedOrCooked) {
    // The variable must exist before the FieldCooked case below, which expects $$RSV_PRODUCTNAME$$
    // to be replaced by this value.
    ASSERT_FALSE(registry_.SetReservedVar(QStringLiteral("RSV_PRODUCTNAME"), "QRove"));
    qlcRecord& r =
        record({{200, "a <b> & \xe8 c"}, {300, "<i>note</i>"}, {700, "$$RSV_PRODUCTNAME$$ <x>"}});
    QByteArray value;
    qint32 tag = 200;
    // With flags 0 markup is escaped unless the field's configuration marks it as HTML, as for
    // code 300; the byte \xe8 passes through unchanged either way. The cooked case also leaves <x>
    // unescaped.
    const struct {
        qint32 tag, flags;
        QByteArray expected;
    } cases[] = {
        {200, 0, "a &lt;b&gt; &amp; \xe8 c"},
        {200, qlcModule::FieldRaw, "a <b> & \xe8 c"},
        {200, qlcModule::FieldNoEscape, "a <b> & \xe8 c"},
        {300, 0, "<i>note</i>"},  // the configuration says the note is HTML
        {700, qlcModule::FieldCooked, "QRove <x>"},
    };
    for (const auto& c : cases) {
        tag = c.tag;
        EXPECT_GT(
            RecordFieldLoad(r, value, nullptr, &tag, nullptr, std::nullopt, std::nullopt, c.flags),
            0);
        EXPECT_EQ(value, c.expected) << c.tag << " flags " << c.flags;
    }
}

TEST_F(RecordFieldLoadTest, TheRecordsOwnFlagsNeverTurnEscapingOff) {
    qlcRecord& r = record({{200, "<script>x()</script>"}});
    // Flags stored with the field are separate from the flags argument of the lookup. The call
    // below passes none, and the markup must still come out escaped.
    ASSERT_FALSE(r.SetFieldFlags(1, 8));
    QByteArray value;
    qint32 tag = 200;
    ASSERT_EQ(RecordFieldLoad(r, value, nullptr, &tag), 1);
    EXPECT_EQ(value, "&lt;script&gt;x()&lt;/script&gt;");
}

TEST_F(RecordFieldLoadTest, WorksOnReadRecordsOfTheGeneratedCatalogue) {
    qlcRecord& r = newRecord();
    // Name, Format and TableName are set before OpenFiles, and Read needs the files open. From
    // then on the lookup works as it does on records filled in memory.
    r.Name = QStringLiteral("RECORDS");
    r.Format = 1;
    r.TableName = path(QStringLiteral("CATREC"));
    ASSERT_FALSE(r.OpenFiles());
    ASSERT_FALSE(r.Read(42, 0));
    QByteArray value;
    QString name = QStringLiteral("Title");
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, nullptr, &name, std::nullopt, 2), 5);
    EXPECT_EQ(value, "Second title 42");
    qint32 tag = 200;
    EXPECT_EQ(RecordFieldLoad(r, value, nullptr, &tag), 2);
    // An ampersand is escaped even where the stored text already looks escaped: a stored &amp
    // comes out as &amp;amp.
    EXPECT_EQ(value, "Title 42 &lt;b&gt;&amp;amp&lt;/b&gt;");
}

}  // namespace
