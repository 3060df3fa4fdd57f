// A catalogue is replaced only by a whole new one: a build that fails, is interrupted or writes
// no record leaves the old catalogue as it was and nothing of itself; and however little memory
// the build is given, the catalogue is the same.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MarcFixture.h"
#include "platform/rtx/UtilityErrors.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace {

using namespace MkCatalog;
using MarcFixture::Simple;

// Every file of a folder with the bytes read through its name, hidden ones too; the build's own
// folders under one name, as their names are drawn at random.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        const QString key =
            name.startsWith(QStringLiteral(".mkcatalog-")) ? QStringLiteral(".mkcatalog-") : name;
        files[key] += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(folder)");
    }
    return files;
}

// The catalogue as a reader sees it: the visible files and their bytes.
std::map<QString, QByteArray> catalogue(const QString& folder) {
    std::map<QString, QByteArray> files = snapshot(folder);
    std::erase_if(files, [](const auto& file) { return file.first.startsWith(u'.'); });
    return files;
}

// Builds `data` into `folder`; true on failure.
bool build(const QString& folder, const QByteArray& data, qint64 memory = qint64{256} << 20,
           const volatile std::sig_atomic_t* interrupted = nullptr,
           std::function<void(int)> swapStep = {}) {
    BuildOptions options;
    options.OutputFolder = folder;
    options.Memory = memory;
    options.Interrupted = interrupted;
    options.SwapStep = std::move(swapStep);
    CatalogBuilder builder(options);
    const bool failed =
        builder.Begin() || builder.AddData(data, QStringLiteral("test.mrc")) || builder.Finish();
    KxRtxOle::Utility::ErrorClear();
    return failed;
}

const QByteArray kOld = Simple("A", "Alpha") + Simple("B", "Bravo");

// The names of the catalogue's files in `folder`.
QStringList catalogueNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::System);
}

class CatalogSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(build(dir.path(), kOld));
        old = snapshot(dir.path());
        // The 22 files, ".catalog" and the catalogue's folder.
        ASSERT_EQ(old.size(), 24u);
    }
    QTemporaryDir dir;
    std::map<QString, QByteArray> old;
};

TEST_F(CatalogSwapTest, NoRecordWrittenKeepsTheOldCatalogue) {
    EXPECT_TRUE(build(dir.path(), "not a record at all, and long enough to look like one"));
    EXPECT_TRUE(build(dir.path(), QByteArray()));
    EXPECT_EQ(snapshot(dir.path()), old);
}

TEST_F(CatalogSwapTest, AnInterruptedBuildKeepsTheOldCatalogue) {
    const volatile std::sig_atomic_t stop = 1;
    EXPECT_TRUE(build(dir.path(), Simple("C", "Charlie"), 1, &stop));
    EXPECT_EQ(snapshot(dir.path()), old);
}

TEST_F(CatalogSwapTest, ANewCatalogueReplacesTheOldWhole) {
    // Readers other than the builder read it as they read the output folder.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
    ASSERT_FALSE(build(dir.path(), Simple("C", "Charlie")));
    EXPECT_EQ(QFileInfo(QFileInfo(dir.filePath(QStringLiteral(".catalog"))).symLinkTarget())
                      .permissions() &
                  0x0077,
              open & 0x0077);
    const std::map<QString, QByteArray> now = snapshot(dir.path());
    ASSERT_EQ(now.size(), old.size());
    EXPECT_NE(now.at(QStringLiteral("DEMOREC.DBR")), old.at(QStringLiteral("DEMOREC.DBR")));
    EXPECT_NE(now.at(QStringLiteral("DEMO_L.LST")), old.at(QStringLiteral("DEMO_L.LST")));
}

// A name of the catalogue that is a folder stops the swap before it: the old catalogue stays
// whole.
TEST_F(CatalogSwapTest, AFailedStepOfTheSwapKeepsTheOldCatalogue) {
    const std::map<QString, QByteArray> before = catalogue(dir.path());
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("DEMO_L.LST"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("DEMO_L.LST")));
    EXPECT_TRUE(build(dir.path(), Simple("C", "Charlie")));
    std::map<QString, QByteArray> now = catalogue(dir.path());
    EXPECT_EQ(now.at(QStringLiteral("DEMO_L.LST")), "(folder)");
    now.erase(QStringLiteral("DEMO_L.LST"));
    std::map<QString, QByteArray> expected = before;
    expected.erase(QStringLiteral("DEMO_L.LST"));
    EXPECT_EQ(now, expected);
}

