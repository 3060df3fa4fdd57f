// The set-operations window's commands on a demo session and a hand-written saved-sets table:
// loading and combining stored sets, saving, changing descriptions, deleting, cleaning, set
// files, closing, and the failures the reader sees.
#include <gtest/gtest.h>

#include <QFile>

#include "client/output/SetopsFrm.h"
#include "output/SavedSetsFixture.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

using namespace SavedSetsFixture;

namespace {

// Drives the set-operations window by its toolbar commands against a temporary catalog folder and
// saved-sets table. A test fills `entries`, `answer` or `current` and calls Run, which shows the
// window, hands it to the test's script and feeds the name dialog from `entries`. Message texts
// gather in `boxes`. Once Run returns, the test looks at its result, at `current`, which the
// window may have replaced, and at the table through `raw`, a second connection beside the
// program's own. Whether a stored set counts as good depends on its date against the time given to
// the index file.
const QDateTime kStamp(QDate(2024, 6, 1), QTime(10, 0, 0));

class SetopsFrmTest : public ::testing::Test {
protected:
    // The logon comes first because CurrentDatabase, whose folder is redirected next, depends on
    // it. Like the other calls checked with ASSERT_FALSE, it returns false on success.
    void SetUp() override {
        ASSERT_FALSE(
            registry.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                               QStringLiteral("lettore"), QStringLiteral("lettore")))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        // The titles' index file, last changed at kStamp.
        const QString catalog = dir.path() + QStringLiteral("/catalog/");
        ASSERT_TRUE(QDir().mkpath(catalog));
        // Points the demo database at the temporary folder, so the index file whose time counts is
        // the one made here.
        registry.CurrentDatabase()->Folder = catalog;
        QFile index(catalog + QStringLiteral("DEMO_I.TIT"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // The 400 ms test the rounding: stored dates have whole seconds, so a set of 10:00:00
        // would look older than 10:00:00.400 unless the file's time is cut to the second. The file
        // must be open for its time to be set.
        ASSERT_TRUE(index.setFileTime(kStamp.addMSecs(400), QFileDevice::FileModificationTime));
        index.close();

        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/FILTERS")));
        // Stays open during the test, so that scripts can remove rows behind the window's back.
        raw = std::make_unique<RawDb>(FiltersDb::PathIn(dir.path()), true);
        // Equal to the index file's time (to the second) is GOOD, a second earlier BAD.
        const QString demo = QStringLiteral("DEMO");
        const QString titles = QStringLiteral("TITLES");
        // Dated exactly at the index file's second, the oldest date that is still good.
        raw->AddRow(1, QStringLiteral("A"), QStringLiteral("prima"),
                    QStringLiteral("2024-06-01 10:00:00"), 3, demo, titles, TextOf(10, {1, 2, 3}));
        raw->AddRow(2, QStringLiteral("B"), {}, QStringLiteral("2024-07-01 08:00:00"), 2, demo,
                    titles, TextOf(10, {3, 4}));
        raw->AddRow(3, QStringLiteral("Vecchio"), QStringLiteral("scaduto"),
                    QStringLiteral("2024-06-01 09:59:59"), 1, demo, titles, TextOf(10, {5}));
        // Shares the name A but belongs to AUTHORS: it must not appear in the TITLES list, and
        // deletions there must leave it alone.
        raw->AddRow(4, QStringLiteral("A"), {}, QStringLiteral("2024-07-01 08:00:00"), 1, demo,
                    QStringLiteral("AUTHORS"), TextOf(10, {9}));

        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32 buttons, const QString&) {
                // The pending error is noted by its description.
                boxes.append(text == KxRtxOle::Utility::LastErrorText()
                                 ? KxRtxOle::Utility::LastErrorDescription()
                                 : text);
                return (buttons & 4) != 0 ? answer : 1;
            });
        // The current set is {2, 3, 5}. It shares 2 and 3 with A and 3 with B, so the operations
        // below give results that can be told apart.
        ASSERT_FALSE(current.SetMember(2, true));
        ASSERT_FALSE(current.SetMember(3, true));
        ASSERT_FALSE(current.SetMember(5, true));
    }
    // The handler holds `this` and must not outlast the fixture; resetting `raw` closes its
    // connection before the folder is removed.
    void TearDown() override {
        KxRtxOle::Utility::SetMessageBoxHandler({});
        raw.reset();
    }

