// The catalogue built from the 3,064 real records of periouni.mrc, read back through the
// catalogue readers: every record, every field value, every key of every index.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "MarcFixture.h"
#include "TestData.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"
#include "tools/mkcatalog/CatalogBuilder.h"
#include "client/marclayout/FieldLayout.h"
#include "tools/mkcatalog/IndexKeys.h"
#include "tools/mkcatalog/MarcText.h"

namespace {

using namespace MkCatalog;

const QString kPeriouni = TestData::Path(QStringLiteral("unimarc/periouni.mrc"));
constexpr qint64 kPeriouniRecords = 3064;

// What one build leaves for the tests. `dir` owns the folder holding the table and indexes and
// deletes it when destroyed, so this object must outlive every reader of those paths.
struct Built {
    QTemporaryDir dir;
    BuildSummary summary;
    QString table;
    std::array<QString, kIndexCount> indexes;
    std::vector<MarcRecord> source;  // the file read independently, texts as stored
};

// The catalogue is built once and shared by the tests, which only read it; a test that changed it
// would disturb those after it.
class PeriouniCatalogTest : public ::testing::Test {
protected:
    // Without the data file `built_` stays null and SetUp skips each test.
    static void SetUpTestSuite() {
        if (!QFile::exists(kPeriouni))
            return;
        built_ = std::make_unique<Built>();
        BuildOptions options;
        options.OutputFolder = built_->dir.path();
        CatalogBuilder builder(options);
        // These calls return an error that tests false on success, and must run in this order. The
        // summary and paths are taken after Finish and stored in `built_`, as the builder itself
        // ends with this function.
        ASSERT_FALSE(builder.Begin());
        ASSERT_FALSE(builder.AddFile(kPeriouni));
        ASSERT_FALSE(builder.Finish());
        built_->summary = builder.Summary();
        built_->table = builder.TableName();
        for (int i = 0; i < kIndexCount; ++i)
            built_->indexes[static_cast<size_t>(i)] = builder.IndexPath(i);

        // The documented conversion: the text is UTF-8, stored in Windows-1252.
        QFile file(kPeriouni);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Only the reading of the file is independent here. The conversion is StoredText itself,
        // so these tests show that converted values survive storage; whether the conversion is
        // right is for the tests of StoredText. The counts are needed for the call and then
        // discarded.
        built_->source = MarcFixture::ParseAll(file.readAll());
        TextCounts counts;
        for (MarcRecord& record : built_->source) {
            for (MarcField& field : record.Fields) {
                field.Data = StoredText(QString::fromUtf8(field.Data), counts);
                for (MarcSubfield& s : field.Subfields)
                    s.Value = StoredText(QString::fromUtf8(s.Value), counts);
            }
        }
    }
    // Deletes the temporary folder along with the object.
    static void TearDownTestSuite() { built_.reset(); }

    // A missing data file skips the test and does not fail it.
    void SetUp() override {
        if (!QFile::exists(kPeriouni))
            GTEST_SKIP() << TestData::SkipText();
        ASSERT_TRUE(built_);
    }

    // Every record of the catalogue, read through the record table.
    static std::vector<FieldArray> readAll() {
        RecordTable table;
        EXPECT_FALSE(table.Open(built_->table));
        const RecordLayout layout{800, true, false, 0};
        std::vector<FieldArray> records;
        RecordImage image;
        for (qint32 n = 1; n <= built_->summary.Written; ++n) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that returns one.
            EXPECT_FALSE(table.Read(n, layout, 0, 0, image)) << "record " << n;
            // Fields are counted from 1, so a record with FieldsCount fields needs one entry more,
            // for entry 0. Cutting the array there keeps any entries past the count out of the
            // copy.
            image.Fields.resize(static_cast<size_t>(image.FieldsCount) + 1);
            records.push_back(image.Fields);
        }
        return records;
    }

    static std::unique_ptr<Built> built_;
};

std::unique_ptr<Built> PeriouniCatalogTest::built_;

