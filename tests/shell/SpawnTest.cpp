#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "platform/rtx/UtilitySystem.h"
#include "shell/AutoRunList.h"
#include "shell/SetupFileMod.h"

using namespace SetupFileMod;

namespace {

class SpawnTest : public ShellTest::ShellFixture {};

TEST_F(SpawnTest, WaitsForTheProgramAndIgnoresItsExitCode) {
    EXPECT_FALSE(dfSpawn(QStringLiteral("/bin/true")));
    const QString out = Path(QStringLiteral("out"));
    // The file exists on return only because the call waited for the program to end.
    EXPECT_FALSE(dfSpawn(QStringLiteral("/bin/sh"),
                         QStringLiteral("-c \"sleep 0.2; echo done > $0; exit 3\" ") + out));
    EXPECT_EQ(TestFiles::ReadAll(out), QByteArray("done\n"));
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(SpawnTest, QuotedProgramTakesTheRestAfterTheGivenParameters) {
    const QString out = Path(QStringLiteral("out"));
    const QString script =
        Script(QStringLiteral("a b/args.sh"), "printf '%s|' \"$@\" > \"" + out.toUtf8() + "\"");
    EXPECT_FALSE(dfSpawn(u'"' + script + QStringLiteral("\"   two \"three four\""),
                         QStringLiteral("one   ")));
    EXPECT_EQ(TestFiles::ReadAll(out), QByteArray("one|two|three four|"));
    // No closing quote: the whole rest is the file. Unquoted with spaces: the whole line is.
    EXPECT_FALSE(dfSpawn(u'"' + script, QStringLiteral("x")));
    EXPECT_EQ(TestFiles::ReadAll(out), QByteArray("x|"));
    EXPECT_FALSE(dfSpawn(script, QStringLiteral("y")));
    EXPECT_EQ(TestFiles::ReadAll(out), QByteArray("y|"));
}

// Parameters are arguments, never a command interpreter's input.
TEST_F(SpawnTest, ParametersAreNotInterpreted) {
    const QString out = Path(QStringLiteral("out"));
    const QString script =
        Script(QStringLiteral("args.sh"), "printf '%s|' \"$@\" > \"" + out.toUtf8() + "\"");
    EXPECT_FALSE(dfSpawn(script, QStringLiteral("a;touch${IFS}pwned $(id) `id` |x")));
    EXPECT_EQ(TestFiles::ReadAll(out), QByteArray("a;touch${IFS}pwned|$(id)|`id`||x|"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("pwned"))));
}

TEST_F(SpawnTest, WorkingFolderAndBareNames) {
    const QString out = Path(QStringLiteral("out"));
    Script(QStringLiteral("bin/here.sh"), "pwd > \"" + out.toUtf8() + "\"");
    EXPECT_FALSE(dfSpawn(QStringLiteral("here.sh"), QString(), Path(QStringLiteral("bin"))));
    EXPECT_EQ(TestFiles::ReadAll(out).trimmed(),
              QFileInfo(Path(QStringLiteral("bin"))).canonicalFilePath().toUtf8());
    // A bare name not in the folder is looked up on the search path.
    EXPECT_FALSE(dfSpawn(QStringLiteral("true")));
    // Back-slashed paths read as folders.
    EXPECT_FALSE(dfSpawn(QStringLiteral("\\bin\\true")));
}

// An autorun entry "KXW=bin/prog": the program is found once, relative to the shell's folder,
// and runs in its own folder; a working folder that holds the same names plays no part.
TEST_F(SpawnTest, ARelativeProgramWithAFolderIsFoundOnce) {
    const QString out = Path(QStringLiteral("out"));
    Script(QStringLiteral("shell/bin/prog.sh"), "pwd > \"" + out.toUtf8() + "\"");
    Script(QStringLiteral("work/bin/prog.sh"), "echo theirs > \"" + out.toUtf8() + "\"");
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Path(QStringLiteral("work"))));
    SetProgramFolder(Path(QStringLiteral("shell")));
    QString program;
    QString parameters;
    KxRtxOle::Utility::CommandSplit(QStringLiteral("bin/prog.sh"), program, parameters);
    const bool failed = dfSpawn(program, parameters, AutoRunList::ProgramFolder(program));
    const QString failure = dfErrorGet().ErrDescription;
    // A bare name with a relative working folder: in that folder under the shell's.
    EXPECT_FALSE(dfSpawn(QStringLiteral("prog.sh"), QString(), QStringLiteral("bin")));
    SetProgramFolder(QString());
    ASSERT_TRUE(QDir::setCurrent(was));
    EXPECT_FALSE(failed) << failure.toStdString();
    EXPECT_EQ(TestFiles::ReadAll(out).trimmed(),
              QFileInfo(Path(QStringLiteral("shell/bin"))).canonicalFilePath().toUtf8());
}

TEST_F(SpawnTest, NoWaitReturnsOnceStarted) {
    EXPECT_FALSE(dfSpawn(QStringLiteral("/bin/true"), QString(), QString(), true));
    EXPECT_TRUE(dfSpawn(QStringLiteral("/nonexistent/prog"), QString(), QString(), true));
}

