/*
 * Checks how loan servers are attached to databases, looked up, shared, reloaded and shut down
 * again. Tests set the flags and server entries of the databases, run the registry functions
 * against a fake server and compare the decision log as an exact text. The fake notes its calls in
 * calls_, so their order can be checked as well. LoanServerAdd appends to the log, so a test that
 * wants the codes of one call clears it first. The configure hook has to be set before the add,
 * because it shapes the fake that the add brings up.
 */
#include <gtest/gtest.h>

#include "LoanFixture.h"
#include "client/loans/qlcLoan.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/query/qSrv.h"
#include "platform/components/QueryServer.h"

namespace Utility = KxRtxOle::Utility;
using qlcModule::LoanIsActive;
using qlcModule::LoanServerAdd;
using qlcModule::LoanServerLoadAll;
using qlcModule::LoanServerRemove;

namespace {

class LoanServerRegistryTest : public LoanFixture {
protected:
    // Gives null both for a name without an entry and for an entry that is not a qlcLoan. The
    // pointer is borrowed from the collection.
    qlcLoan* loanOf(const QString& name) {
        auto* item = registry_.LoanServers().Item(name);
        return item != nullptr ? dynamic_cast<qlcLoan*>(item->get()) : nullptr;
    }
    qint32 opens() const { return static_cast<qint32>(calls_.filter("OpenDatabase").size()); }
};

// Only the first semicolon splits: "A;b;c" leaves "b;c" as the path. Without a semicolon the whole
// text is the path and the default ProgID is filled in, whereas the empty ProgID of ";p" stays
// empty.
TEST(LoanSpecTest, SplitsProgIdAndPath) {
    const struct {
        const char* spec;
        const char* progId;
        const char* path;
    } cases[] = {{"X.Y;c:\\loans::VERSION=2", "X.Y", "c:\\loans::VERSION=2"},
                 {"/srv/loans", "TALVORIS.LOANS", "/srv/loans"},
                 {";p", "", "p"},
                 {"A;b;c", "A", "b;c"}};
    for (const auto& c : cases) {
        QString progId;
        QString path;
        qlcModule::LoanSpecSplit(QLatin1String(c.spec), progId, path);
        EXPECT_EQ(progId, QLatin1String(c.progId)) << c.spec;
        EXPECT_EQ(path, QLatin1String(c.path)) << c.spec;
    }
}

// No VERSION item gives 1, but one without a number gives 0. Names are compared without case or
// surrounding blanks, so " version = 3" wins over the later VERSION=4; "12abc" reads as 12, and
// VERSIONS is a different name.
TEST(LoanSpecTest, VersionIsTheFirstItemNamedVersion) {
    const struct {
        const char* path;
        qint32 version;
    } cases[] = {{"A=1:: version = 3::VERSION=4", 3},
                 {"folder", 1},
                 {"", 1},
                 {"VERSION=2", 2},
                 {"x::Version=12abc", 12},
                 {"VERSION=", 0},
                 {"VERSION", 0},
                 {"VERSIONS=5", 1},
                 {"a:b=1::VERSION=2", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(qlcModule::LoanPathVersion(QLatin1String(c.path)), c.version) << c.path;
}

// The flags and server go to database A, dbName and atLogon to the call. A true in failed means an
// error; an add that is merely skipped, as in LoansOff, returns false.
struct LogCase {
    const char* name;
    const char* dbName;  // "" = the current database
    bool atLogon;
    qint32 flags;
    const char* server;
    bool attachedFirst;  // B is attached (another server) beforehand
    const char* log;
    bool failed;
};

class LoanServerAddLog : public LoanServerRegistryTest,
                         public ::testing::WithParamInterface<LogCase> {};

TEST_P(LoanServerAddLog, WritesOneCodePerDecision) {
    const LogCase c = GetParam();
    db(0).LoanFlags = c.flags;
    db(0).LoanServer = QLatin1String(c.server);
    db(1).LoanServer = QStringLiteral("FAKE.LOANS;other");
    QString log;
    if (c.attachedFirst) {
        ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("B"), false, log));
        log.clear();
    }
    EXPECT_EQ(LoanServerAdd(context_, QLatin1String(c.dbName), c.atLogon, log), c.failed);
    EXPECT_EQ(log, QLatin1String(c.log));
}

// Flag bits seen in the rows: without 0x01 loans are off (ENB=NO), without 0x02 nothing starts at
// logon (STP=0), and 0x10 allows several servers and so writes no MLS code. Without 0x10, an
// already attached server stops an add at logon (MLS=1), while a later add goes ahead (MLS=0).
// Shared matches B's entry despite the different case, so SMS is written and no MLS code.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoanServerAddLog,
    ::testing::Values(
        LogCase{"Current", "", false, 0x23, "FAKE.LOANS;p", false, "CDB=A;MLS=0;ADD=FAKE.LOANS:A;",
                false},
        LogCase{"Named", "A", false, 0x33, "FAKE.LOANS;p", false, "DBN=A;ADD=FAKE.LOANS:A;", false},
        LogCase{"LoansOff", "A", false, 0x22, "FAKE.LOANS;p", false, "DBN=A;ENB=NO;", false},
        LogCase{"NoServerEntry", "A", false, 0x23, "", false, "DBN=A;NLP=1;", false},
        LogCase{"NotAtLogon", "A", true, 0x21, "FAKE.LOANS;p", false, "DBN=A;STP=0;", false},
        LogCase{"OnlyOneAtLogon", "A", true, 0x23, "FAKE.LOANS;p", true, "DBN=A;MLS=1;", false},
        LogCase{"OnlyOneLater", "A", false, 0x23, "FAKE.LOANS;p", true,
                "DBN=A;MLS=0;ADD=FAKE.LOANS:A;", false},
        LogCase{"Shared", "A", false, 0x23, "fake.loans;OTHER", true,
                "DBN=A;SMS=fake.loans;ADD=FAKE.LOANS:A;", false},
        LogCase{"UnknownProgId", "A", false, 0x23, "NOBODY.LOANS;p", false, "DBN=A;MLS=0;", true},
        LogCase{"UnknownDatabase", "Z", false, 0x23, "FAKE.LOANS;p", false, "DBN=Z;", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoanServerRegistryTest, ProfileFlagsApplyWithoutTheDatabasesOwn) {
    db(0).LoanFlags = 0x01;  // no 0x20: the profile's flags, which turn loans off
    registry_.Config().LoanFlags = 0;
    QString log;
    EXPECT_FALSE(LoanServerAdd(context_, {}, false, log));
    EXPECT_EQ(log, "CDB=A;ENB=NO;");
    registry_.Config().LoanFlags = 0x03;
    log.clear();
    EXPECT_FALSE(LoanServerAdd(context_, {}, false, log));
    EXPECT_EQ(log, "CDB=A;MLS=0;ADD=FAKE.LOANS:A;");
    qint32 flags = 0;
    EXPECT_TRUE(LoanIsActive(context_, {}, flags));
    EXPECT_EQ(flags, 0x03);
}

// The last argument overrides bit 0x10 for one call. With 1, A joins B although its own flags lack
// the bit, which makes two servers; with -1, C is treated as a single server despite its 0x33, so
// the other two are dropped and one remains.
TEST_F(LoanServerRegistryTest, OverrideSetsOrClearsTheMultiServerFlag) {
    db(1).LoanServer = QStringLiteral("FAKE.LOANS;other");
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("B"), false, log));
    log.clear();
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("A"), false, log, 1));
    EXPECT_EQ(log, "DBN=A;ADD=FAKE.LOANS:A;");
    EXPECT_EQ(registry_.LoanServers().Count(), 2);
    db(2).LoanFlags = 0x33;
    db(2).LoanServer = QStringLiteral("FAKE.LOANS;third");
    log.clear();
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("C"), false, log, -1));
    EXPECT_EQ(log, "DBN=C;MLS=0;ADD=FAKE.LOANS:C;");
    EXPECT_EQ(registry_.LoanServers().Count(), 1);
}

