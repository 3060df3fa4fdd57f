/*
 * Checks RecordIsbdFieldLoad on two kinds of record. In a record of version 300, built from MARC
 * fields, a value is looked up by tag, subfield and occurrence; in one of version 256 it is cut
 * out of a cooked text by position rules kept in another field. The fixture declares the rules
 * field, and fill turns a field array into a record of format 1 with the wanted version. Tests go
 * through load when only the value matters and call the function directly when the format it
 * writes back does.
 */
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "qlcRecordFixture.h"
#include "client/marclayout/FieldLayout.h"

using MkCatalog::MarcField;
using MkCatalog::MarcRecord;
using qlcModule::RecordIsbdFieldLoad;

namespace {

class IsbdFieldLoadTest : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        // Older records: the position rules (semantic 31) in 900; format 1 cooks into 700.
        auto field = std::make_shared<KxRegSvr::FieldDef>();
        // The old-record tests put their rules under this same tag, so the two must change
        // together.
        field->Tag = 900;
        field->Name = QStringLiteral("RULES");
        field->Semantic = 31;
        ASSERT_FALSE(index_->Fields.Add(field, QStringLiteral("900")));
    }

    // Element 0 of a field array holds no field: an array of three elements gives a record of two
    // fields, numbered 1 and 2. The checks are EXPECT because gtest's ASSERT cannot be used in a
    // function that returns a value.
    qlcRecord& fill(const FieldArray& fields, qint16 version) {
        qlcRecord& r = newRecord();
        r.Name = QStringLiteral("RECORDS");
        r.Version = version;
        r.Format = 1;
        const auto count = static_cast<qint32>(fields.size()) - 1;
        EXPECT_FALSE(r.SetFieldsCount(count));
        for (qint32 i = 1; i <= count; ++i)
            EXPECT_FALSE(r.FieldFill(i, fields[static_cast<size_t>(i)].Tag,
                                     fields[static_cast<size_t>(i)].Value, i));
        return r;
    }
    // Field 200 repeats subfield "a" so that occurrences can be told apart, and field 300 is there
    // to show that a stored tag outside the served areas still gives nothing.
    qlcRecord& builtRecord() {
        MarcRecord stored;
        stored.Leader = "00000nam0 2200000 i 450 ";
        stored.Fields = {
            {"001", {}, "ID1", {}},
            {"200", "1 ", {}, {{"a", "Title"}, {"e", "other"}, {"f", "Smith"}, {"a", "Again"}}},
            {"205", "  ", {}, {{"a", "2. ed."}}},
            {"206", "  ", {}, {{"a", "Scale 1:1000"}}},
            {"207", " 0", {}, {{"a", "Vol. 1"}}},
            {"208", "  ", {}, {{"a", "Score"}}},
            {"210", "  ", {}, {{"a", "Roma"}, {"c", "Pub"}, {"d", "1990"}}},
            {"211", "  ", {}, {{"a", "2025"}}},
            {"215", "  ", {}, {{"a", "100 p."}, {"e", "1 CD"}}},
            {"225", "2 ", {}, {{"a", "Series"}}},
            {"230", "  ", {}, {{"a", "Data"}}},
            {"300", "  ", {}, {{"a", "Note"}}},
        };
        return fill(MkCatalog::BuildFieldArray(stored), 300);
    }

    // The function under test takes the format by reference and may change it, so load hands over
    // its own copy and the caller does not see the change. Format 0 stands for the record's own
    // format.
    qint16 load(qlcRecord& r, qint32 tag, char subfield, std::optional<qint32> occ,
                QByteArray& value, qint32 format = 0) {
        quint8 code = static_cast<quint8>(subfield);
        return RecordIsbdFieldLoad(r, value, tag, code, occ, format);
    }
};

