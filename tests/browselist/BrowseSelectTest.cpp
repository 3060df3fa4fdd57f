// The mouse on the rows, checking keys and ranges of keys, and opening what keys point to.
#include <gtest/gtest.h>

#include "browselist/BrowseListFixture.h"
#include "client/database/qlcModuleBrowse.h"
#include "platform/session/FilterDef.h"

namespace {

class BrowseSelectTest : public BrowseListFixture {
protected:
    // TITLES: 25 keys, key n with record n; LINKED: 30 keys. TITLES opens LINKED restricted to
    // the occurrences, read as key numbers of LINKED.
    void SetUp() override {
        BrowseListFixture::SetUp();
        auto titles = addKeys(QStringLiteral("TITLES"), 25);
        titles->Action = ActionNo::BrowseInternal;
        titles->ActionArg = QStringLiteral("LINKED");
        addKeys(QStringLiteral("LINKED"), 30);
        ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    }

    // A move, a press and a click at (x, y) with the shift state.
    void Click(qint32 x, qint32 y, qint32 shift = 0) {
        browse->RowPic_MouseMove(0, shift, x, y);
        browse->RowPic_MouseDown(MainFrmBrowse::kLeftButton, shift, x, y);
        browse->RowPic_Click();
    }
    // The middle of the check box of page row `row`.
    static qint32 BoxY(qint32 row) { return row * 16 + 8; }
    static constexpr qint32 kBoxX = 26;

    QList<qint32> Checked() {
        QList<qint32> out;
        for (qint32 n = List().NextSelectedItem(0); n > 0; n = List().NextSelectedItem(n))
            out.append(n);
        return out;
    }
};

}  // namespace

TEST_F(BrowseSelectTest, PointerSaysWhatAClickDoes) {
    browse->RowPic_MouseMove(0, 0, kBoxX, BoxY(2));
    EXPECT_EQ(List().CurrCurs, MainFrmBrowse::kPointerPencil);
    browse->RowPic_MouseMove(0, 0, 36 + 2 * 8, BoxY(2));
    EXPECT_EQ(List().CurrCurs, MainFrmBrowse::kPointerHand);
    // Right of the row's text: the arrow.
    browse->RowPic_MouseMove(0, 0, 36 + 10 * 8, BoxY(2));
    EXPECT_EQ(List().CurrCurs, 0);
    List().SetChecked(3, true);
    browse->RowPic_MouseMove(0, 0, kBoxX, BoxY(2));
    EXPECT_EQ(List().CurrCurs, MainFrmBrowse::kPointerEraser);
}

TEST_F(BrowseSelectTest, ClickChecksAndUnchecksTheKey) {
    Click(kBoxX, BoxY(2));
    EXPECT_EQ(List().CurrRow, 3);
    EXPECT_EQ(Checked(), (QList<qint32>{3}));
    EXPECT_EQ(List().SelectedItems, 1);
    EXPECT_EQ(view.pic.icons[2].value(18), RowPicPort::kIconChecked);
    // After the click the pointer is the hand until the mouse moves.
    EXPECT_EQ(List().CurrCurs, MainFrmBrowse::kPointerHand);
    EXPECT_EQ(view.panels.value(2), u"Voci: 25 - Selezionate: 1");
    Click(kBoxX, BoxY(2));
    EXPECT_TRUE(Checked().isEmpty());
    EXPECT_EQ(view.pic.icons[2].value(18), RowPicPort::kIconUnchecked);
}

TEST_F(BrowseSelectTest, ShiftAndCtrlClicksMarkRanges) {
    Click(kBoxX, BoxY(1), MainFrmBrowse::kShift);
    EXPECT_EQ(List().StartSel, 2);
    Click(kBoxX, BoxY(5), MainFrmBrowse::kShift);
    EXPECT_EQ(Checked(), (QList<qint32>{2, 3, 4, 5, 6}));
    EXPECT_EQ(List().SelectedItems, 5);
    EXPECT_EQ(view.panels.value(2), u"Voci: 25 - Selezionate: 5");
    EXPECT_EQ(view.pic.icons[3].value(18), RowPicPort::kIconChecked);
    // Ctrl after Shift starts a new range at the Ctrl-clicked key: it unchecks from there.
    Click(kBoxX, BoxY(3), MainFrmBrowse::kCtrl);
    EXPECT_EQ(List().StartSel, 4);
    EXPECT_EQ(List().SelType, 0);
    Click(kBoxX, BoxY(4), MainFrmBrowse::kCtrl);
    EXPECT_EQ(Checked(), (QList<qint32>{2, 3, 6}));
    // A plain click forgets the range.
    Click(kBoxX, BoxY(8));
    EXPECT_EQ(List().StartSel, 0);
    EXPECT_EQ(Checked(), (QList<qint32>{2, 3, 6, 9}));
}

