/*
 * Writes small index and list file pairs with CatalogWriter and checks what LocalIndexReader makes
 * of them, whole or deliberately damaged. The usual path is write, Open with the same version,
 * LoadKey or LoadCount to settle on a key, then LoadOccs or AddOccs for its record numbers;
 * LoadRangeOccs sweeps several keys into a Bloom set. Reader calls return true on failure and
 * leave number and source in the shared last error, which has to be examined before another call
 * fails. CatalogFile::SetMapping is a static switch, set before the files are written and opened.
 */
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <functional>
#include <limits>

#include "CatalogFixture.h"
#include "client/database/LocalIndexReader.h"
#include "platform/rtx/Bloom.h"

using CatalogWriter::IndexKey;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

// The expected bytes come from the writer's own encoding, so comparisons using this show that
// reader and writer agree. The tests that compare with le32 fix the byte layout itself.
QByteArray recordBlock(const std::vector<qint32>& records) {
    return IndexKey::WithRecords({}, records).Block;
}

// A failed resize is a fatal failure, but ASSERT_TRUE returns only from this helper, so the
// calling test carries on.
void truncate(const QString& file, qint64 size) {
    QFile f(file);
    ASSERT_TRUE(f.resize(size));
}

class LocalIndexReaderTest : public CatalogFixture {
protected:
    // The name is the same on each call, so a second call in a test replaces CAT_I.TIT and its
    // list CAT_L.TIT. A failed write is recorded with EXPECT and the path is returned all the
    // same.
    QString write(const std::vector<IndexKey>& keys, qint32 version = 800, qint16 flags = 0) {
        const QString index = path("CAT_I.TIT");
        EXPECT_FALSE(CatalogWriter::WriteIndex(index, keys, version, flags));
        return index;
    }
};

TEST(KeyListName, ChangesTheFirstUnderscoreIOfTheFileNameOnly) {
    // The folder part stays as it is, the match is case-sensitive, and a second "_I" in the file
    // name is kept. A file name without the pattern gives an empty list name, even when its folder
    // has one.
    const struct {
        const char* index;
        const char* list;
    } cases[] = {
        {"/data/CAT_I.TIT", "/data/CAT_L.TIT"},
        {"/data/DATA_I.1/CAT_I.TIT", "/data/DATA_I.1/CAT_L.TIT"},
        {"C:\\DATA_I.1\\CAT_I.TIT", "C:\\DATA_I.1\\CAT_L.TIT"},
        {"/data/CAT_I.X_I.Y", "/data/CAT_L.X_I.Y"},
        {"CAT_I.AU", "CAT_L.AU"},
        {"/data/cat_i.tit", ""},
        {"/DATA_I.1/CAT.TIT", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalIndexReader::KeyListName(c.index), QString(c.list)) << c.index;
}

// Replacing the first "_I" of the whole path would look for the list under DATA_L.1; opening
// succeeds only if the folder is left out of the replacement.
TEST_F(LocalIndexReaderTest, OpensAnIndexInAFolderNamedLikeAnIndex) {
    ASSERT_TRUE(QDir(path({})).mkpath("DATA_I.1"));
    const QString index = path("DATA_I.1/CAT_I.TIT");
    ASSERT_FALSE(CatalogWriter::WriteIndex(index, generatedKeys(3), 800, 0));
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800)) << LastErrorSource().toStdString();
    EXPECT_EQ(reader.ListName(), path("DATA_I.1/CAT_L.TIT"));
    qint32 keyNo = 2;
    QByteArray text;
    qint32 occs = 0;
    ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
    EXPECT_EQ(text, keyText(2));
}

// One combination to write and read back: file version, header flags and number of keys.
struct Layout {
    qint32 version;
    qint16 flags;
    qint32 keys;
};

class LocalIndexReaderLayouts : public LocalIndexReaderTest,
                                public ::testing::WithParamInterface<Layout> {};