// A missing tag, subfield or occurrence is not an error: the return value stays 0 and the value is
// empty, as for the third "a" of field 200, which has two. Occurrence 0 gives the same "Title" as
// occurrence 1.
TEST_F(IsbdFieldLoadTest, BuiltRecordGivesEverySubfieldOfEveryArea) {
    qlcRecord& r = builtRecord();
    const struct {
        qint32 tag;
        char subfield;
        qint32 occ;
        const char* value;
    } cases[] = {
        {200, 'a', 1, "Title"},
        {200, 'a', 2, "Again"},
        {200, 'a', 3, ""},
        {200, 'e', 1, "other"},
        {200, 'f', 1, "Smith"},
        {205, 'a', 1, "2. ed."},
        {206, 'a', 1, "Scale 1:1000"},
        {207, 'a', 1, "Vol. 1"},
        {208, 'a', 1, "Score"},
        {210, 'a', 1, "Roma"},
        {210, 'c', 1, "Pub"},
        {210, 'd', 1, "1990"},
        {211, 'a', 1, "2025"},
        {215, 'a', 1, "100 p."},
        {215, 'e', 1, "1 CD"},
        {225, 'a', 1, "Series"},
        {230, 'a', 1, "Data"},
        {201, 'a', 1, ""},
        {300, 'a', 1, ""},
        {215, 'z', 1, ""},
        {200, 'a', 0, "Title"},
    };
    for (const auto& c : cases) {
        // Starting from old content shows that a lookup without a result clears the value.
        QByteArray value("stale");
        EXPECT_EQ(load(r, c.tag, c.subfield, c.occ, value), 0) << c.tag << c.subfield;
        EXPECT_EQ(value, c.value) << c.tag << c.subfield << c.occ;
    }
}

// A rule is subfield, start counted from 1, and length. "f,17,5" skips "Title : other / " (16
// characters) and takes "Smith"; "e,26,14" takes the last 14 characters. A full stop separates the
// rules of one tag from those of the next.
TEST_F(IsbdFieldLoadTest, OldRecordCutsTheCookedTextByItsRules) {
    qlcRecord& r = fill(CatalogWriter::Fields({{700, "Title : other / Smith. - Rome \x9Cuvre end"},
                                               {900, "200 1:a,1,5;e,9,5;f,17,5.215:e,26,14"}}),
                        256);
    QByteArray value;
    qint32 format = 0;
    EXPECT_EQ(load(r, 200, 'f', 1, value, format), 0);
    EXPECT_EQ(value, "Smith");
    EXPECT_EQ(load(r, 215, 'e', 1, value), 0);
    // Windows-1252 "\x9C" is the letter "\u0153" and stays ("\u0153uvre", not "uvre").
    EXPECT_EQ(value, "Rome \x9Cuvre end");
    EXPECT_EQ(load(r, 201, 'a', 1, value), 0);
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(IsbdFieldLoadTest, OldRecordWritesTheFormatBack) {
    qlcRecord& r = fill(CatalogWriter::Fields({{700, "Title"}, {900, "200:a,1,5"}}), 256);
    QByteArray value;
    qint32 tag = 200;
    quint8 subfield = 'a';
    qint32 format = 0;
    // Format 0 goes in and the record's format 1 comes back, which selects the cooked text in
    // field 700.
    EXPECT_EQ(RecordIsbdFieldLoad(r, value, tag, subfield, std::nullopt, format), 0);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(value, "Title");
}

TEST_F(IsbdFieldLoadTest, OldRecordFailsWithoutCookTagOrFormat) {
    qlcRecord& r = fill(CatalogWriter::Fields({{700, "Title"}, {900, "200:a,1,5"}}), 256);
    QByteArray value;
    qint32 tag = 200;
    quint8 subfield = 'a';
    qint32 format = 2;  // a format served elsewhere: no cook tag
    EXPECT_EQ(RecordIsbdFieldLoad(r, value, tag, subfield, 1, format), -1);
    format = 9;
    // An unknown format ends with the same -1 as one without a cook tag.
    EXPECT_EQ(RecordIsbdFieldLoad(r, value, tag, subfield, 1, format), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.RecordIsbdFieldLoad_v1");
}

}  // namespace
