/*
 * Exercises the fetching of remote files and the rewriting of local paths into remote URLs,
 * against a logged-on session shared by the suite. Each test calls a qlcModule function with a
 * path held in a variable: on success the function replaces the path with the local copy or the
 * URL, on failure it leaves the given text. Those functions and the file stores return true for
 * failure, so ASSERT_FALSE means the call worked. SetUp gives each test a fresh temporary folder
 * and resets the shared database's fields, because tests change them freely. The served files are
 * ordinary files below "remote", or canned bytes when a test installs its own store.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

#include "RemoteSession.h"
#include "client/database/qlcContext.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteFileStore.h"

namespace {

namespace U = KxRtxOle::Utility;

// A store that serves any path with fixed bytes and keeps the local paths it was asked to write.
class RecordingStore final : public KxRegSvr::RemoteFileStore {
public:
    // Grows by one path per download, in call order, until a test clears it. An empty list
    // therefore proves that no download was even attempted.
    QStringList written;
    QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000000);

    // Answers for any path, so a refusal seen by a test must come from the path check and not from
    // a file the store lacks.
    bool FileDate(const QString&, QDateTime& out) override {
        out = date;
        return false;
    }
    // Puts the local file exactly where it is told, without creating folders; a missing parent
    // folder makes the open fail and is reported as true.
    bool FileDownload(const QString&, const QString& localPath) override {
        written.append(localPath);
        QFile file(localPath);
        if (!file.open(QIODevice::WriteOnly))
            return true;
        file.write("set");
        file.close();
        // The date is set through a second handle after the first is closed, as flushing written
        // bytes later would move the modification time again.
        QFile dated(localPath);
        return !dated.open(QIODevice::ReadWrite) ||
               !dated.setFileTime(date, QFileDevice::FileModificationTime);
    }
};

// Returns true on success, the reverse of the functions under test. Missing parent folders are
// created, an existing file is overwritten, and without a date the file keeps the time of writing.
bool writeFile(const QString& path, const QByteArray& bytes, const QDateTime& date = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, so a full disk cannot pass for a prepared file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes the bytes first; otherwise the flush could replace the date set below.
    file.close();
    if (!date.isValid())
        return true;
    QFile dated(path);
    return dated.open(QIODevice::ReadWrite) &&
           dated.setFileTime(date, QFileDevice::FileModificationTime);
}

// The marker text keeps a file that cannot be opened apart from one that is there but empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A session whose database "DB" is remote, its files served from the folder "remote"; the
// common data folder and the base folder lie in the same temporary folder.
class RemoteFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = RemoteSession::Make(); }
    static void TearDownTestSuite() { session_.reset(); }

    // Runs before each test on the shared session: it clears left-over errors, points the common
    // data folder into this test's temporary folder and puts the database back to a remote one
    // without root or URL.
    void SetUp() override {
        ASSERT_TRUE(session_->loggedOn);
        Err::Clear();
        U::ErrorClear();
        // The folder configuration is global to the process, so the old one is kept here and
        // TearDown puts it back. Only the common data folder is changed in the copy.
        saved_ = U::CurrentFolderConfig();
        U::FolderConfig config = saved_;
        config.commonDataDir = dir_.filePath("common");
        U::SetFolderConfig(config);

        database().Remote = true;
        database().LocalRoot.clear();
        database().RemoteUrl.clear();
        // Replacing the store each time also drops a RecordingStore that an earlier test may have
        // left in the shared registry.
        registry_.SetFileStore(
            std::make_unique<KxRegSvr::FolderFileStore>(dir_.filePath("remote")));
        // Made beforehand because temporary files are expected here, and so that a test can list
        // the folder even when nothing was fetched.
        ASSERT_TRUE(QDir(dir_.path()).mkpath("base/TEMP"));
        globals_.Registry = &registry_;
        globals_.LocalPath = dir_.filePath("base") + "/";
    }
    void TearDown() override { U::SetFolderConfig(saved_); }

    QString remote(const QString& name) const { return dir_.filePath("remote/" + name); }
    // Rebuilds the expected cache location independently of the code under test. The connection's
    // name is part of it, made fit for a folder name, so copies of different connections stay
    // apart.
    QString cacheFolder() const {
        return dir_.filePath("common/Sorbela/RemoteReg/" +
                             U::SafeFolderName(registry_.ConnectionName()) + "/Filters");
    }
    KxRegSvr::Database& database() { return **registry_.Databases().Item("DB"); }

    static inline std::unique_ptr<RemoteSession> session_;
    // Bound when the fixture object is built. This works because the test framework runs
    // SetUpTestSuite, which makes the session, before it constructs the first fixture.
    KxRegSvr::Registry& registry_ = session_->registry;
    QTemporaryDir dir_;
    U::FolderConfig saved_;
    qlcGlobals globals_;
    // The two dates lie 86,400,000 ms apart, one day, and are whole seconds, so a file system that
    // drops fractions of a second still gives them back unchanged.
    const QDateTime monday_ = QDateTime::fromMSecsSinceEpoch(1714348800000);
    const QDateTime tuesday_ = QDateTime::fromMSecsSinceEpoch(1714435200000);
};

TEST_F(RemoteFilesTest, AFilterIsFetchedIntoTheConnectionsCache) {
    ASSERT_TRUE(writeFile(remote("filters/ONE.SET"), "first", monday_));
    // The backslash is deliberate: the server path may use either separator, while the resulting
    // cache path is expected with forward slashes.
    QString path = "filters\\ONE.SET";
    ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, path));
    EXPECT_EQ(path, cacheFolder() + "/filters/ONE.SET");
    EXPECT_EQ(readFile(path), "first");
    // The copy must take over the server's date, since that date later decides whether the copy is
    // still current.
    EXPECT_EQ(QFileInfo(path).lastModified(), monday_);
}

// Two folders of the server may hold filters of one name, written the same day: each list gets
// its own.
TEST_F(RemoteFilesTest, FiltersOfOneNameAndDateInTwoFoldersAreTwoCopies) {
    ASSERT_TRUE(writeFile(remote("filters/a/SAME.SET"), "first", monday_));
    ASSERT_TRUE(writeFile(remote("filters/b/SAME.SET"), "second", monday_));
    // The second round finds both copies in place. Were they kept under the bare name, equal dates
    // would make "b" reuse the text "first" fetched for "a".
    for (int round = 0; round < 2; ++round) {
        QString a = "filters\\a\\SAME.SET";
        QString b = "filters/b/SAME.SET";
        ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, a));
        ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, b));
        EXPECT_NE(a, b);
        EXPECT_EQ(readFile(a), "first") << round;
        EXPECT_EQ(readFile(b), "second") << round;
    }
    // Below a local root, the copy is kept by the path below it.
    database().LocalRoot = dir_.filePath("root");
    // With the root set, only the part after "root" counts: "root/filters/b/SAME.SET" is fetched
    // and cached as "filters/b/SAME.SET", the same copy as in the loop.
    QString below = dir_.filePath("root/filters/b/SAME.SET");
    ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, below));
    EXPECT_EQ(below, cacheFolder() + "/filters/b/SAME.SET");
    EXPECT_EQ(readFile(below), "second");
}

TEST_F(RemoteFilesTest, ACopyWithTheRemoteDateIsUsedAndAnotherDateFetchesAgain) {
    ASSERT_TRUE(writeFile(remote("filters/ONE.SET"), "first", monday_));
    QString path = "filters/ONE.SET";
    ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, path));

    // Same date, other bytes: the copy is trusted and not fetched again.
    ASSERT_TRUE(writeFile(remote("filters/ONE.SET"), "second", monday_));
    // The path must be set again before each call, as the previous call replaced it with the cache
    // path.
    path = "filters/ONE.SET";
    ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, path));
    EXPECT_EQ(readFile(path), "first");

    // A new date replaces the copy.
    ASSERT_TRUE(writeFile(remote("filters/ONE.SET"), "third", tuesday_));
    path = "filters/ONE.SET";
    ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, path));
    EXPECT_EQ(readFile(path), "third");
    EXPECT_EQ(QFileInfo(path).lastModified(), tuesday_);
}

TEST_F(RemoteFilesTest, AnUnreadableRemoteDateFailsEvenWithACopy) {
    ASSERT_TRUE(writeFile(remote("filters/ONE.SET"), "first", monday_));
    QString path = "filters/ONE.SET";
    ASSERT_FALSE(qlcModule::FilterDownLoad(globals_, path));
    // Removing the served file makes the date lookup fail. The copy from the first call is still
    // on disk, yet it must not be handed out, and the path must stay as given.
    ASSERT_TRUE(QFile::remove(remote("filters/ONE.SET")));
    path = "filters/ONE.SET";
    EXPECT_TRUE(qlcModule::FilterDownLoad(globals_, path));
    EXPECT_EQ(path, "filters/ONE.SET");
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcModule.FilterDownLoad"));
}

TEST_F(RemoteFilesTest, NothingDownloadedLandsOutsideTheCache) {
    auto store = std::make_unique<RecordingStore>();
    // The registry takes ownership below; the raw pointer stays usable as long as the registry
    // keeps this store, here to the end of the test.
    RecordingStore* recording = store.get();
    registry_.SetFileStore(std::move(store));
    struct Case {
        const char* path;
        const char* name;  // "" = refused
    };
    // Paths are judged after their dot parts are resolved: "filters/sub/../ONE.SET" stays inside
    // and becomes "filters/ONE.SET", whereas "filters/../../ESCAPE3.SET" climbs one level too far.
    // Names that end as a folder, or that carry a drive, are refused as well, and a leading
    // separator is dropped.
    const Case cases[] = {
        // The server's folder holds nothing above it.
        {"..\\..\\ESCAPE.SET", ""},
        {"../../ESCAPE2.SET", ""},
        {"filters/../../ESCAPE3.SET", ""},
        {"filters/sub\\..", ""},
        {"filters/.", ""},
        {"..", ""},
        {"filters/", ""},
        {"C:DRIVE.SET", ""},
        {"filters/sub/../ONE.SET", "filters/ONE.SET"},
        {"\\filters\\TWO.SET", "filters/TWO.SET"},
    };
    for (const Case& c : cases) {
        QString path = QString::fromLatin1(c.path);
        recording->written.clear();
        const bool failed = qlcModule::FilterDownLoad(globals_, path);
        // A refusal has to come before any download: the store saw no local path and the caller's
        // path is untouched.
        if (*c.name == 0) {
            EXPECT_TRUE(failed) << c.path;
            EXPECT_TRUE(recording->written.isEmpty()) << c.path;
            EXPECT_EQ(path, QString::fromLatin1(c.path));
            continue;
        }
        ASSERT_FALSE(failed) << c.path;
        EXPECT_EQ(path, cacheFolder() + "/" + c.name) << c.path;
        // One download, aimed at the very path that is returned. The accepted cases name different
        // files, so none is answered from an earlier copy.
        EXPECT_EQ(recording->written, QStringList{path}) << c.path;
    }
    // Two levels above the Filters folder is RemoteReg, which is where the first case would have
    // landed had its ".." parts been followed.
    EXPECT_FALSE(QFile::exists(dir_.filePath("common/Sorbela/RemoteReg/ESCAPE.SET")));
}

TEST_F(RemoteFilesTest, AFileIsFetchedIntoANewTemporaryFile) {
    ASSERT_TRUE(writeFile(remote("pages/record.htm"), "<html>template</html>"));
    QString path = "pages\\record.htm";
    ASSERT_FALSE(qlcModule::DownLoadFile(globals_, path));
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QFileInfo(dir_.filePath("base/TEMP")).absoluteFilePath());
    // The name is generated, but the extension of the requested file is kept, so ".htm" survives.
    EXPECT_TRUE(info.fileName().startsWith("#QTF"));
    EXPECT_TRUE(info.fileName().endsWith(".htm"));
    EXPECT_EQ(readFile(path), "<html>template</html>");

    // Unlike filters, these files have no cache: asking for the same page again gives another
    // temporary file and leaves the first one alone.
    QString second = "pages/record.htm";
    ASSERT_FALSE(qlcModule::DownLoadFile(globals_, second));
    EXPECT_NE(second, path);
}

TEST_F(RemoteFilesTest, AFileAlreadyInTheTempFolderStays) {
    // The folder is recognised whatever the case of its name or the separators. None of these
    // files exists, so success also shows that nothing was looked up or fetched.
    for (const QString& given :
         {dir_.filePath("base/TEMP/#QTF1.htm"), dir_.filePath("base/temp/#QTF2.htm"),
          (dir_.filePath("base") + "\\Temp\\#QTF3.htm")}) {
        QString path = given;
        EXPECT_FALSE(qlcModule::DownLoadFile(globals_, path));
        EXPECT_EQ(path, given);
    }
    // A subfolder of the temp folder is somewhere else.
    QString path = dir_.filePath("base/TEMP/sub/page.htm");
    // Being outside the temp folder, the path is treated as one to fetch; the served folder has no
    // such file, so the call fails and the path stays.
    EXPECT_TRUE(qlcModule::DownLoadFile(globals_, path));
    EXPECT_EQ(path, dir_.filePath("base/TEMP/sub/page.htm"));
}

TEST_F(RemoteFilesTest, AFailedTransferLeavesNoTemporaryFile) {
    QString path = "pages/missing.htm";
    EXPECT_TRUE(qlcModule::DownLoadFile(globals_, path));
    EXPECT_EQ(path, "pages/missing.htm");
    // Whatever was prepared for the transfer must be gone after the failure, or failed pages would
    // pile up in the folder.
    EXPECT_TRUE(QDir(dir_.filePath("base/TEMP")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(U::LastErrorDescription().contains("missing.htm"));
}

TEST_F(RemoteFilesTest, TheHooksReachTheCatalogueProcedures) {
    ASSERT_TRUE(writeFile(remote("filters/ONE.SET"), "first", monday_));
    qlcContext context;
    // The hooks take only a path, so the globals are tied in here; they live in the fixture and
    // outlast this local context.
    qlcModule::InstallRemoteFileHooks(globals_, context);
    QString path = "filters/ONE.SET";
    ASSERT_TRUE(context.FilterDownLoad);
    ASSERT_FALSE(context.FilterDownLoad(path));
    EXPECT_EQ(path, cacheFolder() + "/filters/ONE.SET");
    ASSERT_TRUE(context.DownLoadFile);
}

TEST_F(RemoteFilesTest, PathsBelowTheLocalRootBecomeRemoteUrls) {
    database().LocalRoot = "C:\\Catalog\\";
    database().RemoteUrl = "http://server/catalog/";
    struct Case {
        const char* url;
        const char* expected;
    };
    // The root is matched without regard to case or separator, but the rest keeps its own case:
    // "Pages\Home.htm" becomes "Pages/Home.htm". "C:\Cat" is merely the beginning of the root's
    // text and not below it, so it stays, as do other folders and full URLs.
    const Case cases[] = {
        {"C:\\Catalog\\pages\\home.htm", "http://server/catalog/pages/home.htm"},
        {"c:\\CATALOG\\Pages\\Home.htm", "http://server/catalog/Pages/Home.htm"},
        {"C:/Catalog/pages/home.htm", "http://server/catalog/pages/home.htm"},
        {"C:\\Other\\home.htm", "C:\\Other\\home.htm"},
        {"C:\\Cat", "C:\\Cat"},
        {"http://elsewhere/page.htm", "http://elsewhere/page.htm"},
    };
    for (const Case& c : cases) {
        QString url = QString::fromLatin1(c.url);
        // Left empty on purpose: the call then picks the session's database and reports its name,
        // "DB", even when the URL is not changed.
        QString name;
        ASSERT_FALSE(qlcModule::TranslateRemoteFile(globals_, url, name));
        EXPECT_EQ(url, QString::fromLatin1(c.expected)) << c.url;
        EXPECT_EQ(name, "DB");
    }

    // Without a trailing separator the root still ends at a folder boundary.
    database().LocalRoot = "/srv/cat";
    // "/srv/catalog" begins with the characters of "/srv/cat" but is another folder, so a plain
    // prefix comparison would wrongly translate it.
    QString url = "/srv/catalog/home.htm";
    QString name;
    ASSERT_FALSE(qlcModule::TranslateRemoteFile(globals_, url, name));
    EXPECT_EQ(url, "/srv/catalog/home.htm");
    url = "/srv/cat/home.htm";
    ASSERT_FALSE(qlcModule::TranslateRemoteFile(globals_, url, name));
    // The root has no closing separator, so the remainder is "/home.htm"; put after a URL that
    // ends in a slash, it gives two slashes. The test pins this joining as it is.
    EXPECT_EQ(url, "http://server/catalog//home.htm");
}

// The local root and the page may name one folder by different names: a link to it.
TEST_F(RemoteFilesTest, APathThroughALinkToTheLocalRootIsBelowIt) {
    // The temporary folder may itself be reached through a link, so its real name is resolved
    // first; otherwise "real" could still contain one.
    const QString real = QFileInfo(dir_.path()).canonicalFilePath() + "/site";
    const QString link = dir_.filePath("link");
    ASSERT_TRUE(QDir().mkpath(real + "/pages"));
    ASSERT_TRUE(QFile::link(real, link));
    database().RemoteUrl = "http://server/catalog";
    // Tried both ways round, with the link in the page and then in the root, and once with a
    // closing slash on the root. Both must give the same URL with a single slash at the joint.
    for (const auto& [root, page] : {std::pair{real, link}, std::pair{link + "/", real}}) {
        database().LocalRoot = root;
        QString url = page + "/pages/home.htm";
        QString name;
        ASSERT_FALSE(qlcModule::TranslateRemoteFile(globals_, url, name));
        EXPECT_EQ(url, "http://server/catalog/pages/home.htm") << root.toStdString();
    }
}

TEST_F(RemoteFilesTest, AnEmptyLocalRootPutsTheRemoteUrlBeforeEveryPath) {
    database().LocalRoot = "";
    database().RemoteUrl = "http://server/catalog/";
    QString url = "pages\\home.htm";
    QString name;
    ASSERT_FALSE(qlcModule::TranslateRemoteFile(globals_, url, name));
    EXPECT_EQ(url, "http://server/catalog/pages/home.htm");
    // An absolute path is not exempt: with an empty root its whole text follows the URL, which
    // explains the doubled slash.
    url = "/home/reader/page.htm";
    ASSERT_FALSE(qlcModule::TranslateRemoteFile(globals_, url, name));
    EXPECT_EQ(url, "http://server/catalog//home/reader/page.htm");
}

TEST_F(RemoteFilesTest, LocalDatabasesAndUnknownNamesAreLeftAlone) {
    database().LocalRoot = "/srv/cat/";
    database().RemoteUrl = "http://server/catalog/";
    // The path lies below the root and would be translated, so only this flag keeps it local. That
    // is a success without change, not an error.
    database().Remote = false;
    QString url = "/srv/cat/home.htm";
    QString name;
    ASSERT_FALSE(qlcModule::TranslateRemoteFile(globals_, url, name));
    EXPECT_EQ(url, "/srv/cat/home.htm");

    // A name that is given is looked up instead of being filled in, and one the session does not
    // know makes the call fail.
    name = "NOSUCH";
    EXPECT_TRUE(qlcModule::TranslateRemoteFile(globals_, url, name));
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcModule.TranslateRemoteFile") ||
                U::LastErrorSource() == "qlcModule.TranslateRemoteFile");
    EXPECT_EQ(U::LastErrorNumber(), 20016);
}

}  // namespace