// A range marked upwards, from a later key to an earlier one, covers the same keys.
TEST_F(BrowseSelectTest, RangeMarkedUpwards) {
    Click(kBoxX, BoxY(6), MainFrmBrowse::kShift);
    Click(kBoxX, BoxY(2), MainFrmBrowse::kShift);
    EXPECT_EQ(List().StartSel, 7);
    EXPECT_EQ(List().EndSel, 3);
    EXPECT_EQ(Checked(), (QList<qint32>{3, 4, 5, 6, 7}));
    EXPECT_EQ(view.panels.value(2), u"Voci: 25 - Selezionate: 5");
    Click(kBoxX, BoxY(4), MainFrmBrowse::kShift);
    EXPECT_EQ(Checked(), (QList<qint32>{3, 4}));
}

TEST_F(BrowseSelectTest, PressBelowTheKeysRemovesTheCursor) {
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("BOTTOM"), {}, false), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, false), 0);
    // A short list: keys on rows 0..3 only.
    addKeys(QStringLiteral("SHORT"), 4);
    ASSERT_FALSE(Open(QStringLiteral("SHORT")));
    browse->RowPic_MouseMove(0, 0, 50, BoxY(7));
    EXPECT_EQ(List().CurrCurs, 0);
    browse->RowPic_MouseDown(MainFrmBrowse::kLeftButton, 0, 50, BoxY(7));
    EXPECT_EQ(List().CurrRow, 0);
    browse->RowPic_Click();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 4);
}

TEST_F(BrowseSelectTest, ClickOnTheTextOpensTheLinkedList) {
    Click(36 + 8, BoxY(2));
    ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), 4)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    const qcliStack* top = qlcModule::StackTop(frm->Stack());
    EXPECT_EQ(top->Action, ActionNo::BrowseInternal);
    EXPECT_EQ(top->ActionArg, u"LINKED");
    EXPECT_EQ(top->Desc, u"Lista elementi per: K003");
    EXPECT_EQ(List().Keys, 1);
    EXPECT_EQ(CurrentKey(), 3);
    // The list below was flushed, so that Back can restore it.
    qint32 below = 3;
    EXPECT_FALSE(qlcModule::StackGet(frm->Stack(), below)->Browse().BackupFile.isEmpty());
}

TEST_F(BrowseSelectTest, AndOrOfCheckedKeys) {
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("AND"), {}, false), 0);
    EXPECT_EQ(window.beeps, 1);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
    List().SetChecked(2, true);
    List().SetChecked(5, true);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OR"), {}, false), 0);
    ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), 4);
    EXPECT_EQ(qlcModule::StackTop(frm->Stack())->Desc, u"OR fra gli elementi selezionati.");
    EXPECT_EQ(List().Keys, 2);
    EXPECT_EQ(Page(), (QList<QPair<qint32, qint32>>{{2, 0}, {5, 1}}));
    ASSERT_FALSE(qlcModule::StackPop(frm->Stack()));
    // Two keys without a common record: an empty list, told and closed.
    bool reopened = false;
    ASSERT_EQ(qlcModule::BrowseRestore(context_, List(), 0, reopened), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("AND"), {}, false), 0);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
}

TEST_F(BrowseSelectTest, RecordKeysOpenTheirRecord) {
    (*database_->Browses.Item(QStringLiteral("TITLES")))->Action = ActionNo::Record;
    (*database_->Browses.Item(QStringLiteral("TITLES")))->ActionArg = QStringLiteral("RECORDS");
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0);
    ASSERT_EQ(openers->records.size(), 1);
    const ActionRecord& rec = openers->records.first();
    EXPECT_EQ(rec.Action, ActionNo::Record);
    EXPECT_EQ(rec.ActionArg, u"RECORDS");
    EXPECT_EQ(rec.KeyNo, 2);
    EXPECT_EQ(rec.Desc, u"Apre notizia: K002");
    EXPECT_EQ(rec.TidFile, List().BackupFile);
    EXPECT_FALSE(rec.TidFile.isEmpty());
}

