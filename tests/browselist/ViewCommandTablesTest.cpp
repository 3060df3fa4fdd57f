// The command tables of the browse and record views: every keyword, where it leads, and what it
// answers, on the demo catalogue behind a main window of fake widgets.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

#include "browselist/BrowseFakes.h"
#include "client/browselist/BrowseOpeners.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/MainFrmRecord.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleLogon.h"
#include "mainwindow/FailingOpeners.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;

namespace {

const QString kTablesCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);

// The program's browse and record views, with every other place a command may lead to noted
// (and, for Back, the frames popped) instead of shown. The export views are not installed: their
// members fail.
class NotingOpeners final : public FailingOpeners {
public:
    // The real openers are a member and are not installed on the frame, so what the frame asks of
    // its openers arrives here first and can be noted or passed on.
    NotingOpeners(MainFrm& frm, MainFrmBrowse& browse) : frm_(frm), real_(frm, browse) {}

    bool OpenBrowse(ActionRecord& Rec, qint32 Options) override {
        return real_.OpenBrowse(Rec, Options);
    }
    qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool Key) override {
        return real_.ExecuteCmdBrowse(Cmd, Arg, Key);
    }
    bool BrowseFind(const QString& Key, qint32 Mode, const QString& Text) override {
        return real_.BrowseFind(Key, Mode, Text);
    }
    bool BrowseNavigate(qint32 Move, qint32 Flags, const QString& Text) override {
        return real_.BrowseNavigate(Move, Flags, Text);
    }
    void RowPicFocus() override { real_.RowPicFocus(); }
    bool BrowseRedraw() override { return real_.BrowseRedraw(); }
    bool BrowseSetOps() override { return real_.BrowseSetOps(); }
    void KeyboardModeSet(qint32 KeyAscii) override { real_.KeyboardModeSet(KeyAscii); }
    // Noted and also carried out, so a row can tell that a command went through the opener and
    // still see the record it shows.
    qint32 OpenRecord(ActionRecord& Rec) override {
        calls.append(QStringLiteral("OpenRecord"));
        return real_.OpenRecord(Rec);
    }
    qint16 ExecuteCmdRecord(const QString& Cmd, const QString& Arg, bool Key) override {
        return real_.ExecuteCmdRecord(Cmd, Arg, Key);
    }
    bool RecordSelect(qint32 Mode) override { return real_.RecordSelect(Mode); }

    // Pops the frames but does not show the view below again, so a command that comes through here
    // leaves "Back:1" and a lower level, with no OpenMenu note beside it.
    bool Back(qint32 Steps) override {
        calls.append(QStringLiteral("Back:%1").arg(Steps));
        for (qint32 i = 0; i < Steps; ++i)
            (void)qlcModule::StackPop(frm_.Stack());
        return false;
    }
    bool OpenMenu(ActionRecord& Rec, const QString&) override { return note("OpenMenu", Rec); }
    bool OpenHelp(ActionRecord& Rec) override { return note("OpenHelp", Rec); }
    bool OpenQuery(ActionRecord& Rec, const QString&) override { return note("OpenQuery", Rec); }
    bool TipsBack() override { return note(QStringLiteral("TipsBack")); }
    bool OtherDisp() override { return note(QStringLiteral("OtherDisp")); }
    bool RecordMap(const QString& Arg) override { return note(QStringLiteral("RecordMap:") + Arg); }
    // The flag goes into the note because it is part of what a row checks: OWNED must ask with
    // "0".
    bool RecordLoan(bool Refresh) override {
        return note(QStringLiteral("RecordLoan:%1").arg(Refresh ? 1 : 0));
    }
    // FIND and FINDNEXT both end here and differ just in this flag, 1 for a new search and 0 for
    // the next match.
    bool HtmlSearch(bool NewSearch) override {
        return note(QStringLiteral("HtmlSearch:%1").arg(NewSearch ? 1 : 0));
    }

    QStringList calls;