// A backup made as docs/fields.md advises, `cp -rL`, turns ".catalog" into a folder of plain
// files: a build into the copy makes a catalogue of links again, and keeps no folder of its own
// but the new generation's.
TEST_F(CatalogSwapTest, ACopyMadeByFollowingTheLinksIsRebuilt) {
    QTemporaryDir copies;
    const QString copy = copies.filePath(QStringLiteral("copy"));
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-rL"), dir.path(), copy});
    ASSERT_TRUE(cp.waitForFinished(30000));
    ASSERT_EQ(cp.exitCode(), 0) << cp.readAllStandardError().toStdString();
    const QFileInfo copied(copy + QStringLiteral("/.catalog"));
    ASSERT_TRUE(copied.isDir() && !copied.isSymLink());
    ASSERT_EQ(catalogue(copy), catalogue(dir.path()));

    ASSERT_FALSE(build(copy, Simple("C", "Charlie")));
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/.catalog")).isSymLink());
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/DEMO_L.LST")).isSymLink());
    const std::map<QString, QByteArray> now = snapshot(copy);
    // The 22 files, ".catalog" and one folder of the build's.
    EXPECT_EQ(now.size(), 24u);
    EXPECT_EQ(QDir(copy)
                  .entryList({QStringLiteral(".mkcatalog-*")},
                             QDir::AllEntries | QDir::Hidden | QDir::System)
                  .size(),
              1);
    EXPECT_NE(now.at(QStringLiteral("DEMOREC.DBR")), old.at(QStringLiteral("DEMOREC.DBR")));
    // The original is untouched.
    EXPECT_EQ(snapshot(dir.path()), old);
}

// A build that fails while it moves a folder of plain files under its links takes the folder it
// made for them away: the copy stays as it was, with no folder of the build's.
TEST_F(CatalogSwapTest, AFailedMoveOfPlainFilesLeavesNoFolderBehind) {
    QTemporaryDir copies;
    const QString copy = copies.filePath(QStringLiteral("copy"));
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-rL"), dir.path(), copy});
    ASSERT_TRUE(cp.waitForFinished(30000));
    ASSERT_EQ(cp.exitCode(), 0);
    const std::map<QString, QByteArray> before = catalogue(copy);
    // Before the first file is linked into the folder made for the old files, each name is
    // taken there already.
    const auto takeNames = [&copy](int step) {
        if (step != 1)
            return;
        const QDir out(copy);
        for (const QString& name :
             out.entryList({QStringLiteral(".mkcatalog-*")}, QDir::Dirs | QDir::Hidden)) {
            QDir folder(out.filePath(name));
            if (!folder.isEmpty())
                continue;  // the new catalogue's
            for (const QString& file : catalogueNames(copy)) {
                QFile taken(folder.filePath(file));
                (void)taken.open(QIODevice::WriteOnly);
            }
        }
    };
    EXPECT_TRUE(build(copy, Simple("C", "Charlie"), qint64{256} << 20, nullptr, takeNames));
    EXPECT_EQ(catalogue(copy), before);
    const QFileInfo current(copy + QStringLiteral("/.catalog"));
    EXPECT_TRUE(current.isDir() && !current.isSymLink());
    EXPECT_EQ(snapshot(copy).count(QStringLiteral(".mkcatalog-")), 0u);
}

