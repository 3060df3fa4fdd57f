/*
 * Checks what the editor reads from the store at its start and what a save writes back. An entry's
 * type, not the key it was found in, decides where it is saved, and the state at the start goes
 * into separate backup keys. `Init`, `Save` and `SaveList` return true on failure, and a failed
 * save leaves `Changed` set. The tests fill the store, start an editor, change or save, then read
 * the store again or start a second editor on it. `Values` gives each value as name=data, so a
 * lone "=" is the empty, unnamed marker of a key the save created.
 */
#include "AutoListFixture.h"
#include "autolist/sections/AutoRunSections.h"

namespace {

using frmMainSaveTest = AutoListFixture;

// The prefix in the data sets the type, wherever the value stands: "Tray" in the Windows key
// carries "KXM=" and is a system entry, while "Odd" in the system key has no prefix and loads as
// "EXM". The prefix is cut from the command, and rows follow the order of reading, Windows key
// first.
TEST_F(frmMainSaveTest, StartShowsWindowsEntriesThenTheSystemsOnTheRunTab) {
    Put(kRunKey, QStringLiteral("Agent"), QStringLiteral("/usr/bin/agent"));
    Put(kRunKey, QStringLiteral("Tray"), QStringLiteral("KXM=/usr/bin/tray"));
    Put(kSystemKey, QStringLiteral("Backup"), QStringLiteral("KXW=/usr/bin/backup"));
    Put(kSystemKey, QStringLiteral("Odd"), QStringLiteral("/usr/bin/odd"));
    // A backup found in the store is loaded into its own list and adds no row to the Run tab.
    Put(kOldRunKey, QStringLiteral("Before"), QStringLiteral("/usr/bin/before"));
    frmMain& editor = Start();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(editor.Caption(), QStringLiteral("KxAutoList 1.2"));
    EXPECT_EQ(Rows(editor, 0), (QStringList{"EXM=Agent|/usr/bin/agent", "KXM=Tray|/usr/bin/tray",
                                            "KXW=Backup|/usr/bin/backup", "EXM=Odd|/usr/bin/odd"}));
    EXPECT_EQ(editor.List(0).Selected(), 1);
    EXPECT_EQ(editor.StartList(0).size(), 4);
    ASSERT_EQ(editor.OldRunList(0).size(), 1);
    EXPECT_EQ(RegEntryKey(editor.OldRunList(0)[0]), QStringLiteral("EXM=Before"));
    EXPECT_FALSE(editor.RunServicesAvailable());
    EXPECT_FALSE(editor.Changed);
}

// After a save each section holds exactly its entries, in row order: misplaced values move.
TEST_F(frmMainSaveTest, SaveSortsEntriesIntoTheirSections) {
    Put(kRunKey, QStringLiteral("Agent"), QStringLiteral("/usr/bin/agent"));
    Put(kRunKey, QStringLiteral("Tray"), QStringLiteral("KXM=/usr/bin/tray"));
    Put(kSystemKey, QStringLiteral("Backup"), QStringLiteral("KXW=/usr/bin/backup"));
    Put(kSystemKey, QStringLiteral("Odd"), QStringLiteral("/usr/bin/odd"));
    frmMain& editor = Start();
    // Set by hand, as nothing was edited, so that the check after the save shows the flag being
    // cleared.
    editor.Changed = true;
    ASSERT_FALSE(editor.Save());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Impostazioni salvate.")});
    EXPECT_FALSE(editor.Changed);
    // Odd moves here from the system key and Tray goes the other way. Windows runs the data as it
    // stands, so values in its key carry no prefix, while those in the system key need theirs to
    // keep the type. Neither key shows a "=", since both existed before the save.
    EXPECT_EQ(Values(kRunKey), (QStringList{"Agent=/usr/bin/agent", "Odd=/usr/bin/odd"}));
    EXPECT_EQ(Values(kSystemKey),
              (QStringList{"Tray=KXM=/usr/bin/tray", "Backup=KXW=/usr/bin/backup"}));
    // The backup holds the start state without prefixes, the marker of its creation first.
    EXPECT_EQ(Values(kOldRunKey), (QStringList{"=", "Agent=/usr/bin/agent", "Tray=/usr/bin/tray",
                                               "Backup=/usr/bin/backup", "Odd=/usr/bin/odd"}));
}

// The store's file after a first save on an empty registry, as hand-written JSON. The Windows
// keys land under the "Software" key the system's made first: key names compare without case.
TEST_F(frmMainSaveTest, AFirstSaveWritesTheDocumentedForm) {
    frmMain& editor = Start();
    EXPECT_TRUE(boxes.isEmpty()) << "no section is missing loudly";
    // The two steps serve the two commands in turn, so the waited system entry is row 1 and the
    // Windows entry row 2.
    port.steps = {Fill(QStringLiteral("Backup"), QStringLiteral("/usr/bin/backup"), true, false),
                  Fill(QStringLiteral("Agent"), QStringLiteral("/usr/bin/agent"), false, true)};
    editor.AutoListItemEdit(true);
    editor.AutoListItemEdit(true);
    ASSERT_FALSE(editor.Save());
    // Arrays compare in order, so the text also fixes the sequence of the keys: "OldRun" before
    // "KXRun", and "Kolvern" before "Microsoft". In each new key the unnamed marker stands ahead
    // of the entries.
    const QByteArray expected = R"({
    "format": "QRove registry",
    "version": 1,
    "values": [],
    "keys": [
        { "name": "Software", "values": [], "keys": [
            { "name": "Kolvern", "values": [], "keys": [
                { "name": "OldRun", "keys": [], "values": [
                    { "name": "", "type": 1, "data": "" }
                ] },
                { "name": "KXRun", "keys": [], "values": [
                    { "name": "", "type": 1, "data": "" },
                    { "name": "Backup", "type": 1, "data": "KXW=/usr/bin/backup" }
                ] }
            ] },
            { "name": "Microsoft", "values": [], "keys": [
                { "name": "Windows", "values": [], "keys": [
                    { "name": "CurrentVersion", "values": [], "keys": [
                        { "name": "Run", "keys": [], "values": [
                            { "name": "", "type": 1, "data": "" },
                            { "name": "Agent", "type": 1, "data": "/usr/bin/agent" }
                        ] }
                    ] }
                ] }
            ] }
        ] }
    ]
})";
    QFile f(hive());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // Both sides are parsed first, so blanks and the order of members within an object do not
    // count; the raw text is printed only on a mismatch.
    EXPECT_EQ(QJsonDocument::fromJson(written), QJsonDocument::fromJson(expected))
        << written.toStdString();

    // The next start shows no empty rows for the markers.
    frmMain& again = Start();
    // Agent now comes first although it was added second: the order between the two keys is not
    // stored, and a start reads the Windows key before the system's.
    EXPECT_EQ(Rows(again, 0),
              (QStringList{"EXM=Agent|/usr/bin/agent", "KXW=Backup|/usr/bin/backup"}));
}

