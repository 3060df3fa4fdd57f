/*
 * Exercises the script control through its public calls, mostly with a fresh control per test.
 * Eval and ExecuteStatement return true on failure, so ASSERT_FALSE marks the calls that must
 * succeed. Eval hands its value back through the QVariant argument, and the details of a failure
 * are read from Error() afterwards. Values, variables and functions added to a control stay there
 * for its later calls, which is why the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "CoreAppEnvironment.h"

#include <QCoreApplication>
#include <memory>

#include "platform/script/ScriptControl.h"

using KxScript::ScriptControl;

namespace {

// The initialiser runs during static initialisation, so the environment is added before any test
// body starts.
const auto* const kEnvironment = CoreAppEnvironment::Add();

TEST(ScriptControlTest, EvaluatesAnExpressionToAValue) {
    ScriptControl control;
    QVariant result;
    // The parentheses make 1 + 2 a number first, giving "ab" + 3 = "ab3"; without them the text
    // would grow to "ab12".
    ASSERT_FALSE(control.Eval(QStringLiteral("'a' + 'b' + (1 + 2)"), result));
    EXPECT_EQ(result.toString(), "ab3");
    // An undefined result is a success with an invalid QVariant, so callers must tell it from a
    // failure by the return value.
    ASSERT_FALSE(control.Eval(QStringLiteral("undefined"), result));
    EXPECT_FALSE(result.isValid());
}

TEST(ScriptControlTest, StatementsRunBeforeTheExpression) {
    ScriptControl control;
    ASSERT_FALSE(control.ExecuteStatement(QStringLiteral("var n = 4")));
    ASSERT_FALSE(control.ExecuteStatement(QStringLiteral("function twice(x) { return 2 * x; }")));
    QVariant result;
    ASSERT_FALSE(control.Eval(QStringLiteral("twice(n)"), result));
    EXPECT_EQ(result.toInt(), 8);
}

TEST(ScriptControlTest, ResultsKeepTheirShapeOrArriveAsText) {
    ScriptControl control;
    QVariant result;
    ASSERT_FALSE(control.Eval(QStringLiteral("[1, 'a', {k: true}]"), result));
    const QVariantList list = result.toList();
    // Fatal on purpose: the indexing below would run out of range on a shorter list.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toInt(), 1);
    EXPECT_EQ(list[1].toString(), "a");
    EXPECT_EQ(list[2].toMap().value(QStringLiteral("k")), QVariant(true));
    // A regular expression has no form in the host's answers: its text stands in.
    ASSERT_FALSE(control.Eval(QStringLiteral("/ab+c/i"), result));
    EXPECT_EQ(result.toString(), "/ab+c/i");
}

TEST(ScriptControlTest, BoundValuesStayData) {
    ScriptControl control;
    // The quote and bracket would end a string literal and start a throw if the value were pasted
    // into script source, and the final backslash would escape a closing quote. Getting the same
    // text back shows that it was handled as data.
    const QString hostile = QStringLiteral("\"); throw 1; (\"' <A> \\");
    ASSERT_FALSE(control.AddValue(QStringLiteral("v"), hostile));
    QVariant result;
    ASSERT_FALSE(control.Eval(QStringLiteral("v"), result));
    EXPECT_EQ(result.toString(), hostile);
    EXPECT_TRUE(control.AddValue(QStringLiteral("not a name"), 1));
    EXPECT_EQ(control.Error().Number, ScriptControl::ErrBadName);
}

TEST(ScriptControlTest, NothingButTheLanguageIsReachable) {
    ScriptControl control;
    QVariant result;
    for (const char* name :
         {"qt", "Qt", "console", "print", "require", "process", "XMLHttpRequest"}) {
        // typeof yields "undefined" for an undeclared name instead of throwing, so Eval succeeds
        // even though the name does not exist.
        ASSERT_FALSE(control.Eval(QStringLiteral("typeof ") + QLatin1String(name), result));
        EXPECT_EQ(result.toString(), "undefined") << name;
    }
}

TEST(ScriptControlTest, ErrorsCarryNumberSourceDescriptionAndLine) {
    ScriptControl control;
    // Starts with a value so that the check below proves a failed Eval clears the result.
    QVariant result("stale");
    EXPECT_TRUE(control.Eval(QStringLiteral("1 +"), result));
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(control.Error().Number, ScriptControl::ErrSyntax);
    EXPECT_EQ(control.Error().Source, "SyntaxError");

    // Two line breaks put the call on the third line, so the expected Line of 3 shows counting
    // from 1.
    EXPECT_TRUE(control.Eval(QStringLiteral("\n\nnoSuchThing()"), result));
    EXPECT_EQ(control.Error().Number, ScriptControl::ErrRuntime);
    EXPECT_EQ(control.Error().Source, "ReferenceError");
    EXPECT_EQ(control.Error().Line, 3);
    EXPECT_FALSE(control.Error().Description.isEmpty());

    EXPECT_TRUE(control.ExecuteStatement(QStringLiteral("throw 'plain'")));
    EXPECT_EQ(control.Error().Description, "plain");

    // The control recovers for the next evaluation.
    ASSERT_FALSE(control.Eval(QStringLiteral("1"), result));
    EXPECT_EQ(control.Error().Number, 0);
}

TEST(ScriptControlTest, ARunawayScriptIsInterrupted) {
    ScriptControl control;
    control.TimeLimit = std::chrono::milliseconds(100);
    QVariant result;
    EXPECT_TRUE(control.Eval(QStringLiteral("for (;;) {}"), result));
    EXPECT_EQ(control.Error().Number, ScriptControl::ErrTimeOut);
    ASSERT_FALSE(control.Eval(QStringLiteral("6 * 7"), result));
    EXPECT_EQ(result.toInt(), 42);
}

TEST(ScriptControlTest, EveryScriptEndsWithinItsLimitsWithAClearError) {
    struct Case {
        const char* name;
        const char* script;
        qint32 number;
    };
    // In both recursive scripts each failed call starts another one, so a stack overflow does not
    // end them and the time limit has to. For the string, 2**28 is 268435456 characters, as many
    // as the memory limit below has bytes, so even one byte each would fill it.
    const Case cases[] = {
        {"recursion inside try/catch", "function f(){ try { f() } catch(e) { f() } } f()",
         ScriptControl::ErrTimeOut},
        {"recursion inside try/finally", "function f(){ try { f() } finally { f() } } f()",
         ScriptControl::ErrTimeOut},
        {"a string larger than the memory limit", "'x'.repeat(2**28).length",
         ScriptControl::ErrOutOfMemory},
    };
    for (const Case& c : cases) {
        ScriptControl control;
        control.TimeLimit = std::chrono::milliseconds(200);
        control.MemoryLimit = 256LL << 20;
        QVariant result;
        EXPECT_TRUE(control.Eval(QString::fromLatin1(c.script), result)) << c.name;
        EXPECT_EQ(control.Error().Number, c.number) << c.name;
        EXPECT_FALSE(control.Error().Description.isEmpty()) << c.name;
        // The next script runs as usual.
        ASSERT_FALSE(control.Eval(QStringLiteral("6 * 7"), result)) << c.name;
        EXPECT_EQ(result.toInt(), 42) << c.name;
    }
}

TEST(ScriptControlTest, ControlsTakingTurnsKeepTheirOwnValues) {
    ScriptControl first;
    ScriptControl second;
    ASSERT_FALSE(first.AddValue(QStringLiteral("a"), 1));
    ASSERT_FALSE(first.ExecuteStatement(QStringLiteral("var b = a + 1")));
    // Added between calls on the first control: with shared globals this would turn its a into 10
    // and its a + b into 12 instead of 1 + 2 = 3.
    ASSERT_FALSE(second.AddValue(QStringLiteral("a"), 10));
    QVariant result;
    ASSERT_FALSE(second.Eval(QStringLiteral("typeof b"), result));
    EXPECT_EQ(result.toString(), "undefined");
    ASSERT_FALSE(first.Eval(QStringLiteral("a + b"), result));
    EXPECT_EQ(result.toInt(), 3);
    ASSERT_FALSE(second.Eval(QStringLiteral("a"), result));
    EXPECT_EQ(result.toInt(), 10);
}

}  // namespace
