// Finding keys by typing, the FIND command, capturing keys for a query page and the rows' size.
#include <gtest/gtest.h>

#include "browselist/BrowseListFixture.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/UtilityText.h"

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

    // The keys open the record view, and the list has its OPEN button.
    void KeysOpenRecords() {
        def->Action = ActionNo::Record;
        def->ActionArg = QStringLiteral("RECORDS");
        auto open = std::make_shared<KxRegSvr::ButtonDef>();
        open->Code = QStringLiteral("OPEN");
        ASSERT_FALSE(def->Buttons.Add(open));
    }
    // Enter, as the keyboard gives it to the list.
    void Enter() {
        browse->KeyboardMode = 13;
        ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("KEYBOARD"), {}, true), 0);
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
    ASSERT_NO_FATAL_FAILURE(KeysOpenRecords());
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    Type(QStringLiteral("K03"));
    ASSERT_EQ(CurrentKey(), 30);
    ASSERT_NO_FATAL_FAILURE(Enter());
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

// Enter with nothing typed does nothing: the Enter that ended a seek never opens the key the
// seek landed on; the key still opens by OPEN.
TEST_F(BrowseFindTest, EnterWithNothingTypedDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(KeysOpenRecords());
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    ASSERT_EQ(CurrentKey(), 2);
    ASSERT_TRUE(browse->TypedKey.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_TRUE(openers->records.isEmpty());
    EXPECT_EQ(CurrentKey(), 2);
    EXPECT_EQ(window.beeps, 0);
    Type(QStringLiteral("K03"));
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_EQ(CurrentKey(), 30);
    EXPECT_TRUE(openers->records.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_TRUE(openers->records.isEmpty());
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0);
    ASSERT_EQ(openers->records.size(), 1);
    EXPECT_EQ(openers->records.first().KeyNo, 30);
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

// The collecting mode holds to the seek field: a field for digits alone takes the digits "0" to
// "9" only (anything else beeps and is not added); the text stops at the field's own length, else
// at 1,024 characters, each key past it a beep.
TEST_F(BrowseFindTest, CollectingModeHoldsToTheSeekFieldsRules) {
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    KxRegSvr::StemField& field = **(*database_->Stems.Item(QStringLiteral("KEY")))->Fields.Item(1);
    const struct {
        const char* name;
        qint32 code;
        qint32 maxLength;
        QString typed;
        QString kept;
        int beeps;
    } cases[] = {
        {"digits alone", 1, 0, QStringLiteral(u"1a2 3/\u0663Z9"), QStringLiteral("1239"), 5},
        {"another code takes any character", 2, 0, QStringLiteral("a1 b"), QStringLiteral("a1 b"),
         0},
        {"the field's own length", 0, 5, QStringLiteral("abcdefg"), QStringLiteral("abcde"), 2},
        {"no length of its own", 0, 0, QString(1030, u'k'), QString(1024, u'k'), 6},
        {"a length below 0 is none", 1, -1, QString(1025, u'7'), QString(1024, u'7'), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field.Code = c.code;
        field.MaxLength = c.maxLength;
        browse->TypedKey.clear();
        window.beeps = 0;
        Type(c.typed);
        EXPECT_EQ(browse->TypedKey, c.kept);
        EXPECT_EQ(view.inputText, c.kept);
        EXPECT_EQ(window.beeps, c.beeps);
    }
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

// A captured key is written as the list shows it and as the search finds it again: a subject's
// subdivision mark and a title's non-filing marks stay out of the query field (the article the
// index files the title after stays out too, or the search would miss the key).
TEST_F(BrowseFindTest, CaptureTakesTheKeyAsShownAndAsSearched) {
    namespace U = KxRtxOle::Utility;
    const QByteArray open(1, char(U::NonFilingOpen));
    const QByteArray close(1, char(U::NonFilingClose));
    const QByteArray mark(1, char(U::SubdivisionMark));
    const QByteArray stored[] = {"Milano", open + "Il " + close + "nome della rosa",
                                 "Roma" + mark + " - Borgate"};
    std::vector<CatalogWriter::IndexKey> keys;
    for (qint32 n = 1; n <= 3; ++n)
        keys.push_back(CatalogWriter::IndexKey::WithRecords(stored[n - 1], {n}));
    addIndex(QStringLiteral("MIXED"), QStringLiteral("MIXED"), keys);
    auto mixed = addBrowse(QStringLiteral("MIXED"), QStringLiteral("MIXED"), {});
    mixed->DisplayFlags = 5;
    mixed->StemName = QStringLiteral("KEY");
    ASSERT_FALSE(Open(QStringLiteral("MIXED"), MainFrmBrowse::kViewCapture));
    for (const qint32 n : {2, 3})
        ASSERT_FALSE(List().SetChecked(n, true));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0);
    EXPECT_EQ(globals.CaptureValue, u"nome della rosa || Roma - Borgate");
    const QStringList captured = globals.CaptureValue.split(QStringLiteral(" || "));
    ASSERT_EQ(captured.size(), 2);
    for (qint32 n = 2; n <= 3; ++n) {
        QString sought = captured.at(n - 2);
        QString key = QString::fromLatin1(stored[n - 1]);
        ASSERT_FALSE(qlcModule::BrowseTranslDelimKey(List(), sought));
        ASSERT_FALSE(qlcModule::BrowseTranslDelimKey(List(), key));
        EXPECT_EQ(sought, key) << n;
    }
}

// In a list opened for capture, CAPTURE after a text typed in the input box seeks it; the next
// CAPTURE captures the key found.
TEST_F(BrowseFindTest, CaptureSeeksTheTypedTextFirst) {
    auto open = std::make_shared<KxRegSvr::ButtonDef>();
    open->Code = QStringLiteral("OPEN");
    ASSERT_FALSE(def->Buttons.Add(open));
    ASSERT_FALSE(Open(QStringLiteral("TITLES"), MainFrmBrowse::kViewCapture));
    ASSERT_TRUE(browse->CaptureEnabled);
    globals.CaptureValue = QStringLiteral("K0");
    Type(QStringLiteral("K02"));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0);
    EXPECT_EQ(CurrentKey(), 20);
    EXPECT_EQ(openers->backs, 0);
    EXPECT_TRUE(view.inputText.isEmpty());
    EXPECT_EQ(globals.CaptureValue, u"K0");
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0);
    EXPECT_EQ(globals.CaptureValue, u"K020");
    EXPECT_EQ(openers->backs, 1);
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
    // The frames below are marked for a new layout.
    qint32 below = 2;
    EXPECT_TRUE(qlcModule::StackGet(frm->Stack(), below)->Resized);
}

// A text that no key begins with still moves the list: before the first key, past the last.
TEST_F(BrowseFindTest, TextNoKeyBeginsWithMovesTheListBeside) {
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    const struct {
        const char* text;
        qint32 first;
        qint32 last;
    } cases[] = {{"K0205", 20, 21}, {"A", 1, 1}, {"ZZZ", 40, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KxRtxOle::Utility::ErrorClear();
        EXPECT_FALSE(browse->BrowseFind(QString::fromLatin1(c.text), false, {}))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        EXPECT_GE(CurrentKey(), c.first);
        EXPECT_LE(CurrentKey(), c.last);
        EXPECT_EQ(List().CurrRow, 1);
    }
}

// A word search: a word the index lacks is told and leaves no key checked and the list where it
// was; when every word is there the AND of their keys opens.
TEST_F(BrowseFindTest, WordSearchTellsAMissingWordOrOpensTheAnd) {
    (*database_->Stems.Item(QStringLiteral("KEY")))->WordSearch = 1;
    addKeys(QStringLiteral("LINKED"), 40);
    def->Action = ActionNo::BrowseInternal;
    def->ActionArg = QStringLiteral("LINKED");
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    List().SetChecked(7, true);
    const qsizetype shown = boxes.size();
    ASSERT_FALSE(browse->BrowseFind(QStringLiteral("K003 K999"), false, {}))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(List().SelectedItems, 0);
    EXPECT_EQ(CurrentKey(), 1);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level);
    // Seeking from a page or a script never searches by words: the whole text is one key, which
    // would stand after "K003".
    ASSERT_FALSE(browse->BrowseFind(QStringLiteral("K003 K999"), true, {}));
    EXPECT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(CurrentKey(), 4);

    ASSERT_FALSE(browse->BrowseFind(QStringLiteral("K005, K005"), false, {}))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1);
    EXPECT_EQ(qlcModule::StackTop(frm->Stack())->Desc, u"AND fra gli elementi selezionati.");
    EXPECT_EQ(List().Keys, 1);
    EXPECT_EQ(CurrentKey(), 5);
}
