/*
 * Drives the editor's entry commands, toolbar toggles and tab changes over a store filled
 * beforehand, then checks the rows, the selection, the buttons and the messages. The entries have
 * to be put in the store before the editor starts, because the start loads them into the lists.
 * Dialog answers are queued in `port.steps` before the command that uses them. A dialog that finds
 * no step left is cancelled, and each one shown is recorded in `port.seen`. A row reads as type,
 * name and command: "EXM" is a Windows entry, "KXM" a system entry, "KXW" a system entry that is
 * waited for.
 */
#include "AutoListFixture.h"
#include "autolist/frmProcName.h"

namespace {

using frmMainItemsTest = AutoListFixture;

// A Run tab with a Windows entry "Agent" and the system entries "Backup" (waited) and "Clock".
class RunTabTest : public AutoListFixture {
protected:
    // Rows count from 1 and Windows entries come first, so Agent is row 1, Backup row 2 and Clock
    // row 3; the tests below select by these numbers. A second call puts the same values again and
    // starts from the same three rows, as long as nothing was saved in between.
    frmMain& Editor() {
        Put(kRunKey, QStringLiteral("Agent"), QStringLiteral("/usr/bin/agent"));
        Put(kSystemKey, QStringLiteral("Backup"), QStringLiteral("KXW=/usr/bin/backup"));
        Put(kSystemKey, QStringLiteral("Clock"), QStringLiteral("KXM=/usr/bin/clock"));
        return Start();
    }
};

// A name has to be unique, compared without case, only among entries of the same kind. "Agent" as
// a system entry is accepted beside "EXM=Agent" and makes a fourth row, while "agent" as a Windows
// entry is refused and leaves three.
TEST_F(RunTabTest, NewEntriesFollowTheNameRule) {
    struct Case {
        const char* name;
        bool wait;
        bool explorer;
        bool accepted;
    };
    const Case cases[] = {
        {"Agent", false, false, true},   // a system entry beside a Windows one
        {"agent", false, true, false},   // a second Windows "Agent", in other case
        {"BACKUP", true, false, false},  // a second system "Backup"
        {"Backup", false, true, true},   // a Windows entry beside a system one
    };
    for (const Case& c : cases) {
        // A fresh start for each case drops the entry the previous one added, so the count begins
        // at 3 again.
        frmMain& editor = Editor();
        boxes.clear();
        // Only one step is queued: a refused entry brings the dialog up a second time, and that
        // one is cancelled for want of a step.
        port.steps = {
            Fill(QString::fromUtf8(c.name), QStringLiteral("/usr/bin/x"), c.wait, c.explorer)};
        editor.AutoListItemEdit(true);
        EXPECT_EQ(editor.List(0).Count(), c.accepted ? 4 : 3) << c.name;
        EXPECT_EQ(editor.Changed, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty());
            // An accepted entry is appended after the three loaded rows and becomes the selected
            // one.
            EXPECT_EQ(editor.List(0).Selected(), 4);
        } else {
            // Shown again as the user left it, then cancelled.
            EXPECT_EQ(boxes, QStringList{QStringLiteral(
                                 "Esiste già un elemento con questo nome con le stesse "
                                 "caratteristiche.")});
            ASSERT_EQ(port.seen.size(), 2);
            EXPECT_EQ(port.seen.last().txtName, QString::fromUtf8(c.name));
        }
        // The port outlives the editors started in this loop; without clearing, the dialogs of
        // earlier cases would add to the 2 expected above.
        port.seen.clear();
    }
}

TEST_F(RunTabTest, InputIsTrimmedAndEmptyTextsRefused) {
    frmMain& editor = Editor();
    // One command uses all three steps, since each refusal shows the dialog again. The first fails
    // on its blank name, the second on its blank program. The third passes once the outer blanks
    // are cut; the one before "-a" stays.
    port.steps = {
        Fill(QStringLiteral("  "), QStringLiteral("/usr/bin/x"), false, false),
        Fill(QStringLiteral("Spaced"), QStringLiteral("   "), false, false),
        Fill(QStringLiteral("  Spaced "), QStringLiteral(" /usr/bin/x -a  "), true, false)};
    editor.AutoListItemEdit(true);
    EXPECT_EQ(boxes, (QStringList{"Nome non valido.", "Programma non valido."}));
    ASSERT_EQ(editor.List(0).Count(), 4);
    EXPECT_EQ(Rows(editor, 0).last(), QStringLiteral("KXW=Spaced|/usr/bin/x -a"));
}

