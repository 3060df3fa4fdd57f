/*
 * Checks the log writer on real files in a temporary folder, with a clock that the tests set.
 * OpenLogFile chooses a file and records it in the Kxlog.cfg of its folder, a later call can
 * continue the recorded file, and WriteLine appends to the name returned. The state argument works
 * both ways: 1 asks for a new file and 0 for the current one, and afterwards it tells whether a
 * new file was started, so the tests set it again before a call that depends on it. WriteLine and
 * LogFileInfo return true on failure, which is why success is checked with EXPECT_FALSE or
 * ASSERT_FALSE.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/rtx/UtilityErrors.h"
#include "platform/ui/LogWriter.h"

namespace {

// Uses EXPECT_ because ASSERT_ cannot stand in a function that returns a value. If the file does
// not open, the failure is noted and the result is empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Made anew for each test, so each one begins with an empty folder and the clock at the same
// moment.
class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writer.SetLogDir(dir.path());
        // The lambda reads the member at each call, so a test moves time just by assigning to now.
        writer.SetClock([this] { return now; });
    }

    // Declared before the writer and so destroyed after it: the folder is still there while the
    // writer goes away.
    QTemporaryDir dir;
    LogWriter writer;
    // Appears in the expected texts as 20240506-103000 in file names and as
    // 2024-05-06T10:30:00.000 in a log's first line.
    QDateTime now{QDate(2024, 5, 6), QTime(10, 30, 0)};
};

// An empty section adds no level of its own: the result is QR below the log folder, not an empty
// folder name in between.
TEST_F(LogWriterTest, DefaultDirNestsSectionAndApp) {
    EXPECT_EQ(writer.DefaultDir({}, QStringLiteral("QR")), dir.filePath(QStringLiteral("QR")));
    EXPECT_EQ(writer.DefaultDir(QStringLiteral("S"), QStringLiteral("Default")),
              dir.filePath(QStringLiteral("S/Default")));
}

TEST_F(LogWriterTest, NewFileIsStartedAndRecorded) {
    // The backslash is accepted as a separator. The last part, QR_LOG, is both the start of the
    // file's name and the key of its line in Kxlog.cfg.
    const QString base = writer.DefaultDir({}, QStringLiteral("QR")) + QStringLiteral("\\QR_LOG");
    qint32 state = 1;
    const QString name = writer.OpenLogFile({}, {}, state, 0, 0, base, 0);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(state, 1);
    EXPECT_EQ(name, dir.filePath(QStringLiteral("QR/QR_LOG_20240506-103000.log")));
    EXPECT_TRUE(ReadAll(name).startsWith("#KXLOG created=2024-05-06T10:30:00.000"));
    EXPECT_TRUE(ReadAll(dir.filePath(QStringLiteral("QR/Kxlog.cfg")))
                    .contains("QR_LOG=QR_LOG_20240506-103000.log\n"));

    // The time given is that of the test's clock, not the moment at which the file system made the
    // file.
    QDateTime created;
    ASSERT_FALSE(writer.LogFileInfo(name, created));
    EXPECT_EQ(created, now);
}

TEST_F(LogWriterTest, CurrentFileIsContinued) {
    const QString base = dir.filePath(QStringLiteral("QR/QR_LOG"));
    qint32 state = 1;
    const QString first = writer.OpenLogFile({}, {}, state, 0, 0, base, 0);
    // Two days later the file stamped 6 May is still the current one: the date alone does not
    // start a new log here.
    now = now.addDays(2);
    state = 0;
    EXPECT_EQ(writer.OpenLogFile({}, {}, state, 0, 0, base, 0), first);
    EXPECT_EQ(state, 0);
}

// A damaged configuration line names a file of the folder that is no log (the configuration
// itself, a page): a new file starts, and the file named keeps its bytes.
TEST_F(LogWriterTest, OnlyALogFileIsContinued) {
    const QString folder = dir.filePath(QStringLiteral("QR"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString other = folder + QStringLiteral("/notes.txt");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept\n");
    file.close();
    for (const char* named : {"Kxlog.cfg", "notes.txt"}) {
        SCOPED_TRACE(named);
        QFile cfg(folder + QStringLiteral("/Kxlog.cfg"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // No base path is passed below, so the line is looked up under the application's name, QR.
        cfg.write(QByteArray("QR=") + named + "\n");
        cfg.close();
        qint32 state = 0;
        const QString name =
            writer.OpenLogFile(QStringLiteral("QR"), QStringLiteral("QR"), state, 0, 0, {}, 0);
        EXPECT_EQ(state, 1);
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("QR_")))
            << name.toStdString();
        // Writes to the name just returned, so that the checks below can tell whether the line
        // ended up in one of the two other files.
        EXPECT_FALSE(writer.WriteLine(name, QStringLiteral("QROVE"), QStringLiteral("text"), 0, 4,
                                      QStringLiteral("LOGON"), 0, {}, {}, {}));
        EXPECT_EQ(ReadAll(other), "kept\n");
        const QByteArray kept = ReadAll(folder + QStringLiteral("/Kxlog.cfg"));
        // The line break before QR= shows that the new record stands on a line of its own. QROVE
        // is the program name in the log line, so finding it here would mean that the line went
        // into the configuration.
        EXPECT_TRUE(kept.contains("\nQR=QR_20240506-") && !kept.contains("QROVE"))
            << kept.toStdString();
        // Gives the second round another time stamp, hence another name than the log of the first.
        now = now.addSecs(1);
    }
}

// A link planted at the current log's name (or at a log named outright) is neither continued
// nor written through: a new file starts, and what the link leads to keeps its bytes.
TEST_F(LogWriterTest, ALinkAtTheLogIsNeverWrittenThrough) {
    const QString base = dir.filePath(QStringLiteral("QR/QR_LOG"));
    qint32 state = 1;
    const QString first = writer.OpenLogFile({}, {}, state, 0, 0, base, 0);
    ASSERT_FALSE(first.isEmpty());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("kept\n");
    target.close();
    const QString named = dir.filePath(QStringLiteral("QROVE.LOG"));
    for (const QString& link : {first, named}) {
        // The first log exists and must go before a link can take its name. The second name is
        // still free, so remove() fails there and the other half of the condition accepts that.
        ASSERT_TRUE(QFile::remove(link) || !QFile::exists(link));
        ASSERT_TRUE(QFile::link(elsewhere, link));
    }

    now = now.addSecs(1);
    state = 0;
    const QString next = writer.OpenLogFile({}, {}, state, 0, 0, base, 0);
    EXPECT_NE(next, first);
    EXPECT_EQ(state, 1);
    // The clock now stands at 10:30:02, the time expected below in the first line of the restarted
    // logs.
    now = now.addSecs(1);
    state = 0;
    const QString instead = writer.OpenLogFile({}, named, state, 0, 0, {}, 0);
    EXPECT_NE(instead, named);
    // A session that goes on writing a log whose name became a link meanwhile starts the log
    // again at its name, saying so first, and every later line is kept there.
    // The note has its own number (a log file that cannot be used as itself), not the line's.
    for (const QString& link : {first, named}) {
        // The first line meets the link and makes the log start again; the second finds an
        // ordinary file and is simply added.
        for (const char* text : {"text", "later"}) {
            EXPECT_FALSE(writer.WriteLine(link, QStringLiteral("QROVE"), QLatin1String(text), 0, 4,
                                          QStringLiteral("LOGON"), 20066, {}, {}, {}));
        }
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        const QList<QByteArray> lines = ReadAll(link).split('\n');
        // Four lines give five parts: the heading, the note, "text", "later" and the empty rest
        // after the last line break.
        ASSERT_EQ(lines.size(), 5) << link.toStdString();
        EXPECT_TRUE(lines[0].startsWith("#KXLOG created=2024-05-06T10:30:02"));
        EXPECT_TRUE(lines[1].contains("\tE\t4\tLogWriter.WriteLine\t75\t")) << lines[1].data();
        EXPECT_TRUE(lines[2].contains("\tLOGON\t20066\t"));
        EXPECT_TRUE(
            lines[1].endsWith("sostituito da un collegamento o da un file speciale: il "
                              "log ricomincia qui."));
        EXPECT_TRUE(lines[2].endsWith("\ttext"));
        EXPECT_TRUE(lines[3].endsWith("\tlater"));
    }
    EXPECT_FALSE(writer.WriteLine(next, QStringLiteral("QROVE"), QStringLiteral("text"), 0, 4,
                                  QStringLiteral("LOGON"), 0, {}, {}, {}));
    EXPECT_EQ(ReadAll(elsewhere), "kept\n");
    // A folder at the name is no log to clear.
    const QString folder = dir.filePath(QStringLiteral("folder.log"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // True means failure: a folder cannot be replaced as a link is, and it must still be there
    // afterwards.
    EXPECT_TRUE(writer.WriteLine(folder, QStringLiteral("QROVE"), QStringLiteral("text"), 0, 4,
                                 QStringLiteral("LOGON"), 0, {}, {}, {}));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// State 0 asks for the current file, but neither the folder D nor a record exists yet, so the call
// makes a file and changes state to 1.
TEST_F(LogWriterTest, WithoutCurrentFileANewOneStarts) {
    qint32 state = 0;
    const QString name =
        writer.OpenLogFile({}, {}, state, 0, 0, dir.filePath(QStringLiteral("D/Default")), 0);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(state, 1);
}

TEST_F(LogWriterTest, NewFilesInTheSameSecondDoNotCollide) {
    const QString base = dir.filePath(QStringLiteral("QR/QR_LOG"));
    qint32 state = 1;
    const QString a = writer.OpenLogFile({}, {}, state, 0, 0, base, 0);
    state = 1;
    // The clock has not moved, so the plain name is taken and "_2" is added. The last call shows
    // that the record now names this second file.
    const QString b = writer.OpenLogFile({}, {}, state, 0, 0, base, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b.endsWith(QStringLiteral("_20240506-103000_2.log")));
    state = 0;
    EXPECT_EQ(writer.OpenLogFile({}, {}, state, 0, 0, base, 0), b);
}

// When the path given is an existing folder, the file is made inside it and its name begins with
// the application's, QR.
TEST_F(LogWriterTest, FolderLogPathNamesTheFileAfterTheApp) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("profile")));
    qint32 state = 0;
    const QString name = writer.OpenLogFile(
        QStringLiteral("QR"), dir.filePath(QStringLiteral("profile")), state, 0, 0, {}, 0);
    EXPECT_EQ(name, dir.filePath(QStringLiteral("profile/QR_20240506-103000.log")));
}

TEST_F(LogWriterTest, NamedFileIsContinuedUntilReplaced) {
    const QString named = dir.filePath(QStringLiteral("QROVE.LOG"));
    QFile f(named);
    // Leaves an empty file behind: it is continued although it has no #KXLOG line.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qint32 state = 0;
    EXPECT_EQ(writer.OpenLogFile({}, named, state, 0, 0, {}, 0), named);
    EXPECT_EQ(state, 0);
    state = 1;
    // State 1 keeps the stem QROVE but puts the time stamp and ".log" after it. The old file stays
    // on disk, yet the next call with state 0 returns the replacement.
    const QString replaced = writer.OpenLogFile({}, named, state, 0, 0, {}, 0);
    EXPECT_EQ(replaced, dir.filePath(QStringLiteral("QROVE_20240506-103000.log")));
    state = 0;
    EXPECT_EQ(writer.OpenLogFile({}, named, state, 0, 0, {}, 0), replaced);
}

TEST_F(LogWriterTest, RelativePathLiesUnderLogDir) {
    qint32 state = 1;
    const QString name =
        writer.OpenLogFile({}, QStringLiteral("logs\\QROVE.LOG"), state, 0, 0, {}, 0);
    EXPECT_EQ(name, dir.filePath(QStringLiteral("logs/QROVE_20240506-103000.log")));
}

TEST_F(LogWriterTest, UnwritableFolderFailsWithPendingError) {
    // An ordinary file stands where a folder is needed, so making the path fails whatever rights
    // the user running the tests has.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Removes any error left from before, so that the number and source checked below come from
    // this call.
    KxRtxOle::Utility::ErrorClear();
    qint32 state = 1;
    EXPECT_TRUE(
        writer.OpenLogFile({}, {}, state, 0, 0, dir.filePath(QStringLiteral("blocker/x/LOG")), 0)
            .isEmpty());
    EXPECT_NE(KxRtxOle::Utility::LastErrorNumber(), 0);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("LogWriter.OpenLogFile"));
}

TEST_F(LogWriterTest, WriteLineLayoutAndMasking) {
    qint32 state = 1;
    const QString name =
        writer.OpenLogFile({}, {}, state, 0, 0, dir.filePath(QStringLiteral("L/Default")), 0);
    // The text holds a line break and a password. The break is written as a newline and a tab, so
    // a continued line cannot be taken for a new entry, which begins with its date.
    ASSERT_FALSE(writer.WriteLine(
        name, QStringLiteral("QROVE"), QStringLiteral("first\r\nsecond /PWD=abc"), 1, 4,
        QStringLiteral("UL-BIBLIO"), 12, {}, QStringLiteral("mario"), QStringLiteral("pc1")));
    const QByteArray text = ReadAll(name);
    EXPECT_TRUE(
        text.contains("2024-05-06 10:30:00.000\tQROVE\tE\t4\tUL-BIBLIO\t12\tmario\tpc1\t\t"
                      "first\n\tsecond /PWD=****\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("abc"));
}

TEST_F(LogWriterTest, WriteLineWithoutFileFails) {
    EXPECT_TRUE(writer.WriteLine({}, QStringLiteral("QROVE"), QStringLiteral("x"), 0, 4, {}, 0, {},
                                 {}, {}));
}

TEST_F(LogWriterTest, FileInfoOfMissingFileFails) {
    QDateTime created;
    EXPECT_TRUE(writer.LogFileInfo(dir.filePath(QStringLiteral("none.log")), created));
}

}  // namespace
