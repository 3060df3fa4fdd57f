/*
 * Checks how RecordGetHierLevel works out a record's hierarchical level from its link fields, and
 * how LinkBid finds the identifier inside one link. The fixture writes a record table and an
 * identifier index to disk, then registers the index and a browse over it, so that a 463 link can
 * be followed to its target and the target's nature read. The context's Patch callback names that
 * browse, and tests change its answer to reach the other paths. The main table of cases runs
 * through one parameterised test; the others cover blank input, a missing browse and the limits of
 * a link.
 */
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/IndexDef.h"
#include "qlcRecordFixture.h"
#include "client/marclayout/FieldLayout.h"

using MkCatalog::MarcField;
using MkCatalog::MarcRecord;
using qlcModule::LinkBid;
using qlcModule::RecordGetHierLevel;

namespace {

// Records 1 and 2 of the table are the targets of 463 links: "LINKA" of nature "a" (small
// letter), "LINKB" of nature "m". The browse "IDS" lists the identifiers; "LINKE" has no
// occurrences, "LINKX" points past the table.
class LinkHierLevelTest : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        // The order of this list gives the record numbers that the index below refers to: LINKA is
        // record 1, LINKB record 2.
        ASSERT_FALSE(CatalogWriter::WriteRecords(
            path(QStringLiteral("CATREC")),
            {built("naa0", {{"001", {}, "LINKA", {}}}), built("nam0", {{"001", {}, "LINKB", {}}})},
            RecordLayout{database_->Version, false, false, 0}));
        ASSERT_FALSE(CatalogWriter::WriteIndex(path(QStringLiteral("CAT_I.IDN")),
                                               {CatalogWriter::IndexKey::WithRecords("LINKA", {1}),
                                                CatalogWriter::IndexKey::WithRecords("LINKB", {2}),
                                                CatalogWriter::IndexKey::WithRecords("LINKE", {})},
                                               800, 0));
        // The pieces are joined by name: the code "IDN" is the extension of the index file written
        // above, and the browse refers to the index by its name. A mismatch would leave the links
        // without a list to search.
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = QStringLiteral("IDENTIFIERS");
        index->Code = QStringLiteral("IDN");
        ASSERT_FALSE(database_->Indexes.Add(index, index->Name));
        auto browse = std::make_shared<KxRegSvr::BrowseDef>();
        browse->Name = QStringLiteral("IDS");
        browse->IndexName = index->Name;
        ASSERT_FALSE(database_->Browses.Add(browse, browse->Name));
        // The callback reads patch_ at each call, so a test can switch the answer off between two
        // calls on the same record. The name asked for is "464", although the browse serves to
        // look up 463 links.
        context_.Patch = [this](const QString& name) -> std::optional<QString> {
            if (name == "464" && patch_)
                return QStringLiteral("IDS");
            return std::nullopt;
        };
    }

    // The status is four characters, which brings the leader to its 24. Its third character is the
    // nature, at offset 7: "naa0" gives "a" and "nam0" gives "m".
    static FieldArray built(const QByteArray& status, std::vector<MarcField> marc) {
        MarcRecord stored;
        stored.Leader = "00000" + status + " 2200000 i 450 ";
        stored.Fields = std::move(marc);
        return MkCatalog::BuildFieldArray(stored);
    }
    qlcRecord& record(std::vector<MarcField> marc) {
        const FieldArray fields = built("nam0", std::move(marc));
        qlcRecord& r = newRecord();
        r.Name = QStringLiteral("RECORDS");
        r.Version = 300;
        const auto count = static_cast<qint32>(fields.size()) - 1;
        EXPECT_FALSE(r.SetFieldsCount(count));
        for (qint32 i = 1; i <= count; ++i)
            EXPECT_FALSE(r.FieldFill(i, fields[static_cast<size_t>(i)].Tag,
                                     fields[static_cast<size_t>(i)].Value, i));
        return r;
    }
    // An empty identifier leaves subfield "0" out altogether instead of storing it empty, which is
    // how the cases make a link without an identifier.
    static MarcField link(const char* tag, const QByteArray& id) {
        MarcField f{tag, " 1", {}, {{"t", "Linked title"}}};
        if (!id.isEmpty())
            f.Subfields.push_back({"0", id});
        return f;
    }
    static MarcField copy() { return {"950", "  ", {}, {{"a", "LIB"}, {"d", "SHELF 1"}}}; }

    bool patch_ = true;
};

// The links are added in the order given, and the order matters in several cases.
struct HierCase {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> links;  // tag and identifier
    const char* level;
};

class HierLevelCases : public LinkHierLevelTest, public ::testing::WithParamInterface<HierCase> {};

TEST_P(HierLevelCases, WorksOutTheLevelFromTheLinks) {
    std::vector<MarcField> marc{{"001", {}, "MAIN", {}}, copy()};
    for (const auto& [tag, id] : GetParam().links)
        marc.push_back(link(tag, id));
    qlcRecord& r = record(marc);
    // The level must not be blank on entry, because a blank one comes back empty without being
    // worked out.
    QByteArray level(" x ");
    QByteArray nature("m");
    ASSERT_FALSE(RecordGetHierLevel(r, {}, level, nature))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(level, GetParam().level);
    EXPECT_EQ(nature, "m");
}