// Whatever step of the swap a build stops at, every reader sees the old catalogue or the new one,
// whole; a build killed there leaves the next build nothing to trip on, which removes what it
// left and swaps again. Both from a folder of the build's links and from one of plain files, as
// builds before the links made it. The state before each step is what a kill there leaves, so
// it is read at every step; real kills run at the first step, in each loop, at the swap and
// after it.
TEST_F(CatalogSwapTest, AKillAtEveryStepOfTheSwapLeavesOneWholeCatalogue) {
    const QByteArray fresh = Simple("C", "Charlie");
    const QByteArray third = Simple("D", "Delta") + Simple("E", "Echo");
    QTemporaryDir refs;
    ASSERT_FALSE(build(refs.filePath(QStringLiteral("new")), fresh));
    ASSERT_FALSE(build(refs.filePath(QStringLiteral("third")), third));
    const std::map<QString, QByteArray> oldFiles = catalogue(dir.path());
    const std::map<QString, QByteArray> newFiles = catalogue(refs.filePath(QStringLiteral("new")));
    const std::map<QString, QByteArray> thirdFiles =
        catalogue(refs.filePath(QStringLiteral("third")));
    ASSERT_NE(oldFiles, newFiles);

    for (const bool plain : {false, true}) {
        // The old catalogue in a folder of its own, as links or as plain files.
        const auto prepare = [&](const QString& folder) {
            if (!plain)
                return !build(folder, kOld);
            if (!QDir().mkpath(folder))
                return false;
            for (const auto& [name, bytes] : oldFiles) {
                QFile file(QDir(folder).filePath(name));
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    return false;
            }
            return true;
        };
        const std::string layout = plain ? "plain files" : "links";

        // Every step: what a reader sees before it.
        std::vector<bool> sawNew;
        {
            QTemporaryDir run;
            ASSERT_TRUE(prepare(run.path()));
            ASSERT_FALSE(build(run.path(), fresh, qint64{256} << 20, nullptr, [&](int step) {
                const std::map<QString, QByteArray> seen = catalogue(run.path());
                EXPECT_TRUE(seen == oldFiles || seen == newFiles) << layout << ", step " << step;
                sawNew.push_back(seen == newFiles);
            }));
            EXPECT_EQ(catalogue(run.path()), newFiles) << layout;
        }
        const int steps = static_cast<int>(sawNew.size());
        // Hard links of the old files, ".catalog", the links of the names, the swap, the clean-up.
        ASSERT_EQ(steps, plain ? 48 : 2) << layout;
        for (int step = 0; step < steps; ++step)
            EXPECT_EQ(sawNew[static_cast<size_t>(step)], step == steps - 1)
                << layout << ", step " << step;

        for (const int kill : {0, 1, steps / 2, steps - 2, steps - 1}) {
            const std::string at = layout + ", kill at step " + std::to_string(kill);
            QTemporaryDir run;
            ASSERT_TRUE(prepare(run.path())) << at;
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                (void)build(run.path(), fresh, qint64{256} << 20, nullptr, [kill](int step) {
                    if (step == kill)
                        ::raise(SIGKILL);
                });
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status)) << at;
            EXPECT_EQ(catalogue(run.path()), kill == steps - 1 ? newFiles : oldFiles) << at;

            ASSERT_FALSE(build(run.path(), third)) << at;
            EXPECT_EQ(catalogue(run.path()), thirdFiles) << at;
            // The names, ".catalog" and the one folder of the catalogue: nothing left over.
            const QStringList all = QDir(run.path())
                                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot);
            EXPECT_EQ(all.size(), 24) << at << " " << all.join(u' ').toStdString();
        }
    }
}

#ifdef QR_MKCATALOG_PATH
TEST_F(CatalogSwapTest, TheCommandFailsWhenEveryRecordIsRefused) {
    const QString input = dir.filePath(QStringLiteral("bad.mrc"));
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("00026nam0 22000251i 4500\x1E\x1D");
    }
    old = snapshot(dir.path());
    QProcess process;
    process.start(QStringLiteral(QR_MKCATALOG_PATH),
                  {QStringLiteral("--quiet"), dir.path(), input});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardOutput().contains("Rejected: bad.mrc record 1"));
    EXPECT_TRUE(process.readAllStandardError().contains("No record was written"));
    EXPECT_EQ(snapshot(dir.path()), old);
}
#endif

// The demo records twice over, so that the record list's keys collide: runs of every
// size give the catalogue that one run gives.
TEST(CatalogMemoryTest, LittleMemoryGivesTheSameCatalogue) {
    QFile file(QStringLiteral(QR_SOURCE_DIR "/demo/records/demo.mrc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll().repeated(2);
    QTemporaryDir one;
    ASSERT_FALSE(build(one.path(), data));
    const std::map<QString, QByteArray> expected = snapshot(one.path());
    ASSERT_EQ(expected.size(), 24u);
    for (const qint64 memory : {16 * 1024, 1024 * 1024}) {
        QTemporaryDir dir;
        ASSERT_FALSE(build(dir.path(), data, memory));
        EXPECT_EQ(snapshot(dir.path()), expected) << memory;
    }
}

}  // namespace
