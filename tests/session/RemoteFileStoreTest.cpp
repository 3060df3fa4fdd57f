/*
 * Checks how a registry reads files out of a folder-backed store, and how it finds which
 * configured source root holds a path. The calls under test return true for failure, so
 * ASSERT_FALSE and EXPECT_FALSE on them mean success. The tests that need files build them with
 * writeFile in a temporary folder of their own, then compare what a call left on disk or in its
 * output argument.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include "SessionFixture.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteFileStore.h"

namespace {

// The parent folders are made first because opening a QFile does not create them. A failed
// ASSERT_TRUE returns from this helper alone: the failure is recorded, but the calling test runs
// on. The bytes reach the disk when `f` is destroyed at the end.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(RemoteFileStoreTest, DownloadCopiesBytesAndDate) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("store"));
    writeFile(root + QStringLiteral("/filters/A.SET"), "set bytes");
    QFile source(root + QStringLiteral("/filters/A.SET"));
    // setFileTime needs an open file, and ReadWrite, unlike plain WriteOnly, keeps the bytes that
    // are compared later.
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    // A fixed time in the past, so a copy merely stamped with the moment of copying could not
    // match it.
    const QDateTime stamp =
        QDateTime::fromString(QStringLiteral("2020-05-17T10:20:30"), Qt::ISODate);
    ASSERT_TRUE(source.setFileTime(stamp, QFileDevice::FileModificationTime));
    source.close();

    KxRegSvr::Registry registry;
    registry.SetFileStore(std::make_unique<KxRegSvr::FolderFileStore>(root));
    QDateTime date;
    ASSERT_FALSE(registry.RemoteFileDate(QStringLiteral("filters\\A.SET"), 0, date));
    EXPECT_EQ(date, stamp);

    // With 0 as the last argument the local name ends up as a folder and the copy keeps its own
    // name, cache/A.SET. In the next download, with 3, the local name is the file itself. Neither
    // folder exists beforehand.
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_FALSE(registry.RemoteFileDownload(2, QStringLiteral("filters\\A.SET"), cache, {}, 0));
    const QFileInfo copy(cache + QStringLiteral("/A.SET"));
    ASSERT_TRUE(copy.isFile());
    EXPECT_EQ(copy.lastModified(), stamp);

    const QString target = dir.filePath(QStringLiteral("other/B.SET"));
    ASSERT_FALSE(registry.RemoteFileDownload(2, QStringLiteral("/filters/A.SET"), target, {}, 3));
    QFile b(target);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("set bytes"));
    b.close();

    // A link at the local name is replaced by the copy, never written through.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "victim");
    // The earlier copy has to go first, since QFile::link does not replace an existing file.
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QFile::link(victim, target));
    ASSERT_FALSE(registry.RemoteFileDownload(2, QStringLiteral("/filters/A.SET"), target, {}, 3));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(QFileInfo(target).lastModified(), stamp);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("victim"));
}

TEST(RemoteFileStoreTest, PathsLeavingTheStoreAreRefused) {
    QTemporaryDir dir;
    // This file really exists beside the store, so the failures for "../secret.txt" cannot come
    // from a missing file.
    writeFile(dir.filePath(QStringLiteral("secret.txt")), "no");
    writeFile(dir.filePath(QStringLiteral("store/ok.txt")), "ok");
    KxRegSvr::FolderFileStore store(dir.filePath(QStringLiteral("store")));
    QDateTime date;
    EXPECT_FALSE(store.FileDate(QStringLiteral("ok.txt"), date));
    EXPECT_TRUE(store.FileDate(QStringLiteral("../secret.txt"), date));
    EXPECT_TRUE(store.FileDate(QStringLiteral("..\\secret.txt"), date));
    EXPECT_TRUE(store.FileDate(QStringLiteral("missing.txt"), date));
    EXPECT_TRUE(
        store.FileDownload(QStringLiteral("../secret.txt"), dir.filePath(QStringLiteral("x"))));
    // A refused download must leave nothing at the local name.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
}

TEST(RemoteFileStoreTest, NoStoreFails) {
    KxRegSvr::Registry registry;
    QDateTime date;
    EXPECT_TRUE(registry.RemoteFileDate(QStringLiteral("a"), 0, date));
    EXPECT_TRUE(
        registry.RemoteFileDownload(2, QStringLiteral("a"), QStringLiteral("/tmp/x"), {}, 3));
    EXPECT_TRUE(registry.Connect(QStringLiteral("server")));
    QByteArray packet;
    EXPECT_TRUE(registry.SendRequest(10003, packet));
}

// The configured source roots in their order: the first that holds the path is the root, given
// as configured (a relative root from the registry's folder); a path that no root holds, or one
// that climbs out of a root into a folder beside it, finds none.
TEST(RemoteFileStoreTest, ASourceRootHoldingThePathIsFound) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("cd2/Setup/ie/setup")), "setup");
    writeFile(dir.filePath(QStringLiteral("cd2/Setup/other.txt")), "other");
    // "cd22" begins with "cd2", so comparing the paths as plain text without a closing slash would
    // wrongly place this file inside the cd2 root.
    writeFile(dir.filePath(QStringLiteral("cd22/Setup/beside.txt")), "beside");
    // An empty Setup in the first root makes the order visible: "Setup" alone is found in cd1,
    // while "Setup\ie\setup" falls through to cd2.
    QDir().mkpath(dir.filePath(QStringLiteral("cd1/Setup")));
    QJsonObject root = SessionFixture::minimal();
    root.insert(QStringLiteral("SourceRoots"),
                QJsonArray{dir.filePath(QStringLiteral("cd1")), QStringLiteral("cd2")});
    KxRegSvr::Registry registry;
    ASSERT_FALSE(registry.LogonFile(SessionFixture::write(dir, root), QStringLiteral("reader"),
                                    QStringLiteral("secret")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    const QString second = dir.filePath(QStringLiteral("cd2")) + u'/';
    // The last case, taken from cd2, goes through Setup back to cd2, up to the temporary folder
    // and down to the existing cd22/Setup/beside.txt, so only the containment rule can turn it
    // down.
    const struct {
        const char* path;
        QString root;  // empty: none found
    } cases[] = {
        {"Setup\\ie\\setup", second},
        {"\\Setup/ie/setup", second},
        {"Setup\\other.txt", second},
        {"Setup", dir.filePath(QStringLiteral("cd1")) + u'/'},
        // The root itself is inside it.
        {"Setup\\..", dir.filePath(QStringLiteral("cd1")) + u'/'},
        {"Setup\\missing", {}},
        {"..\\cd22\\Setup\\beside.txt", {}},
        {"Setup/../../cd22/Setup/beside.txt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The starting value shows that a failed search empties the output instead of leaving it
        // untouched.
        QString found = QStringLiteral("stale");
        const bool failed = registry.ResolveSourceRoot(QLatin1String(c.path), found, false);
        EXPECT_EQ(failed, c.root.isEmpty());
        EXPECT_EQ(found, c.root);
        if (failed) {
            EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
        }
        // The last error is cleared after each case, so that a 20016 left by one cannot satisfy
        // the check of the next.
        KxRtxOle::Utility::ErrorClear();
    }
}