// The lookup ignores case but the log repeats the name as given, hence LEX=a for database A. One
// open shows that the running server was not started again.
TEST_F(LoanServerRegistryTest, AnExistingServerIsLeftAlone) {
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, {}, false, log));
    log.clear();
    EXPECT_FALSE(LoanServerAdd(context_, QStringLiteral("a"), false, log));
    EXPECT_EQ(log, "DBN=a;LEX=a;");
    EXPECT_EQ(opens(), 1);
}

TEST_F(LoanServerRegistryTest, SameServerEntrySharesOneServerAndSurvivesARemoval) {
    db(0).LoanFlags = 0x33;
    db(1).LoanFlags = 0x33;
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("A"), false, log));
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("B"), false, log));
    EXPECT_EQ(log, "DBN=A;ADD=FAKE.LOANS:A;DBN=B;SMS=FAKE.LOANS;ADD=FAKE.LOANS:B;");
    EXPECT_EQ(opens(), 1);
    // VERSION=2 in the path: the session goes along.
    EXPECT_EQ(calls_.first(), "OpenDatabase(base::VERSION=2,REG)");
    EXPECT_EQ(loanOf("A"), loanOf("B"));

    // Dropping A only takes its key away; the server is shut down when B, the last database using
    // it, goes.
    ASSERT_FALSE(LoanServerRemove(context_, QStringLiteral("A")));
    EXPECT_FALSE(calls_.contains("ShutDown()"));
    qint32 flags = 0;
    EXPECT_TRUE(LoanIsActive(context_, QStringLiteral("B"), flags));
    EXPECT_FALSE(LoanIsActive(context_, QStringLiteral("A"), flags));
    ASSERT_FALSE(LoanServerRemove(context_, QStringLiteral("B")));
    EXPECT_TRUE(calls_.contains("ShutDown()"));
    EXPECT_TRUE(calls_.contains("~"));
    // Removing what is not there is no failure.
    EXPECT_FALSE(LoanServerRemove(context_, QStringLiteral("B")));
}