// Every key and every occurrence list reads back, on both sides of the address window's edges;
// the count alone and the numbers added where they lie are the same.
TEST_P(LocalIndexReaderLayouts, EveryKeyAndOccurrenceListReadsBack) {
    const Layout layout = GetParam();
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "read piece by piece");
        CatalogFile::SetMapping(mapped);
        const QString index = write(generatedKeys(layout.keys), layout.version, layout.flags);
        LocalIndexReader reader;
        ASSERT_FALSE(reader.Open(index, layout.version));
        // The outputs start at -1 so that, for the index with 0 keys, a header call that stored
        // nothing could not pass.
        qint32 keys = -1;
        qint16 flags = -1;
        ASSERT_FALSE(reader.LoadHeader(keys, flags));
        EXPECT_EQ(keys, layout.keys);
        EXPECT_EQ(flags, layout.flags);

        KxRtxOle::Bloom set;
        // Sized from the key count with 10 to spare, so even the index without keys gets a usable
        // set.
        ASSERT_FALSE(set.Dimension(layout.keys * 10 + 10));
        for (qint32 n = 1; n <= layout.keys; ++n) {
            qint32 keyNo = n;
            QByteArray text;
            qint32 occs = -1;
            ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr)) << n;
            EXPECT_EQ(keyNo, n);
            EXPECT_EQ(text, keyText(n));
            // The generated keys cycle through 0 to 3 record numbers: key 7 has three and key 8
            // has none, so empty lists are met all along the index.
            ASSERT_EQ(occs, n % 4);
            QByteArray block;
            ASSERT_FALSE(reader.LoadOccs(n, block, occs))
                << n << " " << KxRtxOle::Utility::LastErrorDescription().toStdString();
            EXPECT_EQ(block, recordBlock(keyRecords(n))) << n;

            // The count alone, and the numbers added where they lie, are the same.
            qint32 counted = -1;
            // AddOccs is given no key number. It works on the key LoadCount has just settled on,
            // so the two calls must stay together.
            ASSERT_FALSE(reader.LoadCount(keyNo, counted)) << n;
            ASSERT_EQ(counted, occs) << n;
            // Dimensioning again at the same size empties the set; otherwise the members of
            // earlier keys would show up in the comparison below.
            ASSERT_FALSE(set.Dimension(set.Size()));
            ASSERT_FALSE(reader.AddOccs(set, counted))
                << n << " " << KxRtxOle::Utility::LastErrorDescription().toStdString();
            std::vector<qint32> members;
            set.ForEachMember([&members](qint32 m) {
                members.push_back(m);
                // Returning false lets the walk go on to the next member.
                return false;
            });
            EXPECT_EQ(members, keyRecords(n)) << n;
        }
        // Backwards across the window edges as well.
        for (qint32 n = layout.keys; n >= 1; n -= 97) {
            // With 2600 keys this reads 2600, 2503, 2406 and so on. The step is far smaller than
            // the window of 1024 addresses, so reads fall inside a window as well as across its
            // lower edge.
            qint32 keyNo = n;
            QByteArray text;
            qint32 occs = 0;
            ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
            EXPECT_EQ(text, keyText(n));
        }
    }
}

// The counts 1023, 1024 and 1025 lie around the window's 1024 addresses, 2600 needs several
// windows, and 0 and 1 are the smallest indexes. Versions and flags are mixed in because they
// change the width of the key length and the place of the record numbers.
INSTANTIATE_TEST_SUITE_P(BothLayouts, LocalIndexReaderLayouts,
                         ::testing::Values(Layout{798, 0, 10}, Layout{798, 0x200, 10},
                                           Layout{799, 0, 10}, Layout{799, 0x200, 10},
                                           Layout{798, 0, 1023}, Layout{800, 0x200, 1023},
                                           Layout{798, 0x200, 1024}, Layout{800, 0, 1024},
                                           Layout{798, 0, 1025}, Layout{800, 0x200, 1025},
                                           Layout{799, 0x600, 2600}, Layout{798, 0, 2600},
                                           Layout{800, 0, 0}, Layout{798, 0x200, 1}));