TEST_F(frmMainSaveTest, TheBackupsKeepTheStartStateOverSeveralSaves) {
    Put(kSystemKey, QStringLiteral("Backup"), QStringLiteral("KXW=/usr/bin/backup"));
    frmMain& editor = Start();
    editor.AutoListItemDelete();
    ASSERT_FALSE(editor.Save());
    // The list is already without Backup at the first save. If the second took its backup from the
    // store as it then stands, "OldRun" would lose the entry; it has to come from the state at the
    // start.
    ASSERT_FALSE(editor.Save());
    EXPECT_EQ(Values(kOldRunKey), (QStringList{"=", "Backup=/usr/bin/backup"}));
    // Every system entry gone: the key stays, empty.
    EXPECT_TRUE(Values(kSystemKey).isEmpty());
}

TEST_F(frmMainSaveTest, ASwitchedEntryIsFoundOnlyInItsNewSection) {
    Put(kSystemKey, QStringLiteral("Backup"), QStringLiteral("KXW=/usr/bin/backup"));
    Put(kRunKey, QStringLiteral("Agent"), QStringLiteral("/usr/bin/agent"));
    frmMain& editor = Start();
    // Agent is row 1 and Backup row 2, as Windows entries come first. The two toggles make them
    // trade kinds, so the save has to write each into its new key and also remove it from the old
    // one, or the next start would list it twice.
    editor.List(0).Select(2);
    editor.Toolbar2_ButtonClick(QStringLiteral("EXPLORER"));
    editor.List(0).Select(1);
    editor.Toolbar2_ButtonClick(QStringLiteral("WAIT"));
    EXPECT_TRUE(editor.Changed);
    ASSERT_FALSE(editor.Save());
    EXPECT_EQ(Values(kRunKey), (QStringList{"Backup=/usr/bin/backup"}));
    EXPECT_EQ(Values(kSystemKey), (QStringList{"Agent=KXW=/usr/bin/agent"}));
}