    // The window, whose reader does `script` while it is up; the name dialog takes `entries`
    // in turn (name, description; OK), then cancels.
    qint32 Run(const std::function<void(SetopsFrm&)>& script) {
        SetopsFrm form(
            {&registry, dir.path(), dir.path() + QStringLiteral("/FILTERS")},
            [&](SetopsFrm& f) {
                shown = true;
                script(f);
                return false;
            },
            [this](SetSaveFrm& f) {
                // Entries are used up as they are typed. A refused one is followed by the next in
                // the same dialog; after an accepted one the rest wait for the next dialog of the
                // run.
                while (!entries.isEmpty() && f.Visible) {
                    const auto [name, desc] = entries.takeFirst();
                    // A locked name box keeps its text.
                    if (f.TxtNameEnabled)
                        f.TxtName = name;
                    f.TxtDesc = desc;
                    f.Command1Click(0);
                }
                // Reached when the entries ran out without one being accepted; the dialog must be
                // closed or it would stay up.
                if (f.Visible)
                    f.Command1Click(1);
                return false;
            },
            nullptr);
        // Replaces the clock, so that dates written by the window are known. It reads the member
        // at each call, so a test may change `now` before Run.
        form.Now = [this] { return now; };
        return form.ShowSetOps(QStringLiteral("TITLES"), current);
    }
    // Sets the mark of each entry, on or off, so an earlier selection never carries over; an empty
    // list clears it.
    static void Select(SetopsFrm& f, std::initializer_list<qint32> ids) {
        for (SetopsFrm::Entry& entry : f.Items)
            entry.Selected = std::find(ids.begin(), ids.end(), entry.Id()) != ids.end();
    }
    static QStringList Names(const SetopsFrm& f) {
        QStringList names;
        for (const SetopsFrm::Entry& entry : f.Items)
            names.append(entry.Name);
        return names;
    }
    // Reads the whole table, the AUTHORS row included. The query gives no order, so the ids are
    // sorted before they are compared.
    std::vector<qint32> StoredIds() {
        std::vector<qint32> ids;
        for (const QVariantList& row : raw->Rows(QStringLiteral("SELECT FLT_ID FROM FILTERS")))
            ids.push_back(row[0].toInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The first member, so the last destroyed: the objects that use files in the folder go first.
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    std::unique_ptr<RawDb> raw;
    KxRtxOle::Bloom current{10};
    QStringList boxes;
    // Yes by default, unlike the name dialog's tests, so deletions go ahead unless a test sets 7.
    qint32 answer = 6;
    bool shown = false;
    QList<std::pair<QString, QString>> entries;
    // Thirty days after the index file's time, so a set dated by this clock is good.
    QDateTime now = kStamp.addDays(30);
};

TEST_F(SetopsFrmTest, ListsTheIndexsSetsMarkedAndClosesWithTheSetUnchanged) {
    const qint32 result = Run([](SetopsFrm& f) {
        // Three names for four rows: the A of AUTHORS is left out.
        EXPECT_EQ(Names(f), (QStringList{"A", "B", "Vecchio"}));
        ASSERT_EQ(f.Items.size(), 3);
        // The key is the letter K followed by the row's id.
        EXPECT_EQ(f.Items[0].Key, QStringLiteral("K1"));
        EXPECT_EQ(f.Items[0].Desc, QStringLiteral("prima"));
        EXPECT_EQ(f.Items[0].DateText, QStringLiteral("2024/06/01 10:00:00"));
        EXPECT_EQ(f.Items[0].Size, 3);
        EXPECT_TRUE(f.Items[0].Good);
        EXPECT_TRUE(f.Items[1].Good);
        EXPECT_FALSE(f.Items[2].Good);
        EXPECT_EQ(f.LblSetName, QStringLiteral("Insieme originale ottenuto dalla ricerca"));
        // The label counts the members, 3, and not the set's size, which is 10.
        EXPECT_EQ(f.LblSetSize, QStringLiteral("3"));
        f.Toolbar1ButtonClick(QStringLiteral("CLOSE"));
        EXPECT_FALSE(f.Visible);
    });
    // CLOSE returns 1 even though nothing was changed; UNDO returns 0 in the tests below.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Members(current), (std::vector<qint32>{2, 3, 5}));
    EXPECT_EQ(current.Size(), 10);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(SetopsFrmTest, LoadsAndCombinesTheChosenGoodSets) {
    struct Case {
        const char* command;
        std::initializer_list<qint32> ids;
        std::vector<qint32> members;
        const char* desc;
    };
    // OPEN replaces the current set with the union of those chosen, so 5 is lost. The others work
    // on the current set, one stored set after the other: XOR with A turns {2, 3, 5} into {1, 5},
    // and with B, {3, 4}, into {1, 3, 4, 5}. Joining A and B first would give {1, 4, 5}. The
    // description names a set when just one was used, which is why {1, 3} with its expired 3 reads
    // "A".
    const Case cases[] = {
        {"OPEN", {1}, {1, 2, 3}, "A"},
        {"OPEN", {1, 2}, {1, 2, 3, 4}, "[Ottenuto dal caricamento di più insiemi]"},
        {"OPEN", {1, 3}, {1, 2, 3}, "A"},  // the expired set is left out
        {"OR", {2}, {2, 3, 4, 5}, "OR fra l'insieme precedente e B"},
        {"AND", {1}, {2, 3}, "AND fra l'insieme precedente e A"},
        {"AND", {1, 2}, {3}, "[Ottenuto dal caricamento (AND) di più insiemi]"},
        {"XOR", {1, 2}, {1, 3, 4, 5}, "[Ottenuto dal caricamento (XOR) di più insiemi]"},
        {"EXCL", {1}, {5}, "EXCL fra l'insieme precedente e A"},
    };
    for (const Case& c : cases) {
        // CLOSE wrote the previous case's result into `current`, so each case starts again from
        // {2, 3, 5}.
        current = KxRtxOle::Bloom(10);
        for (const qint32 n : {2, 3, 5})
            ASSERT_FALSE(current.SetMember(n, true));
        const qint32 result = Run([&](SetopsFrm& f) {
            Select(f, c.ids);
            f.Toolbar1ButtonClick(QString::fromLatin1(c.command));
            // Looked at before CLOSE, while the window still holds the result; `current` is
            // compared after it.
            EXPECT_EQ(f.LblSetName, QString::fromUtf8(c.desc)) << c.command;
            EXPECT_EQ(f.LblSetSize, QString::number(c.members.size())) << c.command;
            f.Toolbar1ButtonClick(QStringLiteral("CLOSE"));
        });
        EXPECT_EQ(result, 1) << c.command;
        EXPECT_EQ(Members(current), c.members) << c.command;
        EXPECT_EQ(current.Size(), 10);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(SetopsFrmTest, ExpiredOrNoChoiceChangesNothingAndUndoKeepsTheListsSet) {
    const qint32 result = Run([](SetopsFrm& f) {
        // Set 3 is expired, so after leaving it out nothing remains to load, and each of the two
        // commands reports that once.
        for (const char* command : {"OPEN", "AND"}) {
            Select(f, {3});
            f.Toolbar1ButtonClick(QString::fromLatin1(command));
        }
        Select(f, {});
        // With nothing marked, CUT gives its message and asks for no confirmation.
        f.Toolbar1ButtonClick(QStringLiteral("CUT"));
        EXPECT_EQ(f.LblSetSize, QStringLiteral("3"));
        // Changed, then undone.
        Select(f, {1});
        f.Toolbar1ButtonClick(QStringLiteral("OPEN"));
        // The set loaded by OPEN lived in the window alone: UNDO returns 0 and `current` keeps {2,
        // 3, 5}.
        f.Toolbar1ButtonClick(QStringLiteral("UNDO"));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Members(current), (std::vector<qint32>{2, 3, 5}));
    EXPECT_EQ(boxes,
              (QStringList{"Nessun insieme valido selezionato.",
                           "Nessun insieme valido selezionato.", "Nessun insieme selezionato."}));
}

TEST_F(SetopsFrmTest, AnEmptySetCannotGoBackButUndoStillCloses) {
    // Has the same members as the current set, so taking it away with EXCL leaves nothing.
    raw->AddRow(5, QStringLiteral("Uguale"), {}, QStringLiteral("2024-07-01 08:00:00"), 3,
                QStringLiteral("DEMO"), QStringLiteral("TITLES"), TextOf(10, {2, 3, 5}));
    const qint32 result = Run([](SetopsFrm& f) {
        Select(f, {5});
        f.Toolbar1ButtonClick(QStringLiteral("EXCL"));
        EXPECT_EQ(f.LblSetSize, QStringLiteral("0"));
        f.Toolbar1ButtonClick(QStringLiteral("CLOSE"));
        // CLOSE refuses to hand back an empty set and leaves the window up, so the reader needs
        // UNDO or the close box to get out.
        EXPECT_TRUE(f.Visible);
        EXPECT_TRUE(f.QueryUnload(false));  // the close box: UNDO
        EXPECT_FALSE(f.Visible);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(boxes, QStringList{"L'insieme attuale è vuoto."});
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("SetopsFrm.SetOpsClose"));
    EXPECT_EQ(Members(current), (std::vector<qint32>{2, 3, 5}));
}

TEST_F(SetopsFrmTest, SavesUnderANewNameOnly) {
    // Both entries go to one dialog: A is already taken under TITLES and refused, then Mio is
    // accepted. The spaces around the name and description must be gone in the table.
    entries = {{QStringLiteral("A"), {}}, {QStringLiteral("  Mio  "), QStringLiteral(" d ")}};
    now = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7));
    const qint32 result = Run([](SetopsFrm& f) {
        f.Toolbar1ButtonClick(QStringLiteral("SAVE"));
        // The new set stands at the end and not in alphabetical order, where it would come before
        // Vecchio.
        EXPECT_EQ(Names(f), (QStringList{"A", "B", "Vecchio", "Mio"}));
        EXPECT_TRUE(f.Items.last().Good);
        // UNDO gives up the change of the current set, not the saved row, which is read back
        // below.
        f.Toolbar1ButtonClick(QStringLiteral("UNDO"));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(boxes, QStringList{"Esiste già un insieme con il nome A"});
    const auto rows = raw->Rows(QStringLiteral(
        "SELECT FLT_ID, FLT_NAME, FLT_DESC, FLT_DATE, FLT_SIZE, FLT_DB, FLT_TABLE, FLT_BITS, "
        "FLT_FILTER FROM FILTERS WHERE FLT_NAME = 'Mio'"));
    ASSERT_EQ(rows.size(), 1u);
    // Ids are shared by the indexes: 4 belongs to the AUTHORS row, so the new row gets 5.
    EXPECT_EQ(rows[0][0].toInt(), 5);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("d"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("2025-03-04 05:06:07"));
    EXPECT_EQ(rows[0][4].toInt(), 3);
    EXPECT_EQ(rows[0][5].toString(), QStringLiteral("DEMO"));
    EXPECT_EQ(rows[0][6].toString(), QStringLiteral("TITLES"));
    // FLT_BITS holds the set's size, 10, while FLT_SIZE above holds the number of members, 3.
    EXPECT_EQ(rows[0][7].toInt(), 10);
    // The column holds Base64 text; decoding it first compares the set's bytes themselves.
    EXPECT_EQ(
        QByteArray::fromBase64(rows[0][8].toByteArray()),
        QByteArray::fromHex("51524e53010000000a0000000300000008000000f588f0ed1600000000000000"));
}

TEST_F(SetopsFrmTest, ANewDescriptionMakesAnExpiredSetGood) {
    // EDIT locks the name box, so Run skips the name here and types the description alone.
    entries = {{QStringLiteral("ignored"), QStringLiteral("  rinnovato ")}};
    Run([](SetopsFrm& f) {
        // EDIT works on the current entry, given as a position in Items, and not on the marked
        // ones: 2 is Vecchio, whose id is 3.
        f.SelectedItem = 2;
        f.Toolbar1ButtonClick(QStringLiteral("EDIT"));
        ASSERT_EQ(f.Items.size(), 3);
        EXPECT_EQ(f.Items[2].Name, QStringLiteral("Vecchio"));
        EXPECT_EQ(f.Items[2].Desc, QStringLiteral("rinnovato"));
        // Being good needs a date no older than the index file's, so EDIT must renew the date
        // along with the text.
        EXPECT_TRUE(f.Items[2].Good);
        // Without a current entry EDIT does nothing.
        f.SelectedItem = -1;
        f.Toolbar1ButtonClick(QStringLiteral("EDIT"));
        f.Toolbar1ButtonClick(QStringLiteral("UNDO"));
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // Shows that the dialog did come up and took the entry; a command that did nothing would have
    // left it there.
    EXPECT_TRUE(entries.isEmpty());
}

TEST_F(SetopsFrmTest, CutAndCleanDeleteAfterAsking) {
    Run([this](SetopsFrm& f) {
        answer = 7;
        // Set 3 is expired but still counts for CUT, which asks about 2 sets; the expired ones are
        // left out when loading, not when deleting.
        Select(f, {1, 3});
        f.Toolbar1ButtonClick(QStringLiteral("CUT"));
        EXPECT_EQ(f.Items.size(), 3);
        answer = 6;
        // CLEAN ignores the marks still on A and Vecchio and removes the expired set alone.
        f.Toolbar1ButtonClick(QStringLiteral("CLEAN"));
        EXPECT_EQ(Names(f), (QStringList{"A", "B"}));
        // Nothing expired is left, so this gives a message instead of a question.
        f.Toolbar1ButtonClick(QStringLiteral("CLEAN"));
        Select(f, {1});
        f.Toolbar1ButtonClick(QStringLiteral("CUT"));
        EXPECT_EQ(Names(f), (QStringList{"B"}));
        f.Toolbar1ButtonClick(QStringLiteral("UNDO"));
    });
    EXPECT_EQ(boxes, (QStringList{"Confermi la cancellazione di 2 insieme/i?",
                                  "Confermi la cancellazione di 1 insiemi scaduti?",
                                  "Nessun insieme scaduto.",
                                  "Confermi la cancellazione di 1 insieme/i?"}));
    // The deletions stand although the window was left with UNDO, and the AUTHORS row is
    // untouched.
    EXPECT_EQ(StoredIds(), (std::vector<qint32>{2, 4}));
}

TEST_F(SetopsFrmTest, ARowThatVanishedStopsTheDeletionThere) {
    Run([this](SetopsFrm& f) {
        Select(f, {1, 2, 3});
        // The window has already read its list, so it still shows B when the row is gone.
        raw->Exec(QStringLiteral("DELETE FROM FILTERS WHERE FLT_ID = 2"));
        f.Toolbar1ButtonClick(QStringLiteral("CUT"));
        // A was deleted before the failure at 2 and stays deleted; Vecchio, next in turn, is not
        // reached. B keeps its line because its deletion failed.
        EXPECT_EQ(Names(f), (QStringList{"B", "Vecchio"}));
        f.Toolbar1ButtonClick(QStringLiteral("UNDO"));
    });
    EXPECT_EQ(boxes, (QStringList{"Confermi la cancellazione di 3 insieme/i?",
                                  "Impossibile accedere all'inseme #2"}));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("SetopsFrm.SetOpsDelete"));
    EXPECT_EQ(StoredIds(), (std::vector<qint32>{3, 4}));
}

TEST_F(SetopsFrmTest, AChosenRowThatVanishedLeavesTheSetAlone) {
    Run([this](SetopsFrm& f) {
        Select(f, {1, 2});
        raw->Exec(QStringLiteral("DELETE FROM FILTERS WHERE FLT_ID = 2"));
        f.Toolbar1ButtonClick(QStringLiteral("OR"));
        // A could still be read, and joining it would give {1, 2, 3, 5}, four members. The 3 shows
        // that no part of the operation is kept when one of the chosen sets fails.
        EXPECT_EQ(f.LblSetSize, QStringLiteral("3"));
        f.Toolbar1ButtonClick(QStringLiteral("CLOSE"));
    });
    EXPECT_EQ(boxes, QStringList{"Impossibile accedere all'inseme #2"});
    EXPECT_EQ(Members(current), (std::vector<qint32>{2, 3, 5}));
}

TEST_F(SetopsFrmTest, WritesAndReadsSetFilesUnderTheNameGiven) {
    current = KxRtxOle::Bloom(1000);
    ASSERT_FALSE(current.SetMember(2, true));
    ASSERT_FALSE(current.SetMember(700, true));
    // Has no extension on purpose: the file must be written under just this name, as the check for
    // a .QSF twin confirms.
    const QString written = dir.path() + QStringLiteral("/FILTERS/mioinsieme");
    const QString sameSize = dir.path() + QStringLiteral("/FILTERS/uguale.QSF");
    const QString other = dir.path() + QStringLiteral("/FILTERS/altro.QSF");
    // Files the program wrote before: one of the same size, one of another.
    {
        KxRtxOle::Bloom set(1000);
        ASSERT_FALSE(set.SetMember(5, true));
        ASSERT_FALSE(set.SetMember(9, true));
        ASSERT_FALSE(set.SaveFile(sameSize));
        KxRtxOle::Bloom small(10);
        ASSERT_FALSE(small.SaveFile(other));
    }
    // One entry for each dialog, in the order of the commands: EXPORT, the refused IMPORT, the
    // accepted IMPORT. The dialog accepts `other`, since the file exists; it is the window that
    // finds its size of 10 does not fit 1000.
    entries = {{written, {}}, {other, {}}, {sameSize, {}}};
    const qint32 result = Run([&](SetopsFrm& f) {
        f.Toolbar1ButtonClick(QStringLiteral("EXPORT"));
        f.Toolbar1ButtonClick(QStringLiteral("IMPORT"));  // another size: refused
        // Still the two members 2 and 700: the refused file has not touched the current set.
        EXPECT_EQ(f.LblSetSize, QStringLiteral("2"));
        f.Toolbar1ButtonClick(QStringLiteral("IMPORT"));
        EXPECT_EQ(f.LblSetName, QStringLiteral("Insieme caricato dal file ") + sameSize);
        f.Toolbar1ButtonClick(QStringLiteral("CLOSE"));
    });
    EXPECT_EQ(result, 1);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared with bytes written by hand, so a change that reader and writer made together would
    // still be noticed.
    EXPECT_EQ(file.readAll(), ListSetBytes());
    EXPECT_FALSE(QFile::exists(written + QStringLiteral(".QSF")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Il filtro ") + other +
                                 QStringLiteral(" non è compatibile con l'insieme attuale.")});
    EXPECT_EQ(Members(current), (std::vector<qint32>{5, 9}));
}

TEST_F(SetopsFrmTest, AHandWrittenSetFileIsRead) {
    current = KxRtxOle::Bloom(1000);
    const QString path = dir.path() + QStringLiteral("/FILTERS/mano");
    {
        // The block closes the file, so its bytes are on disk before IMPORT reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ListSetBytes());
    }
    entries = {{path, {}}};
    EXPECT_EQ(Run([](SetopsFrm& f) {
                  f.Toolbar1ButtonClick(QStringLiteral("IMPORT"));
                  f.Toolbar1ButtonClick(QStringLiteral("CLOSE"));
              }),
              1);
    EXPECT_EQ(Members(current), (std::vector<qint32>{2, 700}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(SetopsFrmTest, WithoutItsDatabaseOrIndexFileTheWindowDoesNotOpen) {
    // Closes the test's own connection before the file is renamed under it.
    raw.reset();
    ASSERT_TRUE(QFile::rename(FiltersDb::PathIn(dir.path()), dir.path() + QStringLiteral("/x")));
    // The script must not run at all, and -1 sets this failure apart from the 0 of UNDO and the 1
    // of CLOSE.
    EXPECT_EQ(Run([](SetopsFrm&) { ADD_FAILURE(); }), -1);
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(u"non esiste"));
    // SQLite by default creates a database file that is missing when it is opened; the window must
    // report the absence and leave no empty file behind.
    EXPECT_FALSE(QFile::exists(FiltersDb::PathIn(dir.path())));

    ASSERT_TRUE(QFile::rename(dir.path() + QStringLiteral("/x"), FiltersDb::PathIn(dir.path())));
    // With the database back in place, the index file is now the one missing. Without its time the
    // stored sets cannot be judged good or expired, and filling the list fails.
    ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/catalog/DEMO_I.TIT")));
    boxes.clear();
    EXPECT_EQ(Run([](SetopsFrm&) { ADD_FAILURE(); }), -1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("SetopsFrm.SetOpsPopulate"));
    EXPECT_EQ(Members(current), (std::vector<qint32>{2, 3, 5}));
}

TEST_F(SetopsFrmTest, HelpThatCannotBeShownIsReportedAndChangesNothing) {
    EXPECT_EQ(Run([](SetopsFrm& f) {
                  f.Toolbar1ButtonClick(QStringLiteral("HELP"));
                  // The failed command is reported but does not close the window, and CLOSE still
                  // works after it.
                  EXPECT_TRUE(f.Visible);
                  f.Toolbar1ButtonClick(QStringLiteral("CLOSE"));
              }),
              1);
    ASSERT_EQ(boxes.size(), 1);
    // Looks for the command anywhere in the trail, so the error itself may have started further
    // down.
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains(u"SetopsFrm.SetOpsHelp"))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Members(current), (std::vector<qint32>{2, 3, 5}));
}

}  // namespace
