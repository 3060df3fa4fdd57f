/*
 * Runs the file and path helpers on real files in temporary folders, checking both the answer and
 * what is left on disk. Helpers that carry out an action return true on failure, so EXPECT_FALSE
 * marks a success; those that answer a question, such as WildcardMatch or InsideFolder, return the
 * plain answer. Several failures also leave a number for LastErrorNumber, which some tests clear
 * first so that an older error cannot pass for the expected one. The folder settings outlast a
 * test, so the tests that change them use a fixture that puts them back.
 */
#include "platform/rtx/UtilityFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <mutex>
#include <thread>

#include "platform/rtx/UtilityErrors.h"

namespace U = KxRtxOle::Utility;

namespace {

// Makes the folders above the path first, so a test can name a nested file at once. A failed
// ASSERT_ leaves just this function: the calling test goes on, with the file absent or incomplete.
void writeFileBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

// A file that cannot be opened gives "<missing>" and not an empty array, so a comparison with
// QByteArray() passes only for a file that is there and empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// lstat looks at the name itself and does not follow a link, so a link that leads nowhere still
// exists here. That is how the tests tell a deleted link from a deleted target.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// --- paths ------------------------------------------------------------------------------------

struct PathCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitsBothSeparators) {
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(U::PathDrive(path), QString::fromUtf8(c.drive));
    EXPECT_EQ(U::PathDirectory(path), QString::fromUtf8(c.directory));
    EXPECT_EQ(U::PathFileName(path), QString::fromUtf8(c.name));
    EXPECT_EQ(U::PathExtension(path), QString::fromUtf8(c.extension));
    // Drive, directory and name joined give the path back unchanged, so no separator may be lost,
    // added or converted on the way. The extension is not joined, as it is already the end of the
    // name.
    EXPECT_EQ(U::PathDrive(path) + U::PathDirectory(path) + U::PathFileName(path), path);
}

// The edges: a network share is the drive with either separator, while a web address has no drive
// and its host goes into the directory. "C:file" has a drive and no directory. The dot that opens
// ".bashrc" starts no extension, and "name.tar.gz" gives just the last one, ".gz".
INSTANTIATE_TEST_SUITE_P(
    Cases, PathParts,
    ::testing::Values(PathCase{"C:\\CAT\\BIB_I.003", "C:", "\\CAT\\", "BIB_I.003", ".003"},
                      PathCase{"/home/u/file.txt", "", "/home/u/", "file.txt", ".txt"},
                      PathCase{"dir/sub\\name", "", "dir/sub\\", "name", ""},
                      PathCase{"\\\\server\\share\\x\\y.htm", "\\\\server\\share", "\\x\\", "y.htm",
                               ".htm"},
                      PathCase{"//server/share", "//server/share", "", "", ""},
                      PathCase{"http://host/a/b.htm", "", "http://host/a/", "b.htm", ".htm"},
                      PathCase{"name.tar.gz", "", "", "name.tar.gz", ".gz"},
                      PathCase{".bashrc", "", "", ".bashrc", ""},
                      PathCase{"C:file", "C:", "", "file", ""},
                      PathCase{"folder/", "", "folder/", "", ""},
                      PathCase{"*.txt", "", "", "*.txt", ".txt"}, PathCase{"", "", "", "", ""}));

// The separator added is "/" even after backslashes, so "C:\x" gives "C:\x/", and a path ending in
// either kind is left alone. An empty path stays empty: a "/" added to it would name the root
// folder.
TEST(Paths, AddBackslashAddsOneSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a/"}, {"a/", "a/"}, {"a\\", "a\\"}, {"", ""}, {"/", "/"}, {"C:\\x", "C:\\x/"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(U::AddBackslash(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Paths, PathConvertGivesNativeSeparators) {
    EXPECT_EQ(U::PathConvert(QStringLiteral("a\\b/c\\")), QStringLiteral("a/b/c/"));
}

TEST(Paths, WildcardMatch) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // A final ".*" also takes names without a dot, so "#QTF1A" matches "#QTF*.*" and "noext"
    // matches "*.*". The pattern must cover the whole name, which is why "X#QTF" fails against
    // "#QTF*", and "?" needs a character to stand for, so "ac" fails against "a?c". Case is
    // ignored for accented letters too.
    const Case cases[] = {
        {"#QTF1A.TMP", "#QTF*.*", true},
        {"#QTF1A", "#QTF*.*", true},
        {"#qtf1a.tmp", "#QTF*.*", true},
        {"X#QTF", "#QTF*", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"file.txt", "*.txt", true},
        {"file.txt", "*.htm", false},
        {"anything", "*", true},
        {"noext", "*.*", true},
        {"a.b.c", "*.c", true},
        {"", "*", true},
        {"abc", "", false},
        {"Città.HTM", "città.htm", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::WildcardMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.match)
            << c.name << " ~ " << c.pattern;
}

// --- folders of the platform ------------------------------------------------------------------

class FolderConfigTest : public ::testing::Test {
protected:
    // TearDown runs even after a failed ASSERT_ in the test, so the saved settings come back for
    // the tests that follow.
    void SetUp() override { saved_ = U::CurrentFolderConfig(); }
    void TearDown() override { U::SetFolderConfig(saved_); }
    U::FolderConfig saved_;
};

