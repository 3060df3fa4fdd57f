// A key's rows: pieces between TABs, the occurrence count and spacing rows, wrapping at the
// list's width with style codes not counted, and each row's width.
#include <gtest/gtest.h>

#include "browselist/BrowseListFixture.h"

namespace {

// The last state the window was given for a toolbar button.
bool ButtonOn(const FakeWindow& window, const char* key) {
    for (qsizetype i = window.buttons.size() - 1; i >= 0; --i) {
        const QString& entry = window.buttons.at(i);
        if (entry.startsWith(QStringLiteral("0:") + QLatin1String(key) + u':'))
            return entry.endsWith(u'1');
    }
    ADD_FAILURE() << key;
    return false;
}

const char* const kMoves[] = {"TOP", "BOTTOM", "PGUP", "PGDOWN", "ROWUP", "ROWDOWN"};

class BrowseKeyRowsTest : public BrowseListFixture {
protected:
    // Opens a list of the given key texts (key n has n records) and loads key `keyNo`.
    QStringList RowsOf(const std::vector<QByteArray>& texts, qint32 keyNo, qint32 occurrences = 0,
                       qint32 spacing = 0, QList<qint16>* widths = nullptr,
                       qint32 action = ActionNo::Record) {
        std::vector<CatalogWriter::IndexKey> keys;
        for (size_t i = 0; i < texts.size(); ++i) {
            std::vector<qint32> records;
            for (qint32 r = 1; r <= static_cast<qint32>(i) + 1; ++r)
                records.push_back(r);
            keys.push_back(CatalogWriter::IndexKey::WithRecords(texts[i], records));
        }
        const QString name = QStringLiteral("I%1").arg(++made_);
        addIndex(name, name, keys);
        auto def = addBrowse(name, name);
        def->DisplayFlags = 5;
        def->ShowOccurrences = occurrences;
        def->SpacingRows = spacing;
        def->Action = action;
        EXPECT_FALSE(Open(name)) << KxRtxOle::Utility::LastErrorText().toStdString();
        cBrowseKey key;
        EXPECT_FALSE(browse->BrowseGetKey(keyNo, key, nullptr));
        EXPECT_EQ(key.KeyNo, keyNo);
        QStringList rows;
        for (qint32 r = 1; r <= key.Rows; ++r) {
            rows.append(key.TextAt(r));
            if (widths != nullptr)
                widths->append(key.WidthAt(r));
        }
        return rows;
    }

    qint32 made_ = 0;
};

}  // namespace

TEST_F(BrowseKeyRowsTest, PiecesCountAndSpacing) {
    EXPECT_EQ(RowsOf({"A\t\tB"}, 1), (QStringList{"A", "B"}));
    EXPECT_EQ(RowsOf({"\tA\t"}, 1), (QStringList{"A"}));
    std::vector<QByteArray> twelve(12, "K");
    for (size_t i = 0; i < twelve.size(); ++i)
        twelve[i] += QByteArray::number(static_cast<int>(i) + 10);
    EXPECT_EQ(RowsOf(twelve, 12, 1, 2), (QStringList{"K21", "[12 notizie]", " ", " "}));
}

// The count agrees in number with its records, and stands under every key, in a list of
// records too.
TEST_F(BrowseKeyRowsTest, TheCountAgreesInNumber) {
    database_->Texts.Set(QStringLiteral("BRWOCC1"), QStringLiteral(" notizia"));
    const std::vector<QByteArray> keys{"UNO", "DUE", "TRE"};
    const struct {
        qint32 action;
        qint32 keyNo;
        QStringList rows;
    } cases[] = {
        {ActionNo::BrowseInternal, 1, {"UNO", "[1 notizia]"}},
        {ActionNo::BrowseInternal, 3, {"TRE", "[3 notizie]"}},
        {ActionNo::Record, 1, {"UNO", "[1 notizia]"}},
        {ActionNo::Record, 3, {"TRE", "[3 notizie]"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowsOf(keys, c.keyNo, 1, 0, nullptr, c.action), c.rows)
            << c.action << " key " << c.keyNo;
}

// A key that would need more rows than a 16-bit count holds fails with an overflow, and the
// list stays whole; one row less is still a key.
TEST_F(BrowseKeyRowsTest, AKeyOfMoreRowsThanTheCountHoldsFailsWithAnOverflow) {
    const struct {
        qint32 spacing;
        bool fails;
        qint32 rows;
    } cases[] = {
        {40000, true, 32767},
        {32766, false, 32767},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("S%1").arg(++made_);
        addIndex(name, name, {CatalogWriter::IndexKey::WithRecords("UNO", {1})});
        auto def = addBrowse(name, name);
        ASSERT_FALSE(Open(name)) << KxRtxOle::Utility::LastErrorText().toStdString();
        // Past what a registry may hold: a key of as many rows, whatever makes them.
        def->SpacingRows = c.spacing;
        KxRtxOle::Utility::ErrorClear();
        cBrowseKey key;
        EXPECT_EQ(browse->BrowseGetKey(1, key, nullptr), c.fails) << c.spacing;
        EXPECT_EQ(key.Rows, c.rows) << c.spacing;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), c.fails ? 6 : 0) << c.spacing;
    }
    // A row wider than 16 bits of pixels is refused the same way.
    cBrowseKey key;
    ASSERT_FALSE(key.SetText(1, QStringLiteral("a")));
    EXPECT_TRUE(key.SetWidth(1, 40000));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 6);
    EXPECT_FALSE(key.SetWidth(1, 32767));
    EXPECT_EQ(key.WidthAt(1), 32767);
}