// The shell's windows and timers keep answering for as long as a started program is waited for:
// the program asks three times, one after the other, and goes on only once the shell has
// answered each (it gives up after ten seconds of asking, and tells so).
TEST_F(SpawnTest, TheShellKeepsAnsweringWhileItWaits) {
    const QString asked = Path(QStringLiteral("asked"));
    const QString answered = Path(QStringLiteral("answered"));
    const QString out = Path(QStringLiteral("out"));
    const QString program =
        Script(QStringLiteral("waits.sh"),
               "for k in 1 2 3; do echo $k > \"$1\"; i=0; a=; "
               "while [ \"$a\" != $k ] && [ $i -lt 200 ]; do "
               "i=$((i+1)); sleep 0.05; a=; { read -r a < \"$2\"; } 2>/dev/null; done; "
               "if [ \"$a\" != $k ]; then echo \"blocked at $k\" > \"$3\"; exit 0; fi; done; "
               "echo answered > \"$3\"");
    // The shell's side: each question answered as the shell's timer comes round.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QByteArray question = TestFiles::ReadAll(asked);
        if (!question.isEmpty() && TestFiles::ReadAll(answered) != question)
            (void)TestFiles::WriteAll(answered, question);
    });
    timer.start(10);
    EXPECT_FALSE(dfSpawn(program, u'"' + asked + QStringLiteral("\" \"") + answered +
                                      QStringLiteral("\" \"") + out + u'"'));
    EXPECT_EQ(TestFiles::ReadAll(out), QByteArray("answered\n"));
}

// A document starts by its association, here the desktop's opener, as a program would: waited
// for unless told not to, the document handed whole as one word (a name like an option too).
TEST_F(SpawnTest, ADocumentOpensByItsAssociation) {
    const QString out = Path(QStringLiteral("opened"));
    Script(QStringLiteral("search-path/xdg-open"),
           "sleep 0.2; printf '%s|' \"$@\" > \"" + out.toUtf8() + "\"");
    const QString document = Path(QStringLiteral("orari della sala.txt"));
    ASSERT_TRUE(TestFiles::WriteAll(document, "Aperta dalle 9 alle 19.\n"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("docs"))));
    ASSERT_TRUE(TestFiles::WriteAll(Path(QStringLiteral("docs/-elenco.html")), "<p>x</p>"));
    struct Case {
        QString command;
        QString folder;
        QByteArray opened;
    };
    const Case cases[] = {
        {document, QString(), document.toUtf8() + '|'},
        {u'"' + document + u'"', QString(), document.toUtf8() + '|'},
        {QStringLiteral("orari della sala.txt"), dir_.path(), document.toUtf8() + '|'},
        {QStringLiteral("-elenco.html"), Path(QStringLiteral("docs")),
         Path(QStringLiteral("docs/-elenco.html")).toUtf8() + '|'},
    };
    for (const Case& c : cases) {
        QFile::remove(out);
        // The opener has written its file on return only because the call waited for it.
        EXPECT_FALSE(dfSpawn(c.command, QString(), c.folder))
            << dfErrorGet().ErrDescription.toStdString();
        EXPECT_EQ(TestFiles::ReadAll(out), c.opened) << c.command.toStdString();
    }
    // Not waited for: the opener still opens it.
    QFile::remove(out);
    EXPECT_FALSE(dfSpawn(document, QString(), QString(), true));
    for (int i = 0; i < 200 && !QFileInfo::exists(out); ++i)
        QThread::msleep(50);
    EXPECT_EQ(TestFiles::ReadAll(out), document.toUtf8() + '|');
    EXPECT_TRUE(boxes_.isEmpty());

    // Without an opener the document has no association that works.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("search-path/xdg-open"))));
    EXPECT_TRUE(dfSpawn(document));
    EXPECT_EQ(dfErrorGet().ErrNumber, 20000);
    EXPECT_EQ(dfErrorGet().ErrDescription,
              QStringLiteral("Nessuna associazione valida.\r\nImpossibile eseguire il processo ") +
                  document + u'.');
}

TEST_F(SpawnTest, RefusedStartsRecorded) {
    // An opener is there, and is handed nothing: a folder is no document.
    const QString opened = Path(QStringLiteral("opened"));
    Script(QStringLiteral("search-path/xdg-open"),
           "printf '%s|' \"$@\" > \"" + opened.toUtf8() + "\"");
    // A program that cannot start (its interpreter is missing) is a program still, refused as
    // such: no association is missing.
    const QString broken = Path(QStringLiteral("broken.sh"));
    ASSERT_TRUE(TestFiles::WriteAll(broken, "#!/nonexistent/interpreter\nexit 0\n"));
    ASSERT_TRUE(
        QFile(broken).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    struct Case {
        QString command;
        QString folder;
        const char* reason;
    };
    const Case cases[] = {
        {QStringLiteral("/nonexistent/prog"), QString(), "File non trovato."},
        {QStringLiteral("no-such-program-here"), QString(), "File non trovato."},
        {QString(), QString(), "File non trovato."},
        {dir_.path(), QString(), "Accesso negato."},
        {broken, QString(), "Accesso negato."},
        {QStringLiteral("/bin/true"), Path(QStringLiteral("missing")), "File non trovato."},
    };
    for (const Case& c : cases) {
        dfErrorSet(0, QString(), QString());
        EXPECT_TRUE(dfSpawn(c.command, QString(), c.folder)) << c.command.toStdString();
        EXPECT_EQ(dfErrorGet().ErrNumber, 20000);
        EXPECT_EQ(dfErrorGet().ErrDescription,
                  QString::fromUtf8(c.reason) +
                      QStringLiteral("\r\nImpossibile eseguire il processo ") + c.command + u'.');
        EXPECT_EQ(dfErrorGet().ErrSource, QStringLiteral("SetupFileMod.dfSpawn"));
    }
    EXPECT_FALSE(QFileInfo::exists(opened)) << TestFiles::ReadAll(opened).toStdString();
    EXPECT_TRUE(boxes_.isEmpty());
}

}  // namespace