TEST_F(FolderConfigTest, DefaultsAndConfiguredValues) {
    // An empty configuration brings the defaults back, so the checks after it do not depend on
    // earlier settings.
    U::SetFolderConfig({});
    EXPECT_EQ(U::WindowsTempDir(), QDir::tempPath());
    EXPECT_EQ(U::ProgramsDir(), QStringLiteral("/opt"));
    EXPECT_EQ(U::SystemDir(), QStringLiteral("/usr/bin"));
    EXPECT_FALSE(U::CommonDataDir().isEmpty());

    U::FolderConfig config;
    // A folder is not returned as it was set: "\srv\qr\temp\" comes back as "/srv/qr/temp",
    // without its last separator. A caller has to add one before appending a name.
    config.tempDir = QStringLiteral("\\srv\\qr\\temp\\");
    config.programsDir = QStringLiteral("/srv/programs/");
    U::SetFolderConfig(config);
    EXPECT_EQ(U::WindowsTempDir(), QStringLiteral("/srv/qr/temp"));
    EXPECT_EQ(U::ProgramsDir(), QStringLiteral("/srv/programs"));
}

// --- FileTest ---------------------------------------------------------------------------------

TEST(FileTest, Codes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFileBytes(dir.filePath("file.txt"), "x");
    writeFileBytes(dir.filePath(".hidden"), "x");

    struct Case {
        QString path;
        qint32 code;
        qint32 attributes;
    };
    // A path below a plain file is merely missing, while a name that is empty, has a wildcard or a
    // zero character, or is too long is a bad name. The 300 letters are past the 255 bytes that
    // common Linux file systems allow for one name. A leading dot is what makes a file hidden.
    const Case cases[] = {
        {dir.filePath("file.txt"), U::FileFound, U::AttrArchive},
        {dir.path() + QStringLiteral("\\file.txt"), U::FileFound, U::AttrArchive},
        {dir.path(), U::FileFound, U::AttrDirectory},
        {dir.filePath(".hidden"), U::FileFound, U::AttrArchive | U::AttrHidden},
        {dir.filePath("missing.txt"), U::FileMissing, 0},
        {dir.filePath("file.txt/below"), U::FileMissing, 0},
        {QString(), U::FileBadName, 0},
        {dir.filePath("a*b"), U::FileBadName, 0},
        {dir.filePath("a?b"), U::FileBadName, 0},
        {dir.filePath(QString(300, u'n')), U::FileBadName, 0},
        {dir.filePath("a") + QChar(u'\0'), U::FileBadName, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that leaves it unwritten is noticed: the
        // attributes must be 0 when nothing is found.
        qint32 attributes = -1;
        EXPECT_EQ(U::FileTest(c.path, &attributes), c.code) << c.path.toStdString();
        if (::geteuid() != 0)  // root may write anything: no read-only bit to expect
            EXPECT_EQ(attributes, c.attributes) << c.path.toStdString();
        else
            EXPECT_EQ(attributes & ~U::AttrReadOnly, c.attributes) << c.path.toStdString();
    }
}

// --- FileDelete -------------------------------------------------------------------------------

TEST(FileDelete, WildcardsStayInTheirFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dir = root.filePath("temp");
    // The names try the pattern from several sides: "#qtf2" differs in case and has no dot, yet is
    // taken; "#QTFsub" matches but is a folder; "#QTFoutside.TMP" matches but lies one folder up.
    writeFileBytes(dir + "/#QTF1.TMP", "1");
    writeFileBytes(dir + "/#qtf2", "2");
    writeFileBytes(dir + "/keep.txt", "k");
    writeFileBytes(dir + "/#QTFsub/#QTFinner.TMP", "i");
    writeFileBytes(root.filePath("#QTFoutside.TMP"), "o");
    writeFileBytes(root.filePath("target.txt"), "t");
    ASSERT_EQ(::symlink(QFile::encodeName(root.filePath("target.txt")).constData(),
                        QFile::encodeName(dir + "/#QTFlink").constData()),
              0);

    // The matching folder "#QTFsub" is passed over without an error, so the call as a whole
    // succeeds. A folder named outright, without wildcards, is refused instead.
    EXPECT_FALSE(U::FileDelete(dir + "\\#QTF*.*"));

    EXPECT_FALSE(exists(dir + "/#QTF1.TMP"));
    EXPECT_FALSE(exists(dir + "/#qtf2"));
    EXPECT_FALSE(exists(dir + "/#QTFlink"));           // the link itself
    EXPECT_TRUE(exists(root.filePath("target.txt")));  // not what it points to
    EXPECT_TRUE(exists(dir + "/keep.txt"));
    EXPECT_TRUE(exists(dir + "/#QTFsub/#QTFinner.TMP"));  // folders are never entered
    EXPECT_TRUE(exists(root.filePath("#QTFoutside.TMP")));
}

TEST(FileDelete, SingleFilesAndFolders) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFileBytes(root.filePath("one.txt"), "1");
    QDir(root.path()).mkdir("folder");

    EXPECT_FALSE(U::FileDelete(root.filePath("one.txt")));
    EXPECT_FALSE(exists(root.filePath("one.txt")));
    EXPECT_FALSE(U::FileDelete(root.filePath("one.txt")));  // gone already: nothing to do
    EXPECT_TRUE(U::FileDelete(root.filePath("folder")));    // a folder is refused
    EXPECT_TRUE(exists(root.filePath("folder")));
    // No path means nothing to delete and counts as a success, although FileTest calls the same
    // path a bad name.
    EXPECT_FALSE(U::FileDelete(QString()));
}

