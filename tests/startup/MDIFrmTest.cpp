/*
 * Drives the startup frame through its form events and through Init, and checks what it leaves
 * behind in the environment. Each test builds its own Environment, whose port, registry, globals
 * and message boxes record the effects, then asks NewFrame for a frame with a command line.
 * Anything that has to shape a start is arranged before the call that runs it, because the results
 * are read afterwards from the same Environment. Restarts pass a connection to Init, often a copy
 * taken from the connection stack. Three parameterised suites cover failing steps, quiet endings
 * and patch texts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include "StartupFixture.h"
#include "client/startup/KXRCONNECTION.h"
#include "client/startup/MDIFrm.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/rtx/ProgramFolders.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySystem.h"

using StartupFixture::Environment;
namespace Utility = KxRtxOle::Utility;

namespace {

// Returns the path by value, so one taken after the first start can still be compared once a later
// start has changed the globals.
QString DebugLog(const Environment& env) {
    return env.globals.DebugLogFile;
}

}  // namespace

TEST(MDIFrmTest, FirstStartLogsOnAndShowsTheMainWindow) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();

    // InitFailed and EndedQuietly are separate outcomes: a failed step sets the first alone, a
    // plug-in list that stops the start sets both, and a good start sets neither. The box texts
    // are streamed so that a failure tells which step complained.
    EXPECT_FALSE(frame->InitFailed()) << env.boxes.join(u'\n').toStdString();
    EXPECT_FALSE(frame->EndedQuietly());
    EXPECT_TRUE(env.boxes.isEmpty());
    EXPECT_FALSE(env.port.unloaded);
    EXPECT_TRUE(env.port.visible);
    EXPECT_TRUE(env.port.enabled);
    EXPECT_FALSE(env.port.panelShown);
    // The panel is hidden again by now, so its recorded texts are what proves that it was used,
    // and with one text only.
    EXPECT_EQ(env.port.panelTexts,
              QStringList{QStringLiteral("Connessione al database. Attendere, prego")});
    EXPECT_EQ(env.port.caption, env.globals.Product.Caption(32, {}));
    EXPECT_TRUE(env.registry.LoggedOn());
    EXPECT_EQ(env.registry.User().UserName, QStringLiteral("reader"));
    EXPECT_NE(env.globals.QueryServer, nullptr);

    // Stops here when there is no child, as the lines below dereference it.
    ASSERT_NE(env.port.Child(), nullptr);
    // One entry holding an empty text: the child's caption was set once, and to nothing.
    EXPECT_EQ(env.port.Child()->captions, QStringList{QString()});
    EXPECT_TRUE(env.port.Child()->shown);
    EXPECT_EQ(env.port.Child()->sessions, 1);
    EXPECT_EQ(frame->MainFrm(), env.port.Child());

    EXPECT_EQ(env.globals.LocalPath, env.base);
    EXPECT_TRUE(env.globals.OemMode);
    // Item positions start at 1, so with a count of 1 the entry just pushed is Item(1).
    EXPECT_EQ(env.globals.ConnectionStack.Count(), 1);
    EXPECT_EQ((*env.globals.ConnectionStack.Item(1))->CmdLine, env.CommandLine());
    EXPECT_EQ(env.registry.Variables().Text(QStringLiteral("RSV_PRODUCTNAME"), {}),
              QStringLiteral("Sorbela Rove"));
    ASSERT_TRUE(env.globals.Patches.Exists(QStringLiteral("464")));
    EXPECT_EQ(*env.globals.Patches.Item(QStringLiteral("464")), QStringLiteral("IDN"));
    EXPECT_EQ(env.IniValue(QStringLiteral("QROVE"), QStringLiteral("Logged")),
              QStringLiteral("True"));
    // The expected content is "RIFF" followed by the file's own name, so an animation written
    // under another one's name would fail as well as a missing one.
    for (const QString& name : MDIFrm::AnimationFiles()) {
        QFile avi(env.base + QStringLiteral("TEMP/") + name);
        ASSERT_TRUE(avi.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(avi.readAll(), "RIFF" + name.toLatin1());
    }
    EXPECT_TRUE(env.port.hooked.isEmpty());  // the fixture's profile has no window lock
}

// Each failed step shows the end message and unloads the frame.
struct StepFailure {
    // Also becomes the suffix of the generated test name, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    // Runs before NewFrame, so the frame meets the changed environment from its first step.
    std::function<void(Environment&)> arrange;
    QString extraSwitches;
    // Without this, GoogleTest would print a failing parameter as raw bytes.
    friend void PrintTo(const StepFailure& c, std::ostream* os) { *os << c.name; }
};

class MDIFrmStepFailureTest : public ::testing::TestWithParam<StepFailure> {};

// Whatever step fails, the end state has to be the same: a message, an unloaded frame, and no wait
// panel or disabled frame left over from the interrupted start.
TEST_P(MDIFrmStepFailureTest, ShowsTheEndMessageAndUnloads) {
    Environment env;
    GetParam().arrange(env);
    auto frame = env.NewFrame(env.CommandLine(GetParam().extraSwitches));
    frame->MDIForm_Load();

    EXPECT_TRUE(frame->InitFailed());
    EXPECT_FALSE(frame->EndedQuietly());
    EXPECT_TRUE(env.ShownEndMessage()) << env.boxes.join(u'\n').toStdString();
    // value(0) yields 0 on an empty list, so a missing box shows up as a failed comparison and not
    // as an access out of range.
    EXPECT_EQ(env.styles.value(0), 48);
    EXPECT_TRUE(env.port.unloaded);
    EXPECT_TRUE(env.port.enabled);
    EXPECT_FALSE(env.port.panelShown);
}

// The cases differ in the one thing they break. The plug-in results need care: 1 and 2 are the
// quiet endings tested further down, so a failure has to use another non-zero value, here -1 for
// the first list and 5 for the second.
INSTANTIATE_TEST_SUITE_P(
    Steps, MDIFrmStepFailureTest,
    ::testing::Values(
        StepFailure{"CommandLine", [](Environment&) {}, QStringLiteral("/DB=\"unclosed")},
        StepFailure{"ClientStart",
                    [](Environment& env) {
                        // This case spoils the start through the INI file, so its switches stay
                        // the usual ones.
                        env.Ini(QStringLiteral("QROVE"), QStringLiteral("IsShell"),
                                QStringLiteral("yes"));
                    },
                    {}},
        StepFailure{"IniProcs", [](Environment& env) { env.iniResult = -1; }, {}},
        StepFailure{"AviExtract",
                    [](Environment& env) {
                        // A folder where an animation file should go cannot be written.
                        QDir(env.base).mkpath(QStringLiteral("TEMP/Search.Avi"));
                    },
                    {}},
        StepFailure{"ClientLog", [](Environment&) {}, QStringLiteral("/PWD=wrong")},
        StepFailure{"KxrProcs", [](Environment& env) { env.kxrResult = 5; }, {}},
        StepFailure{"NoMainWindow", [](Environment& env) { env.port.failNewMain = true; }, {}},
        StepFailure{"StartSession", [](Environment& env) { env.port.childSession = -1; }, {}}),
    [](const ::testing::TestParamInfo<StepFailure>& info) { return info.param.name; });

// The single box has to carry the reason for the refusal but not the password that was tried.
// "wrong" is that password, so finding it in the text would mean that the switch had been shown to
// the user.
TEST(MDIFrmTest, LogonFailureReportsTheSessionLibrarysReason) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine(QStringLiteral("/PWD=wrong")));
    frame->MDIForm_Load();
    ASSERT_TRUE(frame->InitFailed());
    ASSERT_EQ(env.boxes.size(), 1);
    EXPECT_TRUE(env.boxes[0].contains(QStringLiteral("Credenziali errate.")));
    EXPECT_FALSE(env.boxes[0].contains(QStringLiteral("wrong")));
}

// Plug-in lists that ask to stop (1) or to reboot (2) end the start without a message.
struct QuietEnding {
    const char* name;
    // Results of the two plug-in lists: 0 lets the start go on, 1 stops it, 2 asks for a reboot.
    qint32 ini;
    qint32 kxr;
    // How many times a reboot must have been asked for: 1 for a result of 2, otherwise 0.
    int reboots;
    // The INI list runs before the logon and the KXR list after it, so an ending in the second one
    // leaves the session logged on.
    bool loggedOn;
    friend void PrintTo(const QuietEnding& c, std::ostream* os) { *os << c.name; }
};

class MDIFrmQuietEndingTest : public ::testing::TestWithParam<QuietEnding> {};

// InitFailed is true here too; EndedQuietly and the empty box list are what set these endings
// apart from a failed step.
TEST_P(MDIFrmQuietEndingTest, EndsWithoutAMessage) {
    Environment env;
    env.iniResult = GetParam().ini;
    env.kxrResult = GetParam().kxr;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();

    EXPECT_TRUE(frame->InitFailed());
    EXPECT_TRUE(frame->EndedQuietly());
    EXPECT_TRUE(env.boxes.isEmpty()) << env.boxes.join(u'\n').toStdString();
    EXPECT_TRUE(env.port.unloaded);
    EXPECT_EQ(env.rebootAsked, GetParam().reboots);
    EXPECT_EQ(env.registry.LoggedOn(), GetParam().loggedOn);
    // Both lists are run before the main window is made, so no child may exist whichever of them
    // ends the start.
    EXPECT_EQ(env.port.Child(), nullptr);
}

// KxrReboot, for example, gets 0 from the first list, logs on, gets 2 from the second, and so
// expects one reboot request with the logon still in place.
INSTANTIATE_TEST_SUITE_P(Lists, MDIFrmQuietEndingTest,
                         ::testing::Values(QuietEnding{"IniStop", 1, 0, 0, false},
                                           QuietEnding{"IniReboot", 2, 0, 1, false},
                                           QuietEnding{"KxrStop", 0, 1, 0, true},
                                           QuietEnding{"KxrReboot", 0, 2, 1, true}),
                         [](const ::testing::TestParamInfo<QuietEnding>& info) {
                             return info.param.name;
                         });

// Each session writes a debug log of its own beside the activity logs, never in the program's
// folder; a later session neither shares nor removes it, and a restart keeps it.
TEST(MDIFrmTest, EachSessionHasItsOwnDebugLogBesideTheActivityLogs) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine(QStringLiteral("/DEBUG")));
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    // Kept for the comparisons below, since the globals hold just the log of the latest start.
    const QString first = DebugLog(env);
    ASSERT_TRUE(QFile::exists(first)) << first.toStdString();
    EXPECT_EQ(QFileInfo(first).absolutePath(),
              QFileInfo(env.globals.Log.CurrentLogFile()).absolutePath());
    EXPECT_FALSE(QFileInfo(first).absolutePath().startsWith(
        QFileInfo(env.globals.ProgramPath).absoluteFilePath() + u'/'))
        << first.toStdString();

    KXRCONNECTION conn;
    (*env.globals.ConnectionStack.Item(1))->CopyTo(conn);
    // Init returns true on failure, hence ASSERT_FALSE. Its first argument marks a restart and the
    // second gives the connection to restart with.
    ASSERT_FALSE(frame->Init(true, &conn)) << env.boxes.join(u'\n').toStdString();
    EXPECT_EQ(DebugLog(env), first);

    // A new frame in the same Environment stands for a later session: the globals then name its
    // log, while the first log must still lie on disk.
    auto second = env.NewFrame(env.CommandLine(QStringLiteral("/DEBUG")));
    second->MDIForm_Load();
    ASSERT_FALSE(second->InitFailed());
    EXPECT_NE(DebugLog(env), first);
    EXPECT_TRUE(QFile::exists(DebugLog(env)));
    EXPECT_TRUE(QFile::exists(first));
}

// An animation file that another opener holds is tried again until it is free.
TEST(MDIFrmTest, AviExtractWaitsForAFileHeldByAnotherOpener) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    const QString avi = env.base + QStringLiteral("TEMP/File.Avi");
    qint32 holder = 0;
    // FileOpen returns 0 on success and puts the file number in holder. The read-write lock is
    // what makes the frame's own attempt on File.Avi fail.
    ASSERT_EQ(DvRtxExtra::FileOpen(avi, DvRtxExtra::FileModeBinary | DvRtxExtra::FileModeReadWrite,
                                   DvRtxExtra::FileLockReadWrite, 0, holder),
              0);
    int waits = 0;
    // The hook runs between two attempts and stands in for the wait. Closing the holder in the
    // first call lets the second attempt succeed, with no real time passing.
    DvRtxExtra::ProgramFiles().SetRetryWait([&waits, &holder] {
        // The other opener lets go after the first refusal.
        if (++waits == 1)
            DvRtxExtra::FileClose(holder);
    });
    // The result is stored and not checked at once, so that the hook and the holder are cleaned up
    // before an expectation is evaluated.
    const qint16 result = frame->AviExtract();
    // The hook refers to locals of this test, so it has to be removed before they go out of scope.
    DvRtxExtra::ProgramFiles().SetRetryWait({});
    // Covers the case in which the hook was not called and the file is still held.
    DvRtxExtra::FileClose(holder);
    EXPECT_EQ(result, 0) << Utility::LastErrorText().toStdString();
    // One refusal, one wait, then success. A count of 0 would mean that the lock was not met at
    // all.
    EXPECT_EQ(waits, 1);
}

TEST(MDIFrmTest, RestartLeavesTheAnimationsAloneAndReplacesTheMainWindow) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    const QString avi = env.base + QStringLiteral("TEMP/File.Avi");
    // With the file removed, its absence after the restart shows that the extraction was not run
    // again.
    ASSERT_TRUE(QFile::remove(avi));
    // Taken before the restart, because afterwards Child() returns the new window.
    StartupFixture::FakeChild* first = env.port.Child();

    KXRCONNECTION conn;
    (*env.globals.ConnectionStack.Item(1))->CopyTo(conn);
    ASSERT_FALSE(frame->Init(true, &conn));
    EXPECT_FALSE(QFile::exists(avi));
    EXPECT_TRUE(first->unloaded);
    EXPECT_NE(env.port.Child(), first);
    // The restart adds its connection to the stack and leaves the one of the first start in place.
    EXPECT_EQ(env.globals.ConnectionStack.Count(), 2);
}

// The logon of a restart gets the switches the restart wrote, not the connection's old line.
TEST(MDIFrmTest, RestartLogsOnWithTheRewrittenSwitches) {
    Environment env;
    KXRCONNECTION conn;
    // The old line and the Logon fields disagree: someone and stale against reader and secret. A
    // logon with the old line would therefore fail or show another user.
    conn.CmdLine =
        QStringLiteral("/OEM=%1KIT.DAT /LOG=someone /PWD=stale /CFG=NOPROFILE").arg(env.base);
    conn.Logon.User = QStringLiteral("reader");
    conn.Logon.Password = QStringLiteral("secret");
    conn.Logon.Database = QStringLiteral("DB");
    conn.Flags =
        KXRCONNECTION::kFlagDatabase | KXRCONNECTION::kFlagUser | KXRCONNECTION::kFlagPassword;
    // With an empty command line, the restart's switches can come from conn alone.
    auto frame = env.NewFrame({});

    ASSERT_FALSE(frame->Init(true, &conn)) << env.boxes.join(u'\n').toStdString();
    EXPECT_EQ(env.registry.User().UserName, QStringLiteral("reader"));
    // The old line asked for the configuration NOPROFILE. Getting READER shows that /CFG was
    // dropped before the logon and not merely afterwards.
    EXPECT_EQ(env.registry.Config().ConfigName, QStringLiteral("READER"));
    // The session's line must hold what was written from the Logon fields, /LOG=reader and /DB=DB,
    // and nothing of the stale password or the old /CFG.
    const QString line = frame->SessionCommandLine();
    EXPECT_FALSE(line.contains(QStringLiteral("CFG"), Qt::CaseInsensitive));
    EXPECT_FALSE(line.contains(QStringLiteral("stale")));
    EXPECT_TRUE(line.contains(QStringLiteral("/LOG=reader")));
    EXPECT_TRUE(line.contains(QStringLiteral("/DB=DB")));
    EXPECT_FALSE(env.globals.Switches.Exists(QStringLiteral("CFG")));
}

// The usual command line starts in OEM mode with the local path at the fixture's base. The restart
// line has no /OEM, so both have to be set anew and not carried over.
TEST(MDIFrmTest, RestartWithoutOemGoesToTheUsersFolder) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());

    // The restarted connection names its registry by the switch, as no INI file lies in the
    // Windows folder.
    KXRCONNECTION conn;
    conn.CmdLine = QStringLiteral("/KXR=%1 /LOG=reader /PWD=secret").arg(env.registryFile);
    ASSERT_FALSE(frame->Init(true, &conn)) << env.boxes.join(u'\n').toStdString();
    EXPECT_FALSE(env.globals.OemMode);
    EXPECT_EQ(env.globals.LocalPath, KxRtxOle::Utility::UserFolder() + u'/');
}

// The frame is hooked twice, at the load and at the restart, but the message list must not grow to
// eight entries.
TEST(MDIFrmTest, WindowLockListsEachMessageOnceAlsoAfterRestarts) {
    Environment env(StartupFixture::RegistryWith({{QStringLiteral("WindowFlags"), 5}}));
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    KXRCONNECTION conn;
    (*env.globals.ConnectionStack.Item(1))->CopyTo(conn);
    ASSERT_FALSE(frame->Init(true, &conn));

    // QList equality includes the order, so this also fixes the order in which the messages are
    // listed.
    const QList<qint32> expected{274, 532, 257, 256};
    EXPECT_EQ(frame->SubClassMessages(), expected);
    EXPECT_EQ(env.port.hooked, expected);
    EXPECT_EQ(env.port.hooks, 2);
    EXPECT_TRUE(env.port.maximised);
}

TEST(MDIFrmTest, NoWindowLockLeavesTheFrameFree) {
    // The variable is set to 0 here, which has to act like a profile without a lock and not like
    // one that has it.
    Environment env(StartupFixture::RegistryWith({{QStringLiteral("WindowFlags"), 0}}));
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    EXPECT_TRUE(frame->SubClassMessages().isEmpty());
    EXPECT_EQ(env.port.hooks, 0);
    EXPECT_FALSE(env.port.maximised);
}

// The start's outcome is left unchecked, as this password is not the one the other tests log on
// with. The flag and the log have to be right all the same.
TEST(MDIFrmTest, DebugSwitchSetsTheFlagAndKeepsThePasswordOutOfTheDebugLog) {
    Environment env;
    // After C++ escaping the switch reads /PWD="Q7zqK X9xvM""W3wjP": a quoted value with a blank
    // and a doubled quote inside. Masking that ended at the blank or at the inner quote would
    // leave the rest of it in the log.
    auto frame = env.NewFrame(
        QStringLiteral("/OEM=%1KIT.DAT /LOG=reader /DEBUG /PWD=\"Q7zqK X9xvM\"\"W3wjP\"")
            .arg(env.base));
    frame->MDIForm_Load();
    EXPECT_TRUE(env.globals.DebugFlag);
    QFile log(DebugLog(env));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("/LOG=reader"));
    EXPECT_TRUE(text.contains("/PWD=****"));
    // Looked for one by one, because a partly masked password would no longer match as a whole.
    for (const char* part : {"Q7zqK", "X9xvM", "W3wjP"})
        EXPECT_FALSE(text.contains(part)) << part;
}

TEST(MDIFrmTest, StartWithoutDebugSwitchLeavesTheFlagClear) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    EXPECT_FALSE(env.globals.DebugFlag);
}

TEST(MDIFrmTest, OemIconBesideTheOemFile) {
    Environment env;
    // An empty file will do, since the checks compare the path asked for and not the picture.
    QFile icon(env.base + QStringLiteral("KIT.ICO"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.close();
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    EXPECT_EQ(env.port.iconsAsked, QStringList{env.base + QStringLiteral("KIT.ICO")});
    EXPECT_EQ((*env.globals.ConnectionStack.Item(1))->Icon, env.base + QStringLiteral("KIT.ICO"));
}

// Patches: the configuration variable "PATCHES", items "name=value" joined by "::".
struct PatchCase {
    const char* name;
    std::optional<QString> variable;  // none: the variable is not set
    // In the order of the text, because the test compares them by position.
    QList<std::pair<QString, QString>> patches;
    friend void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }
};

class MDIFrmPatchesTest : public ::testing::TestWithParam<PatchCase> {};

TEST_P(MDIFrmPatchesTest, Loads) {
    Environment env;
    // Logs on directly, without a start, so that the variables can be changed before PatchesLoad
    // reads them.
    ASSERT_FALSE(env.registry.LogonFile(env.registryFile, QStringLiteral("reader"),
                                        QStringLiteral("secret")));
    auto& variables = env.registry.Variables().Items;
    // The fixture may bring its own PATCHES. It has to go, or the case without a value would load
    // the fixture's patches.
    if (variables.Exists(QStringLiteral("PATCHES"))) {
        ASSERT_FALSE(variables.Remove(QStringLiteral("PATCHES")));
    }
    if (GetParam().variable)
        env.registry.Variables().Set(QStringLiteral("PATCHES"), *GetParam().variable);
    (void)env.globals.Patches.Add(QStringLiteral("stale"), QStringLiteral("old"));
    // The entry "stale" added just above must disappear in the load; if it stayed, the count would
    // be one too high in each case.
    auto frame = env.NewFrame({});

    ASSERT_EQ(frame->PatchesLoad(), 0);
    ASSERT_EQ(env.globals.Patches.Count(), GetParam().patches.size());
    qint32 i = 0;
    // KeyOf and Item count from 1, so i is raised before it is used.
    for (const auto& [key, value] : GetParam().patches) {
        ++i;
        EXPECT_EQ(env.globals.Patches.KeyOf(i).value_or(QString()), key);
        EXPECT_EQ(*env.globals.Patches.Item(i), value);
    }
}

// An item is split at its first equals sign: "464=IDN=X" gives the key 464 with the value IDN=X,
// and "b" gives a key with an empty value. A text made of the variable's own name between double
// question marks counts as not set, in upper or mixed case.
INSTANTIATE_TEST_SUITE_P(
    Texts, MDIFrmPatchesTest,
    ::testing::Values(PatchCase{"NotSet", std::nullopt, {}}, PatchCase{"Empty", QString(), {}},
                      PatchCase{"UnsetAnswerUpper", QStringLiteral("??PATCHES??"), {}},
                      PatchCase{"UnsetAnswerMixed", QStringLiteral("??Patches??"), {}},
                      PatchCase{"KeyValueAndKeyAlone",
                                QStringLiteral("a=1::b"),
                                {{QStringLiteral("a"), QStringLiteral("1")},
                                 {QStringLiteral("b"), QString()}}},
                      PatchCase{"ValueWithEquals",
                                QStringLiteral("464=IDN=X"),
                                {{QStringLiteral("464"), QStringLiteral("IDN=X")}}}),
    [](const ::testing::TestParamInfo<PatchCase>& info) { return info.param.name; });

// Patch names are compared without regard to case, so in "a=1::A=2" the second item repeats the
// first and the load returns -1, leaving its place in the error trail.
TEST(MDIFrmTest, PatchesWithARepeatedNameFail) {
    Environment env;
    ASSERT_FALSE(env.registry.LogonFile(env.registryFile, QStringLiteral("reader"),
                                        QStringLiteral("secret")));
    env.registry.Variables().Set(QStringLiteral("PATCHES"), QStringLiteral("a=1::A=2"));
    auto frame = env.NewFrame({});
    EXPECT_EQ(frame->PatchesLoad(), -1);
    EXPECT_TRUE(Utility::LastErrorTrail().contains(QStringLiteral("QRove.MDIFrm.PatchesLoad, 0")));
}

TEST(MDIFrmTest, ActivationUnloadsAFrameWhoseStartFailed) {
    Environment env;
    env.iniResult = -1;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    // The failed load has already unloaded the frame, so the mark is reset to show that the
    // activation does it by itself.
    env.port.unloaded = false;
    frame->MDIForm_Activate();
    EXPECT_TRUE(env.port.unloaded);
}

TEST(MDIFrmTest, UnloadEndsTheSession) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    // Fetched before the unload, since MainFrm is null afterwards and the child's mark could not
    // be reached through it.
    StartupFixture::FakeChild* child = env.port.Child();
    // The result says whether to cancel the closing: false lets it go on, true keeps the frame
    // open.
    EXPECT_FALSE(frame->MDIForm_QueryUnload(1));
    frame->MDIForm_Unload();
    EXPECT_TRUE(child->unloaded);
    EXPECT_EQ(frame->MainFrm(), nullptr);
    EXPECT_FALSE(env.registry.LoggedOn());
    EXPECT_EQ(env.globals.QueryServer, nullptr);
}

TEST(MDIFrmTest, UnloadTakesTheOtherWindowsDownLastFirst) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->MDIForm_Load();
    ASSERT_FALSE(frame->InitFailed());
    env.port.windows = {QStringLiteral("Find"), QStringLiteral("Tools"), QStringLiteral("History")};
    frame->MDIForm_Unload();
    // Find, Tools, History must come down as History, Tools, Find, the reverse of the order in the
    // list.
    EXPECT_EQ(
        env.port.windowsUnloaded,
        (QStringList{QStringLiteral("History"), QStringLiteral("Tools"), QStringLiteral("Find")}));
    EXPECT_TRUE(env.port.windows.isEmpty());
}

// Leaving the frame gives the workstation back, unless the exit guard keeps the reader in.
TEST(MDIFrmTest, QueryUnloadReleasesTheWorkstationLock) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    QList<bool> calls;
    // The handler records its argument, so calls shows both whether the lock was touched and in
    // which direction.
    Utility::SetWorkstationLockHandler([&calls](bool release) {
        calls.append(release);
        return false;
    });
    // A guard that returns true cancels the closing. The lock must then stay untouched, which the
    // empty list shows.
    frame->RunSteps().ExitGuard = [](qlcGlobals&) { return true; };
    EXPECT_TRUE(frame->MDIForm_QueryUnload(0));
    EXPECT_TRUE(calls.isEmpty());
    // Unhooking may have happened earlier, so the check further down is on the increase and not on
    // the total.
    const int unhooks = env.port.unhooks;
    frame->RunSteps().ExitGuard = [](qlcGlobals&) { return false; };
    EXPECT_FALSE(frame->MDIForm_QueryUnload(0));
    // Removed before the last checks because the handler refers to the local list.
    Utility::SetWorkstationLockHandler({});
    EXPECT_EQ(calls, QList<bool>{true});
    EXPECT_EQ(env.port.unhooks, unhooks + 1);
}

// Mode 0 asks the exit guard and mode 1 passes it by, so the same guard blocks the first call and
// not the second. No start is needed for this.
TEST(MDIFrmTest, ExitGuardCanKeepTheFrameOpenButNotTheProgramsOwnClose) {
    Environment env;
    auto frame = env.NewFrame(env.CommandLine());
    frame->RunSteps().ExitGuard = [](qlcGlobals&) { return true; };
    EXPECT_TRUE(frame->MDIForm_QueryUnload(0));
    EXPECT_FALSE(frame->MDIForm_QueryUnload(1));
}