// Both databases share one loan, yet their flags differ in 0x08, so flags are kept per database.
// Starting from -1 shows that the value was really written.
TEST_F(LoanServerRegistryTest, SharedDatabaseKeepsItsOwnFlags) {
    db(0).LoanFlags = 0x33;
    db(1).LoanFlags = 0x3B;
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("A"), false, log));
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("B"), false, log));
    qint32 flags = -1;
    EXPECT_TRUE(LoanIsActive(context_, QStringLiteral("B"), flags));
    EXPECT_EQ(flags, 0x3B);
}

TEST_F(LoanServerRegistryTest, BarePathMakesADefaultServerOfVersionOne) {
    db(0).LoanServer = QStringLiteral("/srv/loans");
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, {}, false, log));
    EXPECT_EQ(log, "CDB=A;MLS=0;ADD=TALVORIS.LOANS:A;");
    EXPECT_EQ(calls_.first(), "OpenDatabase(/srv/loans,-)");
    EXPECT_EQ(loanOf("A")->Handle, "H1");
    EXPECT_TRUE(loanOf("A")->Started);
}

// An open that answers nothing counts as success, and so does a server without QObj; neither may
// leave an error pending.
TEST_F(LoanServerRegistryTest, NullOpenAndMissingQObjStillLoad) {
    configure = [](FakeLoanServer& f) {
        f.OpenAnswer.reset();
        f.HasQObj = false;
    };
    QString log;
    EXPECT_FALSE(LoanServerAdd(context_, {}, false, log));
    qint32 flags = 0;
    EXPECT_TRUE(LoanIsActive(context_, {}, flags));
    EXPECT_EQ(Utility::LastErrorNumber(), 0);
}