TEST_F(BrowseKeyRowsTest, WrapAtTheListWidthWithoutCountingCodes) {
    // The list is 44 columns wide: 400 pixels, a margin of 36, 8 pixels a column, less one.
    // Two codes within the first 44 positions widen the row by two characters.
    const QByteArray fits =
        QByteArray(20, 'a') + "\x01\x02" + QByteArray(20, 'b') + "\x01\x02" + "cc";
    EXPECT_EQ(RowsOf({fits}, 1).size(), 1);
    EXPECT_EQ(RowsOf({fits + "d"}, 1).size(), 2);
    const QByteArray longer = QByteArray(30, 'a') + " " + QByteArray(30, 'b');
    EXPECT_EQ(RowsOf({longer}, 1), (QStringList{QString(30, u'a'), QString(30, u'b')}));
}

TEST_F(BrowseKeyRowsTest, RowWidthCountsCodeCharacters) {
    QList<qint16> widths;
    EXPECT_EQ(RowsOf({"a\x01\x02"
                      "bc"},
                     1, 0, 0, &widths)
                  .size(),
              1);
    EXPECT_EQ(widths, (QList<qint16>{static_cast<qint16>(5 * 8 + 36)}));
}

TEST_F(BrowseKeyRowsTest, StyleCodesSplitTheRowIntoSegments) {
    RowsOf({"ab\x01\x02"
            "cd\x01\x02"
            "ef"},
           1);
    EXPECT_EQ(view.pic.Shown().first(), u"ab|cd|ef");
    EXPECT_EQ(view.pic.styles.value(0), 0);
}

// The style codes of a key's rows above the page still count for the rows drawn below them; a
// key that ends in bold leaves the font bold for the text of the next key before its own codes.
TEST_F(BrowseKeyRowsTest, StylesOfRowsAboveThePageAndOfTheKeyBefore) {
    RowsOf({"\x01\x01\x01\x02"
            "above\tdrawn",
            "plain"},
           1);
    qlcBrowse& list = List();
    ASSERT_GE(list.KeyList.Count(), 2);
    EXPECT_EQ(view.pic.Shown().value(0), u"above");
    EXPECT_EQ(view.pic.styles.value(0), RowPicPort::kItalic | RowPicPort::kBold);
    EXPECT_EQ(view.pic.Shown().value(1), u"drawn");
    // The key ended in bold italic: the next one's text is printed in that font.
    EXPECT_EQ(view.pic.Shown().value(2), u"plain");
    EXPECT_EQ(view.pic.styles.value(2), RowPicPort::kItalic | RowPicPort::kBold);

    // The first key one row above the page: its first row is not drawn, and its codes make the
    // font of the second.
    (*list.KeyList.Item(1))->TopRow = -1;
    view.pic.Clear();
    view.pic.SetStyle(0);
    ASSERT_FALSE(browse->BrowseRedrawItem(1, 0, list.ListRows - 1));
    EXPECT_EQ(view.pic.Shown().value(0), u"drawn");
    EXPECT_EQ(view.pic.styles.value(0), RowPicPort::kItalic | RowPicPort::kBold);
}

// Rows above the page whose codes cancel each other still set the font of the first row drawn:
// the bold that the key before left is not that row's.
TEST_F(BrowseKeyRowsTest, CodesAboveThePageThatCancelOutStillSetTheFont) {
    RowsOf({"\x01\x02"
            "above\x01\x02\tdrawn",
            "plain"},
           1);
    qlcBrowse& list = List();
    ASSERT_GE(list.KeyList.Count(), 2);
    (*list.KeyList.Item(1))->TopRow = -1;
    view.pic.Clear();
    view.pic.SetStyle(RowPicPort::kBold);
    ASSERT_FALSE(browse->BrowseRedrawItem(1, 0, list.ListRows - 1));
    EXPECT_EQ(view.pic.Shown().value(0), u"drawn");
    EXPECT_EQ(view.pic.styles.value(0), 0);
}

