/*
 * Exercises the program's log from opening to closing, then the error display built on it.
 * LogFileOpen either goes on with the file named in "Kxlog.cfg" or starts a new one, by request or
 * because of age or size; LogFileWrite adds records and opens a default log when there is none;
 * LogFileError writes the pending error and may show it. Two settable clocks, a temporary folder
 * and a replaced message box keep the results fixed. Functions that can fail give true on failure.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "client/database/CatalogGeneration.h"
#include "client/startup/modLogSvr.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySystem.h"

namespace Utility = KxRtxOle::Utility;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    // The folders come first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed assertion here leaves only this helper; the test itself goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Makes `text` the pending error, as a failing procedure's trap would.
void RecordError(qint32 number, const QString& source, const QString& text) {
    // Raise has to come first: ErrorRecord is given the source alone, so the number and the text
    // must already be set.
    Err::Raise(number, source, text);
    DvRtxExtra::ErrorRecord(source);
}

class modLogSvrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log.Writer().SetLogDir(dir.path());
        // The writer's clock dates new files, the log's own clock is the "today" that ages are
        // measured against. Both read the members at each call, so a test moves time by assigning
        // to them.
        log.Writer().SetClock([this] { return created; });
        log.SetClock([this] { return now; });
        Utility::ErrorClear();
        Utility::SetMessageBoxHandler({});
    }
    // The handlers in these tests capture local variables by reference and must not stay set after
    // the test.
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // The last part is not a file but the start of a name: the logs are "QR_LOG_..." inside the
    // folder "QR".
    QString DefaultBase() const { return dir.filePath(QStringLiteral("QR/QR_LOG")); }

    // The first log of a run: a new file in the default folder.
    QString OpenFirst() {
        // The -1 asks for a new file. An EXPECT is used because an ASSERT cannot stand in a
        // function that returns a value.
        EXPECT_FALSE(log.LogFileOpen({}, {}, {}, {}, -1, 0, 0, DefaultBase(), 0));
        return log.CurrentLogFile();
    }

    QTemporaryDir dir;
    modLogSvr log;
    QDateTime created{QDate(2024, 5, 6), QTime(10, 0)};  // a Monday
    // Takes its value from the member above, so the order of the two declarations matters.
    QDateTime now = created;
};

// Empty fields keep their label, so the block always has its five lines. The extra text is added
// as a last line only when there is one, and no line break ends the block.
TEST_F(modLogSvrTest, ErrorBlockLines) {
    EXPECT_EQ(modLogSvr::ErrorBlock(53, QStringLiteral("File not found"),
                                    QStringLiteral("qlcModule.BrowseOpen"), 120, {}),
              QStringLiteral("--- ERRORE ---\r\nN=53\r\nD=File not found\r\n"
                             "S=qlcModule.BrowseOpen\r\nL=120"));
    EXPECT_EQ(modLogSvr::ErrorBlock(-1, {}, {}, 0, QStringLiteral("more")),
              QStringLiteral("--- ERRORE ---\r\nN=-1\r\nD=\r\nS=\r\nL=0\r\nmore"));
}

TEST_F(modLogSvrTest, OpenTakesUserAndMachine) {
    ASSERT_FALSE(log.LogFileOpen({}, {}, QStringLiteral("mario"), QStringLiteral("pc1"), -1, 0, 0,
                                 DefaultBase(), 0));
    EXPECT_EQ(log.LogUserName(), QStringLiteral("mario"));
    EXPECT_EQ(log.LogMachineName(), QStringLiteral("pc1"));
    // Opening again without names does not keep the earlier ones; they fall back to those of the
    // system.
    ASSERT_FALSE(log.LogFileOpen({}, {}, {}, {}, -1, 0, 0, DefaultBase(), 0));
    EXPECT_EQ(log.LogUserName(), Utility::UserName());
    EXPECT_EQ(log.LogMachineName(), Utility::ComputerName());
}

// The path passed in is the log's own current file, and closing clears that. The open must still
// find the path it was given.
TEST_F(modLogSvrTest, CurrentLogFileAsDefaultPathSurvivesTheClose) {
    const QString first = OpenFirst();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(log.LogFileOpen({}, {}, {}, {}, 0, 0, 0, log.CurrentLogFile(), 0));
    EXPECT_EQ(log.CurrentLogFile(), first);
}

struct AgeCase {
    const char* what;
    qint64 createdDaysAgo;  // the file's creation, at 10:00
    QTime nowTime;
    // Days a file may be old before it is replaced; 0 switches the check off.
    qint32 ageDays;
    bool newFile;
};

class modLogSvrAgeTest : public modLogSvrTest, public ::testing::WithParamInterface<AgeCase> {};

// Age counts midnights, not hours. From 7 May 10:00 to 10 May 23:59 is almost four days but three
// midnights, so a limit of 3 keeps the file. From 6 May 10:00 to 10 May 00:01 is about as long but
// crosses four, so it is replaced.
TEST_P(modLogSvrAgeTest, RotatesByDayBoundaries) {
    const AgeCase& c = GetParam();
    now = QDateTime(QDate(2024, 5, 10), c.nowTime);  // a Friday
    // Must be set before the first open, which stamps the file with it.
    created = QDateTime(now.date().addDays(-c.createdDaysAgo), QTime(10, 0));
    const QString first = OpenFirst();

    // The profile's log opens on the same base with its age limit.
    created = now;
    // The 0 in place of -1 lets the open go on with the existing file, so that only the age
    // decides.
    ASSERT_FALSE(
        log.LogFileOpen(QStringLiteral("QR"), {}, {}, {}, 0, 0, c.ageDays, DefaultBase(), 0));
    EXPECT_EQ(log.CurrentLogFile() != first, c.newFile) << c.what;
    EXPECT_TRUE(QFile::exists(log.CurrentLogFile()));
}

// A file is replaced when its age is greater than the limit, not equal to it: one day with limit 1
// stays, two days do not.
INSTANTIATE_TEST_SUITE_P(
    Ages, modLogSvrAgeTest,
    ::testing::Values(AgeCase{"three day boundaries kept", 3, QTime(23, 59), 3, false},
                      AgeCase{"four day boundaries, under four days, replaced", 4, QTime(0, 1), 3,
                              true},
                      AgeCase{"age 0 never replaces", 400, QTime(12, 0), 0, false},
                      AgeCase{"yesterday's file with age 1 kept", 1, QTime(9, 0), 1, false},
                      AgeCase{"two days with age 1 replaced", 2, QTime(9, 0), 1, true}));

// The creation date comes from the first line of the file, not from the disk, where the file is
// new. With a limit of 5, 3 April is two days after 1 April and keeps it; 7 April is six days
// after and starts another.
TEST_F(modLogSvrTest, HandMadeBackDatedFileIsReplaced) {
    const QString folder = dir.filePath(QStringLiteral("QR"));
    WriteFile(folder + QStringLiteral("/QR_LOG_old.log"),
              "#KXLOG created=2024-04-01T08:00:00.000\nold record\n");
    // Ties the base name to its current file. Without this entry the open would not know of the
    // old log.
    WriteFile(folder + QStringLiteral("/Kxlog.cfg"), "QR_LOG=QR_LOG_old.log\n");
    now = QDateTime(QDate(2024, 4, 3), QTime(8, 0));
    created = now;

    ASSERT_FALSE(log.LogFileOpen({}, {}, {}, {}, 0, 0, 5, DefaultBase(), 0));
    EXPECT_EQ(log.CurrentLogFile(), folder + QStringLiteral("/QR_LOG_old.log"));

    now = QDateTime(QDate(2024, 4, 7), QTime(8, 0));
    created = now;
    ASSERT_FALSE(log.LogFileOpen({}, {}, {}, {}, 0, 0, 5, DefaultBase(), 0));
    // The new name is the base name with the writer's clock added, and the configuration must then
    // point to it so that the next open finds it.
    EXPECT_EQ(log.CurrentLogFile(), folder + QStringLiteral("/QR_LOG_20240407-080000.log"));
    EXPECT_TRUE(TestFiles::ReadAll(folder + QStringLiteral("/Kxlog.cfg"))
                    .contains("QR_LOG=QR_LOG_20240407-080000.log"));
}

TEST_F(modLogSvrTest, SizeLimitStartsANewFile) {
    const QString first = OpenFirst();
    ASSERT_FALSE(log.LogFileWrite(QStringLiteral("QROVE"), QString(200, u'x'), false, 4,
                                  QStringLiteral("LOGON"), 0, {}, 0));
    // Measured after the record is written, so both limits below are set around the real size.
    const qint64 size = QFileInfo(first).size();

    // One byte above the size keeps the file.
    ASSERT_FALSE(
        log.LogFileOpen({}, {}, {}, {}, 0, static_cast<qint32>(size + 1), 0, DefaultBase(), 0));
    EXPECT_EQ(log.CurrentLogFile(), first);

    // A limit equal to the size counts as reached and starts a new file. The writer's clock has
    // not moved, so the new file needs a different name even with the same time.
    ASSERT_FALSE(
        log.LogFileOpen({}, {}, {}, {}, 0, static_cast<qint32>(size), 0, DefaultBase(), 0));
    EXPECT_NE(log.CurrentLogFile(), first);
}

TEST_F(modLogSvrTest, NewFileAskedForSkipsTheChecks) {
    OpenFirst();
    // Both limits are as small as they can be and would replace a file on their own; the -1 comes
    // before them.
    ASSERT_FALSE(log.LogFileOpen({}, {}, {}, {}, -1, 1, 1, DefaultBase(), 0));
    // One new file, not a chain of them: the size limit of 1 byte is not applied to it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("QR")))
                  .entryList({QStringLiteral("*.log")}, QDir::Files)
                  .size(),
              2);
}

// A write with no open log does not fail. It opens one in the "Default" folder, and whether that
// is a new file depends on the "Kxlog.cfg" there.
TEST_F(modLogSvrTest, RecordWithoutLogOpensTheDefaultLog) {
    const QString defaultFolder = dir.filePath(QStringLiteral("Default"));
    ASSERT_FALSE(QFile::exists(defaultFolder + QStringLiteral("/Kxlog.cfg")));
    ASSERT_FALSE(log.LogFileWrite(QStringLiteral("QROVE"), QStringLiteral("LOGON"), false, 4,
                                  QStringLiteral("LOGON"), 0, {}, 0));
    const QString first = log.CurrentLogFile();
    EXPECT_TRUE(first.startsWith(defaultFolder + QStringLiteral("/Default_")));
    // The fields of a record are separated by tabs, so this finds the area and its number side by
    // side.
    EXPECT_TRUE(TestFiles::ReadAll(first).contains("\tLOGON\t0\t"));
    EXPECT_TRUE(QFile::exists(defaultFolder + QStringLiteral("/Kxlog.cfg")));

    // With "Kxlog.cfg" there, a later run continues the same default log.
    (void)log.LogFileClose();
    // With the clock a minute on, a file started by mistake would get another name and the
    // comparison would show it.
    created = created.addSecs(60);
    ASSERT_FALSE(log.LogFileWrite(QStringLiteral("QROVE"), QStringLiteral("second"), false, 4,
                                  QStringLiteral("UL-BIBLIO"), 7, {}, 0));
    EXPECT_EQ(log.CurrentLogFile(), first);
    EXPECT_TRUE(TestFiles::ReadAll(first).contains("\tUL-BIBLIO\t7\t"));

    // Without it, a new default log is started.
    (void)log.LogFileClose();
    // The log file itself stays; only the link to it is gone, and that is enough for a new one.
    ASSERT_TRUE(QFile::remove(defaultFolder + QStringLiteral("/Kxlog.cfg")));
    ASSERT_FALSE(log.LogFileWrite(QStringLiteral("QROVE"), QStringLiteral("third"), false, 4,
                                  QStringLiteral("LOGON"), 0, {}, 0));
    EXPECT_NE(log.CurrentLogFile(), first);
    EXPECT_TRUE(log.CurrentLogFile().startsWith(defaultFolder + QStringLiteral("/Default_")));
}

TEST_F(modLogSvrTest, OpenFailureIsRecordedAndLeavesNoLog) {
    // A plain file where a folder is needed makes the path impossible to create on any system.
    WriteFile(dir.filePath(QStringLiteral("blocker")), "not a folder");
    // The relative path is taken from the log folder set in SetUp, where the blocking file lies.
    EXPECT_TRUE(log.LogFileOpen({}, QStringLiteral("blocker/sub/QR.LOG"), {}, {}, 0, 0, 0, {}, 0));
    EXPECT_TRUE(log.CurrentLogFile().isEmpty());
    EXPECT_NE(Utility::LastErrorNumber(), 0);
    // The path is added to the description as it was passed in, on a line of its own after the
    // system's text.
    EXPECT_TRUE(
        Utility::LastErrorDescription().contains(QStringLiteral("\r\nFILE= (blocker/sub/QR.LOG)")))
        << Utility::LastErrorDescription().toStdString();
    EXPECT_TRUE(Utility::LastErrorTrail().contains(QStringLiteral("modLogSvr.LogFileOpen")));
}

// The mask is four stars whatever the length of the password, and the rest of the argument stays
// readable.
TEST_F(modLogSvrTest, RecordsMaskPasswords) {
    const QString file = OpenFirst();
    ASSERT_FALSE(log.LogFileWrite(QStringLiteral("QROVE"),
                                  QStringLiteral("ARG=/LOG=mario /PWD=segreto"), false, 4,
                                  QStringLiteral("UL-BIBLIO"), 19, {}, 0));
    const QByteArray text = TestFiles::ReadAll(file);
    EXPECT_FALSE(text.contains("segreto"));
    EXPECT_TRUE(text.contains("/PWD=****"));
}

// In an "ARG=" field the password may hold blanks, so everything after "/PWD=" is masked. A mask
// that stopped at the first blank would leave the last two words in the file.
TEST_F(modLogSvrTest, ArgumentFieldMasksASecretWithBlanksToItsEnd) {
    const QString file = OpenFirst();
    ASSERT_FALSE(log.LogFileWrite(QStringLiteral("QROVE"),
                                  QStringLiteral("ARG=/LOG=mario /PWD=due parole segrete"), false,
                                  4, QStringLiteral("UL-BIBLIO"), 19, {}, 0));
    const QByteArray text = TestFiles::ReadAll(file);
    EXPECT_FALSE(text.contains("parole"));
    EXPECT_FALSE(text.contains("segrete"));
    EXPECT_TRUE(text.contains("ARG=/LOG=mario /PWD=****"));
}

TEST_F(modLogSvrTest, ErrorWritesTheBlockAndShowsTheError) {
    const QString file = OpenFirst();
    RecordError(53, QStringLiteral("qlcModule.BrowseOpen"), QStringLiteral("File not found"));
    QString shown;
    qint32 shownButtons = 0;
    QString shownCaption;
    // Answers 7 and keeps its arguments, which shows that the buttons and the caption pass through
    // unchanged and that the answer becomes the result.
    Utility::SetMessageBoxHandler([&](const QString& t, qint32 b, const QString& c) {
        shown = t;
        shownButtons = b;
        shownCaption = c;
        return 7;
    });

    EXPECT_EQ(log.LogFileError(QStringLiteral("QROVE"), QStringLiteral("Open anyway?"), 36,
                               QStringLiteral("Sorbela"), 0, QStringLiteral("Errore"), 1),
              7);
    EXPECT_EQ(shownButtons, 36);
    EXPECT_EQ(shownCaption, QStringLiteral("Sorbela"));
    // The caller's question stands before the description of the error.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Open anyway?")));
    EXPECT_TRUE(shown.contains(QStringLiteral("File not found")));

    const QByteArray text = TestFiles::ReadAll(file);
    EXPECT_TRUE(text.contains("\tQROVE\tI\t1\tErrore\t53\t"));
    // The block is built with "\r\n", but in the file each further line begins with a tab, so it
    // still belongs to the record above it. L is 0 because the error was recorded without a line
    // number.
    EXPECT_TRUE(
        text.contains("--- ERRORE ---\n\tN=53\n\tD=File not found\n"
                      "\tS=qlcModule.BrowseOpen\n\tL=0\n\tOpen anyway?\n"))
        << text.toStdString();
    // Logging and showing do not use up the error; the caller can still read it.
    EXPECT_EQ(Utility::LastErrorNumber(), 53);
}

// The 1 after the caption stands for silence. The result is then a fixed 1, and the handler
// answers 2 so that the two cannot be confused.
TEST_F(modLogSvrTest, SilentErrorIsOnlyLogged) {
    const QString file = OpenFirst();
    RecordError(7, QStringLiteral("x.y"), QStringLiteral("Out of memory"));
    bool asked = false;
    Utility::SetMessageBoxHandler([&](const QString&, qint32, const QString&) {
        asked = true;
        return 2;
    });
    EXPECT_EQ(log.LogFileError(QStringLiteral("QROVE"), {}, 48, {}, 1, QStringLiteral("Errore"), 1),
              1);
    EXPECT_FALSE(asked);
    // With no extra text the block ends at the L line.
    EXPECT_TRUE(TestFiles::ReadAll(file).contains("\tL=0\n"));
}

// Closing clears the user and the machine along with the file, so the next open starts without
// them.
TEST_F(modLogSvrTest, CloseForgetsTheLog) {
    OpenFirst();
    EXPECT_FALSE(log.LogFileClose());
    EXPECT_TRUE(log.CurrentLogFile().isEmpty());
    EXPECT_TRUE(log.LogUserName().isEmpty());
    EXPECT_TRUE(log.LogMachineName().isEmpty());
}

// Works on the log inside qlcGlobals. No test opens it, so the first error shown opens the default
// one.
class DispErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        globals.Log.Writer().SetLogDir(dir.path());
        Utility::ErrorClear();
    }
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    QTemporaryDir dir;
    qlcGlobals globals;
};

// Both hook flags are set while the box is up and get their earlier values back afterwards. All
// four combinations are tried, because simply clearing them would pass for the first one only.
TEST_F(DispErrorTest, HookFlagsAreThreeWhileShownAndRestoredAfter) {
    for (const auto& [busy, passAll] : {std::pair{false, false}, std::pair{true, false},
                                        std::pair{false, true}, std::pair{true, true}}) {
        globals.HookBusy = busy;
        globals.HookPassAll = passAll;
        bool duringBusy = false;
        bool duringPassAll = false;
        // The flags are read inside the handler, the one moment when the box counts as shown.
        Utility::SetMessageBoxHandler([&](const QString&, qint32, const QString&) {
            duringBusy = globals.HookBusy;
            duringPassAll = globals.HookPassAll;
            return 1;
        });
        RecordError(5, QStringLiteral("a.b"), QStringLiteral("bad"));
        EXPECT_EQ(qlcModule::DispError(globals, {}, 48), 1);
        EXPECT_TRUE(duringBusy && duringPassAll);
        EXPECT_EQ(globals.HookBusy, busy);
        EXPECT_EQ(globals.HookPassAll, passAll);
    }
}

// A handler result of -1 stands for a box that could not be shown. It is passed on, and the record
// must be in the file all the same.
TEST_F(DispErrorTest, WritesTheBlockEvenWhenTheBoxFails) {
    Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return -1; });
    RecordError(9, QStringLiteral("m.p"), QStringLiteral("Subscript out of range"));
    EXPECT_EQ(qlcModule::DispError(globals, QStringLiteral("text"), 48), -1);
    const QByteArray text = TestFiles::ReadAll(globals.Log.CurrentLogFile());
    EXPECT_TRUE(text.contains("--- ERRORE ---\n\tN=9\n")) << text.toStdString();
}

// A pin holds the program to one generation of a catalogue. Once the error that it was renewed has
// been told, by DispError or by DispFailure, the pin must be gone so that the next reader looks
// for the new generation.
TEST_F(DispErrorTest, ARenewedCatalogueToldAnyWayIsReadAnewAfter) {
    Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 1; });
    for (const bool failure : {false, true}) {
        // The pins belong to the whole program and the first turn removes this one, so it is set
        // again for each way of telling.
        CatalogPins::Program().Pin(QStringLiteral("/data/catalog"), QStringLiteral(".mkcatalog-a"));
        RecordError(kErrCatalogRenewed, QStringLiteral("m.p"), QStringLiteral("rebuilt"));
        if (failure)
            (void)qlcModule::DispFailure(globals, QStringLiteral("text"));
        else
            (void)qlcModule::DispError(globals, QStringLiteral("text"), 48);
        // Filled when a pin is found, so a failing check can print the generation that was left
        // behind.
        QString generation;
        EXPECT_FALSE(CatalogPins::Program().Find(QStringLiteral("/data/catalog"), generation))
            << generation.toStdString();
    }
}

}  // namespace