// A list entry is the key length, the text, a 4-byte count and 4 bytes for each record number. The
// length takes 2 bytes at version 798 and 4 from 799, so the same key "ABC" with one record needs
// 13 bytes and then 15.
TEST_F(LocalIndexReaderTest, KeyLengthWidthFollowsTheVersion) {
    const QString index = write({IndexKey::WithRecords("ABC", {7})}, 798, 0);
    QFile list(path("CAT_L.TIT"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll().size(), 2 + 3 + 4 + 4);

    write({IndexKey::WithRecords("ABC", {7})}, 799, 0);
    QFile list799(path("CAT_L.TIT"));
    ASSERT_TRUE(list799.open(QIODevice::ReadOnly));
    EXPECT_EQ(list799.readAll().size(), 4 + 3 + 4 + 4);
}

// The window is empty until the first address is asked for. Key 2000 lies outside 1 to 1024, so a
// new window starts 512 before it, at 1488, and ends 1023 later, at 2511. Key 1500 is inside that,
// so the load counter stays at 2. Near the start the window is held at key 1 instead of going
// below it.
TEST_F(LocalIndexReaderTest, AddressWindowMovesAsDocumented) {
    const QString index = write(generatedKeys(3000));
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800));
    EXPECT_EQ(reader.AddrCacheFirst(), 0);
    EXPECT_EQ(reader.AddrCacheLast(), 0);

    EXPECT_GT(reader.KeyAddress(1), 0);
    EXPECT_EQ(reader.AddrCacheFirst(), 1);
    EXPECT_EQ(reader.AddrCacheLast(), 1024);
    EXPECT_EQ(reader.WindowLoads(), 1);

    EXPECT_GT(reader.KeyAddress(2000), 0);
    EXPECT_EQ(reader.AddrCacheFirst(), 1488);
    EXPECT_EQ(reader.AddrCacheLast(), 2511);
    EXPECT_EQ(reader.WindowLoads(), 2);

    EXPECT_GT(reader.KeyAddress(1500), 0);
    EXPECT_EQ(reader.WindowLoads(), 2);
}

// The window keeps its full width even when the index has only 10 keys. AddrCache counts from 0,
// so element 9 belongs to key 10 and the elements from 10 on, which have no address in the file,
// must be zero.
TEST_F(LocalIndexReaderTest, WindowBeyondTheLastKeyReadsZero) {
    const QString index = write(generatedKeys(10));
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800));
    EXPECT_GT(reader.KeyAddress(10), 0);
    EXPECT_EQ(reader.AddrCacheFirst(), 1);
    EXPECT_EQ(reader.AddrCacheLast(), 1024);
    for (size_t i = 10; i < 1024; ++i)
        ASSERT_EQ(reader.AddrCache()[i], 0);
    EXPECT_EQ(reader.KeyAddress(11), 0);

    qint32 keyNo = 11;
    // Values the reader would not produce, to show that a failing LoadKey leaves its outputs
    // untouched.
    QByteArray text = "unchanged";
    qint32 occs = 5;
    EXPECT_TRUE(reader.LoadKey(keyNo, text, occs, nullptr));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(occs, 5);
    EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadKey");
    // A key number past the count is out of range, not a damaged file.
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 9);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("non compreso nell'intervallo"))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
}

// A search's probes read what LoadKey reads, and leave the address window alone.
TEST_F(LocalIndexReaderTest, ProbeKeyReadsAsLoadKeyWithoutTheWindow) {
    for (const qint16 flags : {qint16(0), qint16(0x200)}) {
        for (const bool mapped : {true, false}) {
            CatalogFile::SetMapping(mapped);
            const QString index = write(generatedKeys(3000), 800, flags);
            LocalIndexReader reader;
            ASSERT_FALSE(reader.Open(index, 800));
            // Puts the window on keys 1 to 1024, so the probes of 1500, 2000 and 3000 ask for keys
            // outside it.
            EXPECT_GT(reader.KeyAddress(1), 0);
            for (const qint32 keyNo : {1, 1500, 2000, 3000}) {
                qint32 loaded = keyNo, probed = keyNo;
                // The probe's text starts out longer than a ten-character key, so a leftover tail
                // would show in the comparison.
                QByteArray loadedText, probedText = "previous, longer text";
                qint32 loadedOccs = 0, probedOccs = 0;
                QByteArray loadedBlock, probedBlock;
                // Taken anew for each key, because the LoadKey further down may move the window.
                const qint32 window = reader.AddrCacheFirst();
                const qint32 loads = reader.WindowLoads();
                ASSERT_FALSE(reader.ProbeKey(probed, probedText, probedOccs));
                // LoadOccs gets 0 instead of the key number both times, so the block it returns
                // depends on the ProbeKey or LoadKey call just before it. That is why each block
                // is fetched before the next key call.
                ASSERT_FALSE(reader.LoadOccs(0, probedBlock, probedOccs));
                EXPECT_EQ(reader.AddrCacheFirst(), window);
                EXPECT_EQ(reader.WindowLoads(), loads);
                ASSERT_FALSE(reader.LoadKey(loaded, loadedText, loadedOccs, nullptr));
                ASSERT_FALSE(reader.LoadOccs(0, loadedBlock, loadedOccs));
                EXPECT_EQ(probedText, loadedText);
                EXPECT_EQ(probedOccs, loadedOccs);
                EXPECT_EQ(probedBlock, loadedBlock);
                EXPECT_EQ(probed, keyNo);
            }
            qint32 past = 3001;
            QByteArray text = "unchanged";
            qint32 occs = 5;
            EXPECT_TRUE(reader.ProbeKey(past, text, occs));
            EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 9);
            EXPECT_EQ(text, "unchanged");
            EXPECT_EQ(occs, 5);
            // Keys count from 1, so 0 is out of range just as 3001 is, with the same error number.
            qint32 none = 0;
            EXPECT_TRUE(reader.ProbeKey(none, text, occs));
            EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 9);
        }
    }
    // The last round left mapping off, and the switch outlives this test.
    CatalogFile::SetMapping(true);
}

