/*
 * Tests how RecordRespLoad picks one heading of a record and hands back its field position and
 * text. The helpers oldRecord and builtRecord turn a short field list into a record, both through
 * fill, with version 256 or 300. The tests expect another rule for each: a built record is
 * searched by its heading groups, an old one by the semantics of its fields. A result above 0 is a
 * position, 0 means no heading and -1 an error.
 */
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "qlcRecordFixture.h"
#include "client/marclayout/FieldLayout.h"

using MkCatalog::MarcField;
using MkCatalog::MarcRecord;
using qlcModule::RecordRespLoad;

namespace {

class RespLoadTest : public RecordFixture {
protected:
    void SetUp() override {
        // Must come first: it makes index_, to which the loop adds its two fields.
        RecordFixture::SetUp();
        // Older records: headings (semantic 7) in 701, their roles (semantic 29) in 702.
        for (const auto& [tag, semantic] : {std::pair{701, 7}, std::pair{702, 29}}) {
            auto field = std::make_shared<KxRegSvr::FieldDef>();
            field->Tag = tag;
            field->Name = QStringLiteral("F%1").arg(tag);
            field->Semantic = semantic;
            ASSERT_FALSE(index_->Fields.Add(field, QString::number(tag)));
        }
    }

    qlcRecord& oldRecord(std::initializer_list<std::pair<qint32, QByteArray>> list) {
        return fill(CatalogWriter::Fields(list), 256);
    }
    // A record as the catalogue builder writes it.
    qlcRecord& builtRecord(std::vector<MarcField> marc) {
        MarcRecord stored;
        stored.Leader = "00000nam0 2200000 i 450 ";
        stored.Fields = std::move(marc);
        return fill(MkCatalog::BuildFieldArray(stored), 300);
    }
    qlcRecord& fill(const FieldArray& fields, qint16 version) {
        qlcRecord& r = newRecord();
        r.Name = QStringLiteral("RECORDS");
        r.Version = version;
        // Slot 0 of the array holds no field, so three fields make four slots and a count of 3.
        // The checks use EXPECT because ASSERT needs a function that returns void.
        const auto count = static_cast<qint32>(fields.size()) - 1;
        EXPECT_FALSE(r.SetFieldsCount(count));
        for (qint32 i = 1; i <= count; ++i)
            EXPECT_FALSE(r.FieldFill(i, fields[static_cast<size_t>(i)].Tag,
                                     fields[static_cast<size_t>(i)].Value, i));
        return r;
    }
    static MarcField heading(const char* tag, const QByteArray& name) {
        return {tag, " 1", {}, {{"a", name}, {"4", "070"}}};
    }
};

TEST_F(RespLoadTest, BuiltRecordTakesTheFirstPrincipalHeadingGroup) {
    // The 700 comes after a 701 and still wins, so the choice goes by tag and not by place. The
    // position leads to a stored field with tag 179, not to the MARC tag.
    qlcRecord& r = builtRecord({{"001", {}, "ID1", {}},
                                {"200", "1 ", {}, {{"a", "Title"}}},
                                heading("701", "Verdi"),
                                heading("700", "Rossi"),
                                heading("710", "Ente")});
    QByteArray value;
    const qint32 position = RecordRespLoad(r, value, nullptr, nullptr, nullptr, std::nullopt,
                                           std::nullopt, qlcModule::FieldRaw);
    ASSERT_GT(position, 0);
    EXPECT_EQ(value, "Rossi");
    EXPECT_EQ(r.FieldTag(position), 179);
}

TEST_F(RespLoadTest, BuiltRecordWithoutPrincipalHeadingGivesNothing) {
    // A 700 without any name part has no display text: its group is passed over.
    qlcRecord& empty = builtRecord({{"700", " 1", {}, {{"4", "070"}}}, heading("702", "Verdi")});
    QByteArray value("stale");
    EXPECT_EQ(RecordRespLoad(empty, value), 0);
    EXPECT_TRUE(value.isEmpty());
    qlcRecord& later = builtRecord(
        {{"700", " 1", {}, {{"4", "070"}}}, heading("702", "Verdi"), heading("720", "Casa")});
    EXPECT_GT(RecordRespLoad(later, value, nullptr, nullptr, nullptr, std::nullopt, std::nullopt,
                             qlcModule::FieldRaw),
              0);
    EXPECT_EQ(value, "Casa");
}

TEST_F(RespLoadTest, BuiltRecordEscapesUnlessRaw) {
    qlcRecord& r = builtRecord({heading("700", "A <b>")});
    QByteArray value;
    EXPECT_GT(RecordRespLoad(r, value), 0);
    EXPECT_EQ(value, "A &lt;b&gt;");
}

TEST_F(RespLoadTest, OldRecordAnswersTheCallersSelectionFirst) {
    qlcRecord& r = oldRecord({{700, "Main"}, {701, "Other"}, {702, "P"}});
    QByteArray value;
    // 19 is the semantic the fixture gives to tag 700, so field 1 answers and the 701 is not
    // considered.
    EXPECT_EQ(RecordRespLoad(r, value, nullptr, nullptr, nullptr, 19), 1);
    EXPECT_EQ(value, "Main");
}

TEST_F(RespLoadTest, OldRecordFallsBackToTheHeadingWithPrincipalRole) {
    qlcRecord& r = oldRecord({{701, "First"},
                              {702, "Editor"},
                              {701, "Second"},
                              {702, "Principal"},
                              {701, "Third"},
                              {702, "Primary"}});
    QByteArray value;
    // No field has semantic 19 here. The roles line up with the headings in order: Editor is
    // passed over, and Principal goes with the second 701, which is field 3.
    EXPECT_EQ(RecordRespLoad(r, value, nullptr, nullptr, nullptr, 19), 3);
    EXPECT_EQ(value, "Second");
    // From the third heading on.
    EXPECT_EQ(RecordRespLoad(r, value, nullptr, nullptr, nullptr, 19, 3), 5);
    EXPECT_EQ(value, "Third");

    // Lower-case principal does not count and the second heading has no role, so the result is 0
    // and the old text is cleared.
    qlcRecord& small = oldRecord({{701, "One"}, {702, "principal"}, {701, "Two"}});
    value = "stale";
    EXPECT_EQ(RecordRespLoad(small, value, nullptr, nullptr, nullptr, 19), 0);
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(RespLoadTest, OldRecordWithoutSelectorFails) {
    qlcRecord& r = oldRecord({{701, "One"}});
    QByteArray value;
    EXPECT_EQ(RecordRespLoad(r, value), -1);
}

}  // namespace
