// The find dialog, the filter dialog, FILTER and SETOPS, and the keys of the rows.
#include <gtest/gtest.h>

#include "browselist/BrowseListFixture.h"
#include "client/browselist/FiltersFrm.h"
#include "client/browselist/FindFrm.h"
#include "client/startup/qlcModuleHook.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityBloom.h"

namespace {

// Each test starts from a stem KEY with an Italian title and three captioned fields, and a browse
// TITLES of 40 keys. `stem` and `def` are shared with the database objects, so a test can change
// them before or after Open and the browse sees the change.
class BrowseDialogsTest : public BrowseListFixture {
protected:
    void SetUp() override {
        BrowseListFixture::SetUp();
        // The base SetUp has to come first, because database_ and its stem KEY are used from here
        // on.
        stem = *database_->Stems.Item(QStringLiteral("KEY"));
        stem->Title.Set(QStringLiteral("IT"), QStringLiteral("Cerca"));
        // Add returns true on failure, hence ASSERT_FALSE. The fields are later fetched with
        // Item(1) to Item(3), while the form's own Fields count from 0.
        for (const char* caption : {"Voce", "Parte", "Numero"}) {
            auto field = std::make_shared<KxRegSvr::StemField>();
            field->Captions.Set(QStringLiteral("IT"), QString::fromLatin1(caption));
            ASSERT_FALSE(stem->Fields.Add(field));
        }
        // The seeks below land as if key n read K and n in three digits: "K02" finds 20 and "K033"
        // finds 33.
        def = addKeys(QStringLiteral("TITLES"), 40);
        def->StemVisible = false;
    }
    // A database filter of the keys `members` of TITLES, offered by the browse with `flags`.
    void offerFilter(const QString& name, qint32 size, std::initializer_list<qint32> keys,
                     qint32 flags = 0) {
        // `size` is the extent of the set, not its number of keys. FILTER refuses a set whose
        // extent differs from that of the list, so filters meant to work here use 40.
        addFilter(name, {}, 0);
        (*database_->Filters.Item(name))->FileName =
            setFile(name + QStringLiteral(".SET"), size, keys);
        // The filter exists twice: once in the database with its file, and once as this entry,
        // which makes the browse offer it. A failed ASSERT leaves this helper but not the calling
        // test.
        auto entry = std::make_shared<KxRegSvr::FilterDef>();
        entry->Name = name;
        entry->Flags = flags;
        ASSERT_FALSE(def->Filters.Add(entry));
    }
    // Reads the list current at the time of the call, so after FILTER it gives the filtered keys
    // and after Back the earlier ones.
    std::vector<qint32> listKeys() { return members(List().BloSet); }

    std::shared_ptr<KxRegSvr::StemDef> stem;
    std::shared_ptr<KxRegSvr::BrowseDef> def;
};

}  // namespace

TEST(FindFrmTest, FieldsJoinedByTabOrCancelled) {
    FindFrm form;
    // In order: caption, text, hidden, a number left at 0 here, and the tag holding the field's
    // flags as text.
    form.Fields = {{QStringLiteral("A"), {}, false, 0, QStringLiteral("0")},
                   {QStringLiteral("B"), {}, true, 0, QStringLiteral("0")},
                   {QStringLiteral("C"), {}, false, 0, QStringLiteral("1")}};
    qint32 shownFocus = 0;
    // The view stands in for the user: it runs inside Find, fills the fields and presses a button.
    // Returning false means the dialog could be shown.
    form.SetView([&](FindFrm& f) {
        shownFocus = f.FocusField;
        f.Fields[0].Text = QStringLiteral(" rosa ");
        f.Fields[2].Text = QStringLiteral("12");
        f.Command1Click(0);
        return false;
    });
    QString result = QStringLiteral("unchanged");
    // Focus counts fields from 1, so the 0 passed here is raised to 1 before the view runs.
    EXPECT_EQ(form.Find(result, 0), 0);
    EXPECT_EQ(shownFocus, 1);
    // Texts as typed, the hidden field's too, joined by TAB with none at the end.
    EXPECT_EQ(result, QStringLiteral(" rosa \t\t12"));

    // Closing by the user makes QueryUnload return true and counts as a cancel: Find gives 1 and
    // leaves the caller's string untouched. A focus of 3 is within the three fields and stays.
    form.SetView([](FindFrm& f) {
        EXPECT_TRUE(f.QueryUnload(false));
        return false;
    });
    result = QStringLiteral("unchanged");
    EXPECT_EQ(form.Find(result, 3), 1);
    EXPECT_EQ(result, u"unchanged");
    EXPECT_EQ(form.FocusField, 3);

    // With no view Find returns -1. The error is cleared first so that the source checked below
    // can only come from this call.
    form.SetView({});
    KxRtxOle::Utility::ErrorClear();
    EXPECT_EQ(form.Find(result, 1), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), u"FindFrm.Find");
}