TEST_F(LocalIndexReaderTest, KeyWithoutOccurrencesGivesAnEmptyBlock) {
    for (const qint16 flags : {qint16(0), qint16(0x200)}) {
        const QString index =
            write({IndexKey::WithRecords("A", {}), IndexKey::WithRecords("B", {4})}, 800, flags);
        LocalIndexReader reader;
        ASSERT_FALSE(reader.Open(index, 800));
        qint32 keyNo = 1;
        // The block starts as "x", so an empty result must come from LoadOccs having cleared it.
        QByteArray text, block = "x";
        qint32 occs = -1;
        ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
        EXPECT_EQ(occs, 0);
        ASSERT_FALSE(reader.LoadOccs(1, block, occs));
        EXPECT_TRUE(block.isEmpty());
    }
}

// With 0x200 the key's entry holds a pointer to the record numbers instead of the numbers
// themselves. Following it must not use it up: key 7 has three records, and asking twice must give
// the same 12 bytes.
TEST_F(LocalIndexReaderTest, IndirectBlockReadsAgainWithoutANewLoadKey) {
    const QString index = write(generatedKeys(20), 800, 0x200);
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800));
    qint32 keyNo = 7;
    QByteArray text, first, second;
    qint32 occs = 0;
    ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
    ASSERT_FALSE(reader.LoadOccs(7, first, occs));
    ASSERT_FALSE(reader.LoadOccs(7, second, occs));
    EXPECT_EQ(first, recordBlock(keyRecords(7)));
    EXPECT_EQ(second, first);
}

// A count below zero marks a reference to another key. The smallest qint32 means the block holds a
// key number; any other negative count gives the length of the target's text in units of 4 bytes.
// The reader passes both on as stored, and the caller turns the count into the positive size
// LoadOccs wants.
TEST_F(LocalIndexReaderTest, ReferenceCountsAndBlocksAreHandedOverUnchanged) {
    for (const qint16 flags : {qint16(0), qint16(0x200)}) {
        const QString index =
            write({IndexKey::WithRecords("ALFA", {3, 9}), IndexKey::ReferenceByNumber("ALPHA", 1),
                   IndexKey::ReferenceByText("ALPHABET", "ALFA"),
                   IndexKey::ReferenceByText("BETA", "GAMMA"), IndexKey::WithRecords("ZETA", {12})},
                  800, flags);
        LocalIndexReader reader;
        ASSERT_FALSE(reader.Open(index, 800));
        QByteArray text, block;
        qint32 occs = 0;

        qint32 keyNo = 2;
        ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
        EXPECT_EQ(occs, std::numeric_limits<qint32>::min());
        // The smallest qint32 has no positive counterpart, so the single 4-byte number is asked
        // for with an explicit 1 instead of -occs.
        qint32 one = 1;
        ASSERT_FALSE(reader.LoadOccs(2, block, one));
        EXPECT_EQ(block, le32(1));

        keyNo = 3;
        ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
        EXPECT_EQ(occs, -1);
        // "ALFA" is 4 bytes, which is one unit, so -1 becomes 1.
        qint32 units = -occs;
        ASSERT_FALSE(reader.LoadOccs(3, block, units));
        EXPECT_EQ(block, "ALFA");

        keyNo = 4;
        ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
        EXPECT_EQ(occs, -2);
        // "GAMMA" is 5 bytes and needs two units; the block comes back with its three padding
        // zeros, which the caller has to drop.
        units = -occs;
        ASSERT_FALSE(reader.LoadOccs(4, block, units));
        EXPECT_EQ(block, QByteArray("GAMMA\0\0\0", 8));

        // An ordinary key after the references still reads normally, so their blocks have not
        // shifted what follows.
        keyNo = 5;
        ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
        ASSERT_FALSE(reader.LoadOccs(5, block, occs));
        EXPECT_EQ(block, le32(12));
    }
}