// When these calls clean up after a failure, an error of their own would hide the one still to be
// reported. Both are given a folder that does not exist, and their results are dropped, since just
// the pending number matters here.
TEST(FileDelete, LeavesThePendingErrorAlone) {
    U::ErrorArgs args;
    args.number = 1234;
    args.description = QStringLiteral("earlier failure");
    U::ErrorPush(args);
    (void)U::FileDelete(QStringLiteral("/nonexistent-folder-qr/*.*"));
    (void)U::RemoveDirectory(QStringLiteral("/nonexistent-folder-qr"));
    EXPECT_EQ(U::LastErrorNumber(), 1234);
}

// --- folders ----------------------------------------------------------------------------------

// A folder reached through a link to it is the folder: a path below one name is below the
// other, and the part below comes as the text gives it, or as the folder's real name does.
TEST(PathBelow, AsWrittenOrThroughALinkToTheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary folder's path may itself pass through a link. It is resolved first, as the
    // expected texts below must equal what PathResolved gives.
    const QString real = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/site");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/pages")));
    ASSERT_TRUE(QFile::link(real, link));
    // Just "pages" exists under the link. The rest, "it/help.htm", is kept as text behind the
    // resolved part, so a path can be resolved before its file is made.
    EXPECT_EQ(U::PathResolved(link + QStringLiteral("/pages/it/help.htm")),
              real + QStringLiteral("/pages/it/help.htm"));
    // A relative path stays relative: the separators are turned and "b/.." cancels out, leaving
    // "a/c".
    EXPECT_EQ(U::PathResolved(QStringLiteral("a\\b/../c")), QStringLiteral("a/c"));
    // Whole names are compared, not leading letters: real + "x/y.htm" begins with the root's text
    // but lies in another folder. A folder is not below itself, even through a link, and nothing
    // is below an empty root. With a drive letter the root matches in any case, while the part
    // below keeps the case of the path, as in "Pages/x.htm".
    const struct {
        QString path;
        QString root;
        const char* below;  // nullptr: not below
    } cases[] = {
        {link + QStringLiteral("/pages/it/help.htm"), real, "pages/it/help.htm"},
        {real + QStringLiteral("/pages/it/help.htm"), link + u'/', "pages/it/help.htm"},
        {link + QStringLiteral("\\pages\\x.htm"), link, "pages/x.htm"},
        {QStringLiteral("C:\\Catalog\\Pages\\x.htm"), QStringLiteral("c:\\catalog\\"),
         "Pages/x.htm"},
        {real, link, nullptr},
        {real + QStringLiteral("x/y.htm"), real, nullptr},
        {link + QStringLiteral("/../site2/y.htm"), real, nullptr},
        {QStringLiteral("/srv/cat/a"), QString(), nullptr},
        {QString(), QStringLiteral("/srv/cat"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " below " + c.root.toStdString());
        QString below = QStringLiteral("untouched");
        EXPECT_EQ(U::PathBelow(c.path, c.root, &below), c.below != nullptr);
        if (c.below != nullptr) {
            EXPECT_EQ(below, QString::fromUtf8(c.below));
        }
    }
}

