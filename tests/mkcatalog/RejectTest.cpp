// Records that cannot go into the catalogue are refused one by one with a reason; the run goes
// on and the catalogue holds the others, readable and numbered in the order read.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "MarcFixture.h"
#include "TestData.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "tools/mkcatalog/CatalogBuilder.h"
#include "client/marclayout/FieldLayout.h"

namespace {

using namespace MkCatalog;
using MarcFixture::Control;
using MarcFixture::Data;
using MarcFixture::General;
using MarcFixture::Record;
using MarcFixture::Simple;

// What build() brings out of its temporary folder, which is gone by the time the caller looks.
struct Outcome {
    BuildSummary summary;
    std::vector<MarcRecord> records;  // read back from the catalogue
};

// Builds a catalogue from `data` in a fresh folder and reads every record back.
Outcome build(const QByteArray& data) {
    // Declared first, so it is destroyed last: the builder, table and readers below are gone
    // before the folder is removed.
    QTemporaryDir dir;
    BuildOptions options;
    options.OutputFolder = dir.path();
    CatalogBuilder builder(options);
    Outcome out;
    // These are EXPECT and not ASSERT because a fatal assertion needs a function that returns
    // void; a failure here is recorded and the function goes on.
    EXPECT_FALSE(builder.Begin());
    EXPECT_FALSE(builder.AddData(data, QStringLiteral("test.mrc")));
    EXPECT_FALSE(builder.Finish());
    out.summary = builder.Summary();
    RecordTable table;
    EXPECT_FALSE(table.Open(builder.TableName()));
    RecordImage image;
    // Written records are numbered from 1 without gaps, and a refused one takes no number: with A,
    // a bad record and C, C is read back as record 2.
    for (qint32 n = 1; n <= out.summary.Written; ++n) {
        EXPECT_FALSE(table.Read(n, RecordLayout{800, true, false, 0}, 0, 0, image));
        // Fields are indexed from 1, so a count of n needs n + 1 slots. The image is reused
        // between reads, and the resize fits the array to this record's own count.
        image.Fields.resize(static_cast<size_t>(image.FieldsCount) + 1);
        MarcRecord record;
        EXPECT_TRUE(RecordFromFields(image.Fields, record));
        out.records.push_back(record);
    }
    // Each index must at least open; its keys are not looked at here. The index number is printed
    // on failure.
    for (int i = 0; i < kIndexCount; ++i) {
        LocalIndexReader reader;
        EXPECT_FALSE(reader.Open(builder.IndexPath(i), 800)) << i;
    }
    return out;
}

// A record without 001 gives an empty identifier, so the caller's comparison fails instead of
// following a null pointer.
QByteArray identifier(const MarcRecord& record) {
    const MarcField* f = record.Find("001");
    return f != nullptr ? f->Data : QByteArray();
}

// Replaces the bytes at `offset`.
QByteArray patched(QByteArray record, qsizetype offset, const QByteArray& bytes) {
    // As many bytes go in as come out, so the record keeps its size and its other lengths and
    // offsets stay true. The record is a copy, which leaves kGood as it was.
    record.replace(offset, bytes.size(), bytes);
    return record;
}

// Byte offsets in a record from Simple(): the directory's first entry (001) and its data.
constexpr qsizetype kEntry = 24;
const QByteArray kGood = Simple("B", "Bravo");

struct BadCase {
    const char* name;
    QByteArray record;  // stands between two good records
    // A part of the expected reason, looked for with contains(), so the full message may carry
    // more detail.
    const char* reason;
};

class BadRecordTest : public ::testing::TestWithParam<BadCase> {
protected:
    // Clears both error stores, so that an error left by an earlier test cannot reach this one.
    void SetUp() override {
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
    }
};

// Puts one bad record between two good ones. Finding C afterwards matters most where the bad
// record's length is unusable or too long: the builder must find the next record's start by other
// means than that length.
TEST_P(BadRecordTest, IsRejectedWithItsReasonAndTheRunGoesOn) {
    const BadCase& c = GetParam();
    const QByteArray data = Simple("A", "Alfa") + c.record + Simple("C", "Charlie");
    const Outcome out = build(data);
    EXPECT_EQ(out.summary.Read, 3);
    EXPECT_EQ(out.summary.Written, 2);
    EXPECT_EQ(out.summary.Rejected, 1);
    ASSERT_EQ(out.summary.Rejections.size(), 1U);
    const Rejection& r = out.summary.Rejections.front();
    // Number counts the records read, from 1, refused ones included; Offset is the byte position
    // in the input, so it equals the size of the one record before.
    EXPECT_EQ(r.Number, 2);
    EXPECT_EQ(r.Offset, Simple("A", "Alfa").size());
    EXPECT_EQ(r.Source, QStringLiteral("test.mrc"));
    EXPECT_TRUE(r.Reason.contains(QLatin1String(c.reason))) << r.Reason.toStdString();
    ASSERT_EQ(out.records.size(), 2U);
    EXPECT_EQ(identifier(out.records[0]), "A");
    EXPECT_EQ(identifier(out.records[1]), "C");
}

std::vector<BadCase> badCases() {
    const QByteArray good = kGood;
    // Leader positions 12-16 hold the base address, where the data begins. Here it is 24 leader
    // bytes + 3 entries of 12 + 1 terminator = 61, so base is the "B" of field 001, base + 1 its
    // field terminator and base - 1 the directory's terminator.
    const qsizetype base = good.mid(12, 5).toLongLong();
    // Most cases damage one place of the good record. An entry is tag (3), length (4) and start
    // (5), hence kEntry + 3 and kEntry + 7; leader position 10 is the indicator length and 20-22
    // the entry map. The truncated record still states its full length, which reaches into the
    // record after it. LengthPastTheTerminator states 3 bytes too few, so the last byte it covers
    // is no record terminator. NoFields is consistent in its numbers: 24 + 1 gives base 25, and
    // one more byte gives length 26.
    std::vector<BadCase> cases = {
        {"TruncatedRecord", good.left(good.size() / 2), "truncated record"},
        {"LengthNotANumber", patched(good, 0, "0a0b0"), "is not a number"},
        {"LengthPastTheTerminator",
         patched(good, 0, QByteArray::number(good.size() - 3).rightJustified(5, '0')),
         "does not end at a record terminator"},
        {"EntryLengthNotDigits", patched(good, kEntry + 3, "0x02"), "bad directory entry 1"},
        {"EntryPastTheData", patched(good, kEntry + 7, "90000"), "do not lie in the"},
        {"TagNotNumeric", patched(good, kEntry, "0A1"), "is not numeric"},
        {"FieldWithoutTerminator", patched(good, base + 1, "\x1F"),
         "does not end with a field terminator"},
        {"BaseAddressOff", patched(good, 12, QByteArray::number(base + 1).rightJustified(5, '0')),
         "base address"},
        {"NoDirectoryTerminator", patched(good, base - 1, "0"), "no field terminator"},
        {"IndicatorLength", patched(good, 10, "3"), "indicator length"},
        {"EntryMap", patched(good, 20, "460"), "directory entry map"},
        {"NulInAField", patched(good, base, QByteArray(1, '\0')), "NUL"},
        {"NoField100", Record({Control("001", "B"), Data("200", "1 ", {{'a', "Bravo"}})}),
         "no field 100"},
        {"Marc21Name",
         Record({Control("001", "B"), Control("008", "151215s1977"),
                 Data("100", "1 ", {{'a', "Branduardi, Angelo"}}),
                 Data("245", "13", {{'a', "La lepre nella luna"}})}),
         "100 $a is not general processing data (it has MARC 21 fields"},
        {"NoTitle", Record({Control("001", "B"), General()}), "no title field 200"},
        {"Utf8DeclaredButNot",
         Record({Control("001", "B"), General("50  "), Data("200", "1 ", {{'a', "Caf\xE9"}})}),
         "not valid UTF-8"},
        {"EightBitUndeclared",
         Record({Control("001", "B"), General("01  "), Data("200", "1 ", {{'a', "Caf\xE9"}})}),
         "declares no character set"},
        {"CyrillicSet",
         Record({Control("001", "B"), General("0102"),
                 Data("200", "1 ", {{'a', "\xCA\xCD\xC8\xC3\xC0"}})}),
         "\"02\" that 100 $a declares is not supported"},
        {"NoFields", QByteArray("00026nam0 2200025 i 450 \x1E\x1D"), "has no fields"},
    };
    return cases;
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Records, BadRecordTest, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RejectTest, TruncatedLastRecordIsRejected) {
    const QByteArray tail = Simple("C", "Charlie");
    // The last record lacks 10 bytes and nothing follows it, so its stated length runs past the
    // end of the input. The two records before it must still be written.
    const Outcome out = build(Simple("A", "Alfa") + kGood + tail.left(tail.size() - 10));
    EXPECT_EQ(out.summary.Written, 2);
    EXPECT_EQ(out.summary.Rejected, 1);
    ASSERT_EQ(out.summary.Rejections.size(), 1U);
    EXPECT_TRUE(out.summary.Rejections[0].Reason.contains(QLatin1String("remain in the file")));
}

TEST(RejectTest, LineEndsBetweenRecordsAreNoRecords) {
    const Outcome out = build(Simple("A", "Alfa") + "\r\n" + kGood + "\n");
    // Neither the CR LF between the records nor the LF after the last one counts as read or
    // refused.
    EXPECT_EQ(out.summary.Read, 2);
    EXPECT_EQ(out.summary.Rejected, 0);
}

TEST(RejectTest, LabelledIso5426IsDecoded) {
    // In ISO 5426 the accent byte comes before its letter: C2 (acute) and "e" become the single
    // byte E9. The literal is split after \xC2 because the "e" and "a" that follow are hex digits
    // and would be taken into the escape.
    const Outcome out = build(Record({Control("001", "A"), General("0103"),
                                      Data("200", "1 ",
                                           {{'a',
                                             "Cr\xC2"
                                             "eation"}})}));
    ASSERT_EQ(out.summary.Written, 1);
    EXPECT_EQ(out.records[0].Find("200")->Find('a')->Value,
              "Cr\xE9"
              "ation");
}

TEST(RejectTest, Utf8UnderAnIso5426LabelIsTakenAsUtf8) {
    // Real files say ISO 5426 and hold UTF-8.
    const Outcome out = build(Record({Control("001", "A"), General("0103"),
                                      Data("200", "1 ", {{'a', "Caf\xC3\xA9 \xC4\x8D"}})}));
    ASSERT_EQ(out.summary.Written, 1);
    // C3 A9 becomes the single byte E9, while C4 8D (c with caron) has no single-byte code in the
    // catalogue's text and is written as a plain "c", which Transliterated counts.
    EXPECT_EQ(out.records[0].Find("200")->Find('a')->Value, "Caf\xE9 c");
    EXPECT_EQ(out.summary.Text.Transliterated, 1);
}

struct NotUnimarcFile {
    const char* file;
    qint64 records;
    const char* reason;  // every refusal says it
};

class NotUnimarcTest : public ::testing::TestWithParam<NotUnimarcFile> {};

TEST_P(NotUnimarcTest, EveryRecordIsRejectedWithAReason) {
    // The sample files may be absent, in which case the test is skipped and does not fail.
    const QString path = TestData::Path(QStringLiteral("not-unimarc/") + GetParam().file);
    if (!QFile::exists(path))
        GTEST_SKIP() << TestData::SkipText();
    QTemporaryDir dir;
    BuildOptions options;
    options.OutputFolder = dir.path();
    CatalogBuilder builder(options);
    ASSERT_FALSE(builder.Begin());
    ASSERT_FALSE(builder.AddFile(path));
    // Nothing written is a failure: no catalogue replaces the one there (none here).
    EXPECT_TRUE(builder.Finish());
    KxRtxOle::Utility::ErrorClear();
    // The builder is still alive here, so Finish itself must have cleared the folder, hidden files
    // included; its destructor has not run yet.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    const BuildSummary& s = builder.Summary();
    EXPECT_EQ(s.Read, GetParam().records);
    EXPECT_EQ(s.Written, 0);
    EXPECT_EQ(s.Rejected, GetParam().records);
    // ASSERT stops the test on a wrong count, since the loop below would pass without checking
    // anything on an empty list.
    ASSERT_EQ(s.Rejections.size(), static_cast<size_t>(GetParam().records));
    for (const Rejection& r : s.Rejections)
        EXPECT_TRUE(r.Reason.contains(QLatin1String(GetParam().reason))) << r.Reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotUnimarcTest,
    ::testing::Values(NotUnimarcFile{"marc21-short.mrc", 10, "not a UNIMARC record"},
                      NotUnimarcFile{"marc21-errors.mrc", 3, "field "},
                      NotUnimarcFile{"rusmarc-cp1251-1.iso", 1, "is not supported"}),
    [](const auto& info) {
        // Test names allow no dots or hyphens: "marc21-short.mrc" becomes "marc21_short_mrc". The
        // cast is needed because isalnum is undefined for negative char values.
        std::string name = info.param.file;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(RejectTest, AnUnreadableInputIsAFailure) {
    QTemporaryDir dir;
    BuildOptions options;
    options.OutputFolder = dir.path();
    CatalogBuilder builder(options);
    ASSERT_FALSE(builder.Begin());
    EXPECT_TRUE(builder.AddFile(dir.filePath(QStringLiteral("missing.mrc"))));
    // The number has to be read before ErrorClear, which resets it.
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 53);
    KxRtxOle::Utility::ErrorClear();
}

TEST(RejectTest, RecordsBeforeBeginAreRefused) {
    QTemporaryDir dir;
    BuildOptions options;
    options.OutputFolder = dir.path();
    CatalogBuilder builder(options);
    // Begin is left out on purpose: both adding data and finishing must report failure.
    EXPECT_TRUE(builder.AddData(kGood, QStringLiteral("x")));
    EXPECT_TRUE(builder.Finish());
    KxRtxOle::Utility::ErrorClear();
}

}  // namespace

namespace {

// Bytes changed at random all over the demo records: whatever the damage, the run ends, every
// record is either written or refused, and every written record reads back.
TEST(RejectTest, RandomDamageNeverStopsTheRun) {
    QFile file(QStringLiteral(QR_SOURCE_DIR "/demo/records/demo.mrc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray data = file.readAll();
    // The fixed seed repeats the same damage on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(2024);
    // Both bounds are inclusive, hence size - 1. Positions may repeat, so at most 400 bytes
    // change.
    std::uniform_int_distribution<qsizetype> at(0, data.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    const char special[] = {'\x1D', '\x1E', '\x1F', '\0', '9', ' '};
    for (int i = 0; i < 400; ++i)
        data[at(random)] = i % 2 == 0 ? static_cast<char>(byte(random)) : special[i % 6];
    // build() does part of the checking: it reads back each written record and opens the indexes.
    const Outcome out = build(data);
    // No exact counts are expected, only that some records survive, some are refused and the two
    // add up to those read, so none is lost without a reason.
    EXPECT_GT(out.summary.Written, 0);
    EXPECT_GT(out.summary.Rejected, 0);
    EXPECT_EQ(out.summary.Written + out.summary.Rejected, out.summary.Read);
    EXPECT_EQ(out.records.size(), static_cast<size_t>(out.summary.Written));
    for (const Rejection& r : out.summary.Rejections)
        EXPECT_FALSE(r.Reason.isEmpty());
}

}  // namespace
