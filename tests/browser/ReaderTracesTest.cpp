/*
 * Checks a registry of named clearing functions: Add stores one under a name, Remove takes it out
 * and Clear runs what is left in order. The registry belongs to no object, so it outlasts a test,
 * and the fixture empties it after each one.
 */
#include "platform/browser/ReaderTraces.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtx/UtilityErrors.h"

namespace {

// Each test leaves no clearer behind for the next.
class ReaderTracesTest : public ::testing::Test {
protected:
    // The clearers hold references to a test's local list, which is gone by now, so a later Clear
    // must not find them. Removing a name that is already out is expected to do nothing.
    void TearDown() override {
        for (const char* name : {"engine", "clipboard", "windows"})
            ReaderTraces::Remove(QString::fromLatin1(name));
    }
};

}  // namespace

TEST_F(ReaderTracesTest, ClearRunsEachClearerOnceInTheOrderFirstAdded) {
    QStringList ran;
    ReaderTraces::Add(QStringLiteral("engine"), [&ran] { ran.append(QStringLiteral("engine")); });
    ReaderTraces::Add(QStringLiteral("clipboard"), [&ran] { ran.append(QStringLiteral("old")); });
    // Registered again under its name: replaced where it stood, not run twice.
    ReaderTraces::Add(QStringLiteral("clipboard"),
                      [&ran] { ran.append(QStringLiteral("clipboard")); });
    ReaderTraces::Add(QStringLiteral("windows"), [&ran] { ran.append(QStringLiteral("windows")); });
    ReaderTraces::Remove(QStringLiteral("windows"));
    ReaderTraces::Clear();
    EXPECT_EQ(ran, QStringList({QStringLiteral("engine"), QStringLiteral("clipboard")}));
}

TEST_F(ReaderTracesTest, AClearerThatFailsIsRecordedAndTheOthersStillRun) {
    QStringList ran;
    ReaderTraces::Add(QStringLiteral("engine"), [] { throw std::runtime_error("engine gone"); });
    ReaderTraces::Add(QStringLiteral("clipboard"),
                      [&ran] { ran.append(QStringLiteral("clipboard")); });
    // Emptied first, so that a number found afterwards can only come from this Clear.
    KxRtxOle::Utility::ErrorClear();
    ReaderTraces::Clear();
    EXPECT_EQ(ran, QStringList({QStringLiteral("clipboard")}));
    EXPECT_NE(KxRtxOle::Utility::LastErrorNumber(), 0);
}
