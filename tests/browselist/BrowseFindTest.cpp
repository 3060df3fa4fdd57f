// Finding keys by typing, the FIND command, capturing keys for a query page and the rows' size.
#include <gtest/gtest.h>

#include "browselist/BrowseListFixture.h"
#include "platform/rtx/UtilitySystem.h"

namespace {

class BrowseFindTest : public BrowseListFixture {
protected:
    void SetUp() override {
        BrowseListFixture::SetUp();
        auto field = std::make_shared<KxRegSvr::StemField>();
        ASSERT_FALSE((*database_->Stems.Item(QStringLiteral("KEY")))->Fields.Add(field));
        (*database_->Stems.Item(QStringLiteral("KEY")))->TypeAheadDelay = 30;
        def = addKeys(QStringLiteral("TITLES"), 40);
    }
    void Type(const QString& keys) {
        for (const QChar c : keys) {
            browse->KeyboardMode = c.unicode();
            ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("KEYBOARD"), {}, false), 0);
        }
    }

    std::shared_ptr<KxRegSvr::BrowseDef> def;
};

}  // namespace

TEST_F(BrowseFindTest, TypeAheadTextGrowsWithinTheDelay) {
    def->StemVisible = false;
    def->SeekAsYouType = true;
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    Type(QStringLiteral("K0"));
    EXPECT_EQ(browse->TypedKey, u"K0");
    EXPECT_EQ(CurrentKey(), 1);
    Type(QStringLiteral("2"));
    EXPECT_EQ(browse->TypedKey, u"K02");
    // The list stands at the first key that begins with the typed text.
    EXPECT_EQ(Page().first().first, 20);
    EXPECT_EQ(CurrentKey(), 20);
    Type(QStringLiteral("7"));
    EXPECT_EQ(CurrentKey(), 27);
    // After the delay a character starts a new text.
    frm->StemPaneState -= 31000;
    Type(QStringLiteral("K"));
    EXPECT_EQ(browse->TypedKey, u"K");
}

// The type-ahead has sought its text already: OPEN, Enter and CAPTURE act on the key it found
// instead of seeking the kept text again.
TEST_F(BrowseFindTest, TypeAheadKeyFoundOpensAndIsCaptured) {
    def->StemVisible = false;
    def->SeekAsYouType = true;
    def->Action = ActionNo::Record;
    def->ActionArg = QStringLiteral("RECORDS");
    auto open = std::make_shared<KxRegSvr::ButtonDef>();
    open->Code = QStringLiteral("OPEN");
    ASSERT_FALSE(def->Buttons.Add(open));
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    Type(QStringLiteral("K03"));
    ASSERT_EQ(CurrentKey(), 30);
    browse->KeyboardMode = 13;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("KEYBOARD"), {}, true), 0);
    ASSERT_EQ(openers->records.size(), 1);
    EXPECT_EQ(openers->records.first().KeyNo, 30);

    ASSERT_FALSE(Open(QStringLiteral("TITLES"), MainFrmBrowse::kViewCapture));
    ASSERT_TRUE(browse->CaptureEnabled);
    Type(QStringLiteral("K01"));
    ASSERT_EQ(CurrentKey(), 10);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0);
    EXPECT_EQ(globals.CaptureValue, u"K010");
    EXPECT_EQ(openers->backs, 1);
}

// A tick that wrapped since the last key, or no tick kept, starts a new text.
TEST_F(BrowseFindTest, TypeAheadAfterTheTickWrapped) {
    def->StemVisible = false;
    def->SeekAsYouType = true;
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    Type(QStringLiteral("K02"));
    ASSERT_EQ(browse->TypedKey, u"K02");
    // 2^31 ms ago: the plain difference overflows to a negative time.
    frm->StemPaneState =
        static_cast<qint32>(static_cast<quint32>(KxRtxOle::Utility::TickCount()) + 0x80000000u);
    Type(QStringLiteral("K"));
    EXPECT_EQ(browse->TypedKey, u"K");
    frm->StemPaneState = 0;
    Type(QStringLiteral("K"));
    EXPECT_EQ(browse->TypedKey, u"K");
}

TEST_F(BrowseFindTest, CollectingModeSeeksOnFind) {
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    Type(QStringLiteral("K03"));
    EXPECT_EQ(view.inputText, u"K03");
    browse->KeyboardMode = 8;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("KEYBOARD"), {}, false), 0);
    EXPECT_EQ(view.inputText, u"K0");
    Type(QStringLiteral("35"));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FIND"), {}, false), 0);
    EXPECT_EQ(CurrentKey(), 35);
    EXPECT_TRUE(browse->TypedKey.isEmpty());
    EXPECT_TRUE(view.inputText.isEmpty());
    // Nothing typed: FIND beeps.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FIND"), {}, false), 0);
    EXPECT_EQ(window.beeps, 1);
}

TEST_F(BrowseFindTest, CaptureJoinsTheCheckedKeysAndGoesBack) {
    ASSERT_FALSE(Open(QStringLiteral("TITLES"), MainFrmBrowse::kViewCapture));
    for (const qint32 n : {31, 4, 17})
        List().SetChecked(n, true);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0);
    EXPECT_EQ(globals.CaptureValue, u"K004 || K017 || K031");
    EXPECT_EQ(openers->backs, 1);
    ASSERT_FALSE(Open(QStringLiteral("TITLES"), MainFrmBrowse::kViewCapture));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0);
    EXPECT_EQ(globals.CaptureValue, u"K002");
}

TEST_F(BrowseFindTest, FontStepsTheRowsSize) {
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    const float start = frm->PageFontSize;
    QList<float> sizes;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FONT"), {}, false), 0);
        sizes.append(view.pic.size);
    }
    EXPECT_EQ(sizes.last(), start);
    EXPECT_EQ(sizes.first(), 12.0f);
    EXPECT_EQ(CurrentKey(), 1);
}