private:
    // False is the answer for success, so the command that called goes on as if the view had
    // opened.
    bool note(const QString& call) {
        calls.append(call);
        return false;
    }
    // Adds the action's argument, so that a row checks the target too, as in "OpenHelp:TIPS"
    // against "OpenHelp:HELP".
    bool note(const char* name, const ActionRecord& rec) {
        return note(QLatin1String(name) + u':' + rec.ActionArg);
    }

    MainFrm& frm_;
    BrowseOpeners real_;
};

// Declared ahead because the two types need each other: a case holds a function that takes the
// fixture, and the fixture is parameterized by the case.
class ViewCommandTablesTest;

// One command of a table: run in a fresh session after `prepare`, its answer, and what it
// changed: the openers' calls and the observed values that differ afterwards, as "name=value".
struct CommandCase {
    const char* cmd;
    const char* arg;
    qint16 result;
    QStringList effects;
    // Left empty by rows that start from the freshly opened view; RunCase tests it before the
    // call.
    std::function<void(ViewCommandTablesTest&)> prepare = {};
};

// Found by GoogleTest when it prints a parameter, so a failing row reads "QUERY=SIMPLE" instead of
// a dump of the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.cmd << "=" << c.arg;
}

// Puts a command through the main frame and compares what changed with the row. The members are
// public because the preparation functions below are free functions that reach into the frame, the
// window and the registry.
class ViewCommandTablesTest : public ::testing::TestWithParam<CommandCase> {
public:
    void SetUp() override {
        // A machine without the demo data skips the tests instead of failing them. TearDown still
        // runs after a skip, with no frame made yet.
        if (!QFile::exists(kTablesCatalog + QStringLiteral("/DEMOREC.DBI")))
            GTEST_SKIP() << "no demo catalogue";
        ASSERT_NO_FATAL_FAILURE(DemoReaderLogon(registry, kTablesCatalog, globals, settings, temp));
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(boxes); };
        // QUIT ends here: the close request is stored and nothing is shut down, so the test can go
        // on to look at the result.
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
        qlcModule::SessionContextSet(globals);
        frm = std::make_unique<MainFrm>(globals, window);
        frm->Stack().Context = globals.Catalog;
        browse = std::make_unique<MainFrmBrowse>(*frm, view);
        openers = std::make_unique<NotingOpeners>(*frm, *browse);
        frm->SetOpeners(openers.get());
        // The find dialog is cancelled; the set-operations window closes without change.
        view.findDialog = [](FindFrm& form) {
            form.Command1Click(1);
            return false;
        };
        browse->SetOpsWindow = [this](const QString&, KxRtxOle::Bloom&) {
            openers->calls.append(QStringLiteral("SetOpsWindow"));
            return 0;
        };
        // Leaves two frames on the stack, the base and the home menu. The view under test becomes
        // level 3, which is why going back from it reads "level=2".
        ASSERT_NO_FATAL_FAILURE(HomeFramesPush(frm->Stack()));
    }
    void TearDown() override {
        // The frame is null when SetUp stopped early. Otherwise it must let go of the openers
        // before the fixture's members are destroyed, since it holds just a plain pointer to them.
        if (frm)
            frm->SetOpeners(nullptr);
        Utility::ErrorClear();
    }

    // Opens a view through the frame's own routing, as a link or menu entry would. False means it
    // opened; the key number is the record number when the action is a record.
    bool Run(qint32 action, const QString& arg, qint32 keyNo = 0) {
        ActionRecord rec;
        rec.Action = action;
        rec.ActionArg = arg;
        rec.KeyNo = keyNo;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }
    qcliStack& Top() { return *qlcModule::StackTop(frm->Stack()); }

    // The values a command may change.
    QMap<QString, QString> Observe() {
        // Values are kept as text under short names, so that two snapshots can be compared key by
        // key and a difference can be written down as it stands in a row.
        QMap<QString, QString> seen;
        qcliStack* top = qlcModule::StackTop(frm->Stack());
        seen[QStringLiteral("level")] = QString::number(qlcModule::StackLevel(frm->Stack()));
        seen[QStringLiteral("view")] = QString::number(top != nullptr ? top->Action : 0);
        // The keys of a list exist just while a list is on top. After BACK to the menu they are
        // missing from the second snapshot, and so are not reported as changes.
        if (top != nullptr &&
            (top->Action == ActionNo::Browse || top->Action == ActionNo::BrowseInternal)) {
            qlcBrowse& list = top->Browse();
            // Rows count from 1, and a current row outside the loaded keys is given as key 0, so
            // an empty list can be observed without reading past its end.
            seen[QStringLiteral("key")] =
                QString::number(list.CurrRow > 0 && list.CurrRow <= list.KeyList.Count()
                                    ? (*list.KeyList.Item(list.CurrRow))->KeyNo
                                    : 0);
            seen[QStringLiteral("selected")] = QString::number(list.SelectedItems);
            seen[QStringLiteral("flushed")] = QString::number(list.Flushed());
        }
        // The frame is asked whether it has a record before the record is read, because a record
        // frame can be on top before one is attached.
        if (top != nullptr && top->Action == ActionNo::Record && top->HasRecord()) {
            qlcRecord& record = top->Record();
            seen[QStringLiteral("record")] = QString::number(record.RecordNum);
            seen[QStringLiteral("checked")] = QString::number(record.Checked());
            seen[QStringLiteral("flushed")] = QString::number(record.Flushed());
        }
        // From here on the values are read from the fakes whatever view is on top. The font is a
        // size, so FONT gives "font=12"; most of the others are counters that start at zero, so
        // "beep=1" means one beep.
        seen[QStringLiteral("font")] = QString::number(view.pic.size);
        seen[QStringLiteral("find")] = QString::number(view.findShows);
        seen[QStringLiteral("popup")] = QString::number(window.popups);
        seen[QStringLiteral("history")] = QString::number(window.historyLoads);
        seen[QStringLiteral("about")] = QString::number(window.abouts);
        seen[QStringLiteral("beep")] = QString::number(window.beeps);
        seen[QStringLiteral("chooser")] = QString::number(window.formatLists.size());
        seen[QStringLiteral("copy")] = QString::number(window.pane.copies);
        seen[QStringLiteral("reload")] = QString::number(window.pane.refreshes);
        seen[QStringLiteral("box")] = QString::number(boxes.size());
        seen[QStringLiteral("quit")] = QString::number(closes.size());
        // Reduced to 0 or 1: a row tells whether a key was captured, not which one.
        seen[QStringLiteral("capture")] = QString::number(!globals.CaptureValue.isEmpty());
        return seen;
    }

    // Runs the case through the router with the view `action` on top, opened by `arg`.
    void RunCase(qint32 action, const QString& arg, qint32 keyNo) {
        const CommandCase& c = GetParam();
        ASSERT_FALSE(Run(action, arg, keyNo)) << Utility::LastErrorText().toStdString();
        // Runs after the view is open, since the preparations change that view or its definition,
        // and before the first snapshot, so that their own effects are not counted.
        if (c.prepare)
            c.prepare(*this);
        // Opening a record has itself noted OpenRecord, and without this each row of the record
        // table would have to list it.
        openers->calls.clear();
        // An error left by the opening or the preparation would otherwise be able to pass for the
        // command's own in the source read below.
        Utility::ErrorClear();
        const QMap<QString, QString> before = Observe();
        // Counted apart from the snapshot because the focus rule holds for the whole browse table,
        // and the rows would otherwise all have to repeat it.
        const int focuses = view.pic.focuses;
        // The last argument says that the command does not come from the keyboard, which matters
        // for the row commands: they scroll here instead of moving the cursor.
        const qint16 result =
            frm->ExecuteCmd(QString::fromLatin1(c.cmd), QString::fromLatin1(c.arg), false);
        EXPECT_EQ(result, c.result) << Utility::LastErrorText().toStdString();
        QStringList effects = openers->calls;
        // The failure's source names the procedure that failed.
        if (result != 0)
            effects.append(QStringLiteral("error=") + Utility::LastErrorSource());
        const QMap<QString, QString> after = Observe();
        // Just the second snapshot is walked. A name new to it counts as changed, because the
        // first gives an empty text for it: OPEN on a list reports "checked=0" although nothing
        // was unchecked.
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (before.value(it.key()) != it.value())
                effects.append(it.key() + u'=' + it.value());
        }
        QStringList expected = c.effects;
        // Calls come in the order made and values in the order of their names, so both sides are
        // sorted before they are joined. A row may list its effects in free order, but a call made
        // twice must stand there twice, and the order of calls is not checked.
        std::sort(effects.begin(), effects.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(effects.join(u' ').toStdString(), expected.join(u' ').toStdString());
        // Record views show a page in the pane and not the list's picture, so the focus count does
        // not apply to them.
        if (action != ActionNo::Record) {
            EXPECT_GT(view.pic.focuses, focuses) << "the list takes the focus on every command";
        }
    }

    // Members are destroyed from the last to the first: the openers go before the browse view and
    // the frame they refer to, and the frame before the window, globals and registry. Keep that
    // order when adding one.
    QTemporaryDir temp;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
    FakeWindow window;
    FakeBrowseView view;
    QStringList boxes;
    QList<qint32> closes;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmBrowse> browse;
    std::unique_ptr<NotingOpeners> openers;
};

