// The set name dialog: its four modes, the checks of OK, the file choice and the close box.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "client/output/FiltersDb.h"
#include "client/output/SetSaveFrm.h"
#include "output/SavedSetsFixture.h"
#include "platform/rtx/UtilityErrors.h"

using namespace SavedSetsFixture;

namespace {

// Runs the set name dialog without a screen and checks what it shows, what OK refuses and what the
// caller gets back. Dialog builds a form whose reader is a lambda: it copies the form into `seen`,
// types the given entries and presses the buttons. Message boxes land in `boxes`, and `answer`
// replies to the yes/no ones. A test then calls ShowSetFile and compares its result, the name and
// description passed in, and those two records. The folder and the table with its one stored set
// are made afresh for each test.
class SetSaveFrmTest : public ::testing::Test {
protected:
    // The FILTERS folder has to exist before a database file can be created in it. Calls such as
    // Open return false on success, hence the ASSERT_FALSE.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/FILTERS")));
        const QString path = FiltersDb::PathIn(dir.path());
        {
            // The inner block ends the raw connection before the program opens the same file. The
            // row puts the name Storia in use for DEMO and TITLES, which the name check later runs
            // into.
            RawDb raw(path, true);
            raw.AddRow(1, QStringLiteral("Storia"), {}, QStringLiteral("2024-01-01 00:00:00"), 2,
                       QStringLiteral("DEMO"), QStringLiteral("TITLES"), kBitmapSetText);
        }
        ASSERT_FALSE(db.Open(path, QStringLiteral("Test")));
        // The handler stands in for the real message box. Boxes whose button flags contain 4 are
        // yes/no questions and get `answer` (6 is yes, 7 is no); others get 1, the OK button.
        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32 buttons, const QString&) {
                // The pending error is noted by its description.
                boxes.append(text == KxRtxOle::Utility::LastErrorText()
                                 ? KxRtxOle::Utility::LastErrorDescription()
                                 : text);
                return (buttons & 4) != 0 ? answer : 1;
            });
    }
    // The handler is set for the whole program and holds `this`, so it must be removed before the
    // fixture object goes away.
    void TearDown() override { KxRtxOle::Utility::SetMessageBoxHandler({}); }

    // A dialog whose reader types each of `entries` (name, description) in turn and presses
    // OK, and presses Annulla when OK was refused every time.
    SetSaveFrm Dialog(QList<std::pair<QString, QString>> entries) {
        // The lambda keeps its own copy of `entries`, because the form is returned and shown after
        // this call has ended. It also holds `this`, so the form must not outlive the fixture.
        return SetSaveFrm(
            [this, entries](SetSaveFrm& form) {
                // Copied before anything is typed, so `seen` keeps the captions, flags and texts
                // the dialog opened with.
                seen = form;
                for (const auto& [name, desc] : entries) {
                    form.TxtName = name;
                    form.TxtDesc = desc;
                    // Button 0 is OK. Acceptance hides the form, which ends the typing; a refusal
                    // leaves it visible and the next entry is tried.
                    form.Command1Click(0);
                    if (!form.Visible)
                        return false;
                }
                form.Command1Click(1);
                return false;
            },
            nullptr, filters());
    }
    QString filters() const { return dir.path() + QStringLiteral("/FILTERS"); }

    // Declared before `db` and therefore destroyed after it, so the folder is removed once the
    // database object is gone.
    QTemporaryDir dir;
    FiltersDb db;
    QStringList boxes;
    // No is the default, so a question a test did not expect is turned down rather than agreed to.
    qint32 answer = 7;
    SetSaveFrm seen{nullptr, nullptr, {}};
};

