/*
 * Checks two file helpers against temporary folders: TempFileName, which returns the name of a
 * file it has already created, and the debug log writer. The temp-name fixture makes a TEMP folder
 * and enters it in the settings, and tests then swap or remove that setting to reach the failures.
 * Failures show as an empty name with an error number left in Err. The log tests use their own
 * globals and read the resulting file back byte by byte.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleShared.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

class TempFileNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tempDir = dir.filePath(QStringLiteral("TEMP"));
        ASSERT_TRUE(QDir().mkpath(tempDir));
        // The setting ends in a separator on purpose; the folder of the returned name must still
        // equal tempDir.
        settings.SetTempDir(tempDir + u'/');
        globals.Settings = &settings;
        // Err keeps its number between calls, so an old error would satisfy the checks for a
        // non-zero number.
        Err::Clear();
    }

    QTemporaryDir dir;
    QString tempDir;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
};

struct ExtensionCase {
    const char* extension;
    // Regular expression for the whole file name, without its folder.
    const char* pattern;
};

// Joins the folder set-up of the base fixture with the parameter, so the plain TEST_F cases need
// no parameter.
class TempFileNameExtensionTest : public TempFileNameTest,
                                  public ::testing::WithParamInterface<ExtensionCase> {};

// The dot is added when missing: HTM gives a name ending in .HTM, .TMP keeps its single dot, and
// an empty extension leaves no dot at all.
TEST_P(TempFileNameExtensionTest, NameForm) {
    const QString name =
        qlcModule::TempFileName(globals, {}, QString::fromUtf8(GetParam().extension));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(QFileInfo(name).absolutePath(), tempDir);
    const QRegularExpression form(QString::fromUtf8(GetParam().pattern));
    EXPECT_TRUE(form.match(QFileInfo(name).fileName()).hasMatch()) << name.toStdString();
    // The file exists as soon as the name is returned, which keeps the name taken for later calls.
    EXPECT_TRUE(QFile::exists(name));
}

INSTANTIATE_TEST_SUITE_P(Extensions, TempFileNameExtensionTest,
                         ::testing::Values(ExtensionCase{".TMP", "^#QTF[0-9A-F]+\\.TMP$"},
                                           ExtensionCase{"HTM", "^#QTF[0-9A-F]+\\.HTM$"},
                                           ExtensionCase{"", "^#QTF[0-9A-F]+$"}));

TEST_F(TempFileNameTest, NamesInTheSameMillisecondNeverCollide) {
    // Hundreds of names in a row: many share a millisecond tick.
    QSet<QString> names;
    for (int i = 0; i < 500; ++i) {
        const QString name = qlcModule::TempFileName(globals, {}, QStringLiteral(".TMP"));
        ASSERT_FALSE(name.isEmpty());
        ASSERT_TRUE(QFile::exists(name));
        names.insert(name);
    }
    // The set drops duplicates, so a single repeated name would leave 499.
    EXPECT_EQ(names.size(), 500);
}

TEST_F(TempFileNameTest, GivenFolderWithTrailingSeparator) {
    const QString pictures = dir.filePath(QStringLiteral("PICS"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    // A folder passed in takes the place of the one in the settings, and its trailing separator
    // must not be doubled in the name.
    const QString name = qlcModule::TempFileName(globals, pictures + u'/', QStringLiteral(".JPG"));
    EXPECT_TRUE(name.startsWith(pictures + QStringLiteral("/#QTF"))) << name.toStdString();
    EXPECT_FALSE(name.contains(QStringLiteral("//")));
}

TEST_F(TempFileNameTest, NoTempFolderFailsWithoutFallingBackToTheSystemFolder) {
    settings.SetTempDir({});
    EXPECT_TRUE(qlcModule::TempFileName(globals, {}, QStringLiteral(".TMP")).isEmpty());
    EXPECT_NE(Err::Number(), 0);
    globals.Settings = nullptr;
    // Needed between the two halves: without it the error from the empty setting would still be
    // there and hide a missing one from the null settings.
    Err::Clear();
    EXPECT_TRUE(qlcModule::TempFileName(globals, {}, QStringLiteral(".TMP")).isEmpty());
    EXPECT_NE(Err::Number(), 0);
}

TEST_F(TempFileNameTest, MissingFolderRaisesTheError) {
    // This folder is named but not created, so the call must fail rather than make it.
    settings.SetTempDir(dir.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(qlcModule::TempFileName(globals, {}, QStringLiteral(".TMP")).isEmpty());
    EXPECT_NE(Err::Number(), 0);
}

TEST(DebugLogWriteTest, AppendsLinesWithCrLfAndMasksSecrets) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qlcGlobals globals;
    globals.ProgramPath = dir.path();
    globals.Log.Writer().SetLogDir(dir.filePath(QStringLiteral("logs")));
    // No log has been started, so this line is dropped and must be absent from the bytes compared
    // below.
    qlcModule::DebugLogWrite(globals, QStringLiteral("before the start: lost"));
    qlcModule::DebugLogStart(globals);
    qlcModule::DebugLogWrite(globals, QStringLiteral("QRUN:TITLE::BIBLIO::0"));
    qlcModule::DebugLogWrite(globals, QStringLiteral("QEX:LOGIN /PWD=segreto"));
    // In the default log folder, beside the activity logs, under a name of its own.
    EXPECT_EQ(QFileInfo(globals.DebugLogFile).absolutePath(),
              QFileInfo(dir.filePath(QStringLiteral("logs/QR"))).absoluteFilePath());
    EXPECT_TRUE(
        QFileInfo(globals.DebugLogFile).fileName().startsWith(QStringLiteral("QROVEDEBUG_")));
    QFile log(globals.DebugLogFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each line ends in CR LF, and the value after /PWD= becomes four asterisks whatever its
    // length, here seven letters. The file is opened without text mode so that the line ends are
    // compared as written.
    EXPECT_EQ(log.readAll(), QByteArray("QRUN:TITLE::BIBLIO::0\r\nQEX:LOGIN /PWD=****\r\n"));
    // The program folder holds the logs folder but no loose file, so nothing was written beside
    // the program.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// A link planted at the debug log's name (it lies in a shared log folder) is not written
// through: what it leads to keeps its bytes, and the lines are lost rather than sent there.
TEST(DebugLogWriteTest, ALinkAtTheDebugLogIsNotWrittenThrough) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("kept\n");
    target.close();
    qlcGlobals globals;
    // The name is set directly instead of through DebugLogStart, so that the link can be put in
    // place before the first write.
    globals.DebugLogFile = dir.filePath(QStringLiteral("QROVEDEBUG.log"));
    ASSERT_TRUE(QFile::link(elsewhere, globals.DebugLogFile));
    qlcModule::DebugLogWrite(globals, QStringLiteral("QRUN:TITLE::BIBLIO::0"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("kept\n"));
    // The link itself must also survive: the write may not replace it with a file of its own.
    EXPECT_TRUE(QFileInfo(globals.DebugLogFile).isSymLink());
}

TEST(DebugLogWriteTest, UnwritableFolderIsIgnored) {
    qlcGlobals globals;
    // On Linux no folder can be created under /proc, so opening this file fails even for a
    // privileged user.
    globals.DebugLogFile = QStringLiteral("/proc/no-such-folder/QROVEDEBUG.log");
    qlcModule::DebugLogWrite(globals, QStringLiteral("lost"));
    // Getting here is the whole check: a failed log write must return quietly and not disturb the
    // caller.
    SUCCEED();
}

}  // namespace