TEST_F(RunTabTest, CancellingChangesNothing) {
    frmMain& editor = Editor();
    // No step is queued, so the dialog is cancelled at once.
    editor.AutoListItemEdit(true);
    EXPECT_EQ(editor.List(0).Count(), 3);
    EXPECT_FALSE(editor.Changed);
}

TEST_F(RunTabTest, EditKeepsTheRowAndItsOwnNamePasses) {
    frmMain& editor = Editor();
    editor.List(0).Select(2);
    // Accepting the dialog unchanged must pass: the name check has to leave out the row being
    // edited, or "Backup" would clash with itself.
    port.steps = {Ok()};
    editor.AutoListItemEdit(false);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Rows(editor, 0)[1], QStringLiteral("KXW=Backup|/usr/bin/backup"));

    // Name, command and type change together. With wait off, "KXW" becomes "KXM", and the entry
    // stays in row 2 instead of being appended.
    port.steps = {Fill(QStringLiteral("Backup2"), QStringLiteral("/usr/bin/b2"), false, false)};
    editor.AutoListItemEdit(false);
    EXPECT_EQ(Rows(editor, 0), (QStringList{"EXM=Agent|/usr/bin/agent", "KXM=Backup2|/usr/bin/b2",
                                            "KXM=Clock|/usr/bin/clock"}));
    EXPECT_EQ(editor.List(0).Selected(), 2);
    EXPECT_TRUE(editor.Changed);
}

TEST_F(RunTabTest, DuplicateNeedsANewNameOrAnotherKind) {
    frmMain& editor = Editor();
    editor.List(0).Select(2);
    // The copy opens with the name and kind of its source, so accepting it as it stands clashes
    // with "KXW=Backup" and gives the one message. The second step makes it a Windows entry;
    // "EXM=Backup" is another kind, passes under the same name and is appended as row 4.
    port.steps = {Ok(),
                  Fill(QStringLiteral("Backup"), QStringLiteral("/usr/bin/backup"), false, true)};
    editor.AutoListItemEdit(false, true);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(Rows(editor, 0).last(), QStringLiteral("EXM=Backup|/usr/bin/backup"));
    EXPECT_EQ(editor.List(0).Selected(), 4);
}

TEST_F(RunTabTest, TheDialogStartsFromTheEntryAndTheTab) {
    frmMain& editor = Editor();
    struct Case {
        qint32 row;  // 0 a new entry
        bool explorerChecked, explorerEnabled, waitChecked, waitEnabled;
    };
    // A Windows entry cannot be waited for, so its wait box is off and disabled. A system entry
    // leaves both boxes free, with wait ticked only for "KXW".
    const Case cases[] = {
        {0, false, true, false, true},  // new
        {1, true, true, false, false},  // "EXM"
        {2, false, true, true, true},   // "KXW"
        {3, false, true, false, true},  // "KXM"
    };
    // No steps are queued, so each dialog is cancelled and one unchanged editor serves all four
    // cases.
    for (const Case& c : cases) {
        port.seen.clear();
        editor.List(0).Select(c.row);
        editor.AutoListItemEdit(c.row == 0);
        ASSERT_EQ(port.seen.size(), 1);
        const frmProcName& d = port.seen[0];
        EXPECT_EQ(d.ExplorerChecked(), c.explorerChecked) << c.row;
        EXPECT_EQ(d.ExplorerEnabled(), c.explorerEnabled) << c.row;
        EXPECT_EQ(d.WaitChecked(), c.waitChecked) << c.row;
        EXPECT_EQ(d.WaitEnabled(), c.waitEnabled) << c.row;
    }
}

TEST_F(frmMainItemsTest, OnRunServicesEveryEntryIsAWindowsOne) {
    Put(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices"),
        QStringLiteral("Spool"), QStringLiteral("/usr/bin/spool"));
    // The argument starts the editor as on Windows 9x, where the RunServices tab can be opened.
    frmMain& editor = Start(true);
    editor.SSTab1_Click(frmMain::TabRunServices);
    // A new entry and the existing "Spool" give the same dialog: the kind is fixed to Windows, so
    // neither box can be changed.
    for (const bool isNew : {true, false}) {
        port.seen.clear();
        editor.AutoListItemEdit(isNew);
        ASSERT_EQ(port.seen.size(), 1);
        const frmProcName& d = port.seen[0];
        EXPECT_TRUE(d.ExplorerChecked());
        EXPECT_FALSE(d.ExplorerEnabled());
        EXPECT_FALSE(d.WaitChecked());
        EXPECT_FALSE(d.WaitEnabled());
    }
    // As the kind cannot be switched on this tab, an unchanged copy always clashes with its
    // source. The dialog that follows the refusal is cancelled and the single row remains.
    port.steps = {Ok()};
    port.seen.clear();
    editor.AutoListItemEdit(false, true);
    EXPECT_EQ(editor.List(1).Count(), 1) << "the same Windows entry twice is refused";
}