TEST_F(SetSaveFrmTest, EachModeShowsItsOwnControls) {
    struct Case {
        qint32 mode;
        const char* caption;
        bool nameEnabled;
        bool descVisible;
        bool browse;
        qint32 focus;
    };
    // Modes 0 and 4 share a caption; they differ in that 4 locks the name and starts in the
    // description. The file modes 1 and 2 hide the description and offer the file choice instead.
    const Case cases[] = {
        {0, "Salva l'insieme attuale", true, true, false, 0},
        {1, "Export dell'insieme attuale su file", true, false, true, 0},
        {2, "Import di un filtro da file", true, false, true, 0},
        {4, "Salva l'insieme attuale", false, true, false, 1},
    };
    for (const Case& c : cases) {
        QString name = QStringLiteral("n");
        QString desc = QStringLiteral("d");
        // With no entries the reader goes straight to Annulla, so the case looks at the opening
        // state alone.
        SetSaveFrm form = Dialog({});
        EXPECT_EQ(form.ShowSetFile(c.mode, name, desc, &db, QStringLiteral("DEMO"),
                                   QStringLiteral("TITLES")),
                  SetSaveFrm::kCancelled);
        EXPECT_EQ(seen.Caption, QString::fromUtf8(c.caption)) << c.mode;
        EXPECT_EQ(seen.TxtNameEnabled, c.nameEnabled) << c.mode;
        EXPECT_EQ(seen.DescVisible, c.descVisible) << c.mode;
        EXPECT_EQ(seen.BrowseEnabled, c.browse) << c.mode;
        EXPECT_EQ(seen.InitialFocus, c.focus) << c.mode;
        EXPECT_EQ(seen.TxtName, QStringLiteral("n"));
        // The database is kept for the name check only.
        EXPECT_EQ(seen.Db != nullptr, !SetSaveFrm::IsFileMode(c.mode)) << c.mode;
        // Cancelled: the texts stay as passed.
        EXPECT_EQ(name, QStringLiteral("n"));
        EXPECT_EQ(desc, QStringLiteral("d"));
    }
}

TEST_F(SetSaveFrmTest, OkChecksTheEntryOfTheMode) {
    // The file may be empty, as the dialog's checks here concern the path and not the content.
    // `missing` is a path in the same folder that is never created.
    const QString existing = filters() + QStringLiteral("/old");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = filters() + QStringLiteral("/nothing");
    struct Case {
        qint32 mode;
        QString typed;
        QString message;  // the refusal, "" when accepted
        // Used by the case with AUTHORS: Storia is taken under TITLES, yet the same name is
        // accepted for another index, so names need to be unique per index.
        QString index = QStringLiteral("TITLES");
    };
    // Modes 1 and 2 treat a missing file in opposite ways: a file to write may be new, a file to
    // read must be there. " Storia " is refused as Storia, which shows that the trimming comes
    // before the lookup.
    const QList<Case> cases = {
        {0, QStringLiteral("   "), QStringLiteral("E' necessario specificare un nome.")},
        {0, QStringLiteral(" Storia "), QStringLiteral("Esiste già un insieme con il nome Storia")},
        {0, QStringLiteral(" Storia "), {}, QStringLiteral("AUTHORS")},
        {0, QStringLiteral("  Nuovo  "), {}},
        {1, QStringLiteral(" "), QStringLiteral("Non è stato indicato un nome di file valido.")},
        {1, missing, {}},
        {2, QString(), QStringLiteral("Non è stato indicato un nome di file valido.")},
        {2, missing, QStringLiteral("Il file ") + missing + QStringLiteral(" non esiste.")},
        {2, existing, {}},
        {4, QStringLiteral("ignored"), {}},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // The edit mode starts from a stored name. The reader's lambda sets TxtName directly even
        // though that box is locked, so "ignored" is what comes back in place of Storia.
        QString name = c.mode == 4 ? QStringLiteral("Storia") : QString();
        QString desc;
        SetSaveFrm form = Dialog({{c.typed, QStringLiteral("  descrizione  ")}});
        const qint32 result =
            form.ShowSetFile(c.mode, name, desc, &db, QStringLiteral("DEMO"), c.index);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, SetSaveFrm::kAccepted) << c.mode << " " << c.typed.toStdString();
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
            EXPECT_EQ(name, c.typed.trimmed());
            // Holds for the file modes too: the description comes back trimmed although its box is
            // hidden there.
            EXPECT_EQ(desc, QStringLiteral("descrizione"));
        } else {
            // After the refusal the dialog is still up and Dialog presses Annulla, so a refused
            // entry shows as kCancelled plus exactly one message.
            EXPECT_EQ(result, SetSaveFrm::kCancelled) << c.mode << " " << c.typed.toStdString();
            EXPECT_EQ(boxes, QStringList{c.message});
        }
    }
}

