// Index keys gathered in runs and merged give the bytes that gathering them all in memory gives,
// however often the runs go to files; the index writer that streams them writes the layout by hand.

#include <gtest/gtest.h>

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/database/CatalogWriter.h"
#include "client/database/LocalIndexReader.h"
#include "platform/rtx/UtilityErrors.h"
#include "tools/mkcatalog/IndexKeys.h"
#include "tools/mkcatalog/IndexRuns.h"

namespace {

using namespace MkCatalog;

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

struct RunCase {
    const char* name;
    bool unique;  // the record list: one key of each record's own
    std::vector<std::vector<QByteArray>> records;
};

std::vector<RunCase> runCases() {
    std::vector<RunCase> cases;
    cases.push_back({"Words",
                     false,
                     {{"the", "cat", "The"},
                      {"dog", "THE"},
                      {"cat", "cat", "  "},
                      {""},
                      {"zebra", "Caf\xE9"},
                      {"cafe", "the"},
                      {"dog"}}});
    // A lengthened key may take the form of a later record's key, which is then lengthened in
    // turn; a key without form is lengthened before it is compared.
    cases.push_back({"TakenForms",
                     true,
                     {{"A"}, {"A"}, {"A #2"}, {""}, {"a"}, {"A #2 #3"}, {"B"}, {"A #2"}, {"  "}}});
    std::vector<std::vector<QByteArray>> same;
    for (int i = 0; i < 40; ++i)
        same.push_back({i % 3 == 0 ? "Same\tID" : "Other\tID"});
    cases.push_back({"RepeatedRecords", true, same});
    return cases;
}

// Runs go to files after every `every` records (0: never); the memory makes merges of two or
// three runs at a time.
struct Split {
    RunCase test;
    int every;
};

class IndexRunsTest : public ::testing::TestWithParam<Split> {};

TEST_P(IndexRunsTest, MergedRunsGiveTheIndexOfOneBuilder) {
    const RunCase& c = GetParam().test;
    QTemporaryDir dir;
    IndexBuilder whole;
    IndexRuns runs(dir.path(), QStringLiteral("T"), c.unique);
    qint32 recNo = 0;
    for (const std::vector<QByteArray>& keys : c.records) {
        ++recNo;
        for (const QByteArray& key : keys) {
            if (c.unique)
                whole.AddUnique(key, recNo);
            else
                whole.Add(key, recNo);
            runs.Add(key, recNo);
        }
        if (GetParam().every > 0 && recNo % GetParam().every == 0) {
            ASSERT_FALSE(runs.Spill());
        }
    }
    const qint32 keys = whole.Keys();
    const QString expected = dir.filePath(QStringLiteral("WHOLE_I.X"));
    const QString actual = dir.filePath(QStringLiteral("RUNS_I.X"));
    ASSERT_FALSE(CatalogWriter::WriteIndex(expected, whole.Finish(), 800, 0x200));
    ASSERT_FALSE(runs.Write(actual, 800, 1));
    EXPECT_EQ(runs.Keys(), keys);
    EXPECT_EQ(TestFiles::ReadAll(actual, "(missing)"), TestFiles::ReadAll(expected, "(missing)"));
    EXPECT_EQ(TestFiles::ReadAll(LocalIndexReader::KeyListName(actual), "(missing)"),
              TestFiles::ReadAll(LocalIndexReader::KeyListName(expected), "(missing)"));
    // The runs are gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

std::vector<Split> splits() {
    std::vector<Split> out;
    for (const RunCase& c : runCases())
        for (const int every : {0, 1, 2, 5})
            out.push_back({c, every});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexRunsTest, ::testing::ValuesIn(splits()), [](const auto& info) {
    return std::string(info.param.test.name) + "_every" + std::to_string(info.param.every);
});

TEST(IndexRunsTest, NoKeysGiveAnEmptyIndex) {
    QTemporaryDir dir;
    for (const bool unique : {false, true}) {
        IndexRuns runs(dir.path(), QStringLiteral("E"), unique);
        const QString path = dir.filePath(QStringLiteral("E_I.X"));
        ASSERT_FALSE(runs.Write(path, 800, 1 << 20));
        EXPECT_EQ(TestFiles::ReadAll(path, "(missing)"), bytes({0, 0, 0, 0, 0, 2}));
        EXPECT_EQ(TestFiles::ReadAll(LocalIndexReader::KeyListName(path), "(missing)"),
                  QByteArray());
    }
}

struct LayoutCase {
    qint32 version;
    QByteArray index;
    QByteArray list;
};

class IndexWriterTest : public ::testing::TestWithParam<LayoutCase> {};

// Keys "AB" (records 1 and 2) and "C" (record 3).
TEST_P(IndexWriterTest, WritesTheLayoutByHand) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("W_I.X"));
    CatalogWriter::IndexWriter writer;
    ASSERT_FALSE(writer.Open(path, GetParam().version));
    ASSERT_FALSE(writer.StartKey("AB"));
    ASSERT_FALSE(writer.AddOccurrences(bytes({1, 0, 0, 0})));
    ASSERT_FALSE(writer.AddOccurrences(bytes({2, 0, 0, 0})));
    ASSERT_FALSE(writer.EndKey());
    ASSERT_FALSE(writer.StartKey("C"));
    ASSERT_FALSE(writer.AddOccurrences(bytes({3, 0, 0, 0})));
    ASSERT_FALSE(writer.EndKey());
    ASSERT_FALSE(writer.Finish());
    EXPECT_EQ(TestFiles::ReadAll(path, "(missing)"), GetParam().index);
    EXPECT_EQ(TestFiles::ReadAll(dir.filePath(QStringLiteral("W_L.X")), "(missing)"),
              GetParam().list);
    // Only the two files remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // The same as the whole-index writer.
    const QString whole = dir.filePath(QStringLiteral("V_I.X"));
    ASSERT_FALSE(CatalogWriter::WriteIndex(whole,
                                           {CatalogWriter::IndexKey::WithRecords("AB", {1, 2}),
                                            CatalogWriter::IndexKey::WithRecords("C", {3})},
                                           GetParam().version, 0x200));
    EXPECT_EQ(TestFiles::ReadAll(whole, "(missing)"), GetParam().index);
    EXPECT_EQ(TestFiles::ReadAll(dir.filePath(QStringLiteral("V_L.X")), "(missing)"),
              GetParam().list);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, IndexWriterTest,
    ::testing::Values(
        // 32-bit key lengths: key records of 14 and 13 bytes, blocks from address 28.
        LayoutCase{800, bytes({2, 0, 0, 0, 0, 2, 1, 0, 0, 0, 15, 0, 0, 0}),
                   bytes({2, 0, 0, 0, 'A', 'B', 2, 0, 0, 0,  28, 0, 0, 0,  //
                          1, 0, 0, 0, 'C', 1,   0, 0, 0, 36, 0,  0, 0,     //
                          1, 0, 0, 0, 2,   0,   0, 0, 3, 0,  0,  0})},
        // 16-bit key lengths: 12 and 11 bytes, blocks from address 24.
        LayoutCase{798, bytes({2, 0, 0, 0, 0, 2, 1, 0, 0, 0, 13, 0, 0, 0}),
                   bytes({2, 0, 'A', 'B', 2, 0, 0, 0,  24, 0, 0, 0,  //
                          1, 0, 'C', 1,   0, 0, 0, 32, 0,  0, 0,     //
                          1, 0, 0,   0,   2, 0, 0, 0,  3,  0, 0, 0})}),
    [](const auto& info) { return "Version" + std::to_string(info.param.version); });

TEST(IndexWriterTest, KeysOutOfTurnAreRefused) {
    QTemporaryDir dir;
    CatalogWriter::IndexWriter writer;
    EXPECT_TRUE(writer.StartKey("A"));
    EXPECT_TRUE(writer.Open(dir.filePath(QStringLiteral("NOINDEX")), 800));
    ASSERT_FALSE(writer.Open(dir.filePath(QStringLiteral("W_I.X")), 800));
    EXPECT_TRUE(writer.AddOccurrences(bytes({1, 0, 0, 0})));
    ASSERT_FALSE(writer.StartKey("A"));
    EXPECT_TRUE(writer.AddOccurrences(bytes({1, 0, 0})));
    EXPECT_TRUE(writer.StartKey("B"));
    EXPECT_TRUE(writer.Finish());
    KxRtxOle::Utility::ErrorClear();
}

}  // namespace
