/*
 * Switches the main window's language through its configuration action and checks what follows
 * from it: the user's language code, the confirming message and the toolbar faces. The tests log
 * on the demo's reader, send a code through Lang and read the traces left in the registry, the
 * list of shown messages and the fake window. A refused code must leave all three as they were.
 */
#include <gtest/gtest.h>

#include <memory>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// The demo's reader, who reads Italian, with the window's own openers.
class MainFrmLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        KxRtxOle::Utility::ErrorClear();
        ASSERT_FALSE(
            registry.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                               QStringLiteral("lettore"), QStringLiteral("lettore")));
        globals.Registry = &registry;
        // Message dialogs are made as NotingDialogs tied to shown, so a test reads their texts
        // from that list.
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(shown); };
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<MainFrmOpeners>(*frm);
        frm->SetOpeners(openers.get());
    }
    // openers is declared after frm and so destroyed before it; detaching it here keeps the frame
    // from holding a pointer to an object already gone.
    void TearDown() override { frm->SetOpeners(nullptr); }

    // Passes on the answer of Configure, where true means failure.
    bool Lang(const QString& code) {
        ActionRecord rec;
        rec.Action = ActionNo::Lang;
        rec.ActionArg = code;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }

    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    QStringList shown;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmOpeners> openers;
};

}  // namespace

TEST_F(MainFrmLanguageTest, TheNewLanguageConfirmsItselfAndTheOldComesBack) {
    ASSERT_EQ(registry.User().LanguageCode, QStringLiteral("IT"));
    ASSERT_FALSE(Lang(QStringLiteral("en")));
    EXPECT_EQ(registry.User().LanguageCode, QStringLiteral("EN"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Language set: EN")});
    // The confirmation is worded after the switch, hence in the language just chosen.
    ASSERT_FALSE(Lang(QStringLiteral("IT")));
    EXPECT_EQ(shown.back(), QStringLiteral("Lingua impostata: IT"));
    // The toolbar faces, whose captions are drawn on them, follow each change.
    EXPECT_EQ(window.faceLanguages, (QStringList{QStringLiteral("EN"), QStringLiteral("IT")}));
}

TEST_F(MainFrmLanguageTest, ALanguageTheConfigurationLacksFailsAndChangesNothing) {
    EXPECT_TRUE(Lang(QStringLiteral("XX")));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20018);
    EXPECT_EQ(registry.User().LanguageCode, QStringLiteral("IT"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(window.faceLanguages.isEmpty());
}