// An answer of true is the failure signal. Nothing is registered then, and the log stops before
// ADD, which is written only for a loan that went in.
TEST_F(LoanServerRegistryTest, FailedOpenTakesTheServersErrorAndShutsItDown) {
    configure = [](FakeLoanServer& f) { f.OpenAnswer = true; };
    QString log;
    EXPECT_TRUE(LoanServerAdd(context_, {}, false, log));
    EXPECT_EQ(log, "CDB=A;MLS=0;");
    EXPECT_EQ(Utility::LastErrorNumber(), 1234);
    EXPECT_TRUE(Utility::LastErrorText().contains("server refused"));
    EXPECT_EQ(calls_, (QStringList{"OpenDatabase(base::VERSION=2,REG)", "ShutDown()", "~"}));
    EXPECT_EQ(registry_.LoanServers().Count(), 0);
}

TEST_F(LoanServerRegistryTest, RaisingOpenIsRecordedUnderAdd) {
    configure = [](FakeLoanServer& f) { f.OpenRaises = true; };
    QString log;
    EXPECT_TRUE(LoanServerAdd(context_, {}, false, log));
    EXPECT_EQ(Utility::LastErrorNumber(), 77);
    EXPECT_EQ(Utility::LastErrorSource(), "qlcModule.LoanServerAdd");
    EXPECT_EQ(registry_.LoanServers().Count(), 0);
    EXPECT_EQ(calls_.last(), "~");
}

TEST_F(LoanServerRegistryTest, ServerGetsTheQueryServerUntilItStops) {
    qSrv queryServer;
    context_.QueryServer = &queryServer;
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, {}, false, log));
    FakeLoanServer* fake = fakes_.back();
    // The server's component object, through which the loan server reads.
    EXPECT_EQ(fake->QObj, queryServer.Component());
    EXPECT_NE(qobject_cast<Components::QueryServer*>(fake->QObj), nullptr);
    loanOf("A")->Interface->ShutDown();
    (void)loanOf("A")->Interface->SetQObj(nullptr);
    EXPECT_EQ(fake->QObj, nullptr);
}

// The sentinel 4711 survives only while the database has no entry at all. As soon as there is one,
// the flags are written even though the answer is false, first for the missing bit 0x01 and then
// for a server that is not started.
TEST_F(LoanServerRegistryTest, IsActiveLeavesTheFlagsOfADatabaseWithoutServer) {
    qint32 flags = 4711;
    EXPECT_FALSE(LoanIsActive(context_, QStringLiteral("B"), flags));
    EXPECT_EQ(flags, 4711);
    QString log;
    db(0).LoanFlags = 0x22;  // served only when shared: off here
    db(1).LoanFlags = 0x23;
    ASSERT_FALSE(LoanServerAdd(context_, QStringLiteral("B"), false, log));
    // LoanServerAdd would skip A with ENB=NO, so the entry is built by hand: the flags go into B's
    // loan, then the same loan is registered under the key A.
    loanOf("B")->DbAdd(QStringLiteral("A"), 0x22);
    ASSERT_FALSE(registry_.LoanServers().Add(*registry_.LoanServers().Item("B"), "A"));
    EXPECT_FALSE(LoanIsActive(context_, QStringLiteral("A"), flags));
    EXPECT_EQ(flags, 0x22);
    loanOf("B")->Started = false;
    EXPECT_FALSE(LoanIsActive(context_, QStringLiteral("B"), flags));
    EXPECT_EQ(flags, 0x23);
}

