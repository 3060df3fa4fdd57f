/*
 * Checks how Bloom sets travel through pair files, open devices and base64 text. Sets with
 * repeatable random members are saved and loaded back, then compared whole, size included. Damaged
 * input must be refused with error 20000 and leave the target sets as they were. Most calls return
 * true on failure; BloomToText returns a length and BloomFromText reports through its last
 * argument.
 */
#include "platform/rtx/UtilityBloom.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityErrors.h"

using KxRtxOle::Bloom;
namespace Utility = KxRtxOle::Utility;

namespace {

// Members are numbered from 1 to size, and a size of 0 gives an empty set. The fixed seed makes a
// run repeatable, so a failing set can be built again.
Bloom randomBloom(qint32 size, double density, unsigned seed) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution pick(density);
    Bloom set(size);
    for (qint32 n = 1; n <= size; ++n) {
        if (pick(rng)) {
            EXPECT_FALSE(set.SetMember(n, true));
        }
    }
    return set;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The error state belongs to Utility and carries over between tests, so it is cleared before each
// one, while the folder is new for each fixture.
class UtilityBloomTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Utility::ErrorClear();
    }
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(UtilityBloomTest, PairFileRoundTripKeySetFirst) {
    const Bloom keys = randomBloom(5000, 0.4, 1);
    const Bloom selection = randomBloom(5000, 0.01, 2);
    ASSERT_FALSE(Utility::BloomPairSave(path("pair.tmp"), keys, selection));

    // Sizes 3 and 4 differ from the stored 5000, so the load has to replace the dimensions as well
    // as the members.
    Bloom a(3);
    Bloom b(4);
    ASSERT_FALSE(Utility::BloomPairLoad(path("pair.tmp"), a, b));
    EXPECT_EQ(a, keys);
    EXPECT_EQ(b, selection);

    // The set load of a pair file reads its key set.
    Bloom first;
    ASSERT_FALSE(first.LoadFile(path("pair.tmp")));
    EXPECT_EQ(first, keys);
}

// The sizes of the two sets are independent, and a set of size 0 still takes its place in the
// file. Without it, the second set would be read as the first.
TEST_F(UtilityBloomTest, PairOfEmptyAndDifferentSizes) {
    const Bloom keys(0);
    const Bloom selection = randomBloom(70, 0.5, 3);
    ASSERT_FALSE(Utility::BloomPairSave(path("pair.tmp"), keys, selection));
    Bloom a(9);
    Bloom b;
    ASSERT_FALSE(Utility::BloomPairLoad(path("pair.tmp"), a, b));
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(b, selection);
}

// A file with one set is accepted as a pair without a selection. The second set takes the size of
// the first, 333, with no members, and the 10 it was dimensioned to are discarded.
TEST_F(UtilityBloomTest, PairLoadOfASingleSetGivesAnEmptySelection) {
    const Bloom tids = randomBloom(333, 0.2, 4);
    ASSERT_FALSE(tids.SaveFile(path("tids.tmp")));
    Bloom a;
    Bloom b = randomBloom(10, 0.5, 5);
    ASSERT_FALSE(Utility::BloomPairLoad(path("tids.tmp"), a, b));
    EXPECT_EQ(a, tids);
    EXPECT_EQ(b.Size(), 333);
    EXPECT_EQ(b.Count(), 0);
}

TEST_F(UtilityBloomTest, DamagedPairFilesAreRefused) {
    const Bloom keys = randomBloom(200, 0.5, 6);
    const Bloom selection = randomBloom(200, 0.1, 7);
    // Two serialized sets one after the other are exactly the form a pair file has, so each
    // damaged case differs from a good file in one way.
    const QByteArray good = keys.Serialize() + selection.Serialize();
    QByteArray secondFlipped = good;
    // Flips one bit near the end, inside the second set. The first set is still intact, so this
    // shows whether a load that fails late has already changed its first target.
    secondFlipped[good.size() - 2] = static_cast<char>(secondFlipped[good.size() - 2] ^ 1);

    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"second set truncated", good.left(good.size() - 3)},
        {"second set damaged", secondFlipped},
        {"trailing bytes", good + QByteArray("x")},
        {"foreign", QByteArray("PK\x03\x04 not a set at all, just some other kind of file")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(path("bad.tmp"), bytes);
        // The targets start with random members so that a load which clears or half fills them
        // would be noticed. Both must equal their copies after each refusal.
        Bloom a = randomBloom(20, 0.5, 8);
        Bloom b = randomBloom(20, 0.5, 9);
        const Bloom a0 = a;
        const Bloom b0 = b;
        Utility::ErrorClear();
        EXPECT_TRUE(Utility::BloomPairLoad(path("bad.tmp"), a, b));
        EXPECT_EQ(Utility::LastErrorNumber(), 20000);
        // The description names the file, which is how a user can tell which one was refused.
        EXPECT_TRUE(Utility::LastErrorDescription().contains(path("bad.tmp")));
        EXPECT_EQ(a, a0);
        EXPECT_EQ(b, b0);
    }

    Bloom a;
    Bloom b;
    Utility::ErrorClear();
    EXPECT_TRUE(Utility::BloomPairLoad(path("missing.tmp"), a, b));
    EXPECT_EQ(Utility::LastErrorNumber(), 20000);
    Utility::ErrorClear();
    // Saving doesn't create missing folders, and it fails with the same number as loading.
    EXPECT_TRUE(Utility::BloomPairSave(path("no/folder/pair.tmp"), a, b));
    EXPECT_EQ(Utility::LastErrorNumber(), 20000);
}

