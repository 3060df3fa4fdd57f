#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "client/startup/ClientSetupForm.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Logon.h"

namespace {

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// What the dialog shows for the section as found: the values read, or the defaults of those a
// hand edit spoiled, and the count-down within its 0-30 seconds.
TEST(ClientSetupFormTest, ReadsTheSectionAndShowsDefaultsForWhatItCannotRead) {
    struct Case {
        const char* ini;
        qint32 isShell;
        qint32 shutCount;
        bool firstRun;
    };
    const Case cases[] = {
        {"", 0, 0, false},
        {"[QROVE]\r\nIsShell=1\r\nShutCount=10\r\nFirstRun=True\r\n", 1, 10, true},
        {"[qrove]\r\nisshell = 2\r\nshutcount=\"45\"\r\nfirstrun=-1\r\n", 2, 30, true},
        {"[QROVE]\r\nIsShell=uno\r\nShutCount=-5\r\nFirstRun=forse\r\n", 0, 0, false},
        {"[QROVE]\r\nIsShell=70000\r\nShutCount=\r\nFirstRun=0\r\n", 0, 0, false},
        {"[ALTRO]\r\nIsShell=3\r\n", 0, 0, false},
    };
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("SORBELA.INI"));
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(WriteAll(ini, c.ini));
        ClientSetupForm form;
        form.IsShell = 9;
        form.Read(ini, QStringLiteral("QROVE"));
        EXPECT_EQ(form.IsShell, c.isShell) << c.ini;
        EXPECT_EQ(form.ShutCount, c.shutCount) << c.ini;
        EXPECT_EQ(form.FirstRun, c.firstRun) << c.ini;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0) << c.ini;
    }
}

// The save writes the three keys into the section and keeps every other line of the file.
TEST(ClientSetupFormTest, SaveWritesTheChosenKeysAndKeepsTheRest) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("SORBELA.INI"));
    ASSERT_NO_FATAL_FAILURE(WriteAll(ini,
                                     "; terminale 3\r\n[QROVE]\r\nLogged=True\r\nIsShell=0\r\n"
                                     "[QREGISTRY]\r\nFile=reg.json\r\n"));
    ClientSetupForm form;
    form.IsShell = 1;
    form.ShutCount = 15;
    form.FirstRun = false;
    KxRegSvr::Logon logon;
    form.Keep(logon);
    ASSERT_FALSE(ClientSetupForm::Save(logon, ini, QStringLiteral("QROVE")));
    EXPECT_EQ(TestFiles::ReadAll(ini),
              QByteArray("; terminale 3\r\n[QROVE]\r\nLogged=True\r\nIsShell=1\r\n"
                         "FirstRun=False\r\nShutCount=15\r\n"
                         "[QREGISTRY]\r\nFile=reg.json\r\n"));
    ClientSetupForm again;
    again.Read(ini, QStringLiteral("QROVE"));
    EXPECT_EQ(again, form);

    // A logon that carries nothing writes nothing; an unwritable file fails with its error.
    const QByteArray before = TestFiles::ReadAll(ini);
    ASSERT_FALSE(ClientSetupForm::Save(KxRegSvr::Logon{}, ini, QStringLiteral("QROVE")));
    EXPECT_EQ(TestFiles::ReadAll(ini), before);
    EXPECT_TRUE(ClientSetupForm::Save(logon, dir.filePath(QStringLiteral("missing/SORBELA.INI")),
                                      QStringLiteral("QROVE")));
    EXPECT_NE(KxRtxOle::Utility::LastErrorNumber(), 0);
    KxRtxOle::Utility::ErrorClear();
}
