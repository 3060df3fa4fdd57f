/*
 * Drives the plug-in runner, the run lists, the start-up sequences and the restart question with
 * fakes around a real INI store, session registry and plug-in factory. The fixture points the
 * globals at these objects, and the factory makes plug-ins that answer a result fixed by their
 * ProgID and log their runs in the fixture. A scripted message box plays the reader. A test fills
 * INI keys or the profile's lists, makes the call, then compares the result with the runs, boxes
 * and keys left behind. FakePlugin is a Q_OBJECT class declared in a .cpp, hence the moc include
 * at the end.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <vector>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleRunLists.h"
#include "platform/components/Factory.h"
#include "platform/components/SetupPlugin.h"
#include "platform/power/PowerPort.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"

namespace {

// ClientStartIniProcs takes no section argument and looks here by itself, so entries meant for it
// must be saved under this name. RunServers is handed the section by its caller.
const QString kRunListsSection = QStringLiteral("QROVE");

// One run of a fake plug-in.
struct PluginRun {
    QString progId;
    // The packet as it was on entry; Run empties the caller's string right after taking this copy.
    QString packet;
    qint32 mode = 0;
};

// A plug-in that answers a fixed result and keeps a record of its runs.
class FakePlugin final : public QObject, public Components::SetupPlugin {
    Q_OBJECT
    Q_INTERFACES(Components::SetupPlugin)
    Q_PROPERTY(QString LastError READ LastError)
public:
    // The list of runs is held by reference and belongs to the fixture, so the record outlives the
    // plug-in object, which exists just for its run.
    FakePlugin(QString progId, qint32 result, std::vector<PluginRun>& runs, bool throws = false)
        : progId_(std::move(progId)), result_(result), runs_(runs), throws_(throws) {}

    // Packet and mode are references, so the caller gets back an empty string and -5. Whatever the
    // runner still needs after the call, such as the ProgID for its question, must not come from
    // them.
    qint32 Run(QString& packet, qint32& mode, KxRegSvr::Registry*) override {
        runs_.push_back({progId_, packet, mode});
        packet.clear();
        mode = -5;
        // Thrown after the record is made, so a run that breaks off still counts in the list.
        if (throws_)
            throw std::runtime_error("plug-in broke");
        return result_;
    }
    // The first box after a result of 1 shows this text, for example "Test.R1 went wrong".
    QString LastError() const override { return progId_ + QStringLiteral(" went wrong"); }

private:
    QString progId_;
    qint32 result_;
    std::vector<PluginRun>& runs_;
    bool throws_;
};

// A message box that records what it was asked and answers from a script (else its default).
struct ListBox {
    QString text;
    // Compared as a plain number: 16 is the box with the plug-in's error, 308 the question whether
    // to go on, 36 the restart question.
    qint32 buttons = 0;
    QString caption;
};

class FakePower final : public Power::PowerPort {
public:
    bool Reboot() override {
        ++reboots;
        return false;
    }
    bool PowerOff() override { return false; }
    int reboots = 0;
};

class RunListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ini.SetFileName(dir.filePath(QStringLiteral("SORBELA.INI")));
        // The globals hold plain pointers to members of the fixture. Those members are declared
        // before g, so they are destroyed after it.
        g.Settings = &ini;
        g.Registry = &registry;
        g.LocalPath = dir.path() + QLatin1Char('/');
        g.FilterPath = g.LocalPath + QStringLiteral("FILTERS");
        g.ComponentFactory = &factory;
        g.PowerPort = &power;
        // Run-once entries do not run outside a first run, so the tests begin inside one; those
        // about the skipping switch it off themselves.
        g.FirstRunFlag = true;
        // The number in the ProgID is the result the plug-in answers: Test.R3 answers 3. 99 is
        // there as a result without a meaning of its own.
        for (qint32 result : {0, 1, 2, 3, 4, 99})
            Plugin(QStringLiteral("Test.R%1").arg(result), result);
        // Register answers false on success. This plug-in is registered by hand because Plugin()
        // cannot ask for one that throws, and it does not add to the created count.
        ASSERT_FALSE(factory.Register(QStringLiteral("Test.Throws"), [this] {
            return std::make_unique<FakePlugin>(QStringLiteral("Test.Throws"), 0, runs, true);
        }));
        // A bare QObject can be created but does not implement SetupPlugin, which separates
        // "cannot be made" from "cannot be run".
        ASSERT_FALSE(factory.Register(QStringLiteral("Test.NoRun"),
                                      [] { return std::make_unique<QObject>(); }));
        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32 buttons, const QString& caption) {
                boxes.push_back({text, buttons, caption});
                // With the script used up the box answers its own default, so a test without
                // answers shows what happens when nobody chooses.
                if (answers.empty())
                    return KxRtxOle::Utility::DefaultAnswer(buttons);
                const qint32 a = answers.front();
                answers.erase(answers.begin());
                return a;
            });
        // The last error is shared by the whole process; clearing it keeps an earlier test's error
        // out of this one's checks.
        KxRtxOle::Utility::ErrorClear();
    }

    // The handler captured this fixture, so it has to go before the fixture is destroyed.
    void TearDown() override { KxRtxOle::Utility::SetMessageBoxHandler({}); }

    // The lambda copies the ProgID and result because the factory calls it later, once for each
    // plug-in created. A fatal assertion here leaves this helper but not the test that called it.
    void Plugin(const QString& progId, qint32 result) {
        ASSERT_FALSE(factory.Register(progId, [this, progId, result] {
            ++created;
            return std::make_unique<FakePlugin>(progId, result, runs);
        }));
    }

    void Set(const QString& key, const QString& value) {
        ASSERT_FALSE(KxRtxOle::Utility::SaveSetting(kRunListsSection, key, value, ini));
    }
    QString Get(const QString& key) const {
        return KxRtxOle::Utility::GetSetting(kRunListsSection, key, QStringLiteral("<none>"), ini);
    }
    QStringList RanIds() const {
        QStringList ids;
        for (const PluginRun& r : runs)
            ids.append(r.progId);
        return ids;
    }

    QTemporaryDir dir;
    KxRtxOle::IniStore ini;
    KxRegSvr::Registry registry;
    Components::Factory factory;
    FakePower power;
    qlcGlobals g;
    std::vector<PluginRun> runs;
    std::vector<ListBox> boxes;
    std::vector<qint32> answers;
    // Counts objects made rather than runs, so a test can show that a skipped entry did not even
    // create its plug-in.
    int created = 0;
};

// --- RunDll -----------------------------------------------------------------------------------

struct ResultCase {
    const char* progId;
    // Taken in the order of the boxes. After a result of 1 the first answer goes to the error box
    // and the second, 6 for yes or 7 for no, decides.
    std::vector<qint32> answers;
    qint32 expected;
    std::vector<qint32> boxStyles;  // the boxes shown, in order
};

// A plug-in's own result is not the runner's: 0 and 99 become 0 (go on), 3 becomes 1 (end), 4
// becomes 2 (restart), 2 becomes -1, and 1 becomes 0 or -1 by the reader's answer.
TEST_F(RunListsTest, RunDllMapsEveryResult) {
    const std::vector<ResultCase> cases = {
        {"Test.R0", {}, 0, {}},
        {"Test.R1", {16, 6}, 0, {16, 308}},   // failed, the reader goes on
        {"Test.R1", {16, 7}, -1, {16, 308}},  // failed, the reader stops
        {"Test.R1", {}, -1, {16, 308}},       // nobody answers: No is the default
        {"Test.R2", {}, -1, {16}},            // critical
        {"Test.R3", {}, 1, {}},               // end quietly
        {"Test.R4", {}, 2, {}},               // restart
        {"Test.R99", {}, 0, {}},              // anything else goes on
    };
    for (const ResultCase& c : cases) {
        boxes.clear();
        // Replaces the whole script, so answers left over from one row cannot reach the next.
        answers = c.answers;
        EXPECT_EQ(qlcModule::RunDll(g, QLatin1String(c.progId), 1), c.expected) << c.progId;
        std::vector<qint32> styles;
        for (const ListBox& b : boxes)
            styles.push_back(b.buttons);
        EXPECT_EQ(styles, c.boxStyles) << c.progId;
    }
}

// The ProgID is the part of the entry before the first comma; "A=1;" after it must not hinder
// finding the plug-in.
TEST_F(RunListsTest, FailedPluginShowsItsErrorThenAsks) {
    answers = {1, 6};
    EXPECT_EQ(qlcModule::RunDll(g, QStringLiteral("Test.R1,A=1;"), 1), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Test.R1 went wrong"));
    // Before the logon there is no message table: the question is still asked, with the ProgID.
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("Test.R1"))) << boxes[1].text.toStdString();
    EXPECT_TRUE(boxes[1].text.endsWith(u'?'));
}

TEST_F(RunListsTest, PacketCarriesTheFourItemsInOrder) {
    g.FirstRunFlag = false;
    // The entry brings its own LOCALPATH=old. The packet must hold one LOCALPATH with the real
    // folder, while NAME=x, which the runner does not set, passes through unchanged.
    ASSERT_EQ(qlcModule::RunDll(g, QStringLiteral("Test.R0,NAME=x;LOCALPATH=old;"), 3), 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].mode, 3);
    QString progId;
    QStringList items;
    ASSERT_FALSE(registry.ParamParse(runs[0].packet, progId, items));
    EXPECT_EQ(progId, QStringLiteral("Test.R0"));
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("NAME=x"), QStringLiteral("LOCALPATH=") + g.LocalPath,
                           QStringLiteral("INIFILE=") + ini.FilePath(),
                           QStringLiteral("FILTERPATH=") + g.FilterPath,
                           QStringLiteral("RUNFIRST=False")}));
}

// Mode 2 marks a run-once entry. Outside the first run it gives 0, the same as a plug-in that went
// well, so the created count is what proves that it was skipped.
TEST_F(RunListsTest, RunOnceWaitsForTheFirstRun) {
    g.FirstRunFlag = false;
    EXPECT_EQ(qlcModule::RunDll(g, QStringLiteral("Test.R4"), 2), 0);
    EXPECT_EQ(created, 0);
    g.FirstRunFlag = true;
    EXPECT_EQ(qlcModule::RunDll(g, QStringLiteral("Test.R4"), 2), 2);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].packet.contains(QStringLiteral("RUNFIRST=True")));
}

TEST_F(RunListsTest, EmptySpecDoesNothing) {
    EXPECT_EQ(qlcModule::RunDll(g, QString(), 1), 0);
    EXPECT_EQ(created, 0);
}

// A plug-in that cannot be created is recorded as an error and answers -1 without a box; asking
// the reader is kept for plug-ins that ran and answered 1.
TEST_F(RunListsTest, MissingPluginIsRecorded) {
    EXPECT_EQ(qlcModule::RunDll(g, QStringLiteral("Test.Missing,A=1;"), 1), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), Components::kErrCannotCreate);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("qlcModule.RunDll"));
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Errore durante l'attivazione del server Test.Missing")))
        << text.toStdString();
    EXPECT_TRUE(boxes.empty());
}

// Both failures end as -1 with RunDll as the source: the exception must not leave RunDll, and its
// text must survive in the error's description.
TEST_F(RunListsTest, ObjectWithoutRunOrThatThrowsFails) {
    EXPECT_EQ(qlcModule::RunDll(g, QStringLiteral("Test.NoRun"), 1), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 438);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("qlcModule.RunDll"));
    EXPECT_EQ(qlcModule::RunDll(g, QStringLiteral("Test.Throws"), 1), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("qlcModule.RunDll"));
    EXPECT_TRUE(
        KxRtxOle::Utility::LastErrorDescription().contains(QStringLiteral("plug-in broke")));
}

// --- RunServers -------------------------------------------------------------------------------

TEST_F(RunListsTest, IniListsEndAtTheFirstGap) {
    struct Case {
        qint32 mode;
        const char* prefix;
    };
    // The 0x100 bit makes RunServers read numbered INI keys instead of the list it is given, and
    // the low byte is the mode the plug-ins see: 0x102 reads RUNONCE1, RUNONCE2 and so on, and
    // runs them with mode 2.
    for (const Case& c : {Case{0x101, "RUN"}, Case{0x102, "RUNONCE"}, Case{0x103, "RUNSERVICE"}}) {
        runs.clear();
        const QString p = QLatin1String(c.prefix);
        Set(p + QStringLiteral("1"), QStringLiteral("Test.R0,N=1;"));
        // Number 2 is left out on purpose. Reading ends at the first missing number, so this third
        // entry must stay unrun.
        Set(p + QStringLiteral("3"), QStringLiteral("Test.R0,N=3;"));
        EXPECT_EQ(qlcModule::RunServers(g, {}, c.mode, kRunListsSection), 0) << c.prefix;
        ASSERT_EQ(runs.size(), 1u) << c.prefix;
        EXPECT_TRUE(runs[0].packet.contains(QStringLiteral("N=1"))) << c.prefix;
        EXPECT_EQ(runs[0].mode, c.mode & 0xFF);
    }
}

TEST_F(RunListsTest, OnlyRunOnceKeysAreConsumed) {
    Set(QStringLiteral("RUN1"), QStringLiteral("Test.R0"));
    Set(QStringLiteral("RUNSERVICE1"), QStringLiteral("Test.R0"));
    Set(QStringLiteral("RUNONCE1"), QStringLiteral("Test.R0"));
    // A result of 3 asks to end quietly and is no failure, so this key is consumed like the one
    // before it although the list returns 1.
    Set(QStringLiteral("RUNONCE2"), QStringLiteral("Test.R3"));
    EXPECT_EQ(qlcModule::RunServers(g, {}, 0x101, kRunListsSection), 0);
    EXPECT_EQ(qlcModule::RunServers(g, {}, 0x103, kRunListsSection), 0);
    EXPECT_EQ(qlcModule::RunServers(g, {}, 0x102, kRunListsSection), 1);
    EXPECT_EQ(Get(QStringLiteral("RUN1")), QStringLiteral("Test.R0"));
    EXPECT_EQ(Get(QStringLiteral("RUNSERVICE1")), QStringLiteral("Test.R0"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE1")), QStringLiteral("<none>"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE2")), QStringLiteral("<none>"));
}

TEST_F(RunListsTest, RunOnceOutsideTheFirstRunIsDroppedUnrun) {
    g.FirstRunFlag = false;
    Set(QStringLiteral("RUNONCE1"), QStringLiteral("Test.R0"));
    // Test.R4 would turn the list's result into 2 if it ran, so the 0 below also shows that the
    // entry was dropped without running.
    Set(QStringLiteral("RUNONCE2"), QStringLiteral("Test.R4"));
    EXPECT_EQ(qlcModule::RunServers(g, {}, 0x102, kRunListsSection), 0);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(Get(QStringLiteral("RUNONCE1")), QStringLiteral("<none>"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE2")), QStringLiteral("<none>"));
}

// A failed run-once entry and those after it used to stay under their old numbers behind the
// deleted first key, so the next start never reached them.
TEST_F(RunListsTest, FailedRunOnceKeepsTheRestForTheNextStart) {
    // Entry 1 succeeds and is removed; entry 2 fails and stops the list. What is left moves down
    // by one, 2 to 1 and 3 to 2, because the next start begins at RUNONCE1 and ends at the first
    // gap.
    Set(QStringLiteral("RUNONCE1"), QStringLiteral("Test.R0,N=1;"));
    Set(QStringLiteral("RUNONCE2"), QStringLiteral("Test.R2,N=2;"));
    Set(QStringLiteral("RUNONCE3"), QStringLiteral("Test.R0,N=3;"));
    EXPECT_EQ(qlcModule::RunServers(g, {}, 0x102, kRunListsSection), -1);
    EXPECT_EQ(RanIds(), (QStringList{QStringLiteral("Test.R0"), QStringLiteral("Test.R2")}));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorTrail().value(0), QStringLiteral("qlcModule.RunServers"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE1")), QStringLiteral("Test.R2,N=2;"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE2")), QStringLiteral("Test.R0,N=3;"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE3")), QStringLiteral("<none>"));

    // The next start, with the failing plug-in mended, runs both.
    runs.clear();
    // Writes a working plug-in under number 1, where the failed entry now lies; number 2 still
    // holds the old third entry.
    Set(QStringLiteral("RUNONCE1"), QStringLiteral("Test.R0,N=2;"));
    EXPECT_EQ(qlcModule::RunServers(g, {}, 0x102, kRunListsSection), 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].packet.contains(QStringLiteral("N=2")));
    EXPECT_TRUE(runs[1].packet.contains(QStringLiteral("N=3")));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE1")), QStringLiteral("<none>"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE2")), QStringLiteral("<none>"));
}

// Nothing succeeded before the failure, so there is nothing to remove and both keys keep their
// number and text.
TEST_F(RunListsTest, FailedFirstRunOnceStaysWhereItIs) {
    Set(QStringLiteral("RUNONCE1"), QStringLiteral("Test.Missing"));
    Set(QStringLiteral("RUNONCE2"), QStringLiteral("Test.R0"));
    EXPECT_EQ(qlcModule::RunServers(g, {}, 0x102, kRunListsSection), -1);
    EXPECT_EQ(Get(QStringLiteral("RUNONCE1")), QStringLiteral("Test.Missing"));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE2")), QStringLiteral("Test.R0"));
}

struct ListCase {
    QStringList list;
    qint32 expected;
    // How many plug-ins really ran: empty entries and plug-ins that cannot be created do not
    // count.
    qsizetype ran;
};

// Results 1 and 2 do not stop a list; it runs on and returns the highest one, so 1, 2, 1 gives 2.
// A failure stops it at once and wins over an earlier 2: in the last row the third entry is not
// reached.
TEST_F(RunListsTest, ListResults) {
    const std::vector<ListCase> cases = {
        {{}, 0, 0},
        {{QStringLiteral("Test.R0"), QString(), QStringLiteral("Test.R99")}, 0, 2},
        {{QStringLiteral("Test.R4"), QStringLiteral("Test.R3")}, 2, 2},
        {{QStringLiteral("Test.R3"), QStringLiteral("Test.R0")}, 1, 2},
        {{QStringLiteral("Test.R3"), QStringLiteral("Test.R4"), QStringLiteral("Test.R3")}, 2, 3},
        {{QStringLiteral("Test.R0"), QStringLiteral("Test.Missing"), QStringLiteral("Test.R0")},
         -1,
         1},
        {{QStringLiteral("Test.R4"), QStringLiteral("Test.R2"), QStringLiteral("Test.R0")}, -1, 2},
    };
    for (const ListCase& c : cases) {
        runs.clear();
        EXPECT_EQ(qlcModule::RunServers(g, c.list, 1, kRunListsSection), c.expected)
            << c.list.join(u' ').toStdString();
        EXPECT_EQ(static_cast<qsizetype>(runs.size()), c.ran) << c.list.join(u' ').toStdString();
    }
}

// A yes after a failed plug-in turns its result into 0, so neither the list's result nor the
// entries after it show the failure.
TEST_F(RunListsTest, FailedPluginAnsweredYesLetsTheListGoOn) {
    answers = {1, 6};
    EXPECT_EQ(qlcModule::RunServers(g, {QStringLiteral("Test.R1"), QStringLiteral("Test.R0")}, 1,
                                    kRunListsSection),
              0);
    EXPECT_EQ(runs.size(), 2u);
}

// --- Start-up entries -------------------------------------------------------------------------

TEST_F(RunListsTest, IniProcsRunServiceOnceRunThenTheSetupEntry) {
    // The built-in set-up entry names this ProgID, which the fixture's factory does not know
    // unless a test registers it.
    Plugin(QStringLiteral("PELRUN.PelRunDll"), 0);
    Set(QStringLiteral("RUN1"), QStringLiteral("Test.R0,L=run;"));
    Set(QStringLiteral("RUNONCE1"), QStringLiteral("Test.R0,L=once;"));
    Set(QStringLiteral("RUNSERVICE1"), QStringLiteral("Test.R0,L=service;"));
    EXPECT_EQ(qlcModule::ClientStartIniProcs(g), 0);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[0].packet.contains(QStringLiteral("L=service")));
    EXPECT_TRUE(runs[1].packet.contains(QStringLiteral("L=once")));
    EXPECT_TRUE(runs[2].packet.contains(QStringLiteral("L=run")));
    EXPECT_EQ(runs[3].progId, QStringLiteral("PELRUN.PelRunDll"));
    // The set-up entry runs with the run-once mode, so it too is tied to the first run.
    EXPECT_EQ(runs[3].mode, 2);
    EXPECT_TRUE(runs[3].packet.startsWith(QStringLiteral(
        "PELRUN.PelRunDll,VERSION=4.71;INSTALLPATH=/FILE=%%Setup\\Microsoft\\ie\\it;")))
        << runs[3].packet.toStdString();
}

// Within one list a result of 1 lets the later entries run, but between lists it ends the
// sequence: neither RUN1 nor the set-up entry is reached.
TEST_F(RunListsTest, IniProcsStopAtTheFirstListThatDoesNotGoOn) {
    Plugin(QStringLiteral("PELRUN.PelRunDll"), 0);
    Set(QStringLiteral("RUNSERVICE1"), QStringLiteral("Test.R3"));
    Set(QStringLiteral("RUN1"), QStringLiteral("Test.R0"));
    EXPECT_EQ(qlcModule::ClientStartIniProcs(g), 1);
    EXPECT_EQ(RanIds(), QStringList{QStringLiteral("Test.R3")});
}

// The set-up plug-in is left unregistered. Outside the first run the entry is skipped before its
// plug-in is looked for, so its absence goes unnoticed; in the first run it is an error.
TEST_F(RunListsTest, SetupEntryMissingIsReportedOnTheFirstRunOnly) {
    g.FirstRunFlag = false;
    EXPECT_EQ(qlcModule::RunDefaultSetup(g), 0);
    g.FirstRunFlag = true;
    EXPECT_EQ(qlcModule::RunDefaultSetup(g), -1);
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Errore durante l'attivazione del server PELRUN.PelRunDll")));
    EXPECT_TRUE(text.contains(QStringLiteral("non è installato"))) << text.toStdString();
    // The INI lists are empty here, so the -1 can come from the set-up entry alone.
    EXPECT_EQ(qlcModule::ClientStartIniProcs(g), -1);
}

TEST_F(RunListsTest, KxrProcsClearTheFirstRunAfterTheRunOnceList) {
    Set(QStringLiteral("FirstRun"), QStringLiteral("1"));
    // A reference into the registry, so the lists set through it are the ones ClientStartKxrProcs
    // reads.
    KxRegSvr::ClientConfig& config = registry.Config();
    config.RunServiceList = {QStringLiteral("Test.R0,L=service;")};
    config.RunOnceList = {QStringLiteral("Test.R0,L=once;")};
    config.RunList = {QStringLiteral("Test.R0,L=run;")};
    EXPECT_EQ(qlcModule::ClientStartKxrProcs(g), 0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].mode, 3);
    EXPECT_TRUE(runs[1].packet.contains(QStringLiteral("RUNFIRST=True")));
    EXPECT_EQ(runs[1].mode, 2);
    // The flag falls between the run-once list and the run list: the second plug-in still sees
    // RUNFIRST=True and the third already sees False.
    EXPECT_TRUE(runs[2].packet.contains(QStringLiteral("RUNFIRST=False")));
    EXPECT_FALSE(g.FirstRunFlag);
    EXPECT_EQ(Get(QStringLiteral("FirstRun")), QStringLiteral("0"));
}

// An account whose first run already ran gets the site's later RUNONCE entries with a first run
// of those alone: the built-in set-up entry and the profile's run-once list do not run again,
// the every-start lists do, and the first run's end clears both flags.
TEST_F(RunListsTest, RunOnceOnlyRunsTheIniEntriesAlone) {
    Plugin(QStringLiteral("PELRUN.PelRunDll"), 0);
    Set(QStringLiteral("FirstRun"), QStringLiteral("1"));
    Set(QStringLiteral("RunOnceOnly"), QStringLiteral("1"));
    Set(QStringLiteral("RUNONCE1"), QStringLiteral("Test.R0,L=later;"));
    Set(QStringLiteral("RUNONCE2"), QStringLiteral("Test.R0,L=later2;"));
    g.RunOnceOnlyFlag = true;
    // The log is not cleared between the two sequences, so the list compared below covers the
    // whole start in order.
    EXPECT_EQ(qlcModule::ClientStartIniProcs(g), 0);
    KxRegSvr::ClientConfig& config = registry.Config();
    config.RunServiceList = {QStringLiteral("Test.R0,L=service;")};
    config.RunOnceList = {QStringLiteral("Test.R0,L=profile-once;")};
    config.RunList = {QStringLiteral("Test.R0,L=run;")};
    EXPECT_EQ(qlcModule::ClientStartKxrProcs(g), 0);
    QStringList lists;
    // Takes the label out of the packet: from "Test.R0,L=later;LOCALPATH=..." the first cut leaves
    // what follows "L=", the second what precedes the next semicolon, "later".
    for (const PluginRun& r : runs)
        lists.append(r.packet.section(QStringLiteral("L="), 1).section(u';', 0, 0));
    EXPECT_EQ(lists, (QStringList{QStringLiteral("later"), QStringLiteral("later2"),
                                  QStringLiteral("service"), QStringLiteral("run")}));
    EXPECT_EQ(Get(QStringLiteral("RUNONCE1")), QStringLiteral("<none>"));
    EXPECT_EQ(Get(QStringLiteral("FirstRun")), QStringLiteral("0"));
    // The two keys end differently: FirstRun is written as 0, while RunOnceOnly is removed.
    EXPECT_EQ(Get(QStringLiteral("RunOnceOnly")), QStringLiteral("<none>"));
    EXPECT_FALSE(g.FirstRunFlag);
    EXPECT_FALSE(g.RunOnceOnlyFlag);
}

struct KxrCase {
    const char* service;
    const char* once;
    const char* run;
    qint32 expected;
    // Expected both in the globals and in the INI file, which must agree after the call.
    bool firstRunAfter;
};

// The first run ends once the run-once list gets through, even with a result of 1 or 2, and a
// later failure in the run list does not bring it back. A stop in the service list or a failed
// run-once list leaves it set for the next start.
TEST_F(RunListsTest, KxrProcsResults) {
    const std::vector<KxrCase> cases = {
        {"Test.R3", "Test.R0", "Test.R0", 1, true},   // the service list ends the start
        {"Test.R0", "Test.R2", "Test.R0", -1, true},  // a failed run-once keeps the flag
        {"Test.R0", "Test.R4", "Test.R0", 2, false},  // restart after the run-once list
        {"Test.R0", "Test.R3", "Test.R0", 1, false},
        {"Test.R0", "Test.R0", "Test.R4", 2, false},
        {"Test.R0", "Test.R0", "Test.Missing", -1, false},
    };
    for (const KxrCase& c : cases) {
        // Earlier rows may have cleared the flag and its key, so both are set again for each row.
        g.FirstRunFlag = true;
        Set(QStringLiteral("FirstRun"), QStringLiteral("1"));
        KxRegSvr::ClientConfig& config = registry.Config();
        config.RunServiceList = {QLatin1String(c.service)};
        config.RunOnceList = {QLatin1String(c.once)};
        config.RunList = {QLatin1String(c.run)};
        EXPECT_EQ(qlcModule::ClientStartKxrProcs(g), c.expected) << c.service << c.once << c.run;
        EXPECT_EQ(g.FirstRunFlag, c.firstRunAfter) << c.service << c.once << c.run;
        EXPECT_EQ(Get(QStringLiteral("FirstRun")),
                  c.firstRunAfter ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Without a session there is no profile to take lists from; the call has to record an error
// instead of following the null pointer.
TEST_F(RunListsTest, KxrProcsWithoutSessionFail) {
    g.Registry = nullptr;
    EXPECT_EQ(qlcModule::ClientStartKxrProcs(g), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(),
              QStringLiteral("qlcModule.ClientStartKxrProcs"));
}

// --- Restart ----------------------------------------------------------------------------------

TEST_F(RunListsTest, RebootAskRestartsOnlyOnYes) {
    // An error is already waiting when the question is asked. It must still be the last error
    // after both calls, so asking may not clear or replace it.
    KxRtxOle::Utility::ErrorArgs pending;
    pending.number = 77;
    KxRtxOle::Utility::ErrorPush(pending);

    answers = {7};
    qlcModule::RebootAsk(g);
    EXPECT_EQ(power.reboots, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, 36);
    EXPECT_EQ(boxes[0].caption, g.Product.ProductName());
    // Splitting at the line breaks gives three parts, so the message has three lines.
    EXPECT_EQ(boxes[0].text.split(QStringLiteral("\r\n")).size(), 3);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Sono stati modificati parametri che richiedono il riavvio del PC.")));

    answers = {6};
    qlcModule::RebootAsk(g);
    EXPECT_EQ(power.reboots, 1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 77);
}

// --- Built-in servers -------------------------------------------------------------------------

TEST(RunListsComponentsTest, EveryBuiltInServerCanBeCreated) {
    Components::Factory factory;
    ASSERT_FALSE(qlcModule::RegisterBuiltInComponents(factory));
    for (const QString& progId : factory.BuiltInProgIds())
        EXPECT_TRUE(factory.Create(progId)) << progId.toStdString();
}

}  // namespace

#include "RunListsTest.moc"