// A name is inside a folder by what it reaches, links followed (the file's own too): a name
// that climbs out, a link at the file or on the way that leads out or nowhere, is outside.
TEST(InsideFolder, LinksAreFollowedAndStepsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("base"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(out));
    for (const QString& file : {base + QStringLiteral("/a"), out + QStringLiteral("/victim")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(out + QStringLiteral("/victim"), base + QStringLiteral("/tofile")));
    ASSERT_TRUE(QFile::link(out, base + QStringLiteral("/todir")));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nothing")), base + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/a"), base + QStringLiteral("/inner")));
    ASSERT_TRUE(QFile::link(base, base + QStringLiteral("/self")));
    // A name that does not exist yet is inside if the way to it is, so "/sub/new/deeper" can be
    // checked before it is made. A link to nothing must not pass for such a name, since writing
    // through it would create a file outside. "/sub/../a" ends inside but is refused for its step,
    // and "/self" leads to the base, which is not inside itself.
    const struct {
        QString name;
        bool inside;
    } cases[] = {
        {QStringLiteral("/a"), true},
        {QStringLiteral("/new"), true},
        {QStringLiteral("/sub/new/deeper"), true},
        {QStringLiteral("\\sub\\new"), true},
        {QStringLiteral("/inner"), true},
        {QStringLiteral("/tofile"), false},
        {QStringLiteral("/todir/x"), false},
        {QStringLiteral("/todir"), false},
        {QStringLiteral("/dangling"), false},
        {QStringLiteral("/dangling/x"), false},
        {QStringLiteral("/self"), false},
        {QStringLiteral("/sub/../a"), false},
        {QStringLiteral("/./a"), false},
        {QStringLiteral("/.."), false},
        {QStringLiteral(""), false},
        {QStringLiteral("/*"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U::InsideFolder(base + c.name, base), c.inside) << c.name.toStdString();
    // The file "a" exists in the base, yet a relative path is refused here: it is not taken from
    // the folder. PathInFolder is the call that does so.
    EXPECT_FALSE(U::InsideFolder(QStringLiteral("a"), base));
    EXPECT_FALSE(U::InsideFolder(out + QStringLiteral("/victim"), base));

    // A relative name is taken in the folder; the same checks hold.
    EXPECT_EQ(U::PathInFolder(QStringLiteral("sub/x.qsf"), base),
              base + QStringLiteral("/sub/x.qsf"));
    EXPECT_EQ(U::PathInFolder(base + QStringLiteral("/a"), base + u'/'),
              base + QStringLiteral("/a"));
    // A refusal comes back as an empty path, so the result has to be tested before it is used. An
    // absolute name is accepted too, but just when it lies in the folder, as base + "/a" above
    // does.
    for (const QString& name :
         {QStringLiteral(".."), QStringLiteral("../out/victim"), QStringLiteral("todir/x"),
          QStringLiteral("tofile"), out + QStringLiteral("/victim"), QString()})
        EXPECT_TRUE(U::PathInFolder(name, base).isEmpty()) << name.toStdString();
}

// A file written anew replaces a link of its name; a failed fill leaves the old file.
TEST(FileWriteReplacing, ReplacesALinkAndKeepsTheOldFileOnFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QString target = dir.filePath(QStringLiteral("target"));
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("victim");
    }
    ASSERT_TRUE(QFile::link(victim, target));
    // A fill returns true on failure, as the helpers do. With fail set it writes all its bytes and
    // then reports the failure, so "half" has been written somewhere by then and must not show up
    // under the target's name.
    const auto writing = [](const QByteArray& bytes, bool fail) {
        return [bytes, fail](QIODevice& file) { return file.write(bytes) != bytes.size() || fail; };
    };
    EXPECT_TRUE(U::FileWriteReplacing(target, writing("half", true)));
    // The link is still there after the failed fill, so the target's name is replaced only once
    // the fill has succeeded.
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1000000000);
    ASSERT_FALSE(U::FileWriteReplacing(target, writing("new", false), 0640, when));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(read(victim), "victim");
    EXPECT_EQ(QFileInfo(target).lastModified(), when);
    // 0640: the group reads, others nothing.
    EXPECT_EQ(QFileInfo(target).permissions() & 0x0077, QFileDevice::ReadGroup);
    // Victim and target make two. A working file left in this folder by the failed call or the
    // good one would be counted too, even a hidden one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The folder "none" does not exist and is not made for the file, so the call fails.
    EXPECT_TRUE(U::FileWriteReplacing(dir.filePath(QStringLiteral("none/x")), writing("x", false)));
}

// Two files that belong together: both new, a link at either replaced and what it leads to left
// alone; a failure at the second name puts the first one back, and nothing is left over.
TEST(FilesWriteReplacing, BothNewOrBothOld) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const auto bytes = [](const QByteArray& text) {
        return [text](QIODevice& file) { return file.write(text) != text.size(); };
    };
    const QString mrc = dir.filePath(QStringLiteral("notizie.mrc"));
    const QString xml = dir.filePath(QStringLiteral("notizie.xml"));
    // The victim lies in a folder of its own, so the final listing of the other one shows the pair
    // and whatever the calls left there.
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    writeFileBytes(victim, "victim");
    writeFileBytes(mrc, "old mrc");
    ASSERT_TRUE(QFile::link(victim, xml));

    ASSERT_FALSE(U::FilesWriteReplacing({{mrc, bytes("new mrc")}, {xml, bytes("new xml")}}));
    EXPECT_EQ(read(mrc), "new mrc");
    EXPECT_EQ(read(xml), "new xml");
    EXPECT_FALSE(QFileInfo(xml).isSymLink());
    EXPECT_EQ(read(victim), "victim");

    // The second name is a folder: it cannot be taken, and the first file is the old one again.
    const QString other = dir.filePath(QStringLiteral("altre.xml"));
    // The folder at the second name has another inside it, so it cannot be replaced as an empty
    // one might be.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("altre.xml/inner")));
    EXPECT_TRUE(U::FilesWriteReplacing({{mrc, bytes("newer mrc")}, {other, bytes("x")}}));
    EXPECT_EQ(read(mrc), "new mrc");
    const QString fresh = dir.filePath(QStringLiteral("fresh.mrc"));
    // Here the first name did not exist before. Putting it back means removing the new file, not
    // restoring an old one.
    EXPECT_TRUE(U::FilesWriteReplacing({{fresh, bytes("x")}, {other, bytes("x")}}));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // A fill that fails changes nothing either.
    EXPECT_TRUE(U::FilesWriteReplacing(
        {{mrc, bytes("newer mrc")}, {xml, [](QIODevice&) { return true; }}}));
    EXPECT_EQ(read(mrc), "new mrc");
    EXPECT_EQ(read(xml), "new xml");
    // The filter leaves the folder "altre.xml" out, so the two files are the whole list unless a
    // failed call left something behind.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("notizie.mrc"), QStringLiteral("notizie.xml")}));
}

