/*
 * Drives a query server object and a record object through the script channel with JSON arguments,
 * then checks the C++ objects behind them directly. The fixture registers one factory for each
 * name; create asks the channel for an object and returns the number by which later calls address
 * it. Both factories wrap objects that the fixture itself holds, so a test can show that a refused
 * call left their state alone. The last test also hands an object returned by one call to another
 * call as an argument, in the JSON form in which it arrived.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "client/database/qlcRecord.h"
#include "client/query/qSrvScript.h"
#include "client/query/qlcRecordScript.h"
#include "platform/browser/ScriptChannel.h"
#include "qSrvFixture.h"

namespace {

// The query server's and a record set's members as a page calls them, through the channel.
class PageMembersTest : public QsrvFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the server built next takes the inherited
        // context_.
        QsrvFixture::SetUp();
        srv_ = std::make_shared<qSrv>(context_, path("filters"));
        record_ = std::make_shared<qlcRecord>();
        // A run of this factory makes a new wrapper round the same srv_, so what a page call does
        // can be read from srv_ afterwards.
        channel_.Register(QStringLiteral("Test.qSrv"), [this]() -> ScriptObjectRef {
            return std::make_shared<qSrvScript>(srv_);
        });
        channel_.Register(QStringLiteral("Test.qlcRecord"), [this]() -> ScriptObjectRef {
            return qlcRecordScript::Wrap(record_, srv_->SetFiles());
        });
        channel_.SetTrusted(true);
    }
    // A failed expectation here does not stop the test, and an answer without an object number
    // comes back as 0.
    int create(const char* progId) {
        const QJsonObject answer = channel_.create(QString::fromLatin1(progId));
        EXPECT_TRUE(answer.value(QStringLiteral("ok")).toBool());
        return answer.value(QStringLiteral("result"))
            .toObject()
            .value(QLatin1String(ScriptChannel::kObjectKey))
            .toInt();
    }
    // Looks only at whether the channel carried the call out and ignores the member's own result.
    // An answer with no "ok" entry counts as false.
    bool ok(int object, const char* member, const QJsonArray& args) {
        return channel_.call(object, QString::fromLatin1(member), args)
            .value(QStringLiteral("ok"))
            .toBool();
    }
    // Refused by the channel (a wrong type), or answered with the member's failure value.
    bool refused(int object, const char* member, const QJsonArray& args) {
        const QJsonObject answer = channel_.call(object, QString::fromLatin1(member), args);
        // The failure value is true: RecordBloom, for one, answers false when it succeeds. A call
        // that went through with any other result is therefore not refused.
        return !answer.value(QStringLiteral("ok")).toBool() ||
               answer.value(QStringLiteral("result")) == QJsonValue(true);
    }

    std::shared_ptr<qSrv> srv_;
    std::shared_ptr<qlcRecord> record_;
    // Declared last and so destroyed first, which drops the factories that captured this while
    // srv_ and record_ still exist.
    ScriptChannel channel_;
};

TEST_F(PageMembersTest, AWrongTypeRefusesTheQueryBeforeItRuns) {
    const int id = create("Test.qSrv");
    const QString expr = line("OR", "NAMES", "=", "CARL*");
    // Flags "x": the query does not run, so the shared record set stays as it was.
    EXPECT_FALSE(ok(id, "QueryEx",
                    QJsonArray{QStringLiteral("RECORDS"), expr, QString(), QJsonValue::Null,
                               QStringLiteral("x")}));
    EXPECT_EQ(srv_->RecordCount(), 0);
    // With no records open, these two calls must fail on the type of their argument alone.
    EXPECT_FALSE(ok(id, "MoveTo", QJsonArray{QStringLiteral("third")}));
    EXPECT_FALSE(ok(id, "WebBrowseCount", QJsonArray{12}));
    // The same query with its types right runs.
    EXPECT_TRUE(ok(id, "QueryEx",
                   QJsonArray{QStringLiteral("RECORDS"), expr, QString(), QJsonValue::Null, 0}));
    EXPECT_EQ(srv_->RecordCount(), 3);
}

TEST_F(PageMembersTest, SizesAndTypesFromAPageChangeNothingTheRecordCannotUse) {
    const int id = create("Test.qlcRecord");
    // The starting values 3 and 4 are not zero, so a refused call that reset a member would show
    // up as clearly as one that stored a bad value.
    ASSERT_TRUE(ok(id, "FieldsCount", QJsonArray{3}));
    ASSERT_TRUE(ok(id, "WebCurrRec", QJsonArray{4}));
    struct Case {
        const char* member;
        QJsonArray args;
    };
    // The first two sizes have the right type but lie above kMaxFields; the remaining cases put a
    // string or an array where the member cannot take one.
    const Case cases[] = {
        {"FieldsCount", QJsonArray{2147483647}},
        {"FieldsCount", QJsonArray{qlcRecord::kMaxFields + 1}},
        {"FieldsCount", QJsonArray{QStringLiteral("many")}},
        {"WebCurrRec", QJsonArray{QStringLiteral("five")}},
        {"FieldTag", QJsonArray{1, QStringLiteral("two hundred")}},
        {"FieldValue", QJsonArray{QStringLiteral("first"), QStringLiteral("text")}},
        {"Checked", QJsonArray{1, QJsonArray{}}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(refused(id, c.member, c.args)) << c.member;
        // The record is shared by all the cases, so its state is checked after each one and the
        // message names the member that changed it.
        EXPECT_EQ(record_->FieldsCount(), 3) << c.member;
        EXPECT_EQ(record_->WebCurrRec, 4) << c.member;
        EXPECT_EQ(record_->FieldTag(1), 0) << c.member;
        EXPECT_TRUE(record_->FieldValue(1).isEmpty()) << c.member;
    }
    // The most fields a record can hold is a size the page may ask for.
    EXPECT_TRUE(ok(id, "FieldsCount", QJsonArray{qlcRecord::kMaxFields}));
    EXPECT_EQ(record_->FieldsCount(), qlcRecord::kMaxFields);
}

}  // namespace

// A page takes the server's record numbers (Filter), reads them and hands them back as the
// record set of a table or as the filter of a query; what is no such set is refused.
TEST_F(PageMembersTest, FilterAndRecordBloomCarryTheRecordNumbers) {
    const int id = create("Test.qSrv");
    ASSERT_TRUE(ok(id, "QueryEx",
                   QJsonArray{QStringLiteral("RECORDS"), line("OR", "NAMES", "=", "CARLA"),
                              QString(), QJsonValue::Null, 0}));
    const QJsonObject answer = channel_.call(id, QStringLiteral("Filter"), QJsonArray{});
    ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool());
    // The whole JSON object is kept: the number under kObjectKey addresses the set in calls, while
    // the object itself is what later goes in as an argument.
    const QJsonObject numbers = answer.value(QStringLiteral("result")).toObject();
    const int set = numbers.value(QLatin1String(ScriptChannel::kObjectKey)).toInt();
    const auto result = [&](int object, const char* member, const QJsonArray& args) {
        return channel_.call(object, QString::fromLatin1(member), args)
            .value(QStringLiteral("result"));
    };
    EXPECT_EQ(result(set, "Count", {}).toInt(), 2);
    EXPECT_EQ(result(set, "Size", {}).toInt(), kRecords);
    // The hits are records 4 and 5. Starting from 0, NextMember finds the lowest and
    // PreviousMember the highest.
    EXPECT_EQ(result(set, "NextMember", {0}).toInt(), 4);
    EXPECT_EQ(result(set, "PreviousMember", {0}).toInt(), 5);
    EXPECT_TRUE(result(set, "IsMember", {5}).toBool());
    EXPECT_FALSE(ok(set, "IsMember", {QStringLiteral("five")}));
    EXPECT_FALSE(ok(set, "SetMember", {6, true})) << "a page cannot change the server's numbers";

    // CARLO within CARLA's records: record 5 alone.
    ASSERT_TRUE(ok(id, "QueryEx2",
                   QJsonArray{QStringLiteral("RECORDS"), line("OR", "NAMES", "=", "CARLO"),
                              QString(), QJsonValue::Null, 0, numbers}));
    EXPECT_EQ(srv_->RecordCount(), 1);
    // The set was fetched before the second query, yet its count has gone from 2 to 1, so a page
    // holding it sees each new result.
    EXPECT_EQ(result(set, "Count", {}).toInt(), 1) << "the numbers are read where they stand";

    ASSERT_TRUE(ok(id, "CloseQuery", {}));
    EXPECT_EQ(srv_->RecordCount(), 0);
    ASSERT_TRUE(ok(id, "QueryEx",
                   QJsonArray{QStringLiteral("RECORDS"), line("OR", "NAMES", "=", "DA*"), QString(),
                              QJsonValue::Null, 0}));
    ASSERT_EQ(srv_->RecordCount(), 3);
    // By now the set shows the DA* hits, so the server is given its own current numbers as input.
    // They must survive that: the count stays 3.
    EXPECT_EQ(result(id, "RecordBloom", QJsonArray{numbers, QStringLiteral("RECORDS")}),
              QJsonValue(false));
    EXPECT_EQ(srv_->RecordCount(), 3);
    EXPECT_EQ(srv_->AbsolutePosition(), 7);

    EXPECT_TRUE(refused(id, "RecordBloom", QJsonArray{12, QStringLiteral("RECORDS")}));
    EXPECT_TRUE(
        refused(id, "RecordBloom", QJsonArray{QJsonValue::Null, QStringLiteral("RECORDS")}));
    // A string of numbers is no substitute for the set object. The query must not run, or the
    // count below would no longer be 3.
    EXPECT_TRUE(refused(id, "QueryEx2",
                        QJsonArray{QStringLiteral("RECORDS"), line("OR", "NAMES", "=", "CARLO"),
                                   QString(), QJsonValue::Null, 0, QStringLiteral("1;2")}));
    EXPECT_EQ(srv_->RecordCount(), 3);
}