TEST_F(RunTabTest, MovingExchangesRowsWithinTheList) {
    frmMain& editor = Editor();
    editor.List(0).Select(1);
    editor.AutoListItemMove(-1);
    EXPECT_FALSE(editor.Changed) << "row 1 does not move up";
    editor.AutoListItemMove(1);
    EXPECT_EQ(editor.List(0).Selected(), 2);
    EXPECT_EQ(Rows(editor, 0)[1], QStringLiteral("EXM=Agent|/usr/bin/agent"));
    // Agent went from row 1 to 2 above and now goes to 3. The second call finds it in the last row
    // and leaves it there.
    editor.AutoListItemMove(1);
    editor.AutoListItemMove(1);
    EXPECT_EQ(editor.List(0).Selected(), 3);
    EXPECT_EQ(Rows(editor, 0),
              (QStringList{"KXW=Backup|/usr/bin/backup", "KXM=Clock|/usr/bin/clock",
                           "EXM=Agent|/usr/bin/agent"}));
    EXPECT_TRUE(editor.Changed);
    // `Save` returns false on success. The system key then holds only Backup and Clock, in row
    // order, since Agent is a Windows entry.
    ASSERT_FALSE(editor.Save());
    EXPECT_EQ(Values(kSystemKey),
              (QStringList{"Backup=KXW=/usr/bin/backup", "Clock=KXM=/usr/bin/clock"}));
}

// After a delete the selection keeps its row number if a row still stands there, else it falls to
// the new last row. Deleting row 3 of 3 selects 2, deleting row 1 of 2 selects 1 again, and an
// emptied list gives 0.
TEST_F(RunTabTest, DeletingSelectsTheNextOrTheNewLastRow) {
    frmMain& editor = Editor();
    editor.List(0).Select(3);
    editor.AutoListItemDelete();
    EXPECT_EQ(editor.List(0).Selected(), 2);
    editor.List(0).Select(1);
    editor.AutoListItemDelete();
    EXPECT_EQ(editor.List(0).Selected(), 1);
    EXPECT_EQ(Rows(editor, 0), QStringList{"KXW=Backup|/usr/bin/backup"});
    editor.AutoListItemDelete();
    EXPECT_TRUE(editor.List(0).IsEmpty());
    EXPECT_EQ(editor.List(0).Selected(), 0);
    editor.AutoListItemDelete();  // only beeps
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RunTabTest, TheTypeToggles) {
    frmMain& editor = Editor();
    // WAIT on the Windows entry: a system entry, run and waited for, AUTOLIST pressed.
    editor.lwRun_Click(0, 1);
    EXPECT_FALSE(editor.Toolbar().AutoListPressed);
    editor.Toolbar2_ButtonClick(QStringLiteral("WAIT"));
    EXPECT_EQ(Rows(editor, 0)[0], QStringLiteral("KXW=Agent|/usr/bin/agent"));
    EXPECT_TRUE(editor.Toolbar().WaitPressed);
    EXPECT_TRUE(editor.Toolbar().AutoListPressed);
    // AUTOLIST on a waited system entry leaves it as it is.
    editor.Toolbar2_ButtonClick(QStringLiteral("AUTOLIST"));
    EXPECT_EQ(Rows(editor, 0)[0], QStringLiteral("KXW=Agent|/usr/bin/agent"));
    // Only the waiting ends: "KXW" becomes "KXM", not the "EXM" the entry began with. It takes
    // EXPLORER to make it a Windows entry again.
    editor.Toolbar2_ButtonClick(QStringLiteral("NOWAIT"));
    EXPECT_EQ(Rows(editor, 0)[0], QStringLiteral("KXM=Agent|/usr/bin/agent"));
    EXPECT_FALSE(editor.Toolbar().WaitPressed);
    editor.Toolbar2_ButtonClick(QStringLiteral("EXPLORER"));
    EXPECT_EQ(Rows(editor, 0)[0], QStringLiteral("EXM=Agent|/usr/bin/agent"));
    EXPECT_FALSE(editor.Toolbar().AutoListPressed);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RunTabTest, AToggleThatBreaksTheNameRuleChangesNothing) {
    Put(kRunKey, QStringLiteral("Clock"), QStringLiteral("/usr/bin/other-clock"));
    frmMain& editor = Editor();
    // Looked up by type and name, because the extra Windows "Clock" moves the system one down from
    // row 3.
    const qint32 clock = editor.List(0).RowOf(QStringLiteral("KXM=Clock"));
    editor.lwRun_Click(0, clock);
    editor.Changed = false;
    // The toggle would turn "KXM=Clock" into a second "EXM=Clock", so it is refused with one
    // message and the row keeps its type.
    editor.Toolbar2_ButtonClick(QStringLiteral("EXPLORER"));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_FALSE(editor.Changed);
    EXPECT_EQ(editor.List(0).RowOf(QStringLiteral("KXM=Clock")), clock);
    // The pair shows the entry's own type again.
    EXPECT_TRUE(editor.Toolbar().AutoListPressed);
}