TEST(Directories, MakeAndRemove) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Neither "a" nor "a\b" exists yet: the folders on the way are made too, and backslashes part
    // the names like slashes.
    const QString deep = root.path() + "\\a\\b\\c";
    EXPECT_FALSE(U::MakeDirectory(deep));
    EXPECT_TRUE(QFileInfo(root.filePath("a/b/c")).isDir());
    EXPECT_FALSE(U::MakeDirectory(deep));  // already there

    writeFileBytes(root.filePath("a/b/file"), "x");
    // A plain file stands where the path needs a folder. The call must fail and leave that file in
    // place, which is checked below.
    EXPECT_TRUE(U::MakeDirectory(root.filePath("a/b/file/sub")));
    EXPECT_TRUE(U::RemoveDirectory(root.filePath("a/b")));  // not empty: kept
    EXPECT_TRUE(exists(root.filePath("a/b/file")));
    EXPECT_FALSE(U::RemoveDirectory(root.filePath("a/b/c")));
    EXPECT_FALSE(exists(root.filePath("a/b/c")));
}

// --- CopyFiles --------------------------------------------------------------------------------

TEST(CopyFiles, PatternOptionsAndFailures) {
    // The three numbers after the pattern are switches: go into subfolders, overwrite existing
    // files, create the target folder. So 0, 1, 0 overwrites but neither descends nor creates.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString src = root.filePath("src");
    const QString dst = root.filePath("dst");
    writeFileBytes(src + "/a.txt", "A");
    writeFileBytes(src + "/b.htm", "B");
    writeFileBytes(src + "/sub/c.txt", "C");

    EXPECT_TRUE(U::CopyFiles(src, dst, "*.txt", 0, 1, 0));  // no target, not to be created
    EXPECT_EQ(U::LastErrorNumber(), 76);

    EXPECT_FALSE(U::CopyFiles(src, dst, "*.txt", 0, 1, 1));
    EXPECT_EQ(readFile(dst + "/a.txt"), "A");
    EXPECT_FALSE(exists(dst + "/b.htm"));
    // Without the first switch the subfolder is skipped entirely: not even an empty "sub" appears
    // in the target.
    EXPECT_FALSE(exists(dst + "/sub"));

    // New content in the source tells the two copies apart: the refused one leaves "A" in the
    // target, the overwriting one gives "A2".
    writeFileBytes(src + "/a.txt", "A2");
    EXPECT_TRUE(U::CopyFiles(src, dst, "*.txt", 0, 0, 0));  // exists, no overwrite
    EXPECT_EQ(U::LastErrorNumber(), 58);
    EXPECT_EQ(readFile(dst + "/a.txt"), "A");
    // The last switch is 0 and "dst/sub" is not there yet, but it is made: the switch is about the
    // target folder itself, not the subfolders copied into it.
    EXPECT_FALSE(U::CopyFiles(src, dst, "*.txt", 1, 1, 0));
    EXPECT_EQ(readFile(dst + "/a.txt"), "A2");
    EXPECT_EQ(readFile(dst + "/sub/c.txt"), "C");

    EXPECT_TRUE(U::CopyFiles(src, dst, "missing.log", 0, 0, 0));
    EXPECT_EQ(U::LastErrorNumber(), 53);
    EXPECT_FALSE(U::CopyFiles(src, dst, "*.none", 0, 0, 0));  // no match for a pattern: fine
    // A missing source folder is an error even with a pattern, unlike a pattern that matches
    // nothing in a folder that exists.
    EXPECT_TRUE(U::CopyFiles(root.filePath("nope"), dst, "*", 0, 0, 0));
}

TEST(CopyFiles, OntoItselfKeepsTheFile) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFileBytes(root.filePath("same.txt"), "precious");
    // Both arguments are the same folder, one with a "/" at its end, and overwriting is on.
    // Opening the target for writing would empty the source before it was read, so a file copied
    // onto itself must be left alone, and that counts as a success.
    EXPECT_FALSE(U::CopyFiles(root.path(), root.path() + "/", "*.*", 1, 1, 1));
    EXPECT_EQ(readFile(root.filePath("same.txt")), "precious");
}

// --- TempFileName -----------------------------------------------------------------------------

TEST(TempFileName, NamesAndEndings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is created and not just named, so the name is taken from the moment it is returned.
    // The ending may be given with or without its dot.
    const QString a = U::TempFileName(dir.path(), {}, QStringLiteral("TMP"));
    EXPECT_TRUE(U::PathFileName(a).startsWith(QStringLiteral("#QTF")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".TMP")));
    EXPECT_TRUE(QFileInfo(a).isFile());
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());

    const QString b =
        U::TempFileName(dir.path() + "/", QStringLiteral("FLT"), QStringLiteral(".bmp"));
    EXPECT_TRUE(U::PathFileName(b).startsWith(QStringLiteral("#QTFFLT")));
    EXPECT_TRUE(b.endsWith(QStringLiteral(".bmp")));
    EXPECT_FALSE(b.contains(QStringLiteral("//")));

    // A prefix that is already "#QTF" is not put in twice, and an empty ending adds no dot.
    const QString c = U::TempFileName(dir.path(), QStringLiteral("#QTF"), {});
    EXPECT_FALSE(U::PathFileName(c).startsWith(QStringLiteral("#QTF#QTF")));
    EXPECT_FALSE(U::PathFileName(c).contains(u'.'));
}