TEST(FindFrmTest, DigitsOnlyFieldAndFocus) {
    FindFrm form;
    form.Fields = {{QStringLiteral("A"), {}, false, 0, QStringLiteral("1")},
                   {QStringLiteral("B"), {}, false, 0, QStringLiteral("0")}};
    // Field numbers start at 1. Field 1 has tag 1 and takes digits, the control key 8 and 0x20AC,
    // which lies beyond one byte, but refuses letters, the blank and 0xE8. Field 2 has tag 0 and
    // takes what field 1 refuses.
    const struct {
        qint32 field;
        qint32 key;
        bool taken;
    } cases[] = {{1, '7', true},   {1, 'a', false},   {1, ' ', false}, {1, 8, true},
                 {1, 0xE8, false}, {1, 0x20AC, true}, {2, 'a', true},  {2, ' ', true}};
    for (const auto& c : cases)
        EXPECT_EQ(form.FieldKeyPress(c.field, c.key), c.taken) << c.field << " " << c.key;
    // The first focus keeps a caret the caller placed; later ones select the text.
    EXPECT_FALSE(form.FieldGotFocus(1));
    EXPECT_TRUE(form.FieldGotFocus(2));
    // The cancel button also resets the first-focus state, so the next focus again keeps the
    // caret. Without that reset this call would return true, as the one for field 2 did.
    form.Command1Click(1);
    EXPECT_FALSE(form.FieldGotFocus(1));
}

TEST(FindFrmTest, DigitsOnlyIsOneBitOfTheFieldFlags) {
    FindFrm form;
    // Tag 3 is 1 + 2 and so contains the digits-only bit; tag 2 lacks it. A comparison with the
    // whole value 1 would wrongly let '-' into the first field.
    form.Fields = {{QStringLiteral("A"), {}, false, 0, QStringLiteral("3")},
                   {QStringLiteral("B"), {}, false, 0, QStringLiteral("2")}};
    EXPECT_FALSE(form.FieldKeyPress(1, '-'));
    EXPECT_FALSE(form.FieldKeyPress(1, '/'));
    EXPECT_TRUE(form.FieldKeyPress(1, '7'));
    EXPECT_TRUE(form.FieldKeyPress(2, '-'));
}

TEST(FindFrmTest, TheCloseBoxCancelsAndKeepsTheFocusState) {
    FindFrm form;
    form.Fields = {{QStringLiteral("A"), QStringLiteral("rosa"), false, 0, QStringLiteral("0")}};
    form.SetView([](FindFrm& f) {
        EXPECT_FALSE(f.FieldGotFocus(1));
        EXPECT_TRUE(f.QueryUnload(false));
        return false;
    });
    QString result = QStringLiteral("kept");
    // A start focus below the range, here -2, becomes 1. Unlike the cancel button, the close box
    // leaves FocusSeen set.
    EXPECT_EQ(form.Find(result, -2), 1);
    EXPECT_EQ(result, u"kept");
    EXPECT_EQ(form.FocusField, 1);
    EXPECT_TRUE(form.FocusSeen);
    EXPECT_FALSE(form.QueryUnload(true)) << "the program's own unload goes ahead";
    // With one field the result is its text alone.
    form.SetView([](FindFrm& f) {
        f.Command1Click(0);
        return false;
    });
    EXPECT_EQ(form.Find(result, 1), 0);
    EXPECT_EQ(result, u"rosa");
}