// The size of `source` gives a count of the file that does not come from the builder.
TEST_F(PeriouniCatalogTest, EveryRecordIsWritten) {
    EXPECT_EQ(built_->summary.Read, kPeriouniRecords);
    EXPECT_EQ(built_->summary.Written, kPeriouniRecords);
    EXPECT_EQ(built_->summary.Rejected, 0);
    EXPECT_TRUE(built_->summary.Rejections.empty());
    EXPECT_EQ(built_->source.size(), static_cast<size_t>(kPeriouniRecords));
}

TEST_F(PeriouniCatalogTest, EveryFieldValueReadsBackAsTheSourceConverted) {
    const std::vector<FieldArray> records = readAll();
    // The loop uses one index for both lists, so their lengths must agree first.
    ASSERT_EQ(records.size(), built_->source.size());
    for (size_t n = 0; n < records.size(); ++n) {
        MarcRecord back;
        ASSERT_TRUE(RecordFromFields(records[n], back)) << "record " << n + 1;
        const MarcRecord& expected = built_->source[n];
        EXPECT_EQ(back.Leader, expected.Leader) << "record " << n + 1;
        ASSERT_EQ(back.Fields.size(), expected.Fields.size()) << "record " << n + 1;
        for (size_t f = 0; f < back.Fields.size(); ++f)
            ASSERT_EQ(back.Fields[f], expected.Fields[f])
                << "record " << n + 1 << " field " << expected.Fields[f].Tag.toStdString();
    }
}

TEST_F(PeriouniCatalogTest, RecordsCarryTheVersionAndIdentifier) {
    const std::vector<FieldArray> records = readAll();
    RecordTable table;
    ASSERT_FALSE(table.Open(built_->table));
    RecordImage image;
    ASSERT_FALSE(table.Read(2, RecordLayout{800, true, false, 0}, 0, 0, image));
    // This is the version held in the record itself, distinct from the 800 passed in the layout.
    EXPECT_EQ(image.Version, 300);
    // Record 2 is the first with a 001.
    EXPECT_EQ(records[1][1].Tag, 29999);
    // The identifier is searched for by tag, so the test does not depend on its place among the
    // fields.
    bool found = false;
    for (const FieldEntry& e : records[1])
        found = found || (e.Tag == 1 && e.Value == "040085864");
    EXPECT_TRUE(found);
}

// The expected keys come from ExtractKeys run on the records read back. The test therefore shows
// that the indexes hold just those keys and records, not that the right keys were chosen; the 001
// test below takes its keys from the source file.
TEST_F(PeriouniCatalogTest, EveryKeyFindsExactlyTheRecordsThatHoldIt) {
    const std::vector<FieldArray> records = readAll();
    // What each index must hold: comparison form -> records.
    std::array<std::map<QString, std::set<qint32>>, kIndexCount> expected;
    RecordKeys keys;
    for (size_t n = 0; n < records.size(); ++n) {
        ExtractKeys(records[n], keys);
        for (int i = 0; i < kIndexCount; ++i) {
            // Keys of the record list are made unique by lengthening repeated ones, so they need
            // not match the extracted keys. That index is checked through `owners` instead.
            if (i == RecordList)
                continue;
            for (const QByteArray& key : keys[static_cast<size_t>(i)]) {
                const QString form = ComparisonForm(key);
                // Keys with the same comparison form share one entry, and the set absorbs a key
                // that a record holds twice. Keys without a form are not indexed.
                if (!form.isEmpty())
                    expected[static_cast<size_t>(i)][form].insert(static_cast<qint32>(n + 1));
            }
        }
    }

    for (int i = 0; i < kIndexCount; ++i) {
        SCOPED_TRACE(kIndexes[static_cast<size_t>(i)].Code);
        LocalIndexReader reader;
        ASSERT_FALSE(reader.Open(built_->indexes[static_cast<size_t>(i)], 800));
        EXPECT_EQ(reader.SortFlags(), LocalIndexReader::kIndirectOccs);
        EXPECT_EQ(reader.Keys(), built_->summary.Keys[static_cast<size_t>(i)]);
        std::map<QString, std::set<qint32>> actual;
        std::vector<qint32> owners;  // record list: the record of each key
        QString previous;
        for (qint32 k = 1; k <= reader.Keys(); ++k) {
            // LoadKey gets a copy, so nothing it does to its argument can disturb the loop or the
            // number given to LoadOccs.
            qint32 keyNo = k;
            QByteArray text;
            qint32 occs = 0;
            ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr)) << k;
            QByteArray block;
            ASSERT_FALSE(reader.LoadOccs(k, block, occs)) << k;
            const QString form = ComparisonForm(text);
            ASSERT_FALSE(form.isEmpty()) << k;
            // Strictly rising order also rules out two keys with the same form. `previous` starts
            // empty, and the check above ensures that the first form is not, so key 1 passes.
            ASSERT_LT(previous, form) << "key " << k << " is out of order";
            previous = form;
            ASSERT_GT(occs, 0);
            std::set<qint32>& set = actual[form];
            for (qint32 j = 0; j < occs; ++j) {
                // Record numbers lie in the block as 4-byte little-endian values, so the third one
                // (j = 2) starts at byte 8.
                const qint32 recNo = qFromLittleEndian<qint32>(block.constData() + j * 4);
                // insert reports false when the record is already there, which catches a record
                // listed twice under one key.
                ASSERT_TRUE(set.insert(recNo).second) << "record " << recNo << " twice";
                owners.push_back(recNo);
            }
        }
        if (i == RecordList) {
            // One key for each record, each key for one record, and key n is record n.
            ASSERT_EQ(owners.size(), records.size());
            for (size_t n = 0; n < owners.size(); ++n)
                ASSERT_EQ(owners[n], static_cast<qint32>(n + 1));
            continue;
        }
        // The sizes are compared apart because the comparison of whole maps below prints no detail
        // when it fails.
        EXPECT_EQ(actual.size(), expected[static_cast<size_t>(i)].size());
        EXPECT_TRUE(actual == expected[static_cast<size_t>(i)]);
    }
}

