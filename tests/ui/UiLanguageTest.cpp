/*
 * Switches the session language through UiLanguage and checks that both the code it reports and
 * the captions Qt translates follow, and that a refused code leaves both alone. The language
 * outlives a single test, so each test first sets the one it starts from.
 */
#include "platform/ui/UiLanguage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "CoreAppEnvironment.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

const auto* const kUiLanguageApp = CoreAppEnvironment::Add();

QString ToolkitCancel() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// The toolkit's own buttons speak the session's language, and change with it.
TEST(UiLanguageTest, TheToolkitsButtonsFollowTheLanguage) {
    // Use answers false on success. The code is taken in lower case and reported in capitals.
    ASSERT_FALSE(UiLanguage::Use(QStringLiteral("it")));
    EXPECT_EQ(UiLanguage::Current(), QStringLiteral("IT"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Annulla"));
    ASSERT_FALSE(UiLanguage::Use(QStringLiteral("EN")));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Cancel"));
    ASSERT_FALSE(UiLanguage::Use(QStringLiteral("IT")));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Annulla"));
}

TEST(UiLanguageTest, AnEmptyCodeIsRefusedAndChangesNothing) {
    ASSERT_FALSE(UiLanguage::Use(QStringLiteral("IT")));
    EXPECT_TRUE(UiLanguage::Use(QStringLiteral(" ")));
    EXPECT_FALSE(KxRtxOle::Utility::LastErrorText().isEmpty());
    // Clears the error so that it does not linger for later code.
    KxRtxOle::Utility::ErrorClear();
    EXPECT_EQ(UiLanguage::Current(), QStringLiteral("IT"));
    EXPECT_EQ(ToolkitCancel(), QStringLiteral("Annulla"));
}

}  // namespace