TEST(FiltersFrmTest, ApplyNeedsALineAndTheFirstIsZero) {
    // The second callback receives the text and then the title; the test joins them as title:text
    // to check both in one comparison.
    QStringList warned;
    FiltersFrm form(
        {}, [&](const QString& text, const QString& title) { warned.append(title + u':' + text); });
    form.AddItem(QStringLiteral("Libri"), 3);
    form.AddItem(QStringLiteral("Video"), 5);
    form.Visible = true;
    // No line is selected yet, so Apply warns once, keeps the form open and leaves the tag empty.
    form.Command1Click(0);
    EXPECT_EQ(warned, QStringList{QStringLiteral("Selezione filtro:Nessun filtro selezionato")});
    EXPECT_TRUE(form.Visible);
    EXPECT_TRUE(form.Command1Tag.isEmpty());
    // The tag holds the zero-based line as text. Since "0" is a valid choice, an empty tag, not a
    // zero, is what marks the absence of one.
    form.ListIndex = 0;
    form.Command1Click(0);
    EXPECT_EQ(form.Command1Tag, u"0");
    EXPECT_FALSE(form.Visible);

    // A selected line alone is no choice: closing the form without Apply leaves the tag empty. The
    // program's own unload is let through with false.
    FiltersFrm closed({}, {});
    closed.AddItem(QStringLiteral("Libri"), 1);
    closed.ListIndex = 0;
    EXPECT_TRUE(closed.QueryUnload(false));
    EXPECT_TRUE(closed.Command1Tag.isEmpty());
    EXPECT_FALSE(closed.QueryUnload(true));
}

TEST_F(BrowseDialogsTest, ConfigureStemBuildsOnceAndResetsTexts) {
    (*stem->Fields.Item(2))->Hidden = true;
    (*stem->Fields.Item(2))->Flags = 0x20;
    (*stem->Fields.Item(3))->Flags = 0x20;
    (*stem->Fields.Item(3))->Code = 1;
    (*stem->Fields.Item(3))->MaxLength = 6;
    (*stem->Fields.Item(1))->Value = QStringLiteral("iniziale");
    // Starts at a value the call does not produce, so that the check proves the output was
    // written.
    qint32 focus = -1;
    ASSERT_FALSE(browse->ConfigureStem(QStringLiteral("KEY"), focus));
    // Fields 2 and 3 both carry flag 0x20, but 2 is hidden; the focus goes to 3, the visible one.
    EXPECT_EQ(focus, 3);
    const FindFrm& form = browse->FindForm;
    ASSERT_EQ(form.Fields.size(), 3);
    EXPECT_EQ(form.Caption, u"Cerca");
    EXPECT_EQ(form.Message, u"Cerca la voce:");
    EXPECT_EQ(form.Fields[1].Caption, u"Parte");
    EXPECT_TRUE(form.Fields[1].Hidden);
    // The field's Code of 1 arrives in the form as the tag "1", the text in which FieldKeyPress
    // looks for the digits-only bit.
    EXPECT_EQ(form.Fields[2].Tag, u"1");
    EXPECT_EQ(form.Fields[2].MaxLength, 6);
    EXPECT_EQ(form.Fields[0].Text, u"iniziale");

    // Same stem and language: the controls stay, the texts go back to their initial values.
    browse->FindForm.Fields[0].Text = QStringLiteral("typed");
    // A changed caption shows whether the controls were built again: a rebuild would put "Parte"
    // back.
    browse->FindForm.Fields[1].Caption = QStringLiteral("kept");
    ASSERT_FALSE(browse->ConfigureStem(QStringLiteral("KEY"), focus));
    EXPECT_EQ(form.Fields[0].Text, u"iniziale");
    EXPECT_EQ(form.Fields[1].Caption, u"kept");

    KxRtxOle::Utility::ErrorClear();
    // An unknown stem returns true, sets the focus output to 0 instead of leaving the earlier 3,
    // and reports error 20016.
    EXPECT_TRUE(browse->ConfigureStem(QStringLiteral("NONE"), focus));
    EXPECT_EQ(focus, 0);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
}

