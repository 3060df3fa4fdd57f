/*
 * Drives a script channel as a page would: an object is created by its class name and answers with
 * a number, and members are then called by that number with JSON arguments. Each answer is a JSON
 * object with "ok" and, as the case may be, "result", "out", "error" and "busy". The fixture
 * registers one class and trusts the page before any call. Its script objects all share one
 * counter, so a test can look past the answers and see whether a member really ran.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <new>

#include "platform/browser/ScriptChannel.h"
#include "platform/browser/ScriptMembers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"

namespace {

// A small class for scripts: a counter with a property, a by-reference member, an object
// handed out and a member that calls back into the channel, as a nested event loop would.
struct Counter final {
    qint32 Value = 0;
    QString Name;
    // How many times a member that changes the counter ran.
    qint32 Runs = 0;
};

// Only a wrapper: the state is in the counter, which several wrappers may share. The channel is
// not owned and may be null, but Reenter uses it unchecked, so that member needs a wrapper made
// with a channel.
class CounterScript final : public ScriptObject {
public:
    explicit CounterScript(std::shared_ptr<Counter> counter, ScriptChannel* channel = nullptr)
        : counter_(std::move(counter)), channel_(channel) {}
    QString ClassName() const override { return QStringLiteral("Counter"); }
    // The counter's address, not the wrapper's, so two wrappers round one counter pass for the
    // same object and get the same number.
    const void* Identity() const override { return counter_.get(); }
    bool Invoke(ScriptCall& call) override {
        // Built once and shared by all instances, which is why the functions capture nothing and
        // take their object as an argument.
        static const ScriptMembers<CounterScript> members{
            {"Value", "n",
             [](CounterScript& s, ScriptCall& c) {
                 ScriptProperty::ReadWrite(&Counter::Value).Run(*s.counter_, c);
             }},
            {"Add", "nn",
             [](CounterScript& s, ScriptCall& c) {
                 // Counted before anything else, so a count of zero proves that a refused call did
                 // not even enter the member.
                 ++s.counter_->Runs;
                 // The second argument is 1 when left out: Add(5) adds 5 * 1 = 5.
                 s.counter_->Value += c.Long(0) * c.Long(1, 1);
                 c.Out.insert(QStringLiteral("Total"), s.counter_->Value);
                 // Set on purpose to something other than the total, so a test can tell the result
                 // from the out argument.
                 c.Result = false;
             }},
            {"Self", "",
             [](CounterScript& s, ScriptCall& c) {
                 // A new wrapper round the same counter, not this one. The channel has to
                 // recognise it by Identity.
                 c.Result = QVariant::fromValue(
                     ScriptObjectRef(std::make_shared<CounterScript>(s.counter_, s.channel_)));
             }},
            {"Blocks", "",
             [](CounterScript&, ScriptCall& c) { c.Result = QByteArray("\x01\x00\xff", 3); }},
            {"Reenter", "",
             [](CounterScript& s, ScriptCall& c) {
                 // Calls the channel while it is still inside the call that runs this member, and
                 // hands back the inner answer as the result of the outer one.
                 c.Result = s.channel_->create(QStringLiteral("Test.Counter"));
             }},
            // A member whose size no memory can hold.
            {"Exhaust", "", [](CounterScript&, ScriptCall&) { throw std::bad_alloc(); }},
        };
        return members.Run(*this, call);
    }
    ~CounterScript() override { ++destroyed; }
    // Counts over all instances and tests and is not reset, so only the difference between two
    // readings means something.
    static inline int destroyed = 0;

private:
    std::shared_ptr<Counter> counter_;
    ScriptChannel* channel_;
};

class ScriptChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each creation makes a new wrapper, but round the fixture's one counter.
        channel.Register(QStringLiteral("Test.Counter"),
                         [this] { return std::make_shared<CounterScript>(counter, &channel); });
        // Without this every creation and call would be refused, as the end of RefusalsRunNothing
        // shows.
        channel.SetTrusted(true);
    }
    // Gives 0 when the answer holds no number. The name is in another case than the registered
    // one, so each use also checks that case does not matter. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    int Create() {
        const QJsonObject answer = channel.create(QStringLiteral("test.COUNTER"));
        EXPECT_TRUE(answer.value(QStringLiteral("ok")).toBool());
        return answer.value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("$qrove"))
            .toInt();
    }
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    // Declared after the counter and so destroyed before it, together with the objects it still
    // holds.
    ScriptChannel channel;
};

TEST_F(ScriptChannelTest, MembersAnswerWithResultAndOutArguments) {
    const int id = Create();
    ASSERT_GT(id, 0);
    // "add" reaches Add, so member names too are matched without regard to case.
    QJsonObject answer = channel.call(id, QStringLiteral("add"), QJsonArray{5});
    ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(answer.value(QStringLiteral("result")), QJsonValue(false));
    EXPECT_EQ(answer.value(QStringLiteral("out")).toObject().value(QStringLiteral("Total")).toInt(),
              5);
    // A property: no argument reads, one writes; a text that is a number is one.
    EXPECT_TRUE(channel.call(id, QStringLiteral("Value"), QJsonArray{QStringLiteral("7")})
                    .value(QStringLiteral("ok"))
                    .toBool());
    EXPECT_EQ(channel.call(id, QStringLiteral("Value"), {}).value(QStringLiteral("result")).toInt(),
              7);
    // Bytes go out as numbers.
    EXPECT_EQ(
        channel.call(id, QStringLiteral("Blocks"), {}).value(QStringLiteral("result")).toArray(),
        (QJsonArray{1, 0, 255}));
}

TEST_F(ScriptChannelTest, RefusalsRunNothing) {
    const int id = Create();
    // A text that is no number (first or second), an unknown member, an object the page does not
    // hold.
    QJsonObject answer = channel.call(id, QStringLiteral("Add"), QJsonArray{QStringLiteral("x")});
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    // The first argument is good and the second is not. The message counts arguments from 1, so it
    // names argument 2.
    answer = channel.call(id, QStringLiteral("Add"), QJsonArray{5, QStringLiteral("twice")});
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(answer.value(QStringLiteral("error")).toString(),
              QStringLiteral("Tipo non corrispondente (argomento 2 di Counter.Add)."));
    EXPECT_FALSE(channel.call(id, QStringLiteral("Nope"), {}).value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(channel.call(id + 100, QStringLiteral("Add"), QJsonArray{1})
                     .value(QStringLiteral("ok"))
                     .toBool());
    EXPECT_FALSE(channel.create(QStringLiteral("Test.Other")).value(QStringLiteral("ok")).toBool());

    // Busy: refused with the reason, marked busy.
    channel.SetBusyCheck([] { return QStringLiteral("searching"); });
    answer = channel.call(id, QStringLiteral("Add"), QJsonArray{1});
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(answer.value(QStringLiteral("busy")).toBool());
    EXPECT_EQ(answer.value(QStringLiteral("error")).toString(), QStringLiteral("searching"));
    // An empty function takes the check away; left in place, it could mark the next refusals busy
    // too.
    channel.SetBusyCheck({});

    // An untrusted page: nothing, and not busy.
    channel.SetTrusted(false);
    answer = channel.create(QStringLiteral("Test.Counter"));
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(answer.value(QStringLiteral("busy")).toBool());
    EXPECT_FALSE(channel.call(id, QStringLiteral("Add"), QJsonArray{1})
                     .value(QStringLiteral("ok"))
                     .toBool());
    EXPECT_EQ(counter->Value, 0);
    // Covers all the refusals above at once. The value alone would not do, since a member can run
    // and still add zero.
    EXPECT_EQ(counter->Runs, 0);
}

TEST_F(ScriptChannelTest, APropertySetToAWrongTypeStoresNothing) {
    const int id = Create();
    // Starts from 7 rather than 0, so a failed conversion stored as zero would be noticed.
    ASSERT_TRUE(channel.call(id, QStringLiteral("Value"), QJsonArray{7})
                    .value(QStringLiteral("ok"))
                    .toBool());
    // A word, an array, and a number too large for the 32-bit field, whose highest value is
    // 2147483647.
    for (const QJsonValue& wrong :
         {QJsonValue(QStringLiteral("five")), QJsonValue(QJsonArray{1}), QJsonValue(1e12)}) {
        EXPECT_FALSE(channel.call(id, QStringLiteral("Value"), QJsonArray{wrong})
                         .value(QStringLiteral("ok"))
                         .toBool())
            << wrong.toVariant().toString().toStdString();
        EXPECT_EQ(counter->Value, 7);
    }
}

TEST_F(ScriptChannelTest, AFailureInsideAMemberIsRecordedAndAnswered) {
    const int id = Create();
    KxRtxOle::Utility::ErrorClear();
    const QJsonObject answer = channel.call(id, QStringLiteral("Exhaust"), {});
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(answer.value(QStringLiteral("busy")).toBool());
    // The exception does not leave the channel: bad_alloc is recorded as error 7, with the class
    // and member as its source.
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 7);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("Counter.Exhaust"));
    // The channel takes calls again.
    EXPECT_TRUE(channel.call(id, QStringLiteral("Add"), QJsonArray{2})
                    .value(QStringLiteral("ok"))
                    .toBool());
    // Exactly 2: the failed call changed nothing, and the channel did not stay busy after the
    // exception.
    EXPECT_EQ(counter->Value, 2);
}

TEST_F(ScriptChannelTest, ACallArrivingDuringACallIsBusy) {
    const int id = Create();
    const QJsonObject answer = channel.call(id, QStringLiteral("Reenter"), {});
    // The outer call succeeds; only the creation inside it is refused, and its answer is unpacked
    // from the result.
    ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool());
    const QJsonObject inner = answer.value(QStringLiteral("result")).toObject();
    EXPECT_FALSE(inner.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(inner.value(QStringLiteral("busy")).toBool());
    // The one object from Create: the refused creation added none.
    EXPECT_EQ(channel.ObjectCount(), 1);
}

// While a procedure of the program waits in the event loop, a page's calls arriving in that loop
// are refused as busy and run nothing: they could replace what the procedure holds.
TEST_F(ScriptChannelTest, ACallArrivingDuringAWaitIsBusyAndRunsNothing) {
    const int id = Create();
    {
        // The wait lasts as long as this object, so the braces round it decide when calls are
        // taken again.
        const KxRtxOle::WaitScope waiting;
        // Both calls are made while the list is built, before the first pass of the loop, and both
        // inside the wait.
        for (const QJsonObject& answer : {channel.call(id, QStringLiteral("Add"), QJsonArray{5}),
                                          channel.create(QStringLiteral("Test.Counter"))}) {
            EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
            EXPECT_TRUE(answer.value(QStringLiteral("busy")).toBool());
            EXPECT_EQ(answer.value(QStringLiteral("error")).toString(),
                      ScriptChannel::WaitingText());
        }
        EXPECT_EQ(counter->Runs, 0);
        EXPECT_EQ(channel.ObjectCount(), 1);
    }
    // Once the wait is over, the same call runs.
    EXPECT_TRUE(channel.call(id, QStringLiteral("Add"), QJsonArray{5})
                    .value(QStringLiteral("ok"))
                    .toBool());
    // The sum would be 10 if the refused call had been kept and run later.
    EXPECT_EQ(counter->Value, 5);
}

TEST_F(ScriptChannelTest, OneObjectOneNumberUntilClosedOrThePageGoes) {
    const int id = Create();
    const QJsonObject self = channel.call(id, QStringLiteral("Self"), {});
    EXPECT_EQ(
        self.value(QStringLiteral("result")).toObject().value(QStringLiteral("$qrove")).toInt(),
        id);
    EXPECT_EQ(
        self.value(QStringLiteral("result")).toObject().value(QStringLiteral("class")).toString(),
        QStringLiteral("Counter"));
    // One release is enough although the object was handed out twice, since both times it had the
    // same number.
    channel.release(id);
    EXPECT_EQ(channel.ObjectCount(), 0);
    EXPECT_FALSE(
        channel.call(id, QStringLiteral("Value"), {}).value(QStringLiteral("ok")).toBool());

    (void)Create();
    // Read after the creation, so that only what Reset destroys is counted from here.
    const int before = CounterScript::destroyed;
    channel.Reset();
    EXPECT_EQ(channel.ObjectCount(), 0);
    // The count going up shows that the object was really destroyed, not just taken off the list.
    EXPECT_GT(CounterScript::destroyed, before);
}

}  // namespace
