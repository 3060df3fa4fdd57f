/*
 * Checks how an action argument is split into program, arguments and working folder, and how that
 * program is then started. The fixture logs on, builds a MainFrm and runs small shell scripts that
 * write a file named out in a temporary folder; its presence and content show whether and when the
 * program ran. Message boxes are collected, because a failed or refused start appears there while
 * the call itself returns false.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/qlcModuleShell.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Text after the second separator belongs to the folder, further separators included. When a
// folder follows, a doubled quote in the arguments becomes three, so four quotes become six, while
// a single one stays; with no folder the arguments are left as written.
TEST(ProgramRefTest, SplitAtTheFirstTwoSeparators) {
    const struct {
        const char* arg;
        const char *program, *arguments, *folder;
    } cases[] = {
        {"notepad.exe", "notepad.exe", "", ""},
        {"prog@@a \"\"b\"\" c", "prog", "a \"\"b\"\" c", ""},
        {"prog@@a \"\"b\"\" \"c@@/work", "prog", "a \"\"\"b\"\"\" \"c", "/work"},
        {"prog@@@@/work@@x", "prog", "", "/work@@x"},
        {"prog@@\"\"\"\"@@/w", "prog", "\"\"\"\"\"\"", "/w"},
    };
    for (const auto& c : cases) {
        const qlcModule::ProgramRef ref = qlcModule::ProgramRefSplit(QString::fromLatin1(c.arg));
        EXPECT_EQ(ref.Program, c.program) << c.arg;
        EXPECT_EQ(ref.Arguments, c.arguments) << c.arg;
        EXPECT_EQ(ref.Folder, c.folder) << c.arg;
    }
}

TEST(ProgramRefTest, WindowStyleFromTheFlags) {
    EXPECT_EQ(qlcModule::ShellWindowStyle(0), 1);
    EXPECT_EQ(qlcModule::ShellWindowStyle(ActionFlag::Minimize), 2);
    EXPECT_EQ(qlcModule::ShellWindowStyle(ActionFlag::Maximize), 3);
    // With both flags set, maximize wins.
    EXPECT_EQ(qlcModule::ShellWindowStyle(ActionFlag::Maximize | ActionFlag::Minimize), 3);
}

class ShellApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(QStringLiteral("/bin/sh")))
            GTEST_SKIP() << "no /bin/sh";
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
        frm = std::make_unique<MainFrm>(globals, window);
    }
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // A shell command run in the test's folder.
    ActionRecord Shell(qint32 action, const QString& command) {
        ActionRecord rec;
        rec.Action = action;
        // The folder part makes relative names such as out land in the temporary folder. The
        // command sits inside double quotes, so it should not contain any itself. Both
        // placeholders are filled in one call, so a percent number inside the command is left
        // alone.
        rec.ActionArg = QStringLiteral("/bin/sh@@-c \"%1\"@@%2").arg(command, dir.path());
        return rec;
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    QStringList boxes;
};

TEST_F(ShellApplicationTest, SpawnWaitsForTheProgram) {
    // The delay makes the order visible: a start that did not wait would return before out exists,
    // and opening it would fail.
    ActionRecord rec = Shell(ActionNo::Spawn, QStringLiteral("sleep 0.2; echo done > out"));
    EXPECT_FALSE(qlcModule::ShellApplication(*frm, rec, nullptr));
    QFile out(Path("out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "done\n");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_FALSE(globals.HookBusy);
}

TEST_F(ShellApplicationTest, ShellDoesNotWait) {
    // The program waits for a file that the test makes only after ShellApplication returned:
    // a start that waited would never return (the program gives up after a few seconds).
    ActionRecord rec =
        Shell(ActionNo::Shell, QStringLiteral("i=0; while [ ! -e go ] && [ $i -lt 100 ]; do "
                                              "sleep 0.05; i=$((i+1)); done; echo $i > out"));
    EXPECT_FALSE(qlcModule::ShellApplication(*frm, rec, nullptr));
    EXPECT_FALSE(globals.HookBusy);
    QFile go(Path("go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    // Polls for up to 200 * 50 ms = 10 s, longer than the script's own sleeps of 100 * 0.05 s = 5
    // s.
    for (int i = 0; i < 200 && !QFile::exists(Path("out")); ++i)
        QThread::msleep(50);
    QFile out(Path("out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // A count of 100 would mean the script gave up without seeing go.
    EXPECT_LT(out.readAll().trimmed().toInt(), 100);
}

TEST_F(ShellApplicationTest, AMissingProgramGivesItsMessage) {
    // For both actions a missing program still returns false; the failure shows as one box naming
    // the program, and HookBusy must be down again.
    for (const qint32 action : {ActionNo::Shell, ActionNo::Spawn}) {
        boxes.clear();
        ActionRecord rec;
        rec.Action = action;
        rec.ActionArg = Path("missing-program");
        EXPECT_FALSE(qlcModule::ShellApplication(*frm, rec, nullptr));
        ASSERT_EQ(boxes.size(), 1) << action;
        EXPECT_TRUE(boxes[0].contains("missing-program")) << boxes[0].toStdString();
        EXPECT_FALSE(globals.HookBusy);
    }
}

TEST_F(ShellApplicationTest, AnotherActionStartsNothing) {
    ActionRecord rec = Shell(ActionNo::Menu, QStringLiteral("echo done > out"));
    EXPECT_FALSE(qlcModule::ShellApplication(*frm, rec, nullptr));
    EXPECT_FALSE(QFile::exists(Path("out")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ShellApplicationTest, AnUntrustedPageStartsNothing) {
    ActionRecord rec = Shell(ActionNo::Spawn, QStringLiteral("echo done > out"));
    bool stop = false;
    // From a page, with no trusted link under way.
    EXPECT_FALSE(frm->Configure(rec, true, 0, stop));
    EXPECT_FALSE(QFile::exists(Path("out")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Azione non consentita")) << boxes[0].toStdString();
    // The program's own code may.
    boxes.clear();
    // The same record was refused above; what differs is the second argument. Spawn waits for its
    // program, so out can be looked for as soon as Configure returns.
    EXPECT_FALSE(frm->Configure(rec, false, 0, stop));
    EXPECT_TRUE(QFile::exists(Path("out")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

}  // namespace