TEST_F(BrowseDialogsTest, FindDialogSeeksOrIsCancelled) {
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    // The typed K is already in the field with the caret after it, at 1, so that further typing
    // continues the text. No key is exactly "K02"; the seek stops at the first key that starts
    // with it, 20.
    view.findDialog = [](FindFrm& form) {
        EXPECT_EQ(form.Fields[0].Text, u"K");
        EXPECT_EQ(form.Field1Caret, 1);
        form.Fields[0].Text = QStringLiteral("K02");
        form.Command1Click(0);
        return false;
    };
    // A character in the find-on-key mode opens the dialog with it in the first field.
    def->FindOnKey = true;
    // The character reaches the KEYBOARD command through this member, not through the command's
    // argument, which is empty.
    browse->KeyboardMode = 'K';
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("KEYBOARD"), {}, true), 0);
    EXPECT_EQ(view.findShows, 1);
    EXPECT_EQ(CurrentKey(), 20);
    EXPECT_EQ(qlcModule::HookFlagsGet(globals), 0);

    // The hook flags are 2 only while the dialog is up; the check after the first dialog shows
    // them back at 0.
    view.findDialog = [this](FindFrm& form) {
        EXPECT_EQ(qlcModule::HookFlagsGet(globals), 2);
        form.Command1Click(1);
        return false;
    };
    // A cancelled FIND still counts as done and returns 0. It keeps the current key but drops text
    // left from typing, which would otherwise lead the next characters typed.
    browse->TypedKey = QStringLiteral("left over");
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FIND"), {}, false), 0);
    EXPECT_EQ(view.findShows, 2);
    EXPECT_EQ(CurrentKey(), 20);
    EXPECT_TRUE(browse->TypedKey.isEmpty());

    // The dialog that cannot be shown fails the command.
    view.findDialog = {};
    EXPECT_NE(frm->ExecuteCmd(QStringLiteral("FIND"), {}, false), 0);
}

TEST_F(BrowseDialogsTest, OneFilterIsAppliedWithoutTheDialog) {
    offerFilter(QStringLiteral("PARI"), 40, {2, 4, 6, 39});
    // A second entry for the same filter, with flag 1. It does not count as a choice for FILTER,
    // so one filter remains and is applied without asking.
    auto atOpen = std::make_shared<KxRegSvr::FilterDef>();
    atOpen->Name = QStringLiteral("PARI");
    atOpen->Flags = 1;
    ASSERT_FALSE(def->Filters.Add(atOpen));
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
    EXPECT_EQ(view.filterShows, 0);
    const qcliStack* top = qlcModule::StackTop(frm->Stack());
    // The filtered list is a new frame on top of the stack, with its own description; the full
    // list stays below it for Back.
    EXPECT_EQ(top->Action, ActionNo::BrowseInternal);
    EXPECT_EQ(top->Desc, u"Applicato il filtro PARI");
    EXPECT_EQ(listKeys(), (std::vector<qint32>{2, 4, 6, 39}));
    EXPECT_EQ(CurrentKey(), 2);
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("1:FILTER:0")));
    // Back finds the first list as it was.
    ASSERT_FALSE(frm->Back(1));
    EXPECT_EQ(List().BloSet.Count(), 40);
}