// Here the keys come straight from the source's 001 fields, so the expectation does not rest on
// ExtractKeys. Identifiers with the same comparison form count as one key with several records.
TEST_F(PeriouniCatalogTest, IdentifierIndexHoldsEvery001) {
    std::map<QString, std::set<qint32>> ids;
    for (size_t n = 0; n < built_->source.size(); ++n)
        if (const MarcField* f = built_->source[n].Find("001"))
            ids[ComparisonForm(f->Data.trimmed())].insert(static_cast<qint32>(n + 1));
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(built_->indexes[Identifiers], 800));
    ASSERT_EQ(static_cast<size_t>(reader.Keys()), ids.size());
    for (qint32 k = 1; k <= reader.Keys(); ++k) {
        qint32 keyNo = k;
        QByteArray text;
        qint32 occs = 0;
        ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
        QByteArray block;
        ASSERT_FALSE(reader.LoadOccs(k, block, occs));
        const auto it = ids.find(ComparisonForm(text));
        ASSERT_NE(it, ids.end()) << text.toStdString();
        ASSERT_EQ(static_cast<size_t>(occs), it->second.size());
        // The set is sorted, so its first element is the lowest record number: for records 5 and 9
        // the block must begin with 5. The other numbers are covered by count only.
        EXPECT_EQ(qFromLittleEndian<qint32>(block.constData()), *it->second.begin());
    }
}

#ifdef QR_MKCATALOG_PATH
// Runs the real program, and is compiled only when the build supplies its path.
TEST_F(PeriouniCatalogTest, TheCommandPrintsTheCounts) {
    QTemporaryDir out;
    QProcess process;
    process.start(QStringLiteral(QR_MKCATALOG_PATH),
                  {QStringLiteral("--quiet"), out.path(), kPeriouni});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // Quiet prints the summary only when records were rejected.
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());

    QProcess verbose;
    // The second run writes to the same folder, so it also shows that an existing catalogue can be
    // built over.
    verbose.start(QStringLiteral(QR_MKCATALOG_PATH), {out.path(), kPeriouni});
    ASSERT_TRUE(verbose.waitForFinished(60000));
    EXPECT_EQ(verbose.exitCode(), 0);
    const QByteArray text = verbose.readAllStandardOutput();
    EXPECT_TRUE(text.contains("Records read: 3064\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Records written: 3064\n"));
    EXPECT_TRUE(text.contains("Records rejected: 0\n"));
    // Progress goes to standard error, which keeps standard output for the summary.
    EXPECT_TRUE(verbose.readAllStandardError().contains("3064 records read"));
}
#endif

}  // namespace
