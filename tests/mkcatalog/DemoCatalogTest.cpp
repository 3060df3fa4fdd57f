// The demo catalogue that the build makes, against the demo configuration that reads it.

#include <gtest/gtest.h>

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <map>
#include <set>

#include "MarcFixture.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "tools/mkcatalog/CatalogBuilder.h"
#include "client/marclayout/FieldCodes.h"
#include "client/marclayout/FieldLayout.h"
#include "tools/mkcatalog/IndexKeys.h"

namespace {

using namespace MkCatalog;
namespace C = MkCatalog::FieldCodes;

const QString kCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
const QString kRecords = QStringLiteral(QR_SOURCE_DIR "/demo/records/demo.mrc");
const QString kRegistry = QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");

QString catalogFile(const QString& name) {
    return QDir(kCatalog).filePath(name);
}

// Each test gets a new fixture, so SetUp logs on and reads the whole record table again, and a
// test may rely on records_ being complete. Record n stands at records_[n - 1]. A failed ASSERT
// here ends SetUp and gtest then skips the test body.
class DemoCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue and registry calls return true on failure, hence ASSERT_FALSE around them.
        ASSERT_FALSE(
            registry_.LogonFile(kRegistry, QStringLiteral("lettore"), QStringLiteral("lettore")))
            << qPrintable(KxRtxOle::Utility::LastErrorText());
        // A plain pointer into what registry_ holds, so it is usable only as long as the fixture's
        // registry_ lives.
        db_ = registry_.Databases().Item(QStringLiteral("DEMO"))->get();
        // The version and the two storage flags come from the configuration, so the records are
        // decoded as a client with this registry would decode them.
        layout_ = RecordLayout{db_->Version, db_->RecordsCompressed, db_->RecordsTransformed, 0};
        RecordTable table;
        ASSERT_FALSE(table.Open(catalogFile(db_->FilePrefix + QStringLiteral("REC"))));
        RecordImage image;
        // No record count is asked for: the loop runs from record 1 until ReadStored fails, which
        // is taken as the end of the table.
        for (qint32 n = 1;; ++n) {
            QByteArray stored;
            {
                // The inner block confines `quiet` to ReadStored, the one call here that is
                // expected to fail. The Read below runs outside it, and its failure fails the
                // test.
                KxRtxOle::Utility::ExitBlock quiet;
                if (table.ReadStored(n, layout_, stored))
                    break;
            }
            ASSERT_FALSE(table.Read(n, layout_, 0, 0, image));
            // Slot 0 is not a field, so a record of 12 fields keeps 13 slots, 0 to 12, and
            // anything beyond them is cut off before the copy.
            image.Fields.resize(static_cast<size_t>(image.FieldsCount) + 1);
            records_.push_back(image.Fields);
            // An empty stored record gives -1, which can't be taken for the marker byte 1 and
            // avoids reading past the end.
            firstByte_.push_back(stored.isEmpty() ? -1 : stored.at(0));
        }
        // The loop ends on a failed read, so the error that it left is cleared before the test
        // body starts.
        KxRtxOle::Utility::ErrorClear();
    }

    // The records that carry `code`, and how many.
    qint32 withCode(qint32 code) const {
        // Counts records, not occurrences: any_of adds 0 or 1, so a record with three copies still
        // counts once.
        qint32 n = 0;
        for (const FieldArray& f : records_)
            n += std::any_of(f.begin(), f.end(),
                             [code](const FieldEntry& e) { return e.Tag == code; });
        return n;
    }

    KxRegSvr::Registry registry_;
    const KxRegSvr::Database* db_ = nullptr;
    RecordLayout layout_;
    std::vector<FieldArray> records_;
    std::vector<int> firstByte_;
};