// BACK and CLOSE of the list each go one step back, to the list below.
TEST_F(BrowseDialogsTest, BackAndCloseGoOneStepBack) {
    offerFilter(QStringLiteral("PARI"), 40, {2, 4, 6, 39});
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    // Each round first puts a filtered list on top, so that the command has a list to return to.
    // It must end at the starting level, or the second round would begin one too high or too low.
    for (const char* command : {"BACK", "CLOSE"}) {
        ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
        ASSERT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1) << command;
        EXPECT_EQ(frm->ExecuteCmd(QLatin1String(command), {}, false), 0) << command;
        EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level) << command;
        EXPECT_EQ(qlcModule::StackTop(frm->Stack())->Action, ActionNo::Browse) << command;
    }
}

TEST_F(BrowseDialogsTest, FilterDialogUnionAndClose) {
    // This caption is put before each filter's name, in the dialog's lines as well as in the
    // description of the opened list.
    def->FilterCaptions.Set(QStringLiteral("IT"), QStringLiteral("Filtro"));
    offerFilter(QStringLiteral("A"), 40, {1});
    // Flag 4 makes B a union; without it, as for A, the filter intersects with the current list.
    offerFilter(QStringLiteral("B"), 40, {5, 6}, 4);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    // Sets up the next dialog: a line from 0 is selected and applied, a negative one presses
    // cancel. `line` is captured by value because the dialog runs after `choose` has returned.
    const auto choose = [this](qint32 line) {
        view.filtersDialog = [line](FiltersFrm& form) {
            EXPECT_EQ(form.List1,
                      (QStringList{QStringLiteral("Filtro A"), QStringLiteral("Filtro B")}));
            form.ListIndex = line;
            form.Command1Click(line < 0 ? 1 : 0);
            return false;
        };
    };
    // Intersect with A, then unite the result with B: the union adds keys the list did not show.
    choose(0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
    EXPECT_EQ(view.filterShows, 1);
    EXPECT_EQ(listKeys(), (std::vector<qint32>{1}));
    EXPECT_EQ(qlcModule::StackTop(frm->Stack())->Desc, u"Applicato il filtro Filtro A");
    // Closed without a choice: nothing opens.
    const qint32 before = qlcModule::StackLevel(frm->Stack());
    choose(-1);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), before);
    EXPECT_FALSE(List().Flushed());
    choose(1);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
    EXPECT_EQ(listKeys(), (std::vector<qint32>{1, 5, 6}));
    EXPECT_EQ(qlcModule::HookFlagsGet(globals), 0);
    // The dialog that cannot be shown fails the command.
    view.filtersDialog = {};
    EXPECT_NE(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
}

TEST_F(BrowseDialogsTest, FilterOfAnotherSizeOrNoneOffered) {
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    // With no filter on offer the command shows one message box and still returns 0; it is not
    // treated as an error.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
    EXPECT_EQ(boxes, QStringList{QString()});
    // Key 1 is in the list too, so it is the extent of 30 against 40 that causes the refusal,
    // before any new frame is pushed.
    offerFilter(QStringLiteral("SMALL"), 30, {1});
    const qint32 before = qlcModule::StackLevel(frm->Stack());
    KxRtxOle::Utility::ErrorClear();
    EXPECT_NE(frm->ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
              u"Il filtro selezionato non ha la stessa estensione dell'insieme attuale.");
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), before);
}

