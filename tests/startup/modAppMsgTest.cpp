/*
 * Looks up program messages by key in the language of the logged-on user. The keys come as
 * "number=name" or as the name alone, and whatever cannot be found gives an empty text, not an
 * error.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/startup/modAppMsg.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

namespace {

class modAppMsgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Not part of SetUp, because one test needs a registry that has not logged on yet.
    void LogOn() {
        const QString file = SessionFixture::write(dir, SessionFixture::minimal());
        ASSERT_FALSE(registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")));
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
};

TEST_F(modAppMsgTest, LooksUpTheKeyProperInTheUsersLanguage) {
    LogOn();
    // Only the name counts: "10003=CLI SHUTDOWN" and "CLI SHUTDOWN" find the same text, while
    // "10003" alone finds nothing.
    const struct {
        const char* key;
        const char* language;
        const char* text;
    } cases[] = {
        {"10003=CLI SHUTDOWN", "IT", "Chiudere?"},
        {"10003=CLI SHUTDOWN", "EN", "Close?"},
        {"CLI SHUTDOWN", "IT", "Chiudere?"},
        {"CLI SHUTDOWN", "EN", "Close?"},
        {"56229=LOG BAD PASSWORD MSG", "EN", "Wrong credentials."},
        {"10001=GEN ALREADYCONNECTED", "IT", ""},
        {"GEN ALREADYCONNECTED", "EN", ""},
        {"10003", "IT", ""},
        {"", "IT", ""},
    };
    for (const auto& c : cases) {
        // The language is changed within one session, so the lookup must follow it at each call.
        ASSERT_FALSE(registry.User().SetLanguage(QString::fromUtf8(c.language)));
        EXPECT_EQ(modAppMsg::AppMessage(&registry, QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.text))
            << c.key << " in " << c.language;
    }
}

// A null registry, one before logon and one after logoff all give nothing. The lookup in between
// shows that the key itself is good.
TEST_F(modAppMsgTest, NothingWithoutSession) {
    EXPECT_EQ(modAppMsg::AppMessage(nullptr, QStringLiteral("10003=CLI SHUTDOWN")), QString());
    EXPECT_EQ(modAppMsg::AppMessage(&registry, QStringLiteral("10003=CLI SHUTDOWN")), QString());
    LogOn();
    EXPECT_FALSE(modAppMsg::AppMessage(&registry, QStringLiteral("CLI SHUTDOWN")).isEmpty());
    registry.Logoff();
    EXPECT_EQ(modAppMsg::AppMessage(&registry, QStringLiteral("CLI SHUTDOWN")), QString());
}

}  // namespace