TEST_F(BrowseSelectTest, ExtractOpensTheCheckedKeys) {
    for (qint32 n : {4, 9, 20})
        List().SetChecked(n, true);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("EXTRACT"), {}, false), 0);
    ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), 4);
    const qcliStack* top = qlcModule::StackTop(frm->Stack());
    EXPECT_EQ(top->ActionArg, u"TITLES");
    EXPECT_EQ(top->Desc, u"Estrazione elementi selezionati (3)");
    EXPECT_EQ(List().Keys, 3);
}

TEST_F(BrowseSelectTest, UnselectAllClearsKeysOffThePage) {
    List().SetChecked(2, true);
    List().SetChecked(22, true);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("UNSELECTALL"), {}, false), 0);
    EXPECT_TRUE(Checked().isEmpty());
    EXPECT_EQ(List().SelectedItems, 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
    EXPECT_EQ(Checked(), (QList<qint32>{1}));
}

// A command of the context menu that leaves the list (CLOSE) ends the press: the frame it
// pressed on is gone, and nothing more is drawn for it.
TEST_F(BrowseSelectTest, ContextMenuCommandThatLeavesTheList) {
    frm->PopupBuilt = true;
    window.popupChoice = QStringLiteral("0,CLOSE=");
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    const int sets = view.scrollSets;
    browse->RowPic_MouseMove(0, 0, 36 + 2 * 8, BoxY(4));
    browse->RowPic_MouseDown(MainFrmBrowse::kRightButton, 0, 36 + 2 * 8, BoxY(4));
    EXPECT_EQ(window.popups, 1);
    EXPECT_EQ(openers->backs, 1);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level - 1);
    // The bar moved once, with the cursor put on the pressed key before the menu; nothing after.
    EXPECT_EQ(view.scrollSets, sets + 1);

    // A command that keeps the list: the cursor moved to the pressed key before the menu.
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    window.popupChoice = QStringLiteral("0,SELECT=");
    browse->RowPic_MouseMove(0, 0, 36 + 2 * 8, BoxY(4));
    browse->RowPic_MouseDown(MainFrmBrowse::kRightButton, 0, 36 + 2 * 8, BoxY(4));
    EXPECT_EQ(List().CurrRow, 5);
    EXPECT_EQ(Checked(), (QList<qint32>{5}));
    EXPECT_GT(view.scrollSets, sets);
}

// A key that links to the same key of another list: an intermediate frame that Back passes over,
// then what that list's key opens; a key the other list lacks is told and the reader stays.
TEST_F(BrowseSelectTest, LinkByKeyOpensTheSameKeyInTheOtherList) {
    auto other = addKeys(QStringLiteral("OTHER"), 5);
    other->Action = ActionNo::BrowseInternal;
    other->ActionArg = QStringLiteral("LINKED");
    auto titles = *database_->Browses.Item(QStringLiteral("TITLES"));
    titles->Action = 29;
    titles->ActionArg = QStringLiteral("OTHER");
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), 5);
    qint32 middle = 4;
    EXPECT_EQ(qlcModule::StackGet(frm->Stack(), middle)->Action, ActionNo::Back);
    const qcliStack* top = qlcModule::StackTop(frm->Stack());
    EXPECT_EQ(top->ActionArg, u"LINKED");
    EXPECT_EQ(top->Desc, u"Lista elementi per: K003");
    EXPECT_EQ(List().Keys, 1);

    ASSERT_FALSE(qlcModule::StackPop(frm->Stack()));
    ASSERT_FALSE(qlcModule::StackPop(frm->Stack()));
    bool reopened = false;
    ASSERT_EQ(qlcModule::BrowseRestore(context_, List(), 0, reopened), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, true), 0);
    ASSERT_GT(CurrentKey(), 5);
    const qsizetype shown = boxes.size();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(openers->backs, 1);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
}