// The saved order is the rows' order: a row moved up, or an entry switched into the system's
// list, stands in the store, and on the next start, where its row stood.
TEST_F(frmMainSaveTest, TheStoreKeepsTheRowsOrder) {
    Put(kRunKey, QStringLiteral("Agent"), QStringLiteral("/usr/bin/agent"));
    Put(kSystemKey, QStringLiteral("Alpha"), QStringLiteral("KXW=/usr/bin/alpha"));
    Put(kSystemKey, QStringLiteral("Beta"), QStringLiteral("KXM=/usr/bin/beta"));
    Put(kSystemKey, QStringLiteral("Gamma"), QStringLiteral("KXW=/usr/bin/gamma"));
    frmMain& editor = Start();
    // Gamma goes from row 4 to 3 to 2, ahead of Alpha and Beta. Agent then becomes a system entry
    // without leaving row 1.
    editor.List(0).Select(4);
    editor.Toolbar2_ButtonClick(QStringLiteral("MOVEUP"));
    editor.Toolbar2_ButtonClick(QStringLiteral("MOVEUP"));
    editor.List(0).Select(1);
    editor.Toolbar2_ButtonClick(QStringLiteral("AUTOLIST"));
    ASSERT_FALSE(editor.Save());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Impostazioni salvate.")});
    // Agent is new to this key and still stands first. A save that only added missing values
    // behind the existing ones would put it last and lose Gamma's move as well.
    EXPECT_EQ(Values(kSystemKey),
              (QStringList{"Agent=KXM=/usr/bin/agent", "Gamma=KXW=/usr/bin/gamma",
                           "Alpha=KXW=/usr/bin/alpha", "Beta=KXM=/usr/bin/beta"}));
    // Empty, not "<missing>": the key stays when its last entry leaves.
    EXPECT_TRUE(Values(kRunKey).isEmpty());

    frmMain& again = Start();
    EXPECT_EQ(Rows(again, 0), (QStringList{"KXM=Agent|/usr/bin/agent", "KXW=Gamma|/usr/bin/gamma",
                                           "KXW=Alpha|/usr/bin/alpha", "KXM=Beta|/usr/bin/beta"}));
}

TEST_F(frmMainSaveTest, SectionsThatCannotBeWrittenStopTheSave) {
    frmMain& editor = Start();
    // Not created when missing: said, and a failure.
    EXPECT_TRUE(editor.SaveList(-1, {}, AutoRunSections::kWindowsKey, QStringLiteral("Nowhere"),
                                false, false));
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "La sezione SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Nowhere non "
                         "esiste.")});

    // A damaged store: nothing can be listed, created or written.
    WriteHive("{ not json");
    boxes.clear();
    editor.Changed = true;
    EXPECT_TRUE(editor.Save());
    // One box only: the save stops at the first section it cannot create and does not go on to the
    // others.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(
        boxes[0].startsWith(QStringLiteral("Impossibile creare la sezione 'OldRun'\r\n"
                                           "Il registro è danneggiato.")))
        << boxes[0].toStdString();
    // The flag stays set, so the unsaved changes still count when the window is closed.
    EXPECT_TRUE(editor.Changed);
}

// A link at the store's lock is no writer's lock: the save stops and says that the lock could
// not be taken, and the file the link leads to is left as it was.
TEST_F(frmMainSaveTest, ALinkAtTheStoresLockIsToldAsSuch) {
    frmMain& editor = Start();
    // Nothing has been put in the store by this test, so the folder may not exist yet, and the
    // link below needs it. The call also succeeds if it is there.
    ASSERT_TRUE(QDir().mkpath(registryFolder()));
    const QString elsewhere = registryFolder() + QStringLiteral("/../elsewhere.txt");
    {
        // The inner block closes the file, so "kept" is on disk before the link is made and the
        // save runs.
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    ASSERT_TRUE(QFile::link(elsewhere, hive() + QStringLiteral(".lock")));
    boxes.clear();
    editor.Changed = true;
    EXPECT_TRUE(editor.Save());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Impossibile creare la sezione 'OldRun'\r\n")))
        << boxes[0].toStdString();
    // The second part of the message gives the cause: it names the lock file and says that a link
    // stands in its place.
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Impossibile prendere il blocco ") + hive() +
                                  QStringLiteral(".lock: al suo posto c'è un collegamento.")))
        << boxes[0].toStdString();
    EXPECT_TRUE(editor.Changed);
    // Opening the lock for writing through the link could have emptied this file, so its content
    // is read back.
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept");
}