// Preparations.
void MoveDown(ViewCommandTablesTest& t) {
    // A page holds five keys, so this goes from keys 1 to 5 to keys 6 to 10, with the cursor on
    // 10. It gives PGUP and TOP somewhere to return from, and lets the lower-case "top" prove that
    // it does nothing.
    ASSERT_EQ(t.frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
}
void DialogFind(ViewCommandTablesTest& t) {
    // With these three off, FIND opens the dialog; as the demo defines the list, it beeps for want
    // of a typed key. The definition belongs to this test's own registry, so other rows do not see
    // the change.
    KxRegSvr::BrowseDef& def = *t.Top().Browse().BrowseRef;
    def.StemVisible = false;
    def.StemFocus = false;
    def.SeekAsYouType = false;
}
// ROWDOWN scrolls here, so the cursor goes from key 1 to key 6 and those two are checked. UNSELECT
// then takes off the one under the cursor and leaves 1; UNSELECTALL leaves 0.
void CheckTwo(ViewCommandTablesTest& t) {
    ASSERT_EQ(t.frm->ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
    ASSERT_EQ(t.frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, false), 0);
    ASSERT_EQ(t.frm->ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
}
void BrowseHelpPage(ViewCommandTablesTest& t) {
    t.Top().Browse().BrowseRef->Help = QStringLiteral("HELP");
}
void PopupChoosesBottom(ViewCommandTablesTest& t) {
    // Without this flag POPUP has no effect, as the row without a preparation shows. The choice is
    // the keyword between the comma and the equals sign, so the row ends on key 380 just as BOTTOM
    // does.
    t.frm->PopupBuilt = true;
    t.window.popupChoice = QStringLiteral("0,BOTTOM=");
}
void PopupChoosesNext(ViewCommandTablesTest& t) {
    t.frm->PopupBuilt = true;
    t.window.popupChoice = QStringLiteral("0,NEXTREC=");
}
// PREVREC needs a record before the current one: from record 1 it would change nothing, from
// record 2 it reports "record=1".
void NextRecord(ViewCommandTablesTest& t) {
    ASSERT_EQ(t.frm->ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), 0);
}
// Gives UNSELECT a mark to remove, and gives BACK a selection to save on its way out.
void RecordSelected(ViewCommandTablesTest& t) {
    ASSERT_EQ(t.frm->ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
}
// Item answers with a pointer to the held pointer, hence the two dereferences. The table is taken
// to exist, which the demo catalogue provides for.
KxRegSvr::TableDef& RecordsTable(ViewCommandTablesTest& t) {
    return **t.registry.CurrentDatabase()->Tables.Item(QStringLiteral("RECORDS"));
}
// Two different pages, so that the row shows which one HELP picked.
void TableHelpPages(ViewCommandTablesTest& t) {
    RecordsTable(t).Help = QStringLiteral("HELP");
    RecordsTable(t).LoanHelp = QStringLiteral("TIPS");
}
void LoanShownWithHelp(ViewCommandTablesTest& t) {
    TableHelpPages(t);
    // Set by hand, because RecordLoan is just noted in these tests and no loan page is really
    // shown. With it on, HELP must take the loan page, TIPS, over the table's own.
    t.Top().Record().LoanVisible = true;
}

// A class for each table keeps the rows apart: GoogleTest runs a set of values against the tests
// of the suite it names, so browse rows are not tried on a record.
class BrowseCommandTable : public ViewCommandTablesTest {};
// Used with TEST_F, so it has no parameter, and RunCase, which asks for one, cannot be called from
// its test.
class BrowseRowKeys : public ViewCommandTablesTest {};
class RecordCommandTable : public ViewCommandTablesTest {};

}  // namespace

// The list of titles, its cursor on the first key.
TEST_P(BrowseCommandTable, EveryKeywordReachesItsProcedure) {
    RunCase(ActionNo::Browse, QStringLiteral("TITLES"), 0);
}

// The first record of the catalogue's table.
TEST_P(RecordCommandTable, EveryKeywordReachesItsProcedure) {
    RunCase(ActionNo::Record, QStringLiteral("RECORDS"), 1);
}

// The list of titles scrolls by a row from the buttons; from the keys the cursor moves.
TEST_F(BrowseRowKeys, RowKeysMoveTheCursorWhereButtonsScroll) {
    ASSERT_FALSE(Run(ActionNo::Browse, QStringLiteral("TITLES")));
    qlcBrowse& list = Top().Browse();
    // The rest of the test rests on both scroll flags being set for this list; without them the
    // buttons and the keys could not be told apart.
    ASSERT_EQ(list.DisplayFlags & (MainFrmBrowse::kScrollOnRowUp | MainFrmBrowse::kScrollOnRowDown),
              MainFrmBrowse::kScrollOnRowUp | MainFrmBrowse::kScrollOnRowDown);
    // Looked up again at each call, since a scroll changes which key stands in a row.
    const auto current = [&] { return (*list.KeyList.Item(list.CurrRow))->KeyNo; };
    const auto firstShown = [&] { return (*list.KeyList.Item(1))->KeyNo; };
    // The last argument marks a key press: the cursor goes to the second row and the page stays
    // where it was.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    EXPECT_EQ(list.CurrRow, 2);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(firstShown(), 1);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWUP"), {}, true), 0);
    EXPECT_EQ(current(), 1);
    // The button scrolls the page by a key; the cursor stands on the key that came in.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, false), 0);
    // The page of keys 1 to 5 has become 2 to 6, so the cursor is on 6 at the bottom. The ROWUP
    // below brings key 1 in at the top, and the cursor goes there.
    EXPECT_EQ(firstShown(), 2);
    EXPECT_EQ(current(), 6);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWUP"), {}, false), 0);
    EXPECT_EQ(firstShown(), 1);
    EXPECT_EQ(current(), 1);
}

// An empty list of effects is a check as well: the command must answer 0 and change none of the
// observed values. No naming function is given, so the rows are numbered, which lets a keyword
// such as FIND stand twice with different preparations. A new row needs the effects that differ
// from the prepared state, not the whole state.
INSTANTIATE_TEST_SUITE_P(
    Keywords, BrowseCommandTable,
    ::testing::Values(
        // With nothing checked AND and OR only beep.
        CommandCase{"AND", "", 0, {"beep=1"}}, CommandCase{"OR", "", 0, {"beep=1"}},
        CommandCase{"BOTTOM", "", 0, {"key=380"}},
        // The current key goes back to the query form.
        CommandCase{"CAPTURE", "", 0, {"Back:1", "capture=1", "level=2", "view=1"}},
        CommandCase{"CLIPBOARD", "", 0, {}},
        CommandCase{"BACK", "", 0, {"Back:1", "level=2", "view=1"}},
        CommandCase{"CLOSE", "", 0, {"Back:1", "level=2", "view=1"}},
        // The first view again, replayed: nothing to pop above it here but the list.
        CommandCase{"CLOSEALL", "", 0, {"OpenMenu:HOME", "level=2", "view=1"}},
        // Export is not installed here: a clean failure under its own name.
        CommandCase{"EXPORT", "KEYS", -1, {"error=MainFrm.BrowseExport"}},
        CommandCase{"EXTRACT", "", 0, {"level=4", "view=8", "key=1", "selected=0"}, CheckTwo},
        CommandCase{"FILTER", "", 0, {"box=1"}},
        // The index is searched: the typed key (none here), or through the find dialog
        // (cancelled here).
        CommandCase{"FIND", "", 0, {"beep=1"}}, CommandCase{"FIND", "", 0, {"find=1"}, DialogFind},
        CommandCase{"FINDNEXT", "", 0, {}}, CommandCase{"FONT", "", 0, {"font=12"}},
        CommandCase{"HBACK", "", 0, {"TipsBack"}},
        // The list is saved before the help view opens above it.
        CommandCase{"HELP", "", 0, {"OpenHelp:HELP", "flushed=1"}, BrowseHelpPage},
        CommandCase{"HISTORY", "", 0, {"history=1"}}, CommandCase{"INFO", "", 0, {"about=1"}},
        CommandCase{"INFO", "INFO", 0, {"OpenHelp:INFO", "flushed=1"}},
        CommandCase{"KEYBOARD", "", 0, {}}, CommandCase{"MAIL", "", 0, {}},
        CommandCase{"MEMORY", "", 0, {}}, CommandCase{"MEMORYFOLDER", "", 0, {}},
        CommandCase{"GARVENTA", "", 0, {}},
        // The first title word ("1935") is held by record 25 alone: the list of its records,
        // one key, opens that record at once above itself.
        CommandCase{"OPEN", "", 0, {"OpenRecord", "level=5", "view=4", "record=25", "checked=0"}},
        CommandCase{"OPTIONS", "", 0, {}}, CommandCase{"OTHER", "", 0, {"OtherDisp"}},
        CommandCase{"PGDOWN", "", 0, {"key=10"}}, CommandCase{"PGUP", "", 0, {"key=1"}, MoveDown},
        CommandCase{"POPUP", "", 0, {}},
        CommandCase{"POPUP", "", 0, {"popup=1", "key=380"}, PopupChoosesBottom},
        CommandCase{"QUERY", "SIMPLE", 0, {"level=4", "view=5"}},
        CommandCase{"QUIT", "", 0, {"quit=1"}}, CommandCase{"ROWDOWN", "", 0, {"key=6"}},
        CommandCase{"ROWUP", "", 0, {"key=5"}, MoveDown},
        CommandCase{"SELECT", "", 0, {"selected=1"}}, CommandCase{"SELECTMODE", "", 0, {}},
        CommandCase{"SETOPS", "", 0, {"SetOpsWindow"}},
        CommandCase{"TOP", "", 0, {"key=1"}, MoveDown},
        CommandCase{"UNSELECT", "", 0, {"selected=1"}, CheckTwo},
        CommandCase{"UNSELECTALL", "", 0, {"selected=0"}, CheckTwo},
        // Keywords compare exactly; a page view's keyword is unknown here.
        CommandCase{"top", "", 0, {}, MoveDown}, CommandCase{"COPY", "", 0, {}},
        CommandCase{"UNDO", "", 0, {}}));

// BACK and CLOSE leave by another way than in the browse table: the menu is opened again and no
// "Back:1" is noted. "47" is accepted as a second spelling of MAP and must lead to the same call
// with the same argument.
INSTANTIATE_TEST_SUITE_P(
    Keywords, RecordCommandTable,
    ::testing::Values(
        // The set is closed (its selection saved) and the menu below shows again.
        CommandCase{"BACK", "", 0, {"OpenMenu:HOME", "level=2", "view=1"}, RecordSelected},
        CommandCase{"CLOSE", "", 0, {"OpenMenu:HOME", "level=2", "view=1"}},
        CommandCase{"CHILDREN", "", 0, {}}, CommandCase{"CLIPBOARD", "", 0, {}},
        CommandCase{"CLOSEALL", "", 0, {"OpenMenu:HOME", "level=2", "view=1"}},
        CommandCase{"COPY", "", 0, {"copy=1"}},
        CommandCase{"EXPORT", "", -1, {"error=MainFrm.RecordViewExport"}},
        // The page is searched, not an index.
        CommandCase{"FIND", "", 0, {"HtmlSearch:1"}},
        CommandCase{"FINDNEXT", "", 0, {"HtmlSearch:0"}}, CommandCase{"FONT", "", 0, {"reload=1"}},
        // The chooser is cancelled.
        CommandCase{"FORMAT", "", 0, {"chooser=1"}}, CommandCase{"HBACK", "", 0, {"TipsBack"}},
        CommandCase{"HELP", "", 0, {"OpenHelp:HELP", "flushed=1"}, TableHelpPages},
        CommandCase{"HELP", "", 0, {"OpenHelp:TIPS", "flushed=1"}, LoanShownWithHelp},
        CommandCase{"HIERARCHY", "", 0, {}}, CommandCase{"HISTORY", "", 0, {"history=1"}},
        CommandCase{"INFO", "NONE", 0, {"about=1"}},
        CommandCase{"INFO", "INFO", 0, {"OpenHelp:INFO", "flushed=1"}},
        CommandCase{"MAIL", "", 0, {}}, CommandCase{"MAP", "pic.jpg", 0, {"RecordMap:pic.jpg"}},
        CommandCase{"47", "pic.jpg", 0, {"RecordMap:pic.jpg"}}, CommandCase{"MEMORY", "", 0, {}},
        CommandCase{"MEMORYFOLDER", "", 0, {}}, CommandCase{"GARVENTA", "", 0, {}},
        CommandCase{"NEXTREC", "", 0, {"record=2"}}, CommandCase{"OPEN", "", 0, {}},
        CommandCase{"OPTIONS", "", 0, {}}, CommandCase{"OTHER", "", 0, {"OtherDisp"}},
        CommandCase{"OWNED", "", 0, {"RecordLoan:0"}}, CommandCase{"PARENT", "", 0, {}},
        CommandCase{"POPUP", "", 0, {}},
        CommandCase{"POPUP", "", 0, {"popup=1", "record=2"}, PopupChoosesNext},
        CommandCase{"PREVREC", "", 0, {"record=1"}, NextRecord},
        CommandCase{"QUIT", "", 0, {"quit=1"}}, CommandCase{"SELECT", "", 0, {"checked=1"}},
        CommandCase{"UNSELECT", "", 0, {"checked=0"}, RecordSelected},
        // Browse keywords mean nothing here.
        CommandCase{"ROWDOWN", "", 0, {}}, CommandCase{"KEYBOARD", "", 0, {}},
        CommandCase{"nextrec", "", 0, {}}));