TEST_F(BrowseDialogsTest, SetOpsReplacesTheKeysInPlace) {
    def->SetOpsName = QStringLiteral("SETS");
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    // The check mark shows later whether the list was kept or replaced.
    List().SetChecked(3, true);
    // Without the set-operations window nothing happens to the list.
    KxRtxOle::Utility::ErrorClear();
    EXPECT_NE(frm->ExecuteCmd(QStringLiteral("SETOPS"), {}, false), 0);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    // The first failure came from the unknown name SETS. With the name registered the command gets
    // further and fails for want of a window.
    database_->SetOpsNames.Set(QStringLiteral("SETS"), QStringLiteral("SETS"));
    EXPECT_NE(frm->ExecuteCmd(QStringLiteral("SETOPS"), {}, false), 0);
    EXPECT_FALSE(List().Flushed());

    QString index;
    // A result of 0 means the set was not changed: the list keeps its 40 keys and its check mark.
    // The window is told the name of the browse, TITLES, not SETS.
    browse->SetOpsWindow = [&](const QString& name, KxRtxOle::Bloom&) {
        index = name;
        return 0;
    };
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("SETOPS"), {}, false), 0);
    EXPECT_EQ(index, u"TITLES");
    EXPECT_EQ(List().BloSet.Count(), 40);
    EXPECT_TRUE(List().Checked(3));

    // Moves off the first rows, so that ending on 7 shows the current key being placed anew on the
    // first key of the new set.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
    browse->SetOpsWindow = [this](const QString&, KxRtxOle::Bloom& set) {
        EXPECT_EQ(qlcModule::HookFlagsGet(globals), 3);
        // The replacement is built with the extent of the set it replaces, then handed back
        // through the reference; returning 1 tells the browse to take it over.
        KxRtxOle::Bloom kept(set.Size());
        for (const qint32 n : {7, 8, 30})
            EXPECT_FALSE(kept.SetMember(n, true));
        set = kept;
        return 1;
    };
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("SETOPS"), {}, false), 0);
    EXPECT_EQ(qlcModule::HookFlagsGet(globals), 0);
    EXPECT_EQ(listKeys(), (std::vector<qint32>{7, 8, 30}));
    // Replacing the keys drops the selection, and the panel is rewritten to match: 3 entries, 0
    // selected.
    EXPECT_EQ(List().SelectedItems, 0);
    EXPECT_EQ(CurrentKey(), 7);
    EXPECT_EQ(view.panels[2], u"Voci: 3 - Selezionate: 0");
}

TEST_F(BrowseDialogsTest, KeysOfTheRows) {
    def->SeekAsYouType = true;
    stem->TypeAheadDelay = 30;
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    EXPECT_TRUE(browse->RowPic_KeyPress(Qt::Key_Down, {}));
    EXPECT_EQ(CurrentKey(), 2);
    // The length of a page depends on the rows that fit, so the test asks only for a jump beyond 9
    // and checks the next key relative to where it landed.
    EXPECT_TRUE(browse->RowPic_KeyPress(Qt::Key_PageDown, {}));
    const qint32 paged = CurrentKey();
    EXPECT_GT(paged, 9);
    EXPECT_TRUE(browse->RowPic_KeyPress(Qt::Key_Up, {}));
    EXPECT_EQ(CurrentKey(), paged - 1);
    EXPECT_TRUE(browse->RowPic_KeyPress(Qt::Key_End, {}));
    EXPECT_EQ(CurrentKey(), 40);
    EXPECT_TRUE(browse->RowPic_KeyPress(Qt::Key_Home, {}));
    EXPECT_EQ(CurrentKey(), 1);
    // Characters seek as they are typed.
    const struct {
        // Each character extends the text sought. "K" and "K0" match from the first key on, so the
        // row stays at 1; "K03" moves to 30 and "K033" to 33.
        qint32 key;
        const char* text;
        qint32 current;
    } typed[] = {
        {Qt::Key_K, "K", 1}, {Qt::Key_0, "0", 1}, {Qt::Key_3, "3", 30}, {Qt::Key_3, "3", 33}};
    for (const auto& step : typed) {
        EXPECT_TRUE(browse->RowPic_KeyPress(step.key, QString::fromLatin1(step.text)));
        EXPECT_EQ(CurrentKey(), step.current) << step.text;
    }
    EXPECT_EQ(browse->TypedKey, u"K033");
    // A key the browse has no use for returns false, so the caller can handle it, and adds nothing
    // to the typed text.
    EXPECT_FALSE(browse->RowPic_KeyPress(Qt::Key_F5, {}));
    EXPECT_TRUE(boxes.isEmpty());
}