TEST_F(LocalIndexReaderTest, RangeOfOneKeyAddsExactlyItsRecords) {
    const QString index = write(generatedKeys(50), 800, 0x200);
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800));
    KxRtxOle::Bloom set(1000);
    ASSERT_FALSE(reader.LoadRangeOccs(set, 7, 7));
    // 7 % 4 is 3, so key 7 has three records; a neighbouring key swept in by mistake would change
    // the count.
    EXPECT_EQ(set.Count(), 3);
    for (const qint32 record : keyRecords(7))
        EXPECT_TRUE(set.IsMember(record));
}

// Keys 1 to 3 give 2000 + 0 + 500 = 2500 records. The empty key in the middle must not end the
// sweep, and record 2600 belongs to key 4, just past the range.
TEST_F(LocalIndexReaderTest, RangeAddsEveryRecordOfTheKeysBetween) {
    std::vector<qint32> first, second;
    for (qint32 i = 1; i <= 2000; ++i)
        first.push_back(i);
    for (qint32 i = 2001; i <= 2500; ++i)
        second.push_back(i);
    const QString index =
        write({IndexKey::WithRecords("A", first), IndexKey::WithRecords("B", {}),
               IndexKey::WithRecords("C", second), IndexKey::WithRecords("D", {2600})},
              798, 0x200);
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 798));
    KxRtxOle::Bloom set(3000);
    ASSERT_FALSE(reader.LoadRangeOccs(set, 1, 3));
    EXPECT_EQ(set.Count(), 2500);
    EXPECT_TRUE(set.IsMember(1));
    EXPECT_TRUE(set.IsMember(2500));
    EXPECT_FALSE(set.IsMember(2600));
}

TEST_F(LocalIndexReaderTest, MissingFilesFailWithTheOpenError) {
    LocalIndexReader reader;
    EXPECT_TRUE(reader.Open(path("NONE_I.X"), 800));
    EXPECT_EQ(LastErrorNumber(), 53);
    EXPECT_TRUE(LastErrorSource().startsWith("qlcBrowse.OpenFiles on "));

    // Here the index exists and only its list is gone. The error must name the list file, and the
    // reader must not stay half open.
    const QString index = write(generatedKeys(3));
    QFile::remove(path("CAT_L.TIT"));
    EXPECT_TRUE(reader.Open(index, 800));
    EXPECT_EQ(LastErrorNumber(), 53);
    EXPECT_EQ(LastErrorSource(), "qlcBrowse.OpenFiles on " + path("CAT_L.TIT"));
    EXPECT_FALSE(reader.IsOpen());

    // No list name can be derived from this name, and that is reported with 20000 instead of the
    // 53 of a missing file, although this file was not written either.
    EXPECT_TRUE(reader.Open(path("NAMELESS.X"), 800));
    EXPECT_EQ(LastErrorNumber(), 20000);
}

// Damaged index files: the header, the addresses and the key records.
TEST_F(LocalIndexReaderTest, DamagedHeaderFailsTheOpen) {
    const QString index = write(generatedKeys(10));
    LocalIndexReader reader;

    // The header is a 4-byte key count and 2 bytes of flags, so 5 bytes end inside it.
    truncate(index, 5);
    EXPECT_TRUE(reader.Open(index, 800));
    EXPECT_EQ(LastErrorNumber(), 20000);

    write(generatedKeys(10));
    patch(index, 0, le32(-1));
    EXPECT_TRUE(reader.Open(index, 800));

    write(generatedKeys(10));
    // Ten addresses after the 6-byte header end at byte 46; an eleventh would need 50, so the
    // count is refused by comparing it with the file's size.
    patch(index, 0, le32(11));
    EXPECT_TRUE(reader.Open(index, 800));

    write(generatedKeys(10));
    // Four bytes for each of this many keys exceed a 32-bit integer, so the size check has to hold
    // for such products too.
    patch(index, 0, le32(std::numeric_limits<qint32>::max()));
    EXPECT_TRUE(reader.Open(index, 800));
    EXPECT_FALSE(reader.IsOpen());
}