// B fails on its unknown ProgID, but C is still tried. C is not added, since 0x31 lacks 0x02, and
// still gets a line: the number is the size of the collection and the part after the backslash a
// key found in it, so "1: C\A" means that only A is loaded.
TEST_F(LoanServerRegistryTest, LoadAllTriesEveryDatabaseAndReportsFailures) {
    db(0).LoanFlags = 0x33;
    db(1).LoanFlags = 0x33;
    db(1).LoanServer = QStringLiteral("NOBODY.LOANS;x");
    db(2).LoanFlags = 0x31;  // not at logon
    db(2).LoanServer = QStringLiteral("FAKE.LOANS;third");
    QString errors = QStringLiteral("stale");
    QString added;
    QString log;
    EXPECT_TRUE(LoanServerLoadAll(context_, errors, added, log));
    EXPECT_TRUE(errors.contains("NOBODY.LOANS")) << errors.toStdString();
    EXPECT_TRUE(errors.endsWith("\r\n"));
    EXPECT_FALSE(errors.contains("stale"));
    EXPECT_EQ(added, "Loan Svr added 1: A\\A\r\nLoan Svr added 1: C\\A\r\n");
    EXPECT_EQ(log, "DBN=A;ADD=FAKE.LOANS:A;DBN=B;DBN=C;STP=0;");

    // A second load starts from an empty collection.
    db(1).LoanServer = QStringLiteral("FAKE.LOANS;base::VERSION=2");
    added.clear();
    log.clear();
    EXPECT_FALSE(LoanServerLoadAll(context_, errors, added, log));
    EXPECT_TRUE(errors.isEmpty());
    // ADD for A, not LEX, proves that the first load's entry was gone; B now has A's entry and
    // shares the server.
    EXPECT_EQ(log, "DBN=A;ADD=FAKE.LOANS:A;DBN=B;SMS=FAKE.LOANS;ADD=FAKE.LOANS:B;DBN=C;STP=0;");
}

// 0x20 alone makes the databases' own flags count and leaves loans off, which is no failure. The
// collection stays empty, so the count is 0 and question marks stand in for the key.
TEST_F(LoanServerRegistryTest, LoadAllWithNothingAddedNamesNoKey) {
    for (qint32 i = 0; i < 3; ++i)
        db(i).LoanFlags = 0x20;
    QString errors;
    QString added;
    QString log;
    EXPECT_FALSE(LoanServerLoadAll(context_, errors, added, log));
    EXPECT_EQ(added,
              "Loan Svr added 0: A\\????\r\nLoan Svr added 0: B\\????\r\n"
              "Loan Svr added 0: C\\????\r\n");
}

// Keeping the databases (true) leaves the flags readable while the loan is inactive; false empties
// the list, and a missing database reads as 0. A second DbAdd does not overwrite the first flags,
// so X stays 1, and a second DbRemove does nothing.
TEST_F(LoanServerRegistryTest, ShutDownKeepsOrClearsTheDatabases) {
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, {}, false, log));
    qlcLoan* loan = loanOf("A");
    loan->ShutDown(true);
    EXPECT_FALSE(loan->Started);
    EXPECT_TRUE(loan->Handle.isEmpty());
    EXPECT_EQ(loan->Server, nullptr);
    EXPECT_EQ(loan->Enabled("A"), 0x23);
    EXPECT_FALSE(loan->Activated("A"));
    loan->ShutDown(false);
    EXPECT_EQ(loan->Enabled("A"), 0);
    loan->DbAdd("X", 1);
    loan->DbAdd("X", 3);
    EXPECT_EQ(loan->Enabled("x"), 1);
    loan->DbRemove("X");
    loan->DbRemove("X");
    EXPECT_EQ(loan->Enabled("X"), 0);
}

TEST_F(LoanServerRegistryTest, LastErrorOfADatabaseBecomesPending) {
    QString log;
    ASSERT_FALSE(LoanServerAdd(context_, {}, false, log));
    Utility::ErrorClear();
    qlcModule::LoanLastError(context_, {});
    EXPECT_EQ(Utility::LastErrorNumber(), 1234);
    EXPECT_EQ(Utility::LastErrorSource(), "FakeSource");
}

}  // namespace