TEST_F(DemoCatalogTest, HoldsEveryDemoRecordCompressed) {
    const std::vector<MarcRecord> source = MarcFixture::ParseAll(TestFiles::ReadAll(kRecords));
    ASSERT_GE(source.size(), 150U);
    // Fatal, because firstByte_ and the record numbers in the messages mean something only when
    // both sides have the same number of records.
    ASSERT_EQ(records_.size(), source.size());
    EXPECT_TRUE(db_->RecordsCompressed);
    EXPECT_FALSE(db_->RecordsTransformed);
    // The first stored byte of a compressed record is 1. It is read from the stored form, since
    // the decoded fields no longer show it.
    for (size_t n = 0; n < records_.size(); ++n)
        EXPECT_EQ(firstByte_[n], 1) << "record " << n + 1 << " is not compressed";
}

TEST_F(DemoCatalogTest, EveryIndexOfTheConfigurationHasItsFiles) {
    std::set<QString> codes;
    for (qint32 i = 1; i <= db_->Indexes.Count(); ++i) {
        const KxRegSvr::IndexDef& index = **db_->Indexes.Item(i);
        // Only style 1 indexes are looked for as files; the RECORDS index, for one, has style 2
        // and is left out of the comparison.
        if (index.Style != 1)
            continue;
        codes.insert(index.Code);
        LocalIndexReader reader;
        // The file name is the prefix, "_I." and the index code, such as DEMO_I.IDN.
        ASSERT_FALSE(reader.Open(catalogFile(db_->FilePrefix + QStringLiteral("_I.") + index.Code),
                                 db_->Version))
            << index.Name.toStdString();
        EXPECT_GT(reader.Keys(), 0) << index.Name.toStdString();
    }
    std::set<QString> built;
    for (const IndexSpec& index : kIndexes)
        built.insert(QLatin1String(index.Code));
    // Equal sets check both directions: an index configured but not built fails, and so does one
    // built but not configured.
    EXPECT_EQ(codes, built);
    const QStringList patches = registry_.Variables()
                                    .Text(QStringLiteral("PATCHES"), QStringLiteral("IT"))
                                    .split(QStringLiteral("::"));
    // The list is split at "::" first, so the entry must match as a whole and not as part of a
    // longer one.
    EXPECT_TRUE(patches.contains(QStringLiteral("464=IDENTIFIERS")));
}

TEST_F(DemoCatalogTest, FieldDefinitionsNameTheCodesTheRecordsCarry) {
    const KxRegSvr::IndexDef& index = **db_->Indexes.Item(QStringLiteral("RECORDS"));
    ASSERT_EQ(index.Style, 2);
    std::map<qint32, qint32> semantic;
    for (qint32 i = 1; i <= index.Fields.Count(); ++i) {
        const KxRegSvr::FieldDef& field = **index.Fields.Item(i);
        EXPECT_TRUE(IsLayoutCode(field.Tag)) << field.Tag;
        EXPECT_GT(withCode(field.Tag), 0) << "no demo record has field " << field.Tag;
        if (field.Semantic != 0) {
            // emplace reports false when the number is already in the map, so two fields that
            // claim one semantic number fail here.
            EXPECT_TRUE(semantic.emplace(field.Semantic, field.Tag).second) << field.Semantic;
        }
    }
    // The comparison is exact: a semantic number added to, moved in or dropped from the registry
    // needs the same change in this table.
    const std::map<qint32, qint32> expected = {
        {14, C::Identifier},        {16, C::Nature},      {28, C::HierarchicalLevel},
        {17, C::GeneralProcessing}, {18, C::TitleProper}, {24, C::Publisher},
        {9, C::DeweyNumber},        {7, C::HeadingText},  {29, C::HeadingRelator},
        {3, C::LinkTitle},          {15, C::CopyLibrary}, {11, C::CopyShelfMark},
        {13, C::CopyInventory},
    };
    EXPECT_EQ(semantic, expected);
}