// The sizes run from an empty set to one of 100001, with sparse and dense members, and the size
// doubles as the seed. Even the empty set gives a text of positive length, so a length of 0 can't
// be mistaken for it.
TEST_F(UtilityBloomTest, TextFormRoundTrip) {
    for (const auto& [size, density] : std::vector<std::pair<qint32, double>>{
             {0, 0.0}, {1, 1.0}, {64, 0.5}, {1000, 0.001}, {100001, 0.33}}) {
        const Bloom set = randomBloom(size, density, static_cast<unsigned>(size));
        QByteArray text;
        const qint32 length = Utility::BloomToText(set, text);
        ASSERT_GT(length, 0);
        EXPECT_EQ(length, text.size());

        // The text takes its own size, whatever the set was dimensioned to before.
        Bloom back(17);
        // Starts as true, so the check below passes only if the call itself reports success.
        bool failed = true;
        Utility::BloomFromText(back, text, failed);
        ASSERT_FALSE(failed);
        EXPECT_EQ(back, set);

        // Stored texts may come back with line ends around them.
        Bloom again;
        Utility::BloomFromText(again, "  " + text + "\r\n", failed);
        ASSERT_FALSE(failed);
        EXPECT_EQ(again, set);
    }
}

TEST_F(UtilityBloomTest, BadTextsAreRefused) {
    const Bloom set = randomBloom(500, 0.3, 10);
    QByteArray text;
    ASSERT_GT(Utility::BloomToText(set, text), 0);
    QByteArray changed = text;
    // The replacement is sure to differ and is still a base64 letter. The text therefore decodes,
    // and the change has to be caught in the decoded bytes.
    changed[10] = changed[10] == 'A' ? 'B' : 'A';

    // A text must hold exactly one set, so two sets in a row are refused here, although the same
    // bytes make a good pair file.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"not base64", QByteArray("#### !!")},
        {"truncated", text.left(text.size() - 8)},
        {"changed", changed},
        {"two sets", (set.Serialize() + set.Serialize()).toBase64()},
        {"base64 of other data", QByteArray("hello world").toBase64()},
    };
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        Bloom target = randomBloom(40, 0.5, 11);
        const Bloom before = target;
        // Starts as false, the opposite of what is expected, so a call that never sets it can't
        // pass.
        bool failed = false;
        Utility::ErrorClear();
        Utility::BloomFromText(target, bad, failed);
        EXPECT_TRUE(failed);
        EXPECT_EQ(Utility::LastErrorNumber(), 20000);
        EXPECT_EQ(target, before);
    }
}

// Each call writes at the device's current position, so writing the key set and then the selection
// yields a file that BloomPairLoad reads. The order decides which is which.
TEST_F(UtilityBloomTest, WriteFileAppendsSetsToAnOpenFile) {
    const Bloom keys = randomBloom(900, 0.5, 12);
    const Bloom selection = randomBloom(900, 0.02, 13);
    QFile file(path("appended.tmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_FALSE(Utility::BloomWriteFile(keys, file));
    ASSERT_FALSE(Utility::BloomWriteFile(selection, file));
    // Closing flushes the buffered bytes; the load opens the file by name and would otherwise not
    // be sure to see them.
    file.close();

    Bloom a;
    Bloom b;
    ASSERT_FALSE(Utility::BloomPairLoad(path("appended.tmp"), a, b));
    EXPECT_EQ(a, keys);
    EXPECT_EQ(b, selection);
}

// The buffer is open, but only for reading, so the write itself is what fails. The trail must
// contain the function's name, so the source of the error can be found.
TEST_F(UtilityBloomTest, WriteFileFailsOnADeviceNotOpenForWriting) {
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const Bloom set(10);
    EXPECT_TRUE(Utility::BloomWriteFile(set, buffer));
    EXPECT_EQ(Utility::LastErrorNumber(), 20000);
    EXPECT_TRUE(
        Utility::LastErrorTrail().contains(QStringLiteral("KxRtxOle.Utility.BloomWriteFile")));
}