TEST(TempFileName, UniqueUnderATightLoop) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSet<QString> names;
    // The files stay on disk between the calls, so each round needs a fresh name. The listing at
    // the end shows that 3000 names gave 3000 files.
    for (int i = 0; i < 3000; ++i) {
        const QString name = U::TempFileName(dir.path(), {}, QStringLiteral(".TMP"));
        ASSERT_FALSE(name.isEmpty());
        ASSERT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3000);
}

TEST(TempFileName, UniqueAcrossThreads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mutex mutex;
    QStringList names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Called before the lock is taken, so the four threads really do ask for names at
                // the same time. Under the mutex the calls would run one after another and the
                // test would show nothing. The lock is for the shared list alone.
                const QString name = U::TempFileName(dir.path(), {}, {});
                std::lock_guard lock(mutex);
                names << name;
            }
        });
    }
    // Once the threads are joined nobody writes to the list, so it is read without the lock. Four
    // threads with 500 names each give 2000 if no name comes twice.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 2000);
    // A failed call returns an empty string. A single one would count as one more distinct name
    // and keep the total at 2000, so it is looked for separately.
    EXPECT_FALSE(names.contains(QString()));
}

TEST(TempFileName, SkipsNamesOtherProcessesTook) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = U::TempFileName(dir.path(), {}, {});
    // Files ahead of the next numbers, as another process may have made them.
    const quint32 next = U::PathFileName(first).mid(4).toUInt(nullptr, 16);
    for (quint32 n = next + 1; n < next + 50; ++n)
        writeFileBytes(dir.filePath("#QTF" + QString::number(n, 16).toUpper()), "taken");
    const QString second = U::TempFileName(dir.path(), {}, {});
    EXPECT_FALSE(second.isEmpty());
    // The files made above hold "taken", so an empty one is a new file and not one of those handed
    // out again.
    EXPECT_EQ(readFile(second), QByteArray());
}

// Inherits the saving and restoring of the settings. It needs a suite name of its own because
// GoogleTest does not let TEST and TEST_F share one, and the other TempFileName tests use TEST.
class TempFileNameConfig : public FolderConfigTest {};

TEST_F(TempFileNameConfig, EmptyFolderMeansTheTempFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    U::FolderConfig config;
    // This setting, and not tempDir, is the folder an empty argument stands for.
    config.programTempDir = dir.path();
    U::SetFolderConfig(config);
    const QString name = U::TempFileName({}, {}, QStringLiteral("HTM"));
    EXPECT_EQ(U::PathDirectory(name), dir.path() + "/");
}

TEST(TempFileName, RefusedInputs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    U::ErrorClear();
    // Prefix and ending become part of the file name, so a separator in either would put the file
    // in another folder. A refusal gives an empty name, and no file is made.
    EXPECT_TRUE(U::TempFileName(dir.path(), QStringLiteral("../x"), {}).isEmpty());
    EXPECT_EQ(U::LastErrorNumber(), 5);
    EXPECT_TRUE(U::TempFileName(dir.path(), {}, QStringLiteral("a/b")).isEmpty());
    EXPECT_TRUE(U::TempFileName(dir.filePath("missing"), {}, {}).isEmpty());
    EXPECT_NE(U::LastErrorNumber(), 0);
}

// --- packed files -----------------------------------------------------------------------------

QByteArray randomBytes(int size) {
    // The bytes start out undefined and the loop sets each of them. Random data hardly shrinks
    // when compressed, unlike the repeated text packed beside it. It differs from run to run, so a
    // test must keep the array to compare with.
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return out;
}

class PackedFiles : public ::testing::Test {
protected:
    // A failed ASSERT_ in SetUp keeps the test body from running, so the tests need not check the
    // folder again.
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }
    QString path(const QString& name) const { return root_.filePath(name); }
    QTemporaryDir root_;
};

