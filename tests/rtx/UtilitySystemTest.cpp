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
    EXPECT_GE(static_cast<qint32>(second - first), 0);
}

TEST(WorkstationLock, PortAndDefault) {
    EXPECT_FALSE(U::WorkstationLock(false));
    QList<bool> calls;
    U::SetWorkstationLockHandler([&](bool release) {
        calls << release;
        return release;  // releasing "fails" so the flag is seen to pass through
    });
    EXPECT_FALSE(U::WorkstationLock(false));
    EXPECT_TRUE(U::WorkstationLock(true));
    EXPECT_EQ(calls, (QList<bool>{false, true}));
    U::SetWorkstationLockHandler({});
    EXPECT_FALSE(U::WorkstationLock(true));
}

TEST(SetDefaultPrinter, PortAndDefault) {
    EXPECT_FALSE(U::SetDefaultPrinter("HP", "driver", "lpt1"));
    QString seen;
    U::SetDefaultPrinterHandler([&](const QString& device, const QString&, const QString&) {
        seen = device;
        return false;
    });
    EXPECT_FALSE(U::SetDefaultPrinter("HP", "driver", "lpt1"));
    EXPECT_EQ(seen, QStringLiteral("HP"));
    U::SetDefaultPrinterHandler({});
}

TEST(HelpShow, FailsWithoutAViewer) {
    U::ErrorClear();
    EXPECT_TRUE(U::HelpShow("help.chm", 0, "SETOPS.HTM"));
    EXPECT_EQ(U::LastErrorNumber(), 20000);
    QStringList seen;
    U::SetHelpHandler([&](const QString& file, qint32 topic, const QString& page, const QString&) {
        seen << file << QString::number(topic) << page;
        return false;
    });
    EXPECT_FALSE(U::HelpShow("help.chm", 0, "SETOPS.HTM"));
    EXPECT_EQ(seen, (QStringList{"help.chm", "0", "SETOPS.HTM"}));
    U::SetHelpHandler({});
}

TEST(UserAndMachine, AreKnown) {
    EXPECT_FALSE(U::UserName().isEmpty());
    EXPECT_FALSE(U::ComputerName().isEmpty());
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
    const QStringList made = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(made, (QStringList{"$(touch${IFS}pwned)", "';touch'", "a b", "xy"}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned")));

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
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ncp \"$1\" copied.ini\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    QFile ini(dir.filePath("CONFIG.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    ASSERT_FALSE(U::RunProgram(script, QStringLiteral("CONFIG.INI")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("copied.ini")));
}

TEST(RunProgram, WaitingDisablesTheOwner) {
    QObject owner;
    owner.setProperty("enabled", true);
    U::RunOptions options;
    options.owner = &owner;
    ASSERT_FALSE(U::RunProgram(QStringLiteral("true"), QString(), options));
    EXPECT_TRUE(owner.property("enabled").toBool());
}

TEST(RunProgram, FailuresAndDocuments) {
    U::ErrorClear();
    EXPECT_TRUE(U::RunProgram(QString(), QString()));
    EXPECT_EQ(U::LastErrorNumber(), 5);
    EXPECT_TRUE(U::RunProgram(QStringLiteral("/no/such/program-qr"), QString()));
    EXPECT_EQ(U::LastErrorNumber(), 53);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile doc(dir.filePath("page.htm"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    QStringList opened;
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
