/*
 * Checks the steps of a program start in the order they happen: the OEM switch picks the base
 * folder, ClientStart opens the INI file and fills the globals, the connection stack remembers a
 * logon, and Main reports a frame that cannot be shown. Tests that need files build an
 * Environment, a temporary folder with its own INI file, registry and Windows folder. The
 * functions answer 0 or false on success; on failure many tests also check the source stored with
 * the last error. Key file, message handler and last error are shared by the process, so tests
 * clear what they would otherwise pass on.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <stdexcept>
#include <vector>

#include "StartupFixture.h"
#include "client/startup/KXRCONNECTION.h"
#include "client/startup/qlcModuleConnections.h"
#include "client/startup/qlcModuleStart.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/ProgramFolders.h"
#include "platform/rtx/UtilityCommandLine.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"

using StartupFixture::Environment;
namespace Utility = KxRtxOle::Utility;
using Switches = KxRtxOle::Collection<Utility::SwitchItem>;

namespace {

// Builds the switches as the program would from its command line. A parse error is noted with
// EXPECT because the ASSERT macros cannot be used in a function that returns a value.
Switches Parse(const QString& line) {
    Switches switches;
    EXPECT_FALSE(Utility::ParseCommandLine(line, switches));
    return switches;
}

}  // namespace

// --- CustomCheck -------------------------------------------------------------------------------

struct OemCase {
    // Becomes part of the test's name, so it may hold letters and digits but no blanks.
    const char* name;
    QString commandLine;
    QString localPath;  // "" = the user's own folder
    QString icon;
    bool oem;
    // Makes GoogleTest show the case's name instead of the raw bytes of the struct.
    friend void PrintTo(const OemCase& c, std::ostream* os) { *os << c.name; }
};

class CustomCheckTest : public ::testing::TestWithParam<OemCase> {};

// The folder keeps its closing separator, so file names can be appended directly, and the icon is
// the OEM file with its ending changed to .ICO.
TEST_P(CustomCheckTest, SetsTheBaseFolder) {
    qlcGlobals globals;
    globals.ProgramPath = QStringLiteral("/opt/qrove");
    // Filled beforehand to show that a start without OEM empties the icon rather than leaving the
    // caller's old one.
    QString icon = QStringLiteral("left over");
    ASSERT_EQ(qlcModule::CustomCheck(globals, Parse(GetParam().commandLine), icon), 0);
    // Without OEM never the program's folder, which is read-only once installed.
    EXPECT_EQ(globals.LocalPath, GetParam().localPath.isEmpty()
                                     ? Utility::UserFolder() + QLatin1Char('/')
                                     : GetParam().localPath);
    EXPECT_EQ(globals.OemMode, GetParam().oem);
    EXPECT_EQ(icon, GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CustomCheckTest,
    ::testing::Values(
        OemCase{"NoOem", QStringLiteral("/DEBUG"), {}, {}, false},
        OemCase{"OemFile", QStringLiteral("/OEM=/srv/kit/BRAND.DAT"), QStringLiteral("/srv/kit/"),
                QStringLiteral("/srv/kit/BRAND.ICO"), true},
        OemCase{"WindowsPath", QStringLiteral("/OEM=C:\\KIT\\BRAND.DAT"),
                QStringLiteral("C:\\KIT\\"), QStringLiteral("C:\\KIT\\BRAND.ICO"), true},
        // A dot in a folder name is no ending: the icon stays beside the file.
        OemCase{"DottedFolder", QStringLiteral("/OEM=/srv/kit.v2/BRAND.DAT"),
                QStringLiteral("/srv/kit.v2/"), QStringLiteral("/srv/kit.v2/BRAND.ICO"), true},
        OemCase{"NoFolder", QStringLiteral("/OEM=KIT"), QStringLiteral("KIT/"),
                QStringLiteral("KIT.ICO"), true},
        OemCase{"Blanks", QStringLiteral("/OEM=/srv/my kit/BRAND.DAT /LOG=x"),
                QStringLiteral("/srv/my kit/"), QStringLiteral("/srv/my kit/BRAND.ICO"), true}),
    [](const ::testing::TestParamInfo<OemCase>& info) { return info.param.name; });

// The switch is there but names no file, which is an error and not the same as a start without
// OEM. The source stored with it carries the MDIFrm prefix although the function lives in
// qlcModule.
TEST(CustomCheckTest, OemWithoutAFileFails) {
    qlcGlobals globals;
    globals.ProgramPath = QStringLiteral("/opt/qrove");
    QString icon;
    Utility::ErrorClear();
    EXPECT_EQ(qlcModule::CustomCheck(globals, Parse(QStringLiteral("/OEM")), icon), -1);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MDIFrm.CustomCheck"));
}

// --- ClientStart -------------------------------------------------------------------------------

TEST(ClientStartTest, OemStartUsesTheBaseFolder) {
    Environment env;
    env.globals.LocalPath = env.base;
    env.globals.OemMode = true;
    env.Ini(QStringLiteral("QROVE"), QStringLiteral("IsShell"), QStringLiteral("1"));
    env.Ini(QStringLiteral("QROVE"), QStringLiteral("FirstRun"), QStringLiteral("True"));
    env.Ini(QStringLiteral("QROVE"), QStringLiteral("RunOnceOnly"), QStringLiteral("-1"));
    // A bit set by the caller: ClientStart adds 0x1 to the flags and keeps the rest, so 0x40 comes
    // back as 0x41.
    qint32 flags = 0x40;
    QString section;

    ASSERT_EQ(qlcModule::ClientStart(env.globals, flags, section), 0);
    EXPECT_EQ(section, QStringLiteral("QROVE"));
    EXPECT_EQ(flags, 0x41);
    EXPECT_EQ(env.settings.FileName(), env.base + QStringLiteral("SORBELA.INI"));
    EXPECT_EQ(env.settings.BaseDir(), env.base);
    EXPECT_EQ(env.settings.TempDir(), env.base + QStringLiteral("TEMP/"));
    EXPECT_EQ(env.globals.FilterPath, env.base + QStringLiteral("FILTERS"));
    // The environment makes the base folder but not these two inside it; ClientStart creates them.
    EXPECT_TRUE(QFileInfo(env.base + QStringLiteral("TEMP")).isDir());
    EXPECT_TRUE(QFileInfo(env.base + QStringLiteral("FILTERS")).isDir());
    EXPECT_EQ(env.globals.ShellMode, 1);
    EXPECT_TRUE(env.globals.FirstRunFlag);
    EXPECT_TRUE(env.globals.RunOnceOnlyFlag);
    // The ampersand is escaped once: the ones that begin "&#60;" and the other codes are not
    // escaped again.
    EXPECT_EQ(env.registry.HtmlEscape(QStringLiteral("a&b<c>\"d\"@e")),
              QStringLiteral("a&amp;b&#60;c&#62;&#34;d&#34;&#64;e"));
    EXPECT_EQ(Utility::CredentialKeyFile(), env.base + QStringLiteral("qrove.key"));

    // A site key named without its folder lies beside the INI file, never in the working folder.
    env.Ini(QStringLiteral("QREGISTRY"), QStringLiteral("KeyFile"),
            QStringLiteral("keys\\site.key"));
    // A second start over the same globals has to take the new key from the INI file; the
    // backslash in its value becomes a slash in the path.
    ASSERT_EQ(qlcModule::ClientStart(env.globals, flags, section), 0);
    EXPECT_EQ(Utility::CredentialKeyFile(), env.base + QStringLiteral("keys/site.key"));
    // The key file's name is process-wide and the environment does not put it back, so it is reset
    // here before the temporary folder goes.
    Utility::SetCredentialKeyFile({});
}

// The base folder an OEM start names is the site's: a missing one is refused before anything
// is made in or above it.
TEST(ClientStartTest, AMissingOemFolderIsRefusedAndNothingIsMade) {
    Environment env;
    // Two levels are missing, so the checks below can tell whether a parent folder was made on the
    // way.
    const QString missing = env.base + QStringLiteral("some/missing/");
    env.globals.LocalPath = missing;
    env.globals.OemMode = true;
    qint32 flags = 0;
    QString section;
    EXPECT_EQ(qlcModule::ClientStart(env.globals, flags, section), -1);
    EXPECT_EQ(Utility::LastErrorNumber(), kErrPathNotFound);
    EXPECT_EQ(Utility::LastErrorDescription(),
              QStringLiteral("La cartella %1 indicata dall'opzione OEM non esiste.").arg(missing));
    EXPECT_FALSE(QFileInfo::exists(env.base + QStringLiteral("some")));
    EXPECT_FALSE(QFileInfo::exists(env.base + QStringLiteral("TEMP")));
}

// The environment writes its INI file into the base folder, while this start reads the one in its
// Windows folder, which has no keys. The zero and false values below are therefore the defaults
// for missing keys.
TEST(ClientStartTest, WithoutOemTheIniLiesInTheWindowsFolder) {
    Environment env;
    env.globals.LocalPath = env.base;
    env.globals.OemMode = false;
    qint32 flags = 0;
    QString section = QStringLiteral("QROVE");
    ASSERT_EQ(qlcModule::ClientStart(env.globals, flags, section), 0);
    EXPECT_EQ(env.settings.FileName(), Utility::WindowsDir() + QStringLiteral("/SORBELA.INI"));
    EXPECT_EQ(env.globals.ShellMode, 0);
    EXPECT_FALSE(env.globals.FirstRunFlag);
    EXPECT_FALSE(env.globals.RunOnceOnlyFlag);
    EXPECT_EQ(flags, 0x1);
}

struct UrlCase {
    const char* name;
    QString url;
    qint32 flags;
    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class ClientStartUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ClientStartUrlTest, AddsTheUrlBit) {
    Environment env;
    env.globals.LocalPath = env.base;
    env.globals.OemMode = true;
    // A null string means that the key is not written at all, while the "Empty" row writes it
    // without a value. Both must leave the URL bit off.
    if (!GetParam().url.isNull())
        env.Ini(QStringLiteral("QREGISTRY"), QStringLiteral("URL"), GetParam().url);
    qint32 flags = 0;
    QString section;
    ASSERT_EQ(qlcModule::ClientStart(env.globals, flags, section), 0);
    // With a URL the flags are 0x1 and 0x4000000 together, which gives 0x4000001.
    EXPECT_EQ(flags, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Urls, ClientStartUrlTest,
                         ::testing::Values(UrlCase{"Missing", QString(), 0x1},
                                           UrlCase{"Empty", QStringLiteral(""), 0x1},
                                           UrlCase{"Set", QStringLiteral("file://x"), 0x4000001}),
                         [](const ::testing::TestParamInfo<UrlCase>& info) {
                             return info.param.name;
                         });

struct BadValue {
    const char* name;
    const char* key;
    const char* value;
    // The source ends in the number of the step that failed. FirstRun and RunOnceOnly are read in
    // the same step, so they share 10330.
    const char* source;
    friend void PrintTo(const BadValue& c, std::ostream* os) { *os << c.name; }
};

class ClientStartBadValueTest : public ::testing::TestWithParam<BadValue> {};

// A key that is present but unreadable stops the start with -1; it does not fall back to the
// default that a missing key gets.
TEST_P(ClientStartBadValueTest, FailsAtItsStep) {
    Environment env;
    env.globals.LocalPath = env.base;
    env.globals.OemMode = true;
    env.Ini(QStringLiteral("QROVE"), QLatin1String(GetParam().key),
            QLatin1String(GetParam().value));
    qint32 flags = 0;
    QString section;
    EXPECT_EQ(qlcModule::ClientStart(env.globals, flags, section), -1);
    EXPECT_EQ(Utility::LastErrorSource(), QLatin1String(GetParam().source));
    EXPECT_EQ(Utility::LastErrorNumber(), 13);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ClientStartBadValueTest,
    ::testing::Values(BadValue{"IsShellText", "IsShell", "yes", "qlcModule.ClientStart 10260"},
                      BadValue{"FirstRunText", "FirstRun", "maybe", "qlcModule.ClientStart 10330"},
                      BadValue{"RunOnceOnlyText", "RunOnceOnly", "maybe",
                               "qlcModule.ClientStart 10330"}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return info.param.name; });

TEST(ClientStartTest, ConversionsOfIniTexts) {
    struct LongCase {
        const char* text;
        bool ok;
        qint32 value;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Blanks around the number
    // are allowed; empty text, words and numbers too large for 32 bits, such as 1e12, are refused.
    for (const LongCase& c :
         {LongCase{"0", true, 0}, LongCase{" 12 ", true, 12}, LongCase{"-3", true, -3},
          LongCase{"2.5", true, 2}, LongCase{"3.5", true, 4}, LongCase{"", false, 0},
          LongCase{"one", false, 0}, LongCase{"1e12", false, 0}}) {
        // No row expects -99, so a conversion that reports success without storing a value is
        // noticed.
        qint32 value = -99;
        EXPECT_EQ(KxRtxOle::Utility::TextToLong(QLatin1String(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    struct BoolCase {
        const char* text;
        bool ok;
        bool value;
    };
    // Zero is false and both 1 and -1 are true; the words true and false count in either case.
    // Other words and empty text are refused rather than read as false.
    for (const BoolCase& c :
         {BoolCase{"0", true, false}, BoolCase{"1", true, true}, BoolCase{"-1", true, true},
          BoolCase{"true", true, true}, BoolCase{"FALSE", true, false}, BoolCase{"", false, false},
          BoolCase{"yes", false, false}}) {
        bool value = false;
        EXPECT_EQ(KxRtxOle::Utility::TextToBoolean(QLatin1String(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// --- Connection stack --------------------------------------------------------------------------

TEST(ConnectionsTest, GetConnectionParmsWritesTheFlaggedSwitchesAndDropsCfg) {
    KXRCONNECTION conn;
    conn.Logon.User = QStringLiteral("anna");
    conn.Logon.Password = QStringLiteral("p w");
    conn.Logon.Database = QStringLiteral("DEMO");
    conn.Logon.Alone = true;
    conn.KxrFile = QStringLiteral("/srv/registry.json");
    // 0x1C has three bits set, and they ask for the user, password and database switches. Alone
    // and KxrFile are filled as well, but without their bits they must not appear.
    conn.Flags = 0x1C;
    Switches switches = Parse(QStringLiteral("/LOG=old /CFG=ADMIN /PWD=old /X=1"));

    ASSERT_EQ(qlcModule::GetConnectionParms(conn, switches), 0);
    EXPECT_EQ(switches.Item(QStringLiteral("LOG"))->Desc, QStringLiteral("anna"));
    EXPECT_EQ(switches.Item(QStringLiteral("PWD"))->Desc, QStringLiteral("p w"));
    EXPECT_EQ(switches.Item(QStringLiteral("DB"))->Desc, QStringLiteral("DEMO"));
    // CFG is dropped whatever the flags say, while a switch the connection knows nothing about,
    // like X, stays.
    EXPECT_FALSE(switches.Exists(QStringLiteral("CFG")));
    EXPECT_FALSE(switches.Exists(QStringLiteral("ALONE")));
    EXPECT_FALSE(switches.Exists(QStringLiteral("KXR")));
    EXPECT_TRUE(switches.Exists(QStringLiteral("X")));

    // What a restart hands the logon reads back as the same switches.
    Switches again = Parse(Utility::ComposeCommandLine(switches));
    EXPECT_EQ(again.Item(QStringLiteral("PWD"))->Desc, QStringLiteral("p w"));

    // The other two bits, 0x20 and 0x01, bring in ALONE and KXR. The Boolean is written as the
    // text "True".
    conn.Flags = 0x21;
    ASSERT_EQ(qlcModule::GetConnectionParms(conn, switches), 0);
    EXPECT_EQ(switches.Item(QStringLiteral("ALONE"))->Desc, QStringLiteral("True"));
    EXPECT_EQ(switches.Item(QStringLiteral("KXR"))->Desc, QStringLiteral("/srv/registry.json"));
}

TEST(ConnectionsTest, AddNewConnectionKeepsTheSessionsLogon) {
    Environment env;
    // The stack entry takes its user, password and registry name from the open session, so a logon
    // has to come first.
    ASSERT_FALSE(env.registry.LogonFile(env.registryFile, QStringLiteral("reader"),
                                        QStringLiteral("secret")));
    ASSERT_EQ(qlcModule::AddNewConnection(env.globals, QStringLiteral("/LOG=reader"),
                                          QStringLiteral("Caption"), QStringLiteral("/i.ICO")),
              0);
    // Must be fatal: the next line dereferences the first entry, and the stack counts from 1.
    ASSERT_EQ(env.globals.ConnectionStack.Count(), 1);
    const KXRCONNECTION& conn = **env.globals.ConnectionStack.Item(1);
    EXPECT_EQ(conn.CmdLine, QStringLiteral("/LOG=reader"));
    EXPECT_EQ(conn.Caption, QStringLiteral("Caption"));
    EXPECT_EQ(conn.Icon, QStringLiteral("/i.ICO"));
    EXPECT_EQ(conn.Logon.User, QStringLiteral("reader"));
    EXPECT_EQ(conn.KxrFile, env.registry.ConnectionName());
    EXPECT_EQ(conn.Flags, 0);

    KXRCONNECTION copy;
    conn.CopyTo(copy);
    EXPECT_EQ(copy.CmdLine, conn.CmdLine);
    // The command line given above has no password, so this one can have come from the session's
    // logon alone, and CopyTo must carry it along.
    EXPECT_EQ(copy.Logon.Password, QStringLiteral("secret"));
    EXPECT_EQ(copy.KxrFile, conn.KxrFile);
}

// The frame that cannot be shown ends the program with its reason in a plain box.
TEST(MainTest, AFrameThatCannotBeShownIsReportedInAPlainBox) {
    struct Box {
        QString text;
        // Starts at -1 so that the 0 checked below is known to come from the call.
        qint32 buttons = -1;
    };
    std::vector<Box> boxes;
    Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32 buttons, const QString&) {
        boxes.push_back({text, buttons});
        return 1;
    });
    // The function passed in shows the frame and answers false when that went well; Main hands
    // this on and opens no box.
    EXPECT_FALSE(qlcModule::Main([] { return false; }));
    EXPECT_TRUE(boxes.empty());

    // A raised error followed by true counts as a failure, and the box shows the description given
    // to Raise.
    EXPECT_TRUE(qlcModule::Main([] {
        Err::Raise(5, QStringLiteral("qlcModule.Main"), QStringLiteral("No display"));
        return true;
    }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("No display"));
    EXPECT_EQ(boxes[0].buttons, 0);

    // An exception takes the same way out: Main catches it, shows its text and answers true.
    EXPECT_TRUE(qlcModule::Main([]() -> bool { throw std::runtime_error("out of windows"); }));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("out of windows"));
    EXPECT_EQ(boxes[1].buttons, 0);
    // The handler refers to the local list of boxes, so it is removed before that list goes out of
    // scope.
    Utility::SetMessageBoxHandler({});
}