TEST_F(RunTabTest, ButtonStatesFollowTheTab) {
    frmMain& editor = Editor();
    const frmMainToolbar& bar = editor.Toolbar();
    struct Case {
        qint32 tab;
        bool edit, explorer, wait, uninstall, refresh;
        const char* tag;
    };
    // UNINSTALL is off even on its own tab, and so is DELETE, because the store has no uninstall
    // entries here. REFRESH needs no row.
    const Case cases[] = {
        {frmMain::TabRun, true, true, true, false, false, "0"},
        {frmMain::TabDesktop, true, false, false, false, false, "0"},
        {frmMain::TabUninstall, false, false, false, false, true, "0"},
    };
    for (const Case& c : cases) {
        editor.SSTab1_Click(c.tab);
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("EDIT")), c.edit) << c.tab;
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("MOVEUP")), c.edit) << c.tab;
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("EXPLORER")), c.explorer) << c.tab;
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("AUTOLIST")), c.wait) << c.tab;
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("WAIT")), c.wait) << c.tab;
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("UNINSTALL")), c.uninstall) << c.tab;
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("REFRESH")), c.refresh) << c.tab;
        EXPECT_EQ(bar.IsEnabled(QStringLiteral("DELETE")), c.tab != frmMain::TabUninstall);
        EXPECT_EQ(bar.ExplorerTag, QString::fromUtf8(c.tag));
    }
    // RunServices is not offered on this platform.
    editor.SSTab1_Click(frmMain::TabRunServices);
    // The last case left the editor on the Uninstall tab, and the refused click keeps it there.
    EXPECT_EQ(editor.CurrentTab(), frmMain::TabUninstall);
}

TEST_F(RunTabTest, ListCommandsOnTheDesktopTabChangeNothing) {
    frmMain& editor = Editor();
    editor.SSTab1_Click(frmMain::TabDesktop);
    // Some of these buttons are enabled on this tab, so the commands themselves have to leave the
    // Run list alone: no dialog opens and its three rows stay.
    for (const char* key : {"NEW", "EDIT", "DUPLICATE", "DELETE", "MOVEUP", "MOVEDOWN"})
        editor.Toolbar2_ButtonClick(QLatin1String(key));
    EXPECT_EQ(editor.List(0).Count(), 3);
    EXPECT_TRUE(port.seen.isEmpty());
    EXPECT_FALSE(editor.Changed);
}

TEST_F(RunTabTest, ClickingBesideTheRows) {
    frmMain& editor = Editor();
    editor.lwRun_Click(0, 2);
    EXPECT_TRUE(editor.Toolbar().WaitPressed);
    // Row 0 stands for a click beside the rows; the selection stays on row 2.
    editor.lwRun_Click(0, 0);
    EXPECT_EQ(editor.List(0).Selected(), 2);
    frmMain& empty = Start();
    empty.List(0).Clear();
    empty.lwRun_Click(0, 0);  // beeps
    EXPECT_EQ(empty.List(0).Selected(), 0);
}

TEST_F(RunTabTest, TheInformationBoxNamesItsFile) {
    frmMain& editor = Editor();
    editor.Toolbar2_ButtonMenuClick(QStringLiteral("HELP"));
    EXPECT_TRUE(port.infoFiles.isEmpty());
    editor.Toolbar2_ButtonMenuClick(QStringLiteral("INFO"));
    EXPECT_EQ(port.infoFiles, QStringList{dir_.path() + QStringLiteral("/KXAUTOLIST.DVL")});
}

// "Sfoglia": a chosen path with blanks is quoted, so that the shell reads it whole as the program.
TEST(frmProcNameTest, AChosenPathWithBlanksIsQuoted) {
    // Without the quotes the second path would break at its first blank and "/opt/my" would be
    // taken for the program.
    const struct {
        const char* chosen;
        const char* line;
    } cases[] = {
        {"/usr/bin/backup", "/usr/bin/backup"},
        {"/opt/my tools/run job.sh", "\"/opt/my tools/run job.sh\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frmProcName::CommandLineOf(QString::fromUtf8(c.chosen)),
                  QString::fromUtf8(c.line));
}

}  // namespace
