/*
 * Checks LoanServerCall, which takes a command name and a list of values, calls the matching
 * member of a database's loan server and gives back its answer. No value means that there was no
 * answer, and the error state then tells why. The tests run against a scripted server started for
 * database A: they compare the calls it logged, the values that came back and the recorded error.
 * Further tests cover a server that never answers and the closing of the query server's query.
 */
#include <gtest/gtest.h>

#include "LoanFixture.h"
#include "client/loans/LoanCallRunner.h"
#include "client/loans/qlcLoan.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/query/qSrv.h"
#include "platform/rtx/ErrorNumbers.h"

namespace Utility = KxRtxOle::Utility;
using qlcModule::LoanServerCall;

namespace {

// A query server whose query closes are counted.
class LoanServerCallTest : public LoanFixture {
protected:
    void SetUp() override {
        LoanFixture::SetUp();
        // Set before the server is added, so that the context is complete when the loan server
        // starts.
        context_.QueryServer = &queryServer_;
        QString log;
        ASSERT_FALSE(qlcModule::LoanServerAdd(context_, {}, false, log));
        fake_ = fakes_.back();
        // Starting the server logs calls of its own; they are dropped so that a test compares only
        // what its command caused.
        calls_.clear();
    }

    // The values are kept in the fixture because the call may write into them, and tests look at
    // them afterwards. The empty database name stands for the current one, A.
    std::optional<QVariant> call(const QString& command, QVariantList values) {
        values_ = std::move(values);
        return LoanServerCall(context_, {}, command, values_);
    }