TEST_F(SetSaveFrmTest, WritingOverAFileAsksFirst) {
    const QString existing = filters() + QStringLiteral("/set");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString name;
    QString desc;
    // No: the dialog stays open with the path; Annulla then returns 2.
    answer = 7;
    // One entry means one press of OK. The no keeps the form open, and Annulla then ends it.
    SetSaveFrm no = Dialog({{existing, {}}});
    EXPECT_EQ(no.ShowSetFile(SetSaveFrm::kWriteFile, name, desc, nullptr, {}, {}),
              SetSaveFrm::kCancelled);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Il file ") + existing +
                                 QStringLiteral(" esiste già: si vuole che sia sovrascritto?")});
    // Neither the refusal nor Annulla clears the box, so the reader could correct the path.
    EXPECT_EQ(no.TxtName, existing);
    answer = 6;
    SetSaveFrm yes = Dialog({{existing, {}}});
    EXPECT_EQ(yes.ShowSetFile(SetSaveFrm::kWriteFile, name, desc, nullptr, {}, {}),
              SetSaveFrm::kAccepted);
    EXPECT_EQ(name, existing);
}

TEST_F(SetSaveFrmTest, TheCloseBoxCancels) {
    QString name = QStringLiteral("Storia");
    QString desc = QStringLiteral("prima");
    // Built without Dialog because the reader here uses the close box instead of a button. The
    // changed description must be dropped, as with Annulla.
    SetSaveFrm form(
        [](SetSaveFrm& f) {
            f.TxtDesc = QStringLiteral("cambiata");
            EXPECT_TRUE(f.QueryUnload(false));
            EXPECT_FALSE(f.Visible);
            return false;
        },
        nullptr, {});
    EXPECT_EQ(form.ShowSetFile(SetSaveFrm::kEdit, name, desc, nullptr, {}, {}), 2);
    EXPECT_EQ(desc, QStringLiteral("prima"));
    EXPECT_FALSE(form.QueryUnload(true));
}

TEST_F(SetSaveFrmTest, TheFileChoiceFillsTheNameBox) {
    QStringList calls;
    // The file chooser below returns whatever this holds at the time, by reference. Emptying it
    // between the two clicks turns the second choice into a cancelled one.
    std::optional<QString> pick = filters() + QStringLiteral("/chosen");
    SetSaveFrm form(
        [&](SetSaveFrm& f) {
            f.CmdBrowseClick();
            EXPECT_EQ(f.TxtName, filters() + QStringLiteral("/chosen"));
            pick.reset();
            f.CmdBrowseClick();  // cancelled: nothing changes
            EXPECT_EQ(f.TxtName, filters() + QStringLiteral("/chosen"));
            // The chosen file does not exist, so OK is accepted without an overwrite question.
            f.Command1Click(0);
            return false;
        },
        [&](const QString& title, bool read, const QString& filter, const QString& folder) {
            calls.append(title + u'|' + (read ? u'r' : u'w') + u'|' + filter + u'|' + folder);
            return pick;
        },
        filters());
    QString name;
    QString desc;
    // Written without an extension, the path comes back without one.
    EXPECT_EQ(form.ShowSetFile(SetSaveFrm::kWriteFile, name, desc, nullptr, {}, {}), 1);
    EXPECT_EQ(name, filters() + QStringLiteral("/chosen"));
    ASSERT_EQ(calls.size(), 2);
    // Title, direction, filter and folder are joined by bars; the filter has bars of its own
    // between each description and its pattern. The w shows that a file to write was asked for.
    EXPECT_EQ(calls[0], QStringLiteral("Export dell'insieme attuale su file|w|Filtri di "
                                       "Sorbela|*.QSF|Tutti i file|*.*|") +
                            filters());
}

