/*
 * These tests drive ChmFile and the help viewer's entry point with small archives built in memory
 * by ChmFixture, some sound and some deliberately damaged. The calls under test return true on
 * failure, so ASSERT_FALSE around Open, Read, ExtractTo or HelpShow means success. The usual path
 * is to build the bytes, write them into a QTemporaryDir, open them, then compare the listed
 * names, the data read or the files extracted. The damaged archives come from patching fixed
 * offsets in a sound one, so the helpers below depend on the layout the fixture writes. Working
 * folder, folder settings and help viewer are shared by the whole process, so a test that changes
 * one puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "platform/rtx/ChmFile.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityHelp.h"
#include "rtx/ChmFixture.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Mixes ordinary pages with what must be filtered: names ending in a slash are folders, "/#SYSTEM"
// is internal, and the last name climbs out of the target folder. Objects() drops the first two
// kinds but still lists the climbing name.
const QList<QPair<QByteArray, QByteArray>> kChmObjects = {
    {"/", ""},
    {"/help.htm", "<html><body>Aiuto <img src=\"img/a.png\"></body></html>"},
    {"/img/", ""},
    {"/img/a.png", "PNG"},
    {"/#SYSTEM", "internal"},
    {"/../escape.htm", "outside"},
};

// Gives an empty array when the file can't be opened, so a missing file and an empty one look
// alike. Compare the result with non-empty content only.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(ChmFileTest, ReadsAndExtractsTheFilesOwnObjects) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    ASSERT_TRUE(ChmFixture::Write(path, kChmObjects));
    ChmFile chm;
    ASSERT_FALSE(chm.Open(path)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(chm.Objects(), (QStringList{"/help.htm", "/img/a.png", "/../escape.htm"}));
    QByteArray data;
    // The name is accepted without its leading slash.
    ASSERT_FALSE(chm.Read(QStringLiteral("help.htm"), data));
    EXPECT_TRUE(data.startsWith("<html>"));
    // The buffer still holds the page from the read before, so the empty check shows that a failed
    // Read clears it.
    EXPECT_TRUE(chm.Read(QStringLiteral("/none.htm"), data));
    EXPECT_TRUE(data.isEmpty());

    const QString out = dir.filePath(QStringLiteral("out"));
    // Extraction succeeds although one listed name climbs out: that entry is skipped and doesn't
    // fail the whole call.
    ASSERT_FALSE(chm.ExtractTo(out));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/img/a.png")), QByteArray("PNG"));
    // A name that climbs out of the folder is never written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.htm"))));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/#SYSTEM")));
}

TEST(ChmFileTest, ANameThatLooksLikeAResourcePathIsWrittenInsideTheFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    // Qt takes a path that begins with a colon for a resource path, not a relative one. Once the
    // leading slash is stripped, joining "::DataSpace/x" to a folder would give the name back
    // unchanged.
    ASSERT_TRUE(ChmFixture::Write(path, {{"/::DataSpace/x", "inside"}, {"/:a.htm", "a"}}));
    ChmFile chm;
    ASSERT_FALSE(chm.Open(path)) << Utility::LastErrorText().toStdString();
    // The working folder is where such a name landed.
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    const QString out = dir.filePath(QStringLiteral("out"));
    const bool failed = chm.ExtractTo(out);
    // Restored before the result is asserted, because a failed ASSERT leaves the test at once and
    // later tests would run in the temporary folder.
    QDir::setCurrent(before);
    ASSERT_FALSE(failed) << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(QDir(work).isEmpty()) << QDir(work).entryList().join(u' ').toStdString();
    EXPECT_EQ(ReadAll(out + QStringLiteral("/::DataSpace/x")), QByteArray("inside"));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/:a.htm")), QByteArray("a"));
}

TEST(ChmFileTest, BrokenOrMissingFilesFail) {
    QTemporaryDir dir;
    ChmFile chm;
    EXPECT_TRUE(chm.Open(dir.filePath(QStringLiteral("none.chm"))));
    EXPECT_EQ(Utility::LastErrorNumber(), 53);
    const QString path = dir.filePath(QStringLiteral("bad.chm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The signature is right but the fields after it are nonsense, so recognising the first four
    // bytes isn't enough to open the file.
    file.write(QByteArray("ITSF") + QByteArray(200, '\x07'));
    file.close();
    EXPECT_TRUE(chm.Open(path));
    EXPECT_FALSE(chm.IsOpen());
}

TEST(ChmFileTest, HelpShowExtractsOnceAndShowsTheEntry) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    ASSERT_TRUE(ChmFixture::Write(path, kChmObjects));
    Utility::FolderConfig folders = Utility::CurrentFolderConfig();
    const Utility::FolderConfig kept = folders;
    // Extraction then lands under the test's own folder and is removed with it.
    folders.programTempDir = dir.path();
    Utility::SetFolderConfig(folders);

    EXPECT_TRUE(Utility::HelpShow(path, 0, QStringLiteral("help.htm")));  // no viewer
    QStringList shown;
    // Returning false reports success, as elsewhere. The lambda holds a reference to the local
    // list, so it must be unregistered before the test ends.
    Utility::SetHelpViewer([&shown](const QString& page) {
        shown.append(page);
        return false;
    });
    ASSERT_FALSE(Utility::HelpShow(path, 0, QStringLiteral("help.htm")));
    ASSERT_FALSE(Utility::HelpShow(path, 0, QStringLiteral("/img/a.png")));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(QFileInfo(shown[0]).fileName() == u"help.htm");
    EXPECT_TRUE(QFileInfo(shown[0]).absolutePath().contains(QStringLiteral("#QTF")));
    EXPECT_TRUE(ReadAll(shown[0]).contains("Aiuto"));
    // Once per file: the second page comes from the same folder.
    EXPECT_EQ(QFileInfo(shown[1]).absolutePath(),
              QFileInfo(shown[0]).absolutePath() + QStringLiteral("/img"));
    // An entry the file lacks, or one that climbs out, is refused.
    EXPECT_TRUE(Utility::HelpShow(path, 0, QStringLiteral("none.htm")));
    EXPECT_TRUE(Utility::HelpShow(path, 0, QStringLiteral("../escape.htm")));
    // Still two pages: the refused entries never reached the viewer.
    EXPECT_EQ(shown.size(), 2);
    Utility::SetHelpViewer({});
    Utility::SetFolderConfig(kept);
}

namespace {

// Offsets in the file ChmFixture writes.
constexpr int kIndexRoot = 0x60 + 0x1C;
constexpr int kListing = 0x60 + 0x54;  // the one listing chunk, chunk 0
constexpr int kChunk = 0x1000;

// Overwrites four bytes in place, low byte first; the array doesn't grow, so all four must already
// exist.
void Set32(QByteArray& bytes, int at, qint64 value) {
    qToLittleEndian(static_cast<quint32>(value), bytes.data() + at);
}

// Puts `chunk` after the directory's last chunk, moving the data behind it.
void AddChunk(QByteArray& bytes, QByteArray chunk) {
    chunk.append(kChunk - chunk.size(), '\0');
    const quint64 dirLength = qFromLittleEndian<quint64>(bytes.constData() + 0x50);
    // The directory starts at 0x60, so its length also gives its end. With one chunk that length
    // is 0x54 + 0x1000 = 0x1054, the insertion point is 0x10B4, and the new chunk becomes number
    // 1.
    bytes.insert(static_cast<qsizetype>(0x60 + dirLength), chunk);
    qToLittleEndian(dirLength + kChunk, bytes.data() + 0x50);
    // The data section has moved by one chunk, so its stored start must grow by the same amount or
    // every object would be read from the wrong place.
    qToLittleEndian(qFromLittleEndian<quint64>(bytes.constData() + 0x58) + kChunk,
                    bytes.data() + 0x58);
}

// An index chunk whose one entry sends every name to `child`.
QByteArray IndexChunk(qint64 child) {
    // One entry is enough because the names looked up begin with "/". With a small child number it
    // takes three bytes: name length, name, child.
    const QByteArray entries = ChmFixture::EncInt(1) + "/" + ChmFixture::EncInt(child);
    QByteArray chunk("PMGI");
    // The free space is what remains after the 8-byte head and the entry: 4096 - 8 - 3 = 4085.
    ChmFixture::Put32(chunk, kChunk - 8 - entries.size());
    return chunk + entries;
}

QByteArray HelpBytes() {
    return ChmFixture::Build({{"/", ""}, {"/help.htm", "<html>Aiuto</html>"}});
}

// Opening for writing truncates, so a test can reuse one path; the file is closed on return,
// before anyone opens it.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// The library follows the directory's links without counting them: a file whose chain or tree
// comes back on itself kept the reader's program reading for ever. Such a file is refused.
TEST(ChmFileTest, ADirectoryThatLoopsOrLeavesItsChunksIsRefused) {
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    };
    // Each case damages one thing in an otherwise sound file. For the entry that runs past the
    // used part, a free space of 4096 - 20 - 3 leaves three bytes after the listing chunk's
    // 20-byte head, too few for even the shortest entry, the one for "/".
    const QList<Case> cases = {
        {"the listing chain comes back to its chunk",
         [](QByteArray& b) { Set32(b, kListing + 0x10, 0); }},
        {"two listing chunks name each other",
         [](QByteArray& b) {
             // Copied before the links are set. The copy points to chunk 0 and the original to
             // chunk 1, where AddChunk puts the copy, so the chain runs 0, 1, 0.
             QByteArray second = b.mid(kListing, kChunk);
             Set32(second, 0x10, 0);
             Set32(b, kListing + 0x10, 1);
             AddChunk(b, second);
         }},
        {"an index chunk names itself",
         [](QByteArray& b) {
             // The added chunk is number 1, so child 1 is the chunk itself; making it the root
             // sends a lookup straight into the loop.
             AddChunk(b, IndexChunk(1));
             Set32(b, kIndexRoot, 1);
         }},
        {"an index chunk names a chunk beyond the directory",
         [](QByteArray& b) {
             // Only chunks 0 and 1 exist after this, so child 7 leads nowhere.
             AddChunk(b, IndexChunk(7));
             Set32(b, kIndexRoot, 1);
         }},
        {"the index root lies beyond the directory",
         [](QByteArray& b) { Set32(b, kIndexRoot, 9); }},
        {"an entry runs past the chunk's used part",
         [](QByteArray& b) { Set32(b, kListing + 4, kChunk - 0x14 - 3); }},
        {"the free space is larger than the chunk",
         [](QByteArray& b) { Set32(b, kListing + 4, 2 * kChunk); }},
        {"the directory is longer than the file",
         [](QByteArray& b) { qToLittleEndian(quint64(1) << 40, b.data() + 0x50); }},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Built afresh for each case, so damage doesn't add up.
        QByteArray bytes = HelpBytes();
        c.spoil(bytes);
        const QString path = dir.filePath(QStringLiteral("help.chm"));
        ASSERT_TRUE(WriteBytes(path, bytes)) << c.what;
        ChmFile chm;
        EXPECT_TRUE(chm.Open(path)) << c.what;
        EXPECT_FALSE(chm.IsOpen()) << c.what;
        EXPECT_TRUE(chm.Objects().isEmpty()) << c.what;
        EXPECT_TRUE(Utility::LastErrorText().contains(QStringLiteral("Impossibile leggere")))
            << c.what;
    }
    // The file the fuzzer found: its listing chunk names itself as the next.
    ChmFile found;
    EXPECT_TRUE(found.Open(
        QStringLiteral(QR_SOURCE_DIR "/fuzz/corpus/help-files/regress-listing-loop.chm")));
    EXPECT_FALSE(found.IsOpen());
}

TEST(ChmFileTest, AnIndexChunkAboveTheListingStillFindsTheObjects) {
    QByteArray bytes = HelpBytes();
    // The sound counterpart of the looping index: root chunk 1 leads down to listing chunk 0. It
    // guards against checks so strict that they refuse a proper tree.
    AddChunk(bytes, IndexChunk(0));
    Set32(bytes, kIndexRoot, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    ASSERT_TRUE(WriteBytes(path, bytes));
    ChmFile chm;
    ASSERT_FALSE(chm.Open(path)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(chm.Objects(), QStringList{QStringLiteral("/help.htm")});
    QByteArray data;
    ASSERT_FALSE(chm.Read(QStringLiteral("/help.htm"), data));
    EXPECT_EQ(data, QByteArray("<html>Aiuto</html>"));
}

// An object must lie inside the section that holds it: the library otherwise reads, allocates or
// divides by what the file declares (a compressed section that resets every zero blocks made it
// divide by zero).
TEST(ChmFileTest, AnObjectOutsideItsSectionIsRefused) {
    QByteArray control;
    // The tag is written low byte first, so 0x43585A4C becomes the bytes 4C 5A 58 43, which read
    // "LZXC".
    for (qint64 v : {6, 0x43585A4C /* "LZXC" */, 2, 2, 2, 0, 0})
        ChmFixture::Put32(control, v);
    QByteArray table;
    for (qint64 v : {2, 1, 8, 0x28})
        ChmFixture::Put32(table, v);
    for (quint64 v : {quint64(0x8000), quint64(16), quint64(0x8000), quint64(0)})
        ChmFixture::Put64(table, v);
    // The section's own objects have names that start with "::" and no slash, unlike the ordinary
    // "/::DataSpace/x" extracted earlier.
    const QList<QPair<QByteArray, QByteArray>> objects = {
        {"::DataSpace/Storage/MSCompressed/ControlData", control},
        {"::DataSpace/Storage/MSCompressed/Content", QByteArray(16, '\x55')},
        {"::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
         "InstanceData/ResetTable",
         table},
        {"/help.htm", "<html>Aiuto</html>"},
        {"/packed.htm", QByteArray(10, 'x')},
    };
    // The second argument names the objects placed in the compressed section; "/help.htm" stays in
    // the plain one.
    QByteArray bytes = ChmFixture::Build(objects, {"/packed.htm"});
    // The data section starts near the file's end: the page's bytes would lie beyond it.
    QByteArray shifted = bytes;
    // Only four bytes remain after the new start, and the page needs 18.
    qToLittleEndian(quint64(shifted.size() - 4), shifted.data() + 0x58);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    ASSERT_TRUE(WriteBytes(path, bytes));
    ChmFile chm;
    // Opening succeeds in both halves of this test: the bad object is refused when it is read, so
    // the others stay readable.
    ASSERT_FALSE(chm.Open(path)) << Utility::LastErrorText().toStdString();
    QByteArray data;
    EXPECT_FALSE(chm.Read(QStringLiteral("/help.htm"), data));
    EXPECT_TRUE(chm.Read(QStringLiteral("/packed.htm"), data));
    EXPECT_TRUE(data.isEmpty());

    ASSERT_TRUE(WriteBytes(path, shifted));
    // The same ChmFile is opened again on the rewritten file, without a close in between.
    ASSERT_FALSE(chm.Open(path)) << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(chm.Read(QStringLiteral("/help.htm"), data));
    EXPECT_TRUE(data.isEmpty());
}