    qSrv queryServer_;
    FakeLoanServer* fake_ = nullptr;
    QVariantList values_;
};

struct CommandCase {
    const char* name;
    const char* command;
    QVariantList values;
    const char* call;  // what the server received
};

class LoanServerCallCommands : public LoanServerCallTest,
                               public ::testing::WithParamInterface<CommandCase> {};

TEST_P(LoanServerCallCommands, ReachTheirMemberWithTheirArguments) {
    const CommandCase c = GetParam();
    const std::optional<QVariant> answer = call(QLatin1String(c.command), c.values);
    ASSERT_TRUE(answer.has_value()) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(answer->toString(), "ok");
    // The whole list is compared, so a second call to the server would fail the test too.
    EXPECT_EQ(calls_, QStringList{QLatin1String(c.call)});
}

// LoanDirect hands its values on as they are, while LoanExecute puts the handle H1 in front and
// narrows the request number to 16 bits. Command names match in any case, as "loanshow" and
// "USERDATA" show. UserData passes four values only when it is given exactly four; with five it
// passes the first three.
INSTANTIATE_TEST_SUITE_P(
    Table, LoanServerCallCommands,
    ::testing::Values(CommandCase{"LoanDirect",
                                  "LoanDirect",
                                  {1, "two", 3.5, "four"},
                                  "LoanExecute(1:int,two:QString,3.5:double,four:QString)"},
                      CommandCase{"LoanExecute",
                                  "LoanExecute",
                                  {"SUMMARY", 7000},
                                  "LoanExecute(H1:QString,SUMMARY:QString,7000:short)"},
                      CommandCase{"LoanShow", "loanshow", {"arg"}, "LoanShow(H1,arg)"},
                      CommandCase{"UserDataOfFour",
                                  "USERDATA",
                                  {"a", "b", "c", "d"},
                                  "UserLoanGet(a:QString,b:QString,c:QString,d:QString)"},
                      CommandCase{"UserDataOfThree",
                                  "UserData",
                                  {"a", "b", "c"},
                                  "UserLoanGet(a:QString,b:QString,c:QString)"},
                      CommandCase{"UserDataOfFiveTakesThree",
                                  "UserData",
                                  {"a", "b", "c", "d", "e"},
                                  "UserLoanGet(a:QString,b:QString,c:QString)"},
                      CommandCase{"UserInfo", "UserInfo", {"u", "p"}, "UserCodeTest(u,p)"},
                      CommandCase{"VisNre", "VisNre", {"ID1", "copies"}, "Visnre(H1,ID1,copies)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoanServerCallTest, DirectValuesComeBackAndCopiesDoNot) {
    ASSERT_TRUE(call(QStringLiteral("LOANDIRECT"), {1, 2, 3, 4}).has_value());
    // The fake overwrites the last argument of LoanExecute, and LOANDIRECT gives it the caller's
    // own list.
    EXPECT_EQ(values_[3], "changed");
    ASSERT_TRUE(call(QStringLiteral("USERINFO"), {1, 2}).has_value());
    EXPECT_EQ(values_[0], "changed");
    ASSERT_TRUE(call(QStringLiteral("LOANSHOW"), {"kept"}).has_value());
    // The fake changed its text here as well, but that was a copy.
    EXPECT_EQ(values_[0], "kept");
    ASSERT_TRUE(call(QStringLiteral("LOANEXECUTE"), {"kept", 1}).has_value());
    EXPECT_EQ(values_[0], "kept");
    // The fake changed the last argument, which was the request number in the list built for the
    // call; the caller's 1 stays.
    EXPECT_EQ(values_[1], 1);
}

// A request number past the server's 16 bits is refused, not sent as another request.
TEST_F(LoanServerCallTest, ARequestNumberPastSixteenBitsIsRefused) {
    // 32768 and -32769 are the first numbers outside the range on either side. 70000 cut to 16
    // bits would arrive as 4464, a different request.
    for (const int request : {70000, 32768, -32769}) {
        calls_.clear();
        EXPECT_FALSE(call(QStringLiteral("LoanExecute"), {"SUMMARY", request}).has_value())
            << request;
        EXPECT_EQ(Utility::LastErrorNumber(), kErrOverflow) << request;
        EXPECT_TRUE(calls_.isEmpty()) << calls_.join(u',').toStdString();
    }
    // The largest number that fits still goes through.
    ASSERT_TRUE(call(QStringLiteral("LoanExecute"), {"SUMMARY", 32767}).has_value());
    EXPECT_EQ(calls_, QStringList{"LoanExecute(H1:QString,SUMMARY:QString,32767:short)"});
}

TEST_F(LoanServerCallTest, VersionReachesGetCapabilitiesAsWritten) {
    for (const char* command : {"version", "Version", "VERSION"}) {
        calls_.clear();
        const auto answer = call(QLatin1String(command), {});
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->toInt(), 2);
        EXPECT_EQ(answer->typeId(), QMetaType::Int);
        // The case is ignored only in choosing the member; the server gets the command in the
        // caller's spelling.
        EXPECT_EQ(calls_, QStringList{QStringLiteral("GetCapabilities(%1)").arg(command)});
    }
}

TEST_F(LoanServerCallTest, VersionIsOneWhenTheServerCannotTell) {
    fake_->CapabilitiesDeclines = true;
    // The fake still reports version 2 while it declines, so the 1 shows that the number is
    // dropped with the refusal.
    EXPECT_EQ(call(QStringLiteral("Version"), {})->toInt(), 1);
    fake_->CapabilitiesDeclines = false;
    fake_->HasCapabilities = false;
    EXPECT_EQ(call(QStringLiteral("Version"), {})->toInt(), 1);
    // A server without GetCapabilities is an expected case, so its refusal must not stay behind as
    // an error.
    EXPECT_EQ(Utility::LastErrorNumber(), 0);
}

TEST_F(LoanServerCallTest, UnsupportedCommandAnswersNull) {
    // The server does have a LoanAction member, but it is not reached through this call.
    EXPECT_FALSE(call(QStringLiteral("LOANACTION"), {1}).has_value());
    EXPECT_EQ(Utility::LastErrorNumber(), 20000);
    EXPECT_EQ(Utility::LastErrorSource(), "qlcModule.LoanServerCall");
    EXPECT_TRUE(Utility::LastErrorText().contains("Funzione non supportata."))
        << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(calls_.isEmpty());
}

// A plug-in cannot raise into the program's error stack: the reason it left with its failure is
// what the call records, and the next call starts clean.
TEST_F(LoanServerCallTest, PluginFailureIsRecordedWithItsReason) {
    fake_->Fails = true;
    EXPECT_FALSE(call(QStringLiteral("LOANSHOW"), {"a"}).has_value());
    // Number and text are those the fake left with Fail, not a general failure of the call.
    EXPECT_EQ(Utility::LastErrorNumber(), 89);
    EXPECT_TRUE(Utility::LastErrorText().contains("member failed"))
        << Utility::LastErrorText().toStdString();
    fake_->Fails = false;
    // The same server answers again, so one failure does not put it out of use.
    EXPECT_EQ(call(QStringLiteral("LOANSHOW"), {"a"})->toString(), "ok");
}

TEST_F(LoanServerCallTest, MissingValuesAnswerNull) {
    // USERDATA needs at least three values, LOANDIRECT four and VISNRE two. The count is checked
    // before the server is reached, which is why the log stays empty.
    EXPECT_FALSE(call(QStringLiteral("USERDATA"), {1, 2}).has_value());
    EXPECT_EQ(Utility::LastErrorNumber(), 9);
    EXPECT_FALSE(call(QStringLiteral("LOANDIRECT"), {1, 2, 3}).has_value());
    EXPECT_FALSE(call(QStringLiteral("VISNRE"), {1}).has_value());
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(LoanServerCallTest, RaisingMemberAnswersNullAndEmptyTextIsAnAnswer) {
    fake_->Raises = true;
    EXPECT_FALSE(call(QStringLiteral("VISNRE"), {"a", "b"}).has_value());
    EXPECT_EQ(Utility::LastErrorNumber(), 88);
    // The number raised by the server is kept, but the source is replaced: the fake raised as
    // "Fake".
    EXPECT_EQ(Utility::LastErrorSource(), "qlcModule.LoanServerCall");
    fake_->Raises = false;
    fake_->Reply = QVariant(QString());
    const auto answer = call(QStringLiteral("VISNRE"), {"a", "b"});
    // An empty text is a value and a missing answer is not, so callers have to test for the value
    // and not for its text.
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->toString().isEmpty());
    fake_->Reply.reset();
    EXPECT_FALSE(call(QStringLiteral("VISNRE"), {"a", "b"}).has_value());
}

TEST_F(LoanServerCallTest, DatabaseWithoutAStartedServerAnswersNotEnabled) {
    // Servers are kept under the name of their database. The entry stays in place here, and only
    // its mark as started is taken away.
    qlcLoan* loan = dynamic_cast<qlcLoan*>(registry_.LoanServers().Item("A")->get());
    loan->Started = false;
    EXPECT_FALSE(call(QStringLiteral("VERSION"), {}).has_value());
    EXPECT_EQ(Utility::LastErrorNumber(), 20000);
    EXPECT_TRUE(Utility::LastErrorText().contains("TEXT OF 28652=LOA NOTENABLED MSG"));
    QVariantList values;
    // B has a loan server in its settings, but none was started for it.
    EXPECT_FALSE(LoanServerCall(context_, QStringLiteral("B"), QStringLiteral("VERSION"), values)
                     .has_value());
    EXPECT_TRUE(calls_.isEmpty());
}

// A server that never answers: the call gives up after the limit and answers null, the reader
// is told once, and the server is retired, so that the next call answers at once that loans are
// not active. The member that hangs keeps what it was given; nothing of the caller's.
TEST_F(LoanServerCallTest, AServerThatDoesNotAnswerIsRetiredAndTheReaderTold) {
    QStringList shown;
    context_.ShowMessage = [&shown](const QString& text, qint32 style) {
        shown.append(QStringLiteral("%1:%2").arg(style).arg(text));
    };
    // The limit is shared by the whole program, so it is set back to 0 at the end. The checks
    // between are EXPECTs, which do not leave the test early and skip that.
    LoanCallRunner::SetTimeLimit(200);
    fake_->Hangs = true;
    EXPECT_FALSE(call(QStringLiteral("LoanExecute"), {"SUMMARY", 1}).has_value());
    EXPECT_TRUE(LoanCallRunner::NoAnswer());
    EXPECT_EQ(Utility::LastErrorNumber(), kErrLoanNoAnswer);
    // The number in front is the message style, joined to the text by the lambda above.
    EXPECT_EQ(shown, QStringList{QStringLiteral("48:TEXT OF 20040=LOA NOANSWER MSG")});
    qint32 flags = 0;
    EXPECT_FALSE(qlcModule::LoanIsActive(context_, {}, flags));

    shown.clear();
    EXPECT_FALSE(call(QStringLiteral("VisNre"), {"ID1", "copies"}).has_value());
    // NoAnswer speaks of the latest call: this one failed at once, without waiting for a server.
    EXPECT_FALSE(LoanCallRunner::NoAnswer());
    EXPECT_TRUE(Utility::LastErrorText().contains("TEXT OF 28652=LOA NOTENABLED MSG"));
    EXPECT_TRUE(shown.isEmpty());
    // VisNre is not in the log, so the retired server was not called again.
    EXPECT_EQ(calls_, QStringList{"LoanExecute(H1:QString,SUMMARY:QString,1:short)"});
    LoanCallRunner::SetTimeLimit(0);
}

TEST_F(LoanServerCallTest, EveryCallClosesTheQueryServersQuery) {
    // An open query leaves a set behind; the call closes it whatever the answer.
    for (const bool fails : {false, true}) {
        // Leaves a set of ten records open, so that a count of 0 afterwards can only come from the
        // close.
        ASSERT_FALSE(queryServer_.Filter().Fill(10));
        fake_->Raises = fails;
        (void)call(QStringLiteral("VISNRE"), {"a", "b"});
        EXPECT_EQ(queryServer_.RecordCount(), 0) << fails;
    }
    // An unknown command reaches no member of the server, and the query is closed even so.
    ASSERT_FALSE(queryServer_.Filter().Fill(10));
    (void)call(QStringLiteral("NOSUCH"), {});
    EXPECT_EQ(queryServer_.RecordCount(), 0);
}

}  // namespace