// One kind of damage and the call that must notice it. failsLoadKey is true when the address,
// length, text or count of key 2 cannot be read, and false when LoadKey succeeds and the fault
// appears only on fetching the record numbers.
struct KeyDamage {
    const char* name;
    qint32 version;
    qint16 flags;
    // Applied to a 3-key index ("KEY0000001" …) whose key 2 is read.
    std::function<void(const QString& index, const QString& list)> damage;
    bool failsLoadKey;
};

class LocalIndexReaderDamage : public LocalIndexReaderTest,
                               public ::testing::WithParamInterface<KeyDamage> {};

TEST_P(LocalIndexReaderDamage, FailsWithAClearErrorAndReadsNothingOutside) {
    const KeyDamage d = GetParam();
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "read piece by piece");
        CatalogFile::SetMapping(mapped);
        const QString index = write(generatedKeys(3), d.version, d.flags);
        // The files are damaged before they are opened. Open must still succeed, since the header
        // is intact and the addresses and entries are examined only when a key is read.
        d.damage(index, path("CAT_L.TIT"));
        LocalIndexReader reader;
        ASSERT_FALSE(reader.Open(index, d.version));
        qint32 keyNo = 2;
        QByteArray text, block;
        qint32 occs = 0;
        const bool keyFailed = reader.LoadKey(keyNo, text, occs, nullptr);
        EXPECT_EQ(keyFailed, d.failsLoadKey);
        if (keyFailed) {
            EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadKey");
        } else {
            EXPECT_TRUE(reader.LoadOccs(2, block, occs));
            EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadOccs");
            // Added where they lie, the numbers meet the same check.
            KxRtxOle::Bloom set;
            ASSERT_FALSE(set.Dimension(100));
            // The count itself is still readable, so LoadCount succeeds and AddOccs must find the
            // damage, without leaving part of the numbers in the set.
            ASSERT_FALSE(reader.LoadCount(keyNo, occs));
            EXPECT_TRUE(reader.AddOccs(set, occs));
            EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadOccs");
            EXPECT_EQ(set.Count(), 0);
        }
        EXPECT_EQ(LastErrorNumber(), 20000);
        EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("File danneggiato"));
    }
}