TEST_F(frmMainSaveTest, AnUnreadableStoreAsksAtStart) {
    WriteHive("{ not json");
    // The form is built by hand here, because the result of `Init` is what is checked.
    frmMainConfig config;
    config.ProgramFilesDir = programFiles();
    // No: the start fails at the first section.
    answers = {7};
    frmMain refused(port, config);
    EXPECT_TRUE(refused.Init()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "Impossibile accedere alle impostazioni della sezione 'OldRun': "
                         "continuo ugualmente?")});
    // Yes to each: the lists are empty, the uninstall list then shows the store's error.
    boxes.clear();
    // One answer for each of the three sections asked about. The fourth box is the uninstall
    // list's error, which takes no answer, and `Init` reports failure even though every question
    // was answered with yes.
    answers = {6, 6, 6};
    frmMain empty(port, config);
    EXPECT_TRUE(empty.Init());
    EXPECT_EQ(boxes.size(), 4);
    EXPECT_TRUE(boxes[3].contains(QStringLiteral("(DLL#1015)"))) << boxes.join(u'\n').toStdString();
}

TEST_F(frmMainSaveTest, TheRunServicesListsOnlyOnWindows9x) {
    const QString services =
        QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices");
    Put(services, QStringLiteral("Spool"), QStringLiteral("/usr/bin/spool"));
    // Off Windows 9x the stored "Spool" is not listed, and the save neither creates the backup key
    // nor touches the value: the second start below still finds it.
    frmMain& nt = Start(false);
    EXPECT_TRUE(nt.List(1).IsEmpty());
    ASSERT_FALSE(nt.Save());
    EXPECT_EQ(Values(QStringLiteral("Software\\Kolvern\\OldRunServices")),
              QStringList{QStringLiteral("<missing>")});

    frmMain& w9x = Start(true);
    EXPECT_TRUE(w9x.RunServicesAvailable());
    EXPECT_EQ(Rows(w9x, 1), QStringList{QStringLiteral("EXM=Spool|/usr/bin/spool")});
    ASSERT_FALSE(w9x.Save());
    EXPECT_EQ(Values(QStringLiteral("Software\\Kolvern\\OldRunServices")),
              (QStringList{"=", "Spool=/usr/bin/spool"}));
    EXPECT_EQ(Values(services), QStringList{QStringLiteral("Spool=/usr/bin/spool")});
}

TEST_F(frmMainSaveTest, AnUnknownPlatformIsSaidAndTakenForNotWindows9x) {
    frmMainConfig config;
    config.VersionKnown = false;
    // Set on purpose: with the version unknown this flag must not count, and the editor has to end
    // up with `NotWin9x` true. The start itself still succeeds after the message.
    config.Win9x = true;
    config.ProgramFilesDir = programFiles();
    frmMain editor(port, config);
    EXPECT_FALSE(editor.Init());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Impossibile determinare il sistema")));
    EXPECT_TRUE(editor.NotWin9x);
}

// `Form_QueryUnload` returns true to keep the window open. The question is whether to discard the
// changes, so 7 (No) keeps it and 6 (Yes) lets it close.
TEST_F(frmMainSaveTest, ClosingWithChangesAsks) {
    frmMain& editor = Start();
    EXPECT_FALSE(editor.Form_QueryUnload(false)) << "nothing changed: no question";
    EXPECT_TRUE(boxes.isEmpty());
    editor.Changed = true;
    answers = {7};
    EXPECT_TRUE(editor.Form_QueryUnload(false));
    answers = {6};
    EXPECT_FALSE(editor.Form_QueryUnload(false));
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("Vuoi annullare le modifiche?"));
    // Nobody answering: the default button, No, keeps the window.
    EXPECT_TRUE(editor.Form_QueryUnload(false));
    // With true as the argument the window closes although nobody answers, where the call above
    // kept it open.
    EXPECT_FALSE(editor.Form_QueryUnload(true));
}

}  // namespace
