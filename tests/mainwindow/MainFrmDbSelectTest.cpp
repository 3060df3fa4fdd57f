/*
 * Switches the frame's current database and reads the outcome from three places: the return value,
 * the registry's current name and a count of loan server additions. SetUp logs on with a
 * configuration that holds two databases, then joins registry, frame and the counting openers.
 * Tests go through Select, which hands DbSelect a record directly; one of them also takes the
 * dispatcher's way through Configure.
 */
#include <gtest/gtest.h>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"

namespace {

// The loan server of the new database, counted; it fails on demand.
class LoanOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;
    int added = 0;
    qint32 answer = 0;
    qint32 LoanServerAdd() override {
        ++added;
        return answer;
    }
};

class MainFrmDbSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject&) {
            // toArray gives a copy, so the lengthened list has to be written back into root below,
            // or DB2 would not exist.
            QJsonArray dbs = root[QStringLiteral("Databases")].toArray();
            QJsonObject second = dbs[0].toObject();
            second[QStringLiteral("Name")] = QStringLiteral("DB2");
            dbs.append(second);
            root[QStringLiteral("Databases")] = dbs;
        }));
        globals.Registry = &registry;
        frm.SetOpeners(&openers);
    }
    qint16 Select(const QString& name) {
        ActionRecord rec;
        rec.Action = ActionNo::DbSelect;
        rec.ActionArg = name;
        return frm.DbSelect(rec);
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    MainFrm frm{globals, window};
    LoanOpeners openers{frm};
};

TEST_F(MainFrmDbSelectTest, TheCurrentDatabaseInAnyCaseDoesNothing) {
    // The name matches DB without regard to case, so the call succeeds but adds no loan server for
    // a database that is already current.
    EXPECT_EQ(Select(QStringLiteral("db")), 0);
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB"));
    EXPECT_EQ(openers.added, 0);
}

TEST_F(MainFrmDbSelectTest, AnotherDatabaseBecomesCurrentWithItsLoanServer) {
    EXPECT_EQ(Select(QStringLiteral("DB2")), 0);
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB2"));
    EXPECT_EQ(openers.added, 1);
    // Through the dispatcher, as a page's link runs it.
    ActionRecord rec;
    rec.Action = ActionNo::DbSelect;
    rec.ActionArg = QStringLiteral("DB");
    bool stop = false;
    EXPECT_FALSE(frm.Configure(rec, false, 0, stop));
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB"));
}

TEST_F(MainFrmDbSelectTest, RefusalsLeaveOrKeepTheDatabase) {
    // An unknown name is refused before the loan server is asked: the count stays 0 and DB stays
    // current.
    EXPECT_EQ(Select(QStringLiteral("NONE")), -1);
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB"));
    EXPECT_EQ(openers.added, 0);
    // A loan server that fails: the new database is current all the same.
    openers.answer = -1;
    EXPECT_EQ(Select(QStringLiteral("DB2")), -1);
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB2"));
}

}  // namespace