// Offsets in the 3-key fixture at version 800: without 0x200 key n's record is
// 4 + 10 + 4 + 4·(n % 4) bytes, with it 4 + 10 + 4 + 4; either way key 2 starts at byte 22.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalIndexReaderDamage,
    ::testing::Values(
        KeyDamage{"AddressZero", 800, 0,
                  [](const QString& i, const QString&) { patch(i, 10, le32(0)); }, true},
        KeyDamage{"AddressNegative", 800, 0,
                  [](const QString& i, const QString&) { patch(i, 10, le32(-7)); }, true},
        KeyDamage{"AddressBeyondFile", 800, 0,
                  [](const QString& i, const QString&) { patch(i, 10, le32(100000)); }, true},
        KeyDamage{"NegativeKeyLength", 800, 0,
                  [](const QString&, const QString& l) { patch(l, 22, le32(-3)); }, true},
        KeyDamage{"NegativeShortKeyLength", 798, 0,
                  [](const QString&, const QString& l) { patch(l, 20, QByteArray("\xff\xff", 2)); },
                  true},
        KeyDamage{"KeyLengthPastEnd", 800, 0,
                  [](const QString&, const QString& l) { patch(l, 22, le32(0x7ffffff0)); }, true},
        KeyDamage{"CountCut", 800, 0,
                  [](const QString&, const QString& l) { truncate(l, 22 + 4 + 10 + 2); }, true},
        KeyDamage{"LengthCut", 800, 0,
                  [](const QString&, const QString& l) { truncate(l, 22 + 2); }, true},
        KeyDamage{"CountPastEnd", 800, 0,
                  [](const QString&, const QString& l) { patch(l, 22 + 4 + 10, le32(1000)); },
                  false},
        KeyDamage{"BlockCut", 800, 0,
                  [](const QString&, const QString& l) { truncate(l, 22 + 4 + 10 + 4 + 4); },
                  false},
        KeyDamage{"BlockPointerZero", 800, 0x200,
                  [](const QString&, const QString& l) { patch(l, 22 + 4 + 10 + 4, le32(0)); },
                  false},
        KeyDamage{"BlockPointerBeyond", 800, 0x200,
                  [](const QString&, const QString& l) { patch(l, 22 + 4 + 10 + 4, le32(99999)); },
                  false},
        KeyDamage{"BlockPointerNearEnd", 800, 0x200,
                  [](const QString&, const QString& l) {
                      // The pointer gets the file's own length as its value. Key 2 has two record
                      // numbers, 8 bytes, and they cannot fit at the very end of the file.
                      // QFile::size works without opening the file.
                      QFile f(l);
                      patch(l, 22 + 4 + 10 + 4, le32(static_cast<qint32>(f.size())));
                  },
                  false},
        KeyDamage{"IndirectCountPastEnd", 800, 0x200,
                  [](const QString&, const QString& l) { patch(l, 22 + 4 + 10, le32(5000)); },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalIndexReaderTest, NegativeOccurrenceCountAskedFails) {
    const QString index = write(generatedKeys(3));
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800));
    qint32 keyNo = 1;
    QByteArray text, block;
    qint32 occs = 0;
    ASSERT_FALSE(reader.LoadKey(keyNo, text, occs, nullptr));
    // A negative count in the request is the caller's mistake, so it is told apart from a damaged
    // file by number 5 instead of 20000.
    occs = -2;
    EXPECT_TRUE(reader.LoadOccs(1, block, occs));
    EXPECT_EQ(LastErrorNumber(), 5);
}

TEST_F(LocalIndexReaderTest, RangeHandsReferenceKeysToTheFollower) {
    // Key 2's block holds the number 3: swept as record numbers it would add record 3.
    const QString index =
        write({IndexKey::WithRecords("ALFA", {1, 2}), IndexKey::ReferenceByNumber("BETA", 3),
               IndexKey::WithRecords("GAMMA", {7}), IndexKey::WithRecords("ZETA", {8})},
              800, 0x200);
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800));
    KxRtxOle::Bloom set(20);
    std::vector<qint32> followed;
    // For key 2 the callback receives the key number and count by reference, moves to key 3 and
    // loads it; the sweep then adds that key's record 7. Key 3 is also in the range and adds 7
    // again, which the set keeps once, so the total is 4. The callback's result follows the same
    // rule: true stops with a failure.
    ASSERT_FALSE(reader.LoadRangeOccs(set, 1, 4, [&](qint32& keyNo, qint32& occs) {
        followed.push_back(keyNo);
        QByteArray text;
        keyNo = 3;
        return reader.LoadKey(keyNo, text, occs, nullptr);
    }));
    EXPECT_EQ(followed, std::vector<qint32>{2});
    EXPECT_EQ(set.Count(), 4);
    for (const qint32 record : {1, 2, 7, 8})
        EXPECT_TRUE(set.IsMember(record)) << record;

    // Without a callback a reference key makes the sweep fail, instead of being taken for a list
    // of records.
    KxRtxOle::Bloom plain(20);
    EXPECT_TRUE(reader.LoadRangeOccs(plain, 1, 4));
    EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadRangeOccs");
    EXPECT_FALSE(plain.IsMember(3));
}

TEST_F(LocalIndexReaderTest, RangePastTheEndFails) {
    const QString index = write(generatedKeys(6), 800, 0x200);
    // The last key claims more record numbers than the file holds; with 0x200 every key record
    // is 22 bytes.
    const qint64 recordOfKey6 = 5 * 22;
    // Key 6's entry starts at 110; its 4-byte length and 10 characters come before the count, so
    // the count is at 124.
    patch(path("CAT_L.TIT"), recordOfKey6 + 4 + 10, le32(100000));
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(index, 800));
    KxRtxOle::Bloom set(1000);
    EXPECT_TRUE(reader.LoadRangeOccs(set, 1, 6));
    EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadRangeOccs");
    // Keys 1 to 5 are intact, yet none of their records may be in the set after the failure.
    EXPECT_EQ(set.Count(), 0);
}

}  // namespace
