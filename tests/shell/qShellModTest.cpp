/*
 * Runs the shell's Main from start to end against temporary folders, an INI file, a registry store
 * and scripts in place of real programs. A test writes settings and usually an App Paths entry,
 * calls Main, then reads the outcome from what the fake windows and power port recorded, from the
 * message boxes the fixture kept and from marker files the scripts left. Main reads its settings,
 * may run the autorun list, starts the main program, and then may ask for a shut-down.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "platform/power/PowerPort.h"
#include "shell/ShellWindows.h"
#include "shell/qShellMod.h"

using namespace SetupFileMod;

namespace {

class FakeShellWindows final : public ShellWindows {
public:
    void AutoRunStart(const QStringList& lines) override { runs.append(lines); }
    // Returns the preset answer at once, so no dialog blocks the test; the recorded count is what
    // Main made of ShutCount.
    qint32 ShutDown(qint32 shutCount) override {
        counts.append(shutCount);
        return answer;
    }
    void ShowAlert(const QString& text) override { alerts.append(text); }
    void AlertUnload() override { ++unloads; }

    QList<QStringList> runs;
    QList<qint32> counts;
    qint32 answer = 0;
    QStringList alerts;
    int unloads = 0;
};

class FakeShellPower final : public Power::PowerPort {
public:
    // Notes the request and returns false; Main still ends with 0 when it gets that answer.
    bool Reboot() override {
        calls.append(QStringLiteral("Reboot"));
        return false;
    }
    bool PowerOff() override {
        calls.append(QStringLiteral("PowerOff"));
        return false;
    }
    QStringList calls;
};

class qShellModTest : public ShellTest::ShellFixture {
protected:
    void SetUp() override {
        ShellTest::ShellFixture::SetUp();
        context_.Windows = &windows_;
        context_.Power = &power_;
    }

    // Takes only the body of the [QROVE] section, so an empty argument gives a file with the
    // section but no settings.
    void Ini(const QByteArray& qrove) {
        ASSERT_TRUE(
            TestFiles::WriteAll(Path(QStringLiteral("SORBELA.INI")), "[QROVE]\r\n" + qrove));
    }
    // The stand-in main program, found through its App Paths entry as `value` names it.
    void MainProgram(const QString& value) {
        // The script is prog/QRove while the entry usually names prog/QRove.exe: the shell takes
        // the folder from the value and adds the program's name itself.
        Script(QStringLiteral("prog/QRove"),
               "echo ran >> \"" + Path(QStringLiteral("main-ran")).toUtf8() + "\"");
        RegistryWrite(QString::fromLatin1(qShellMod::kAppPathsKey), QString(), value);
    }
    void AutoRunList() {
        RegistryWrite(QStringLiteral("Software\\Kolvern\\KXRun"), QStringLiteral("Uno"),
                      QStringLiteral("KXW=/bin/true"));
    }
    bool mainRan() const { return QFileInfo::exists(Path(QStringLiteral("main-ran"))); }

    FakeShellWindows windows_;
    FakeShellPower power_;
    qShellMod::ShellContext context_;
};

TEST_F(qShellModTest, ShellModeDecidesListAndShutDown) {
    struct Case {
        const char* ini;
        bool autorun;
        qint32 count;  // -1: no shut-down dialog
    };
    // IsShell decides both steps: 0 or absent gives neither, 2 the list alone, and 1, -1 and 3 the
    // list and the dialog. ShutCount is brought into 0 to 30, so 45 becomes 30 and -5 becomes 0;
    // absent it counts as 0, and 2.5 becomes 2.
    const Case cases[] = {
        {"IsShell=0\r\nShutCount=10\r\n", false, -1},
        {"", false, -1},
        {"IsShell=2\r\nShutCount=10\r\n", true, -1},
        {"IsShell=1\r\nShutCount=10\r\n", true, 10},
        {"IsShell=-1\r\n", true, 0},
        {"IsShell=3\r\nShutCount=45\r\n", true, 30},
        {"IsShell=1\r\nShutCount=-5\r\n", true, 0},
        {"IsShell= 1 \r\nShutCount=2.5\r\n", true, 2},
    };
    MainProgram(Path(QStringLiteral("prog/QRove.exe")));
    AutoRunList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Assigning a fresh value clears the records but keeps the object's address, so the
        // pointer held in the context stays valid.
        windows_ = FakeShellWindows();
        // The marker from the previous pass would otherwise make mainRan() true even if this pass
        // started nothing.
        QFile::remove(Path(QStringLiteral("main-ran")));
        Ini(c.ini);
        EXPECT_EQ(qShellMod::Main(context_), 0);
        EXPECT_TRUE(mainRan());
        EXPECT_EQ(windows_.runs.size(), c.autorun ? 1 : 0);
        if (c.count < 0)
            EXPECT_TRUE(windows_.counts.isEmpty());
        else
            EXPECT_EQ(windows_.counts, QList<qint32>{c.count});
        EXPECT_TRUE(windows_.alerts.isEmpty());
    }
    // The records are cleared at the start of a pass, so this sees the last case; the registry
    // value's name and data arrive joined by the arrow.
    EXPECT_EQ(windows_.runs.value(0), QStringList{QStringLiteral("Uno ==> KXW=/bin/true")});
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_TRUE(power_.calls.isEmpty());
}

TEST_F(qShellModTest, ShutDownAnswerGoesToThePowerPort) {
    MainProgram(Path(QStringLiteral("prog/QRove.exe")));
    Ini("IsShell=1\r\nShutCount=5\r\n");
    // The calls add up over the three runs: 0 adds nothing, 1 adds PowerOff and 2 adds Reboot,
    // which gives the two entries in that order.
    for (const qint32 answer : {0, 1, 2}) {
        windows_.answer = answer;
        EXPECT_EQ(qShellMod::Main(context_), 0);
    }
    EXPECT_EQ(power_.calls, (QStringList{QStringLiteral("PowerOff"), QStringLiteral("Reboot")}));
}

TEST_F(qShellModTest, SettingNotANumberStartsNothing) {
    MainProgram(Path(QStringLiteral("prog/QRove.exe")));
    AutoRunList();
    // 40000 is numeric yet refused like text, and a bad ShutCount stops the start even though
    // IsShell=1 is good. Nothing is cleared between passes, since no pass may leave a trace.
    for (const QByteArray& ini :
         {QByteArray("IsShell=uno\r\n"), QByteArray("IsShell=\r\n"),
          QByteArray("IsShell=40000\r\n"), QByteArray("IsShell=1\r\nShutCount=x\r\n")}) {
        SCOPED_TRACE(ini.constData());
        Ini(ini);
        EXPECT_EQ(qShellMod::Main(context_), 0);
        EXPECT_FALSE(mainRan());
        EXPECT_TRUE(windows_.runs.isEmpty());
        EXPECT_TRUE(windows_.counts.isEmpty());
        // Main still returns 0 and shows no box, so the recorded error source is the only sign of
        // why nothing started.
        EXPECT_EQ(dfErrorGet().ErrSource, QStringLiteral("qShellMod.AutoRun"));
    }
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(qShellModTest, AppPathsFolderTakenFromTheValue) {
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const QString before = QDir::currentPath();
    // Quoted: the folder keeps the opening quote, which the start reads as an unclosed quote.
    for (const QString& value :
         {Path(QStringLiteral("prog/QRove.exe")), Path(QStringLiteral("prog\\QRove.exe")),
          u'"' + Path(QStringLiteral("prog/QRove.exe")) + u'"', Path(QStringLiteral("prog"))}) {
        SCOPED_TRACE(value.toStdString());
        QFile::remove(Path(QStringLiteral("main-ran")));
        Ini("IsShell=0\r\n");
        MainProgram(value);
        if (!value.contains(QStringLiteral("QRove.exe"))) {
            // A value without a separator is the folder whole.
            // Relative, it is taken in the shell's own folder, not the working folder.
            RegistryWrite(QString::fromLatin1(qShellMod::kAppPathsKey), QString(),
                          QStringLiteral("prog"));
            SetupFileMod::SetProgramFolder(dir_.path());
            QDir(dir_.path()).mkpath(QStringLiteral("work"));
            // The new working folder has no prog in it, so the start succeeds only if "prog" is
            // resolved against the program folder.
            QDir::setCurrent(Path(QStringLiteral("work")));
        }
        EXPECT_EQ(qShellMod::Main(context_), 0);
        EXPECT_TRUE(mainRan());
        EXPECT_TRUE(boxes_.isEmpty());
    }
    SetupFileMod::SetProgramFolder({});
    QDir::setCurrent(before);
}

// A store that anyone may change is not read: the alert says it was refused and why, not only
// that the path is unknown; the autorun list from it runs nothing.
TEST_F(qShellModTest, ARefusedStoreIsNamedWithItsReason) {
    Ini("IsShell=2\r\n");
    MainProgram(Path(QStringLiteral("prog/QRove.exe")));
    AutoRunList();
    const QString hive =
        WinReg::WinRegistry(KxRtxOle::Utility::RegistryRoot()).HiveFile(WinReg::HKEY_LOCAL_MACHINE);
    // Read and write for owner, group and others is 0666, the mode the alert quotes. The hive file
    // has to exist by now, which is why the registry entries are written first.
    ASSERT_TRUE(QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::WriteGroup |
                                                QFile::ReadOther | QFile::WriteOther));
    // With the store refused the main program cannot be found, so the answers serve the
    // failed-start box and then the lock-down question.
    answers_ = {vbOK, vbNo};
    EXPECT_EQ(qShellMod::Main(context_), 0);
    EXPECT_TRUE(windows_.runs.isEmpty());
    ASSERT_EQ(windows_.alerts.size(), 1);
    EXPECT_EQ(windows_.alerts[0],
              QStringLiteral("Il registro di sistema è stato rifiutato perché il file %1 è "
                             "modificabile da altri utenti (permessi 0666): non viene letto "
                             "finché altri possono cambiarlo.\nNon è stato possibile "
                             "determinare il percorso per Sorbela Rove.")
                  .arg(hive));
    EXPECT_FALSE(mainRan());
}

TEST_F(qShellModTest, MainProgramMissingOffersRestoreAndStartsTheDesktop) {
    const QString desktop =
        Script(QStringLiteral("desktop.sh"),
               "touch \"" + Path(QStringLiteral("desktop-ran")).toUtf8() + "\"");
    Ini("IsShell=1\r\nShutCount=3\r\nDesktop=" + desktop.toUtf8() + "\r\n");
    const QString system = Path(QStringLiteral("SYSTEM.INI"));
    ASSERT_TRUE(TestFiles::WriteAll(system, "[boot]\r\nshell=QRSHELL\r\n"));

    // No App Paths entry: the alert, then "QRove" alone, which is nowhere.
    answers_ = {vbOK, vbNo};
    EXPECT_EQ(qShellMod::Main(context_), 0);
    EXPECT_EQ(windows_.alerts,
              QStringList{QStringLiteral(
                  "Non è stato possibile determinare il percorso per Sorbela Rove.")});
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("Impossibile avviare Sorbela Rove.\r\nFile non "
                                             "trovato.\r\nImpossibile eseguire il processo "
                                             "QRove. [20000] in SetupFileMod.dfSpawn"));
    EXPECT_EQ(boxes_[1].text, QStringLiteral("Si vuole rimuovere la 'blindatura' da questo pc?"));
    // The second button is the default, so a bare Enter means No and leaves the lock-down in
    // place.
    EXPECT_EQ(boxes_[1].style, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(TestFiles::ReadAll(system), QByteArray("[boot]\r\nshell=QRSHELL\r\n"));
    // The shut-down dialog still comes after a failed start, with the count from the INI file.
    EXPECT_EQ(windows_.counts, QList<qint32>{3});
    EXPECT_GE(windows_.unloads, 1);

    // A folder without the program: Yes restores the desktop as the session's shell.
    RegistryWrite(QString::fromLatin1(qShellMod::kAppPathsKey), QString(),
                  Path(QStringLiteral("nowhere/QRove.exe")));
    // Cleared so that the size and indexes below count this run's boxes alone.
    boxes_.clear();
    answers_ = {vbOK, vbYes};
    EXPECT_EQ(qShellMod::Main(context_), 0);
    EXPECT_EQ(boxes_.size(), 2);
    EXPECT_EQ(TestFiles::ReadAll(system), QByteArray("[boot]\r\nshell=EXPLORER.EXE\r\n"));

    // On the NT family the shell says it cannot undo the lock-down and writes nothing.
    ASSERT_TRUE(TestFiles::WriteAll(system, "[boot]\r\nshell=QRSHELL\r\n"));
    context_.PlatformId = qShellMod::VER_PLATFORM_WIN32_NT;
    boxes_.clear();
    // The third answer closes the extra box that appears on this platform after Yes.
    answers_ = {vbOK, vbYes, vbOK};
    EXPECT_EQ(qShellMod::Main(context_), 0);
    ASSERT_EQ(boxes_.size(), 3);
    EXPECT_EQ(boxes_[2].text, QStringLiteral("La blindatura su questo pc non è applicabile da "
                                             "Sorbela. Il sistema operativo è Windows NT."));
    EXPECT_EQ(TestFiles::ReadAll(system), QByteArray("[boot]\r\nshell=QRSHELL\r\n"));
}

TEST_F(qShellModTest, SecondCopyEndsAtOnce) {
    MainProgram(Path(QStringLiteral("prog/QRove.exe")));
    Ini("IsShell=1\r\n");
    QLockFile first(Path(QStringLiteral("QRSHELL.lock")));
    // QLockFile refuses a second holder even within one process, so holding the lock here acts as
    // a first running copy; a timeout of 0 means no waiting.
    ASSERT_TRUE(first.tryLock(0));
    EXPECT_EQ(qShellMod::Main(context_), 1);
    EXPECT_FALSE(mainRan());
    EXPECT_TRUE(windows_.counts.isEmpty());
}

// A first start on a Windows folder that does not exist yet still runs.
TEST_F(qShellModTest, MissingWindowsFolderMade) {
    MainProgram(Path(QStringLiteral("prog/QRove.exe")));
    KxRtxOle::Utility::SetWindowsDir(Path(QStringLiteral("new/windows")));
    // The App Paths entry was written before the Windows folder moved, so the registry root is
    // fixed to the old place; otherwise the entry might not be found.
    KxRtxOle::Utility::SetRegistryRoot(dir_.path() + QStringLiteral("/registry"));
    EXPECT_EQ(qShellMod::Main(context_), 0);
    KxRtxOle::Utility::SetRegistryRoot(QString());
    EXPECT_TRUE(mainRan());
}

}  // namespace