// What a key opens must exist: an unknown action, a list or an index the database lacks fail
// with 20024 naming it; a key whose first row is not the expected text opens nothing.
TEST_F(BrowseSelectTest, OpeningNeedsTheLinkedListAndTheExpectedKey) {
    auto titles = *database_->Browses.Item(QStringLiteral("TITLES"));
    const struct {
        qint32 action;
        const char* arg;
        const char* named;
    } cases[] = {
        {7, "LINKED", nullptr}, {ActionNo::BrowseInternal, "NONE", "NONE"}, {29, "NONE", "NONE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        titles->Action = c.action;
        titles->ActionArg = QLatin1String(c.arg);
        KxRtxOle::Utility::ErrorClear();
        EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("OPEN"), {}, false), -1);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20024);
        const QString text = KxRtxOle::Utility::LastErrorDescription();
        EXPECT_TRUE(text.contains(u"\r\n")) << text.toStdString();
        if (c.named != nullptr) {
            EXPECT_TRUE(text.endsWith(QLatin1String(c.named))) << text.toStdString();
        }
        EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
    }
    KxRtxOle::Utility::ErrorClear();
    titles->Action = ActionNo::BrowseInternal;
    titles->ActionArg = QStringLiteral("LINKED");
    EXPECT_FALSE(browse->BrowseNavigate(false, 0, QStringLiteral("K002")));
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
    EXPECT_FALSE(browse->BrowseNavigate(false, 0, QStringLiteral("k001")));
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 4);
}

// The recount after an export: the count, the buttons and the panel follow the selection set,
// also with no current row; SELECT outside the keys on screen changes nothing.
TEST_F(BrowseSelectTest, RecountWithoutACurrentRow) {
    ASSERT_FALSE(List().BloSelected.SetMember(4, true));
    ASSERT_FALSE(List().BloSelected.SetMember(20, true));
    List().CurrRow = 0;
    EXPECT_FALSE(browse->BrowseSelect(0, 4));
    EXPECT_EQ(List().SelectedItems, 2);
    EXPECT_EQ(view.panels.value(2), u"Voci: 25 - Selezionate: 2");
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("UNSELECTALL"), {}, false), 0);
    EXPECT_EQ(Checked(), (QList<qint32>{4, 20}));
}

// A list whose configured filter keeps the state before it is rebuilt when the reader comes
// back to it: the keys they checked are checked still.
TEST_F(BrowseSelectTest, BackKeepsTheKeysCheckedInAListItsFilterRebuilds) {
    auto kept = addKeys(QStringLiteral("KEPT"), 25);
    kept->Action = ActionNo::BrowseInternal;
    kept->ActionArg = QStringLiteral("LINKED");
    addFilter(
        QStringLiteral("ODD"),
        setFile(QStringLiteral("ODD.SET"), 25, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}),
        qlcModule::FilterAtOpen | qlcModule::FilterKeepState);
    auto entry = std::make_shared<KxRegSvr::FilterDef>();
    entry->Name = QStringLiteral("ODD");
    ASSERT_FALSE(kept->Filters.Add(entry));
    ASSERT_FALSE(Open(QStringLiteral("KEPT"))) << KxRtxOle::Utility::LastErrorText().toStdString();
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    ASSERT_FALSE(List().SecFilterFile.isEmpty());
    for (const qint32 row : {0, 1, 2})
        Click(kBoxX, BoxY(row));
    ASSERT_EQ(Checked(), (QList<qint32>{1, 3, 5}));
    EXPECT_EQ(view.panels.value(2), u"Voci: 13 - Selezionate: 3");

    // A key opened, then Back.
    Click(36 + 8, BoxY(3));
    ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), level);
    // The list's frame comes back as the main window's Back brings it: replayed.
    ActionRecord replay;
    replay.Action = qlcModule::StackTop(frm->Stack())->Action;
    replay.ActionArg = qlcModule::StackTop(frm->Stack())->ActionArg;
    replay.Replay = true;
    bool stop = false;
    ASSERT_FALSE(frm->Configure(replay, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(List().Keys, 13);
    EXPECT_EQ(Checked(), (QList<qint32>{1, 3, 5}));
    EXPECT_EQ(List().SelectedItems, 3);
    EXPECT_EQ(view.panels.value(2), u"Voci: 13 - Selezionate: 3");
}
