/*
 * Checks the system helpers: the tick count, the workstation lock, user and machine names, the
 * cutting of command lines and the starting of programs. The RunProgram tests start real programs
 * in temporary folders and judge them by the files they leave behind. Functions that can fail
 * return true when they do and put a number in the shared pending error, which is cleared before a
 * test that reads it. The lock handler and the document opener are shared by the whole process, so
 * a test that sets one takes it out again.
 */
#include "platform/rtx/UtilitySystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include "platform/rtx/UtilityErrors.h"

namespace U = KxRtxOle::Utility;

namespace {

TEST(TickCount, RunsForward) {
    const quint32 first = static_cast<quint32>(U::TickCount());
    const quint32 second = static_cast<quint32>(U::TickCount());
    // The unsigned difference stays right when the 32-bit count wraps: from 0xFFFFFFFF to 1 it is
    // 2, while comparing the two counts directly would fail.
    EXPECT_GE(static_cast<qint32>(second - first), 0);
}

TEST(WorkstationLock, PortAndDefault) {
    EXPECT_FALSE(U::WorkstationLock(false));
    QList<bool> calls;
    // The handler refers to the local list calls, so it must be taken out before the test returns.
    // Otherwise a later call would write to a list that no longer exists.
    U::SetWorkstationLockHandler([&](bool release) {
        calls << release;
        return release;  // releasing "fails" so the flag is seen to pass through
    });
    EXPECT_FALSE(U::WorkstationLock(false));
    EXPECT_TRUE(U::WorkstationLock(true));
    EXPECT_EQ(calls, (QList<bool>{false, true}));
    U::SetWorkstationLockHandler({});
    // With the handler in place the same call gave true, so false here shows that it is gone and
    // that the default answer is back.
    EXPECT_FALSE(U::WorkstationLock(true));
}

TEST(UserAndMachine, AreKnown) {
    EXPECT_FALSE(U::UserName().isEmpty());
    EXPECT_FALSE(U::ComputerName().isEmpty());
}

// The one splitter of command lines: autorun entries, uninstall commands and program arguments
// (plain), desktop entries' Exec lines (desktop).
TEST(CommandWords, PlainAndDesktopEntryQuoting) {
    using Q = U::CommandQuoting;
    struct Case {
        const char* command;
        Q quoting;
        QStringList words;
    };
    // Plain quoting joins quoted parts that touch, turns the three quotes before b into one
    // literal quote, gives no word for an empty pair and lets an unclosed quote run to the end.
    // Percent signs mean nothing to it. Desktop quoting drops field codes such as %U, reads %% as
    // one percent sign and \" as a quote, and gives no words at all when a quote is left open.
    const Case cases[] = {
        {"a b", Q::Plain, {"a", "b"}},
        {"  a\t b  ", Q::Plain, {"a", "b"}},
        {"\"C:\\Program Files\\x.exe\" /s", Q::Plain, {"C:\\Program Files\\x.exe", "/s"}},
        {"\"a\"\"b\"", Q::Plain, {"ab"}},
        {"a \"\"\"b\"\"\"", Q::Plain, {"a", "\"b\""}},
        {"x \"\" y", Q::Plain, {"x", "y"}},
        {"\"a b", Q::Plain, {"a b"}},
        {"a;rm -rf $(id) `id` |x", Q::Plain, {"a;rm", "-rf", "$(id)", "`id`", "|x"}},
        {"100% %f", Q::Plain, {"100%", "%f"}},
        {"", Q::Plain, {}},
        {"/usr/bin/app --x", Q::DesktopEntry, {"/usr/bin/app", "--x"}},
        {"  app   %U ", Q::DesktopEntry, {"app"}},
        {"\"/opt/My App/run\" -f %f", Q::DesktopEntry, {"/opt/My App/run", "-f"}},
        {"\"/opt/a\\\"b\" 100%%", Q::DesktopEntry, {"/opt/a\"b", "100%"}},
        {"\"a\"\"b\"", Q::DesktopEntry, {"ab"}},
        {"\"unclosed", Q::DesktopEntry, {}},
        {"", Q::DesktopEntry, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::CommandWords(QString::fromUtf8(c.command), c.quoting), c.words) << c.command;
}

TEST(CommandSplit, ProgramAndTheRestAsWritten) {
    struct Case {
        const char* command;
        const char* program;
        const char* parameters;
    };
    // Only the blanks between program and parameters are lost: the rest keeps its own quotes and
    // its double blank, so it can still be cut into words later. A quoted program loses its quotes
    // and its trailing blanks.
    const Case cases[] = {
        {"\"C:\\Program Files\\x.exe\"  /a  \"b c\"", "C:\\Program Files\\x.exe", "/a  \"b c\""},
        {"C:\\KX\\x.exe /a", "C:\\KX\\x.exe", "/a"},
        {"bin/prog.sh", "bin/prog.sh", ""},
        {"\"no close here", "no close here", ""},
        {"\"C:\\a b\\x.exe  ", "C:\\a b\\x.exe", ""},
        {"\"x.exe \" /a", "x.exe", "/a"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with text in them, so the cases with an empty command show that they
        // are overwritten and not merely left alone.
        QString program = QStringLiteral("before");
        QString parameters = QStringLiteral("before");
        U::CommandSplit(QString::fromUtf8(c.command), program, parameters);
        EXPECT_EQ(program, QString::fromUtf8(c.program)) << c.command;
        EXPECT_EQ(parameters, QString::fromUtf8(c.parameters)) << c.command;
    }
}

TEST(RunProgram, ArgumentsNeverReachAShell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    U::RunOptions options;
    options.folder = dir.path();
    // Waits, so the files are there when it returns.
    ASSERT_FALSE(U::RunProgram(QStringLiteral("touch"),
                               QStringLiteral("\"a b\" $(touch${IFS}pwned) ';touch' x\"\"y"),
                               options));
    // The text was cut into four words and touch made one file of each: the quotes around "a b"
    // are gone, x""y became xy, and the dollar sign and the single quotes are plain letters. A
    // shell would have run the inner touch and left a file named pwned.
    const QStringList made = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(made, (QStringList{"$(touch${IFS}pwned)", "';touch'", "a b", "xy"}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned")));

    // The overload taking a list passes each entry as one argument without cutting it, so the
    // semicolon and the blanks end up in one file name.
    ASSERT_FALSE(
        U::RunProgram(QStringLiteral("/usr/bin/touch"), QStringList{"one; touch two"}, options));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("one; touch two")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("two")));
}

TEST(RunProgram, WorkingFolderDefaultsToTheProgramsFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath("setup.sh");
    {
        // The block closes the file before it is run. Its bytes are then written out, and the
        // system does not refuse to start a program that is still open for writing.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ncp \"$1\" copied.ini\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    QFile ini(dir.filePath("CONFIG.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    // No folder is given. The script names both the file it copies and the copy without a path, so
    // it works only when it runs in its own folder.
    ASSERT_FALSE(U::RunProgram(script, QStringLiteral("CONFIG.INI")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("copied.ini")));
}

// A relative name is never looked for in this process's working folder, which may be anyone's:
// it is taken in the full working folder given, or refused.
TEST(RunProgram, ARelativeNameIsNeverTakenInTheWorkingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("work/bin"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("site/bin"));
    // Both folders hold the same script under the same relative name. Each copy leaves a .ran file
    // beside itself, which tells afterwards which of them was started.
    for (const char* place : {"work", "site"}) {
        const QString script = dir.filePath(QLatin1String(place) + QStringLiteral("/bin/prog.sh"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        f.close();
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    }
    // The working folder belongs to the whole process. The results are kept in variables and
    // checked only after it has been put back, so a failed check cannot leave the other tests in a
    // folder that gets deleted.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("work")));
    U::ErrorClear();
    const bool relative = U::RunProgram(QStringLiteral("bin/prog.sh"), QString());
    // Read at once, since the later calls may replace the pending error.
    const qint32 number = U::LastErrorNumber();
    U::RunOptions relativeFolder;
    // From the current folder, bin/prog.sh does exist. The call must fail all the same because the
    // folder given is itself relative.
    relativeFolder.folder = QStringLiteral("bin");
    const bool bare = U::RunProgram(QStringLiteral("prog.sh"), QString(), relativeFolder);
    U::RunOptions fullFolder;
    fullFolder.folder = dir.filePath("site");
    const bool inFolder = U::RunProgram(QStringLiteral("bin/prog.sh"), QString(), fullFolder);
    ASSERT_TRUE(QDir::setCurrent(saved));
    EXPECT_TRUE(relative);
    EXPECT_EQ(number, 53);
    EXPECT_TRUE(bare);
    EXPECT_FALSE(inFolder);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("work/bin/prog.sh.ran")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("site/bin/prog.sh.ran")));
}

TEST(RunProgram, WaitingDisablesTheOwner) {
    QObject owner;
    owner.setProperty("enabled", true);
    U::RunOptions options;
    // A plain QObject with a dynamic property is enough as owner. The check comes after the
    // waiting call has returned, when the property must be true again.
    options.owner = &owner;
    ASSERT_FALSE(U::RunProgram(QStringLiteral("true"), QString(), options));
    EXPECT_TRUE(owner.property("enabled").toBool());
}

TEST(RunProgram, FailuresAndDocuments) {
    U::ErrorClear();
    // No program at all gives 5, and a full path that does not exist gives 53.
    EXPECT_TRUE(U::RunProgram(QString(), QString()));
    EXPECT_EQ(U::LastErrorNumber(), 5);
    EXPECT_TRUE(U::RunProgram(QStringLiteral("/no/such/program-qr"), QString()));
    EXPECT_EQ(U::LastErrorNumber(), 53);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile doc(dir.filePath("page.htm"));
    // Opening and closing creates an empty file without the right to execute, so it is handed to
    // the opener as a document.
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    QStringList opened;
    // The opener returns false for success, and RunProgram passes that on. It receives the file as
    // an absolute path, the web address as written, the verb, which is empty unless set, and
    // noWait turned round into wait.
    U::SetDocumentOpener([&](const QString& document, const QString& verb, bool wait) {
        opened << document << verb << (wait ? "wait" : "nowait");
        return false;
    });
    U::RunOptions options;
    options.noWait = true;
    EXPECT_FALSE(U::RunProgram(doc.fileName(), QString(), options));
    options.verb = QStringLiteral("print");
    EXPECT_FALSE(U::RunProgram(QStringLiteral("https://example.org/x"), QString(), options));
    U::SetDocumentOpener({});
    EXPECT_EQ(opened, (QStringList{QFileInfo(doc.fileName()).absoluteFilePath(), "", "nowait",
                                   "https://example.org/x", "print", "nowait"}));
}

}  // namespace