TEST_F(DemoCatalogTest, ExercisesResponsibilityAreasLinksAndCopies) {
    EXPECT_GT(withCode(C::HeadingText), 140);
    EXPECT_GT(withCode(C::CopyInventory), 140);
    EXPECT_GE(withCode(C::ElectronicStart), 5);
    EXPECT_GE(withCode(C::LinkIdentifier), 15);
    qint32 serials = 0;
    qint32 sets = 0;
    qint32 accompanying = 0;
    for (const FieldArray& f : records_) {
        for (size_t i = 1; i + 1 < f.size(); ++i) {
            // Each comparison adds 0 or 1, so these are counts of matching entries, not of
            // records.
            serials += f[i].Tag == C::Nature && f[i].Value == "s";
            sets += f[i].Tag == C::HierarchicalLevel && f[i].Value == "1";
            accompanying += f[i].Tag == C::PhysicalLetter && f[i].Value == "e";
        }
    }
    EXPECT_GE(serials, 10);
    EXPECT_GE(sets, 3);
    EXPECT_GE(accompanying, 1);
}

TEST_F(DemoCatalogTest, EveryLinkFindsItsRecordThroughTheIdentifiers) {
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(catalogFile(QStringLiteral("DEMO_I.IDN")), 800));
    // Record numbers by the comparison form of the identifier, the form in which the links are
    // looked up below.
    std::map<QString, std::vector<qint32>> ids;
    for (qint32 k = 1; k <= reader.Keys(); ++k) {
        // LoadKey gets a copy, so k still names the same key for LoadOccs whatever the call does
        // with its argument.
        qint32 keyNo = k;
        QByteArray text;
        qint32 occs = 0;
        ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
        QByteArray block;
        ASSERT_FALSE(reader.LoadOccs(k, block, occs));
        // An occurrence is a four-byte little-endian record number; the third one (j = 2) starts
        // at byte 8.
        for (qint32 j = 0; j < occs; ++j)
            ids[ComparisonForm(text)].push_back(
                qFromLittleEndian<qint32>(block.constData() + j * 4));
    }
    qint32 links = 0;
    for (const FieldArray& f : records_) {
        for (const FieldEntry& e : f) {
            if (e.Tag != C::LinkIdentifier)
                continue;
            ++links;
            const auto it = ids.find(ComparisonForm(e.Value));
            ASSERT_NE(it, ids.end()) << e.Value.toStdString();
            // An identifier shared by two records would leave the link without a single target.
            ASSERT_EQ(it->second.size(), 1U);
            // Record numbers start at 1 and the vector at 0, so record 5 is records_[4].
            const FieldArray& target = records_[static_cast<size_t>(it->second[0] - 1)];
            // The lookup ignores case and punctuation, so the record found must also carry the
            // identifier byte for byte.
            EXPECT_TRUE(std::any_of(target.begin(), target.end(), [&](const FieldEntry& t) {
                return t.Tag == C::Identifier && t.Value == e.Value;
            }));
        }
    }
    // Without this floor the test would pass on a catalogue with no links.
    EXPECT_GE(links, 15);
}

TEST_F(DemoCatalogTest, BuildingTheRecordsAgainGivesTheSameFiles) {
    QTemporaryDir dir;
    BuildOptions options;
    options.OutputFolder = dir.path();
    CatalogBuilder builder(options);
    // Begin, AddFile and Finish go in this order, and each must succeed before the files are
    // compared.
    ASSERT_FALSE(builder.Begin());
    ASSERT_FALSE(builder.AddFile(kRecords));
    ASSERT_FALSE(builder.Finish());
    EXPECT_EQ(builder.Summary().Rejected, 0);
    // Names of other alphabets are transliterated, and counted.
    EXPECT_GT(builder.Summary().Text.Transliterated, 0);
    // Compared byte for byte, so anything that varies between runs, such as a time or the output
    // folder written into a file, would fail here.
    for (const QString& name : QDir(kCatalog).entryList(QDir::Files))
        EXPECT_EQ(TestFiles::ReadAll(dir.filePath(name)), TestFiles::ReadAll(catalogFile(name)))
            << name.toStdString();
    // The loop covers the names in the built catalogue; equal counts show that the new folder has
    // no extra files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(),
              QDir(kCatalog).entryList(QDir::Files).size());
}

}  // namespace