// The reader's set files are files of the filters folder: a relative name is taken there, and
// a name elsewhere, one that climbs out, a link out of it and the saved-sets database are
// refused.
TEST_F(SetSaveFrmTest, SetFilesAreFilesOfTheFiltersFolder) {
    // The file really exists, so its refusal comes from where it lies and not from its absence.
    const QString outside = dir.path() + QStringLiteral("/outside.qsf");
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link's own path is inside the folder; its target is not, so comparing path texts would
    // let it through.
    ASSERT_TRUE(QFile::link(outside, filters() + QStringLiteral("/link.qsf")));
    const QString noFile = QStringLiteral("Non è stato indicato un nome di file valido.");
    for (const qint32 mode : {SetSaveFrm::kWriteFile, SetSaveFrm::kReadFile}) {
        for (const QString& typed :
             {QStringLiteral("../outside.qsf"), outside, QStringLiteral("/etc/passwd"),
              QStringLiteral("link.qsf"), QStringLiteral("Filters.qfa"),
              FiltersDb::PathIn(dir.path()), QStringLiteral(".."), QStringLiteral("/dev/zero")}) {
            boxes.clear();
            QString name;
            QString desc;
            SetSaveFrm form = Dialog({{typed, {}}});
            EXPECT_EQ(form.ShowSetFile(mode, name, desc, nullptr, {}, {}), SetSaveFrm::kCancelled)
                << mode << " " << typed.toStdString();
            // Exactly this message, in both modes: the place is judged before the overwrite
            // question and before the check that a file to read exists.
            EXPECT_EQ(boxes, QStringList{noFile}) << mode << " " << typed.toStdString();
        }
    }
    boxes.clear();
    QString name;
    QString desc;
    SetSaveFrm form = Dialog({{QStringLiteral(" mine.qsf "), {}}});
    EXPECT_EQ(form.ShowSetFile(SetSaveFrm::kWriteFile, name, desc, nullptr, {}, {}),
              SetSaveFrm::kAccepted);
    // The name is trimmed, joined to the folder and returned as a full path, so the caller need
    // not know the folder.
    EXPECT_EQ(name, filters() + QStringLiteral("/mine.qsf"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SetSaveFrmTest, ADialogThatCannotBeShownReturnsTwo) {
    QString name = QStringLiteral("a");
    QString desc;
    // Without a reader function the form cannot be shown. The caller gets the same 2 as for a
    // cancel, but one error box tells the two apart.
    SetSaveFrm form(nullptr, nullptr, {});
    EXPECT_EQ(form.ShowSetFile(0, name, desc, &db, {}, {}), 2);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("SetSaveFrm.ShowSetFile"));
    EXPECT_EQ(name, QStringLiteral("a"));
}

}  // namespace

TEST_F(SetSaveFrmTest, TheSetFileTypeFindsItsFilesInEitherCase) {
    // Qt's file dialog compares its patterns with the letter case kept.
    const QString filter = SetSaveFrm::DialogFilter(SetSaveFrm::FileTypes());
    const QStringList types = filter.split(QStringLiteral(";;"));
    // An assertion that stops the test, because first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(types.size(), 2) << filter.toStdString();
    const QString first = types.first();
    // Takes what stands between the brackets and splits it at the spaces: "X (*.a *.b)" gives *.a
    // and *.b.
    const QStringList patterns =
        first.mid(first.indexOf(u'(') + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
    const auto matches = [&](const QString& name) {
        for (const QString& pattern : patterns) {
            // The expression is anchored at both ends and minds the letter case. So x.qsfx does
            // not match *.qsf, and both spellings need a pattern that fits.
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
            if (re.match(name).hasMatch())
                return true;
        }
        return false;
    };
    for (const char* name : {"x.qsf", "X.QSF", "storia.QSF"})
        EXPECT_TRUE(matches(QLatin1String(name))) << name << " in " << first.toStdString();
    EXPECT_FALSE(matches(QStringLiteral("x.qsfx")));
    // The closing bracket is left out of the comparison, so further patterns may follow *.*.
    EXPECT_TRUE(types.last().startsWith(QStringLiteral("Tutti i file (*.*")));
}