// A 461 link with an identifier gives "2" wherever it stands, and a 464 link gives "1". A 463 link
// gives "1" unless its target is found and has nature "a". After such a target further 463 links
// are not followed, so LINKA then LINKB stays "0" although LINKB alone gives "1", while a later
// 464 still raises the level. A key without occurrences does not end the search: LINKE then LINKA
// gives "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, HierLevelCases,
    ::testing::Values(
        HierCase{"NoLinks", {}, "0"},
        HierCase{"SetLevelWinsAfterOthers", {{"463", "LINKB"}, {"464", ""}, {"461", "P1"}}, "2"},
        HierCase{"SetLevelWithoutIdentifierIsPassedOver", {{"461", ""}}, "0"},
        HierCase{"OnlyPieceAnalytics", {{"464", ""}, {"464", ""}}, "1"},
        HierCase{"OtherLinkTypes", {{"410", "S1"}, {"488", "X"}}, "0"},
        HierCase{"PieceOfNatureA", {{"463", "LINKA"}}, "0"},
        HierCase{"SecondPieceAfterNatureAIsNotLookedAt", {{"463", "LINKA"}, {"463", "LINKB"}}, "0"},
        HierCase{"AnalyticAfterNatureASetsTheBitAgain", {{"463", "LINKA"}, {"464", ""}}, "1"},
        HierCase{"PieceOfOtherNature", {{"463", "LINKB"}}, "1"},
        HierCase{"PieceNotInTheList", {{"463", "NOSUCH"}}, "1"},
        HierCase{"PieceWithoutOccurrencesIsSkipped", {{"463", "LINKE"}, {"463", "LINKA"}}, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// This record has no 950 field, so its 461 link does not count, although with a 950 field such a
// link gives "2". Both arguments start with other values to show that they are overwritten.
TEST_F(LinkHierLevelTest, NoHierarchyFieldsGiveLevelZeroAndNatureHash) {
    qlcRecord& r = record({{"001", {}, "MAIN", {}}, link("461", "P1")});
    QByteArray level("2");
    QByteArray nature("m");
    ASSERT_FALSE(RecordGetHierLevel(r, {}, level, nature));
    EXPECT_EQ(level, "0");
    EXPECT_EQ(nature, "#");
}

// Without a browse name the level is not worked out but only tidied: " x " is trimmed and put in
// capitals. The blank level becomes empty even though the 464 link would give "1".
TEST_F(LinkHierLevelTest, EmptyLevelAndMissingPatchLeaveTheLevel) {
    qlcRecord& r = record({{"001", {}, "MAIN", {}}, copy(), link("464", {})});
    QByteArray level("  ");
    QByteArray nature("m");
    ASSERT_FALSE(RecordGetHierLevel(r, {}, level, nature));
    EXPECT_EQ(level, "");
    patch_ = false;
    level = " x ";
    ASSERT_FALSE(RecordGetHierLevel(r, {}, level, nature));
    EXPECT_EQ(level, "X");
}

TEST_F(LinkHierLevelTest, AMissingBrowseIsAFailure) {
    // A name is given here, but no browse is registered under it. Unlike a missing name, this must
    // fail, and the error keeps BrowseOpen as its source with the caller in the trail.
    context_.Patch = [](const QString&) -> std::optional<QString> {
        return QStringLiteral("NOSUCH");
    };
    qlcRecord& r = record({{"001", {}, "MAIN", {}}, copy(), link("463", "LINKB")});
    QByteArray level("1");
    QByteArray nature("m");
    EXPECT_TRUE(RecordGetHierLevel(r, {}, level, nature));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.BrowseOpen");
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcModule.RecordGetHierLevel"));
}

// In the built record a link starts with a field 144 holding the link's tag, and its identifier
// follows in a field 147. LinkBid searches forward from the given position and returns the
// position of the identifier, or 0.
TEST_F(LinkHierLevelTest, LinkBidStopsAtTheNextLinkOrTheEnd) {
    qlcRecord& r = record({link("463", "LINKB"), link("461", {}), link("464", "Z9")});
    QByteArray id("stale");
    qint32 first = 0;
    for (qint32 p = 1; p <= r.FieldsCount() && first == 0; ++p)
        first = r.FieldTag(p) == 144 ? p : 0;
    ASSERT_GT(first, 0);
    const qint32 found = LinkBid(r, first, id);
    ASSERT_GT(found, first);
    EXPECT_EQ(r.FieldTag(found), 147);
    EXPECT_EQ(id, "LINKB");
    qint32 second = 0;
    for (qint32 p = found; p <= r.FieldsCount() && second == 0; ++p)
        second = r.FieldTag(p) == 144 && r.FieldValue(p) == "461" ? p : 0;
    // The 461 link has no identifier, so the search must stop at the start of the 464 link and not
    // return its "Z9". The identifier is emptied in this case.
    EXPECT_EQ(LinkBid(r, second, id), 0);
    EXPECT_EQ(id, "");
    id = "kept";
    // Starting at the last field there is nothing left to search, and the identifier passed in is
    // left as it was.
    EXPECT_EQ(LinkBid(r, r.FieldsCount(), id), 0);
    EXPECT_EQ(id, "kept");
}

}  // namespace