TEST_F(BrowseKeyRowsTest, ButtonsFollowTheSelection) {
    addKeys(QStringLiteral("TITLES"), 5);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    qlcBrowse& list = List();
    const auto state = [&](const char* key) { return ButtonOn(window, key); };
    list.SetChecked(2, true);
    ASSERT_FALSE(browse->BrowseSetButtState(list));
    EXPECT_FALSE(state("AND"));
    EXPECT_FALSE(state("OR"));
    EXPECT_TRUE(state("EXTRACT"));
    EXPECT_TRUE(state("UNSELECTALL"));
    list.SetChecked(3, true);
    ASSERT_FALSE(browse->BrowseSetButtState(list));
    EXPECT_TRUE(state("AND"));
    EXPECT_TRUE(state("OR"));
    ASSERT_FALSE(browse->BrowseRefreshPanel());
    EXPECT_EQ(view.panels.value(2), u"Voci: 5 - Selezionate: 2");
    // An entry with its own settings forbids AND.
    auto entry = std::make_shared<KxRegSvr::ButtonDef>();
    entry->Code = QStringLiteral("AND");
    entry->OwnSettings = true;
    entry->Enabled = false;
    ASSERT_FALSE(list.BrowseRef->Buttons.Add(entry));
    ASSERT_FALSE(browse->BrowseSetButtState(list));
    EXPECT_FALSE(state("AND"));
    EXPECT_TRUE(state("OR"));
}

// An entry of the browse without settings of its own leaves AND and OR to the database's
// buttons; an entry naming a button the database lacks fails.
TEST_F(BrowseKeyRowsTest, TheDatabasesButtonsCanTurnAndOrOff) {
    addKeys(QStringLiteral("TITLES"), 5);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    qlcBrowse& list = List();
    list.SetChecked(2, true);
    list.SetChecked(3, true);
    auto entry = std::make_shared<KxRegSvr::ButtonDef>();
    entry->Code = QStringLiteral("OR");
    ASSERT_FALSE(list.BrowseRef->Buttons.Add(entry));
    auto button = std::make_shared<KxRegSvr::ButtonDef>();
    button->Code = QStringLiteral("OR");
    button->Enabled = false;
    ASSERT_FALSE(database_->Buttons.Add(button, QStringLiteral("OR")));
    ASSERT_FALSE(browse->BrowseSetButtState(list));
    EXPECT_TRUE(ButtonOn(window, "AND"));
    EXPECT_FALSE(ButtonOn(window, "OR"));
    button->Enabled = true;
    ASSERT_FALSE(browse->BrowseSetButtState(list));
    EXPECT_TRUE(ButtonOn(window, "OR"));
    // An entry with its own settings is not overruled by the database's button.
    entry->OwnSettings = true;
    entry->Enabled = false;
    ASSERT_FALSE(browse->BrowseSetButtState(list));
    EXPECT_FALSE(ButtonOn(window, "OR"));

    entry->OwnSettings = false;
    ASSERT_FALSE(database_->Buttons.Remove(QStringLiteral("OR")));
    KxRtxOle::Utility::ErrorClear();
    EXPECT_TRUE(browse->BrowseSetButtState(list));
    EXPECT_TRUE(
        KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("MainFrm.BrowseSetButtState")))
        << KxRtxOle::Utility::LastErrorTrail().join(u'|').toStdString();
}

// A list of one key is at its top and at its bottom at once: every movement button is off and
// the cursor takes the bottom-end form. Without a current row both ends are reached.
TEST_F(BrowseKeyRowsTest, OneKeyAndNoRowAreBothEnds) {
    addKeys(QStringLiteral("ONE"), 1);
    ASSERT_FALSE(Open(QStringLiteral("ONE")));
    qlcBrowse& list = List();
    ASSERT_EQ(list.Keys, 1);
    ASSERT_GE(list.CurrRow, 1);
    EXPECT_EQ(browse->BrowseCheckTop(list), -1);
    EXPECT_EQ(browse->BrowseCheckBottom(list), -1);
    list.IsTop = true;
    list.IsBottom = true;
    ASSERT_FALSE(browse->BrowseScrollButtState(list));
    for (const char* key : kMoves)
        EXPECT_FALSE(ButtonOn(window, key)) << key;
    const qint32 row = (*list.KeyList.Item(list.CurrRow))->TopRow;
    EXPECT_EQ(view.pic.icons[row].value(list.CursRectLeft(), -1), RowPicPort::kIconCursorLast);

    list.CurrRow = 0;
    EXPECT_EQ(browse->BrowseCheckTop(list), -1);
    EXPECT_EQ(browse->BrowseCheckBottom(list), -1);
}