TEST_F(PackedFiles, RoundTrip) {
    // The set has content that shrinks well, content that does not, an empty file, a hidden name
    // and a name outside ASCII, at up to two folders' depth.
    const QMap<QString, QByteArray> files = {
        {"index.htm", QByteArray("<html>").repeated(500)},
        {"sub/random.bin", randomBytes(70000)},
        {"sub/deep/empty", QByteArray()},
        {".hidden", "h"},
        {"Città.txt", "accenti"},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFileBytes(path("src/" + it.key()), it.value());
    // Files are written without the execute bit, so setting it on one of them shows that
    // permissions travel in the packed file.
    QFile::setPermissions(path("src/index.htm"),
                          QFile::permissions(path("src/index.htm")) | QFile::ExeOwner);

    ASSERT_FALSE(U::PackFiles(path("src"), path("HTML.QCF")));
    // Mode 3 both makes the missing target folder and replaces files. Mode 2 refuses the replacing
    // and mode 1 the making, as the calls further down show.
    ASSERT_FALSE(U::UnpackFiles(path("HTML.QCF"), path("out\\HTML"), 3));
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_EQ(readFile(path("out/HTML/" + it.key())), it.value()) << it.key().toStdString();
    EXPECT_TRUE(QFileInfo(path("out/HTML/index.htm")).isExecutable());
    // The four names at the top are index.htm, .hidden, Città.txt and the folder sub.
    EXPECT_EQ(QDir(path("out/HTML"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
              4);  // no leftovers of the writing
    EXPECT_EQ(QFileInfo(path("out/HTML/sub/random.bin")).lastModified(),
              QFileInfo(path("src/sub/random.bin")).lastModified());

    // Unpacking again: mode 2 refuses to replace, mode 3 replaces.
    writeFileBytes(path("out/HTML/.hidden"), "changed");
    EXPECT_TRUE(U::UnpackFiles(path("HTML.QCF"), path("out/HTML"), 2));
    EXPECT_EQ(U::LastErrorNumber(), 58);
    EXPECT_FALSE(U::UnpackFiles(path("HTML.QCF"), path("out/HTML"), 3));
    EXPECT_EQ(readFile(path("out/HTML/.hidden")), "h");

    // No target folder and no leave to create it.
    EXPECT_TRUE(U::UnpackFiles(path("HTML.QCF"), path("nowhere"), 1));
    EXPECT_FALSE(exists(path("nowhere")));
}

// A packed file of hand-made entries, each stored as it is.
QByteArray packed(const QList<std::pair<QByteArray, QByteArray>>& entries) {
    // Writes a number low byte first on any machine, at the width of its type. The type named in a
    // call, such as quint16{1}, therefore sets the size of the field: changing it shifts all that
    // follows.
    auto put = [](QByteArray& out, auto value) {
        value = qToLittleEndian(value);
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    // The header takes 16 bytes: four letters, two 16-bit numbers and two 32-bit ones, of which
    // the first is the count of entries.
    QByteArray out("QRPK");
    put(out, quint16{1});
    put(out, quint16{0});
    put(out, static_cast<quint32>(entries.size()));
    put(out, quint32{0});
    for (const auto& [name, data] : entries) {
        // The name's length comes first, in bytes, so the name needs no end mark and may even hold
        // a zero byte. The data's size is written twice, since data stored as it is has one length
        // for both. An entry "a/b.txt" with "fine" takes 2 + 7 + 2 + 8 + 8 + 8 + 4 bytes and then
        // its 4 of data, 43 in all.
        put(out, static_cast<quint16>(name.size()));
        out += name;
        out += '\0';
        out += '\0';
        put(out, qint64{0});
        put(out, static_cast<quint64>(data.size()));
        put(out, static_cast<quint64>(data.size()));
        put(out, static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(data.constData()),
                                              static_cast<uInt>(data.size()))));
        out += data;
    }
    return out;
}

TEST_F(PackedFiles, HandMadeEntryIsRead) {
    writeFileBytes(path("ok.QCF"), packed({{"a/b.txt", "fine"}}));
    ASSERT_FALSE(U::UnpackFiles(path("ok.QCF"), path("out"), 3));
    EXPECT_EQ(readFile(path("out/a/b.txt")), "fine");
}

TEST_F(PackedFiles, NamesOutsideTheTargetAreRefused) {
    // Names that would end inside the target are refused too when they are not in plain form, such
    // as "a/./b", "a//b" and "a/". The last one is given its length, 5, as the array would
    // otherwise stop at the zero byte.
    const QByteArray evil[] = {"../x",  "a/../../x", "..\\x",  "/abs/x",
                               "\\abs", "C:x",       "a//b",   "./x",
                               "a/./b", "a/",        "dir/..", QByteArray("nul\0x", 5)};
    for (const QByteArray& name : evil) {
        // Cleared in each round, so the 20000 must come from this name and not from the one
        // before.
        U::ErrorClear();
        const QString file = path("evil.QCF");
        writeFileBytes(file, packed({{"first.txt", "1"}, {name, "pwned"}}));
        // The target lies two levels down, so that every escape lands in a folder of the test's
        // own rather than in a shared one that may hold an "x" already.
        EXPECT_TRUE(U::UnpackFiles(file, path("d/target"), 3)) << name.toStdString();
        EXPECT_EQ(U::LastErrorNumber(), 20000) << name.toStdString();
        // Nothing is written: the entries are checked before the first file.
        EXPECT_FALSE(exists(path("d/target/first.txt"))) << name.toStdString();
        EXPECT_FALSE(exists(path("d/x")));
        EXPECT_FALSE(exists(path("x")));
    }
}

TEST_F(PackedFiles, LinkPlantedInTheTargetIsNotFollowed) {
    QDir().mkpath(path("target"));
    QDir().mkpath(path("elsewhere"));
    ASSERT_EQ(::symlink(QFile::encodeName(path("elsewhere")).constData(),
                        QFile::encodeName(path("target/sub")).constData()),
              0);
    // Nothing in the text of this name is wrong. It is the folder on disk that leads away, so it
    // takes a look at the target itself to refuse the entry.
    writeFileBytes(path("p.QCF"), packed({{"sub/planted.txt", "x"}}));
    EXPECT_TRUE(U::UnpackFiles(path("p.QCF"), path("target"), 3));
    EXPECT_FALSE(exists(path("elsewhere/planted.txt")));

    // A link in place of a file is replaced, never written through.
    writeFileBytes(path("outside.txt"), "keep");
    ASSERT_EQ(::symlink(QFile::encodeName(path("outside.txt")).constData(),
                        QFile::encodeName(path("target/file.txt")).constData()),
              0);
    writeFileBytes(path("q.QCF"), packed({{"file.txt", "new"}}));
    // A link at the file's own name does not fail the call, unlike a link among the folders on the
    // way to it.
    EXPECT_FALSE(U::UnpackFiles(path("q.QCF"), path("target"), 3));
    EXPECT_EQ(readFile(path("outside.txt")), "keep");
    EXPECT_EQ(readFile(path("target/file.txt")), "new");
}

TEST_F(PackedFiles, ADamagedLaterEntryLeavesEveryFileAsItWas) {
    writeFileBytes(path("out/a"), "old a");
    writeFileBytes(path("out/b"), "old b");
    // The data is changed after its checksum was computed. Both texts are 5 bytes long, so the
    // sizes still fit and just the checksum shows the damage. The first entry is intact: unpacking
    // that wrote files as it read them would already have replaced "a".
    writeFileBytes(path("bad.QCF"),
                   packed({{"a", "new a"}, {"b", "new b"}}).replace("new b", "bad b"));
    EXPECT_TRUE(U::UnpackFiles(path("bad.QCF"), path("out"), 3));
    EXPECT_EQ(U::LastErrorNumber(), 20000);
    EXPECT_EQ(readFile(path("out/a")), "old a");
    EXPECT_EQ(readFile(path("out/b")), "old b");
    // So does a later entry that may not replace what is there.
    QDir().mkpath(path("out/c"));
    // A folder stands at the second entry's name. Mode 3 lets a file replace a file, but not a
    // folder, and "a" must stay old although its own entry is good.
    writeFileBytes(path("dir.QCF"), packed({{"a", "new a"}, {"c", "new c"}}));
    EXPECT_TRUE(U::UnpackFiles(path("dir.QCF"), path("out"), 3));
    EXPECT_EQ(U::LastErrorNumber(), 58);
    EXPECT_EQ(readFile(path("out/a")), "old a");
}

TEST_F(PackedFiles, DamagedFilesAreRefused) {
    writeFileBytes(path("src/a.txt"), QByteArray("compressible text ").repeated(200));
    ASSERT_FALSE(U::PackFiles(path("src"), path("good.QCF")));
    const QByteArray good = readFile(path("good.QCF"));

    QByteArray flipped = good;
    // Flipping bits with a mask that is not zero changes the byte whatever it was, where a fixed
    // value could happen to equal it.
    flipped[flipped.size() - 5] = static_cast<char>(flipped.at(flipped.size() - 5) ^ 0x55);
    // Nothing may be missing at the end or follow the last entry, and a name may come just once.
    // In "bad crc" the digit "1" is replaced in the data; the 1 in the header is a byte of value
    // 1, so it stays.
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"flipped", flipped},
        {"truncated", good.left(good.size() - 3)},
        {"trailing", good + "junk"},
        {"not packed", QByteArray("PK\x03\x04 something else")},
        {"empty", QByteArray()},
        {"duplicate", packed({{"a", "1"}, {"a", "2"}})},
        {"bad crc", packed({{"a", "1"}}).replace("1", "2")},
    };
    for (const auto& [what, bytes] : cases) {
        U::ErrorClear();
        writeFileBytes(path("bad.QCF"), bytes);
        EXPECT_TRUE(U::UnpackFiles(path("bad.QCF"), path("out"), 3)) << what;
        EXPECT_NE(U::LastErrorNumber(), 0) << what;
        QDir out(path("out"));
        // A file still being written has a name with ".qr-part" in front. The dot hides it, so the
        // listing has to ask for hidden files.
        for (const QString& left : out.entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(left.startsWith(QStringLiteral(".qr-part"))) << what;
    }
    EXPECT_TRUE(U::UnpackFiles(path("missing.QCF"), path("out"), 3));
    EXPECT_EQ(U::LastErrorNumber(), 53);
}

// --- volumes ----------------------------------------------------------------------------------

TEST(Volumes, InfoAndList) {
    U::VolumeDetails details;
    EXPECT_FALSE(U::VolumeInfo(QDir::tempPath(), details));
    EXPECT_FALSE(details.rootPath.isEmpty());
    QStringList drives;
    EXPECT_FALSE(U::DriveList(drives));
    // Which volumes there are depends on the machine, so the test asks just for at least one.
    EXPECT_FALSE(drives.isEmpty());
    EXPECT_TRUE(U::VolumeInfo(QString(), details));
}

}  // namespace
