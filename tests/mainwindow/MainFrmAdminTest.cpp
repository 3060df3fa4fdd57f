/*
 * Drives the administration side of MainFrm without real windows: the administration list and its
 * password, client set-up, and the run dialog with its history. The fixture supplies a logged-on
 * registry, a settings file in a temporary folder, and a FakeWindow whose newAdmin and newShell
 * create scripted views. Such a view acts on its form inside ShowModal, so the reader's input
 * happens in the middle of the call under test. Most outcomes are read from `boxes`, from the
 * settings file and from Utility's shared error state, which the fixture clears around each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "TestFiles.h"
#include "client/mainwindow/AdminFrm.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/ShellFrm.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleHook.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LoanServerItem.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// The administration list: what the administrator does when it shows.
class FakeAdmin final : public AdminFrmPort {
public:
    // The counts live outside the view because the view is handed over as a unique_ptr and is gone
    // when the test looks at them. The object referred to must outlive the view.
    struct Seen {
        int shows = 0;
        int hides = 0;
    };
    FakeAdmin(Seen& seen, std::function<void(AdminFrm&, FakeAdmin&)> act)
        : seen_(seen), act_(std::move(act)) {}
    // Returns as soon as the script has run, as a modal dialog does once it is closed. An empty
    // script is a dialog in which nothing is pressed.
    void ShowModal(AdminFrm& form) override {
        ++seen_.shows;
        if (act_)
            act_(form, *this);
    }
    void Hide() override { ++seen_.hides; }
    qint32 ListIndex() const override { return index; }

    // The highlighted entry counted from 0, with -1 for none. The script has to set it before it
    // presses anything, since the form reads it through ListIndex.
    qint32 index = -1;

private:
    Seen& seen_;
    std::function<void(AdminFrm&, FakeAdmin&)> act_;
};

// The run dialog: what the reader types and presses when it shows.
class FakeShell final : public ShellFrmPort {
public:
    explicit FakeShell(std::function<void(ShellFrm&)> act = {}) : act_(std::move(act)) {}
    void ShowModal(ShellFrm& form) override {
        listed = form.ProgramList;
        if (act_)
            act_(form);
    }
    void Hide() override { ++hides; }
    void Refresh(const ShellFrm&) override {}
    QString BrowseProgram() override { return browse; }

    QStringList listed;
    // What the file choice answers. Left empty, it stands for no file, and the form keeps the
    // program it had.
    QString browse;
    int hides = 0;

private:
    std::function<void(ShellFrm&)> act_;
};

class AdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        // True means failure here as elsewhere. A fatal failure in SetUp makes GoogleTest skip the
        // test body, so no test runs on a half-built logon.
        ASSERT_FALSE(LogonWithHome(dir, registry));
        globals.Registry = &registry;
        globals.Loans.Registry = &registry;  // as the logon sets it
        settings.SetFileName(dir.filePath(QStringLiteral("SORBELA.INI")));
        globals.Settings = &settings;
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(boxes); };
        // Boxes can come from a dialog made by NewMessageDialog or from Utility itself. Both
        // routes are given `boxes`, so an empty list rules out either one.
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
    }
    void TearDown() override {
        // The handler holds the address of this fixture and sits in shared state. Left in place,
        // it would write into a destroyed object at the next box.
        Utility::SetMessageBoxHandler({});
        Utility::ErrorClear();
    }
    // The administration list answers entry `entry` by a double-click.
    void Choose(qint32 entry) {
        // The factory stays installed and makes a fresh view for each run, so one Choose serves
        // several AdminRun calls with the same answer.
        window.newAdmin = [this, entry] {
            return std::make_unique<FakeAdmin>(adminSeen, [entry](AdminFrm& f, FakeAdmin& v) {
                v.index = entry;
                f.List1_DblClick();
            });
        };
    }
    // Reads the file from disk instead of asking the store, so that separators and quoting are
    // seen as written.
    QString Ini() const { return QString::fromUtf8(TestFiles::ReadAll(settings.FilePath())); }
    void WriteIni(const QByteArray& bytes) {
        ASSERT_TRUE(TestFiles::WriteAll(settings.FilePath(), bytes));
    }

    // The order matters, since members are built from top to bottom and destroyed in reverse.
    // `globals` holds pointers to `registry` and `settings`, and `frm` is built from `globals` and
    // `window`, so each stands below what it depends on.
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
    FakeWindow window;
    MainFrm frm{globals, window};
    FakeAdmin::Seen adminSeen;
    QStringList boxes;
};

}  // namespace

// --- The administration list --------------------------------------------------------------------

TEST(AdminFrmTest, WhatTheListAnswers) {
    // Button 0 is OK and button 1 is cancel. OK and a double-click answer with the highlighted
    // entry; cancel, the close box and a dialog that ends without a press give -1 even though an
    // entry is highlighted.
    const struct {
        const char* name;
        qint32 highlighted;
        std::function<void(AdminFrm&)> act;
        qint32 chosen;
    } cases[] = {
        {"OK with nothing highlighted", -1, [](AdminFrm& f) { f.QuitCmd_Click(0); }, -1},
        {"OK on an entry", 1, [](AdminFrm& f) { f.QuitCmd_Click(0); }, 1},
        {"double-click", 5, [](AdminFrm& f) { f.List1_DblClick(); }, 5},
        {"cancel", 5, [](AdminFrm& f) { f.QuitCmd_Click(1); }, -1},
        {"close box", 5, [](AdminFrm& f) { f.Form_Close(); }, -1},
        {"nothing pressed", 3, [](AdminFrm&) {}, -1},
    };
    for (const auto& c : cases) {
        FakeAdmin::Seen seen;
        FakeAdmin view(seen, [&c](AdminFrm& f, FakeAdmin& v) {
            v.index = c.highlighted;
            c.act(f);
        });
        AdminFrm form(view);
        EXPECT_EQ(form.ShowAction(), c.chosen) << c.name;
        EXPECT_EQ(seen.shows, 1) << c.name;
    }
    // ShowAction answers with the position in this list, so adding or moving a caption shifts the
    // meaning of the entries behind it. The count and two positions are held fixed for that
    // reason.
    EXPECT_EQ(AdminFrm::Entries().size(), 9);
    EXPECT_EQ(AdminFrm::Entries().at(5), QStringLiteral("Task Manager"));
    EXPECT_EQ(AdminFrm::Entries().at(8), QStringLiteral("Informazioni Software"));
}

TEST_F(AdminTest, AnEmptyAdministratorPasswordKeepsAdministrationClosed) {
    registry.Config().AdminPassword.clear();
    // With no password configured even an empty one is refused. Comparing empty with empty would
    // otherwise open administration to everybody.
    EXPECT_FALSE(frm.AdminPasswordRight(QString()));
    EXPECT_FALSE(frm.AdminPasswordRight(QStringLiteral("anything")));
    // The configuration holds a hash and not the clear text, while the caller passes what was
    // typed. Letter case counts.
    registry.Config().AdminPassword = SessionFixture::hashOf(QStringLiteral("capo"));
    EXPECT_TRUE(frm.AdminPasswordRight(QStringLiteral("capo")));
    EXPECT_FALSE(frm.AdminPasswordRight(QStringLiteral("Capo")));
    EXPECT_FALSE(frm.AdminPasswordRight(QString()));
}

TEST_F(AdminTest, DisconnectingTheLoanServersSaysSo) {
    // One server is put in first, so that the count of 0 at the end shows a removal and not a set
    // that was empty all along.
    ASSERT_FALSE(registry.LoanServers().Add(std::make_shared<KxRegSvr::LoanServerItem>()));
    Choose(AdminFrm::LoanDisconnect);
    EXPECT_EQ(frm.AdminRun(), 0);
    EXPECT_EQ(adminSeen.shows, 1);
    EXPECT_EQ(registry.LoanServers().Count(), 0);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Server del prestito scaricati.")});
}

TEST_F(AdminTest, NothingChosenOrTheMenuLayoutDoNothing) {
    // Leaving the list without a choice and picking the menu layout both end quietly with 0. That
    // makes MenuLayout a handy entry further down, where only the showing of the list matters.
    for (const qint32 entry : {qint32{AdminFrm::None}, qint32{AdminFrm::MenuLayout}}) {
        Choose(entry);
        EXPECT_EQ(frm.AdminRun(), 0) << entry;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(AdminTest, TheSystemMonitorIsAConfiguredCommand) {
    Choose(AdminFrm::SystemMonitor);
    EXPECT_EQ(frm.AdminRun(), 0);
    // Without the SYSMONITOR variable the entry fails: one box is shown, the error stays recorded
    // under OpenAdmin, and AdminRun still returns 0.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.OpenAdmin"));

    boxes.clear();
    // The value is the command to start. `true` is the Unix program that does nothing and
    // succeeds, so the run leaves no box behind.
    registry.Variables().Set(QStringLiteral("SYSMONITOR"), QStringLiteral("true"));
    EXPECT_EQ(frm.AdminRun(), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(AdminTest, AFailedEntryIsShownAndCountsAsDone) {
    // No client set-up dialog in this session.
    Choose(AdminFrm::ClientSetup);
    EXPECT_EQ(frm.AdminRun(), 0);
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(AdminTest, ClientSetupSavesTheSectionOnlyWhenChanged) {
    QStringList calls;
    bool change = false;
    // The first handler plays the dialog and reports through `changed`, the second one saves. The
    // first round reports no change and notes just the dialog; the second notes the dialog and
    // then the save, which makes three calls.
    registry.SetClientSetupHandlers(
        [&](KxRegSvr::Logon&, const QString& ini, const QString& section, bool& changed) {
            calls.append(QStringLiteral("dialog ") + section + u' ' + ini);
            changed = change;
            return false;
        },
        [&](KxRegSvr::Logon&, const QString& ini, const QString& section, bool&) {
            calls.append(QStringLiteral("save ") + section + u' ' + ini);
            return false;
        });
    EXPECT_EQ(frm.ClientSetup(), 0);
    change = true;
    EXPECT_EQ(frm.ClientSetup(), 0);
    const QString ini = settings.FileName();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("dialog QROVE ") + ini,
                                  QStringLiteral("dialog QROVE ") + ini,
                                  QStringLiteral("save QROVE ") + ini}));
}

TEST_F(AdminTest, WithoutItsWindowTheListShowsTheErrorAndNothingRuns) {
    // Choose was not called, so there is no view to show. That is an error with its own box, yet
    // the run still counts as done.
    EXPECT_EQ(frm.AdminRun(), 0);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(adminSeen.shows, 0);
}

// --- The run dialog and its history --------------------------------------------------------------

TEST_F(AdminTest, RunHistoryNewestFirstWithoutArgumentsOrRepeats) {
    FakeShell view;
    const auto run = [&](const QString& program, const QString& args, const QString& folder,
                         qint32 verb) {
        // Each run uses a new form, which loads the history from the settings again. What one run
        // stored is therefore the starting point of the next.
        ShellFrm form(globals, view);
        EXPECT_FALSE(form.Form_Load());
        form.ExeName = program;
        form.Parms = args;
        form.Path = folder;
        form.Action = verb;
        EXPECT_FALSE(form.Command1_Click(ShellFrm::kButtonRun));
        EXPECT_EQ(form.Tag, QStringLiteral("*"));
    };
    run(QStringLiteral("/opt/app/x"), QStringLiteral("--password=segreto"),
        QStringLiteral("/opt/app"), 1);
    run(QStringLiteral("/usr/bin/y"), {}, {}, 0);
    // The same entry in other letters: known already, nothing moves.
    run(QStringLiteral("/OPT/APP/X"), QStringLiteral("other"), QStringLiteral("/OPT/APP"), 1);
    const QString ini = Ini();
    // An entry is program, arguments, folder and verb, joined by "@@". The arguments of a new
    // entry are left blank: /opt/app/x was run with some, yet nothing stands between its first two
    // separators. This keeps a password typed on a command line out of the file.
    EXPECT_TRUE(ini.contains(QStringLiteral("RunApp1=/usr/bin/y@@@@@@0"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("RunApp2=/opt/app/x@@@@/opt/app@@1")))
        << ini.toStdString();
    // The places not yet used are written too, with an empty value.
    EXPECT_TRUE(ini.contains(QStringLiteral("RunApp5="))) << ini.toStdString();
    EXPECT_FALSE(ini.contains(QStringLiteral("segreto")));

    // Five more: the oldest drops out.
    for (int i = 1; i <= 4; ++i)
        run(QStringLiteral("/bin/p%1").arg(i), {}, {}, 0);
    // Two entries were there and the loop adds four, six for five places. /opt/app/x, the oldest,
    // is the one that goes.
    ShellFrm form(globals, view);
    ASSERT_FALSE(form.Form_Load());
    EXPECT_EQ(form.ProgramList, (QStringList{QStringLiteral("/bin/p4"), QStringLiteral("/bin/p3"),
                                             QStringLiteral("/bin/p2"), QStringLiteral("/bin/p1"),
                                             QStringLiteral("/usr/bin/y")}));
}

TEST_F(AdminTest, RunHistoryWithGapsAndHandEditedEntries) {
    // Places 1 and 3 are empty, so the three list items come from places 2, 4 and 5, and an item's
    // index says nothing about its place. Place 4 holds a bare program without separators, and
    // place 5 has a verb outside the range.
    WriteIni(
        "[QROVE]\r\nRunApp1=\r\nRunApp2=/bin/a@@-x@@/tmp@@2\r\nRunApp3=\r\n"
        "RunApp4=/bin/bare\r\nRunApp5=/bin/c@@@@/srv@@9\r\n");
    FakeShell view;
    ShellFrm form(globals, view);
    ASSERT_FALSE(form.Form_Load());
    EXPECT_EQ(form.ProgramList, (QStringList{QStringLiteral("/bin/a"), QStringLiteral("/bin/bare"),
                                             QStringLiteral("/bin/c")}));
    // Each item reads its own place.
    form.cmbExeName_Click(0);
    EXPECT_EQ(form.ExeName, QStringLiteral("/bin/a"));
    EXPECT_EQ(form.Parms, QStringLiteral("-x"));
    EXPECT_EQ(form.Path, QStringLiteral("/tmp"));
    EXPECT_EQ(form.Action, 2);
    form.cmbExeName_Click(1);
    EXPECT_EQ(form.ExeName, QStringLiteral("/bin/bare"));
    EXPECT_EQ(form.Parms, QString());
    EXPECT_EQ(form.Path, QString());
    EXPECT_EQ(form.Action, 0);
    // A verb out of range reads as open.
    form.cmbExeName_Click(2);
    EXPECT_EQ(form.Path, QStringLiteral("/srv"));
    EXPECT_EQ(form.Action, 0);
    // There is no item 7, so the click is ignored and the fields keep what item 2 gave them.
    form.cmbExeName_Click(7);
    EXPECT_EQ(form.ExeName, QStringLiteral("/bin/c"));

    // A new run writes the places without gaps.
    form.ExeName = QStringLiteral("/bin/new");
    // The folder /srv is still there from item 2 and would go into the new entry. Arguments and
    // verb need no clearing, since that item left them empty and 0.
    form.Path.clear();
    ASSERT_FALSE(form.Command1_Click(ShellFrm::kButtonRun));
    const QString ini = Ini();
    // Older entries move down with their content unchanged. The arguments "-x" of /bin/a survive
    // the rewrite, since only the entry being added has its arguments blanked.
    for (const char* line : {"RunApp1=/bin/new@@@@@@0", "RunApp2=/bin/a@@-x@@/tmp@@2",
                             "RunApp3=/bin/bare", "RunApp4=/bin/c@@@@/srv@@9"})
        EXPECT_TRUE(ini.contains(QLatin1String(line))) << line << "\n" << ini.toStdString();
}

TEST_F(AdminTest, BrowseTakesTheProgramAndItsFolder) {
    FakeShell view;
    ShellFrm form(globals, view);
    view.browse = QStringLiteral("/opt/tools/run me");
    form.cmdBrowse_Click();
    // The folder is the part before the last slash. The blank in "run me" belongs to the name and
    // is not taken as the start of the arguments.
    EXPECT_EQ(form.ExeName, QStringLiteral("/opt/tools/run me"));
    EXPECT_EQ(form.Path, QStringLiteral("/opt/tools"));
    view.browse.clear();
    form.cmdBrowse_Click();
    EXPECT_EQ(form.ExeName, QStringLiteral("/opt/tools/run me"));
}

TEST_F(AdminTest, ShellWindowRunsWhatWasConfirmedOnly) {
    // Cancel: nothing runs, nothing is written.
    window.newShell = [] {
        return std::make_unique<FakeShell>([](ShellFrm& f) {
            f.ExeName = QStringLiteral("/bin/nothing");
            f.Command1_Click(ShellFrm::kButtonCancel);
        });
    };
    EXPECT_EQ(frm.ShellWindow(), 0);
    // Cancel is a success with nothing to do. The file does not exist at all, so not even empty
    // history places were written.
    EXPECT_FALSE(QFile::exists(settings.FilePath()));

    // Blanks are kept in the history but not in the start.
    window.newShell = [] {
        return std::make_unique<FakeShell>([](ShellFrm& f) {
            f.ExeName = QStringLiteral(" true ");
            f.Command1_Click(ShellFrm::kButtonRun);
        });
    };
    EXPECT_EQ(frm.ShellWindow(), 0);
    // The store quotes a value with blanks at its ends.
    EXPECT_TRUE(Ini().contains(QStringLiteral("RunApp1=\" true @@@@@@0\""))) << Ini().toStdString();

    // A program that cannot start: -1, nothing shown, and the entry stays in the history.
    window.newShell = [] {
        return std::make_unique<FakeShell>([](ShellFrm& f) {
            f.ExeName = QStringLiteral("/nonexistent/program");
            f.Command1_Click(ShellFrm::kButtonRun);
        });
    };
    // Pressing Run writes the history first, and the start is tried after the dialog is over. That
    // is why a failed start leaves the entry in place.
    EXPECT_EQ(frm.ShellWindow(), -1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(Ini().contains(QStringLiteral("RunApp1=/nonexistent/program@@@@@@0")));
}

TEST_F(AdminTest, UntrustedPagesNeitherSetUpNorRunPrograms) {
    // With the real openers an action that Configure lets through ends in the set-up handler or
    // the run dialog, both counted below.
    MainFrmOpeners openers(frm);
    frm.SetOpeners(&openers);
    int dialogs = 0;
    registry.SetClientSetupHandlers(
        [&](KxRegSvr::Logon&, const QString&, const QString&, bool&) {
            ++dialogs;
            return false;
        },
        {});
    int runDialogs = 0;
    window.newShell = [&runDialogs] {
        ++runDialogs;
        return std::make_unique<FakeShell>();
    };
    for (const qint32 action : {ActionNo::ClientSetup, ActionNo::ShellWin}) {
        ActionRecord rec;
        rec.Action = action;
        bool stop = false;
        boxes.clear();
        // The second argument marks the record as coming from an untrusted page. A refusal is no
        // failure for the caller: Configure still returns false, and the box tells the reader.
        EXPECT_FALSE(frm.Configure(rec, true, 0, stop)) << action;
        ASSERT_EQ(boxes.size(), 1) << action;
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Azione non consentita"))) << action;
        // The program's own code may.
        EXPECT_FALSE(frm.Configure(rec, false, 0, stop)) << action;
    }
    // Configure ran twice for each action. One dialog of each kind means that the refused calls
    // opened none.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(runDialogs, 1);
}

// --- The ADMIN action
// -----------------------------------------------------------------------------

namespace {

// The password prompt: answers `answer` with `typed` in its field; notes every prompt and box.
class PasswordBox final : public MessageDialog {
public:
    // `shown` belongs to the test and is kept by reference, since each dialog is gone by the time
    // the test compares.
    PasswordBox(QStringList& shown, qint32 answer, QString typed)
        : shown_(shown), answer_(answer), typed_(std::move(typed)) {}

protected:
    // On an input box Text carries the preset text in and the reader's text out, so it has to be
    // noted before it is replaced. A masked prompt preset with "old" is noted as "ask:old:masked".
    qint32 Exec(Kind kind) override {
        if (kind != Kind::Input) {
            shown_.append(QStringLiteral("box"));
            return 1;
        }
        shown_.append(QStringLiteral("ask:") + Text + (PasswordChar.isEmpty() ? "" : ":masked"));
        Text = typed_;
        return answer_;
    }

private:
    QStringList& shown_;
    qint32 answer_;
    QString typed_;
};

}  // namespace

TEST_F(AdminTest, OpenAdminAsksForThePasswordUnlessTheLinkCarriesIt) {
    registry.Config().AdminPassword = SessionFixture::hashOf(QStringLiteral("capo"));
    // Answer 1 is OK and 2 is cancel. A wrong password in the link is not refused at once but
    // preset in the prompt, where "capo" can still replace "old". In the last row the prompt
    // answers with an empty text, so neither attempt fits. A failed check adds a box after the
    // prompt, a cancel adds none, and in both cases the list stays closed.
    const struct {
        const char* arg;
        qint32 answer;
        const char* typed;
        QStringList shown;
        int lists;
    } cases[] = {
        {"capo", 1, "", {}, 1},                      // the link carries it
        {"", 1, "capo", {"ask::masked"}, 1},         // the toolbar's gesture asks
        {"", 2, "capo", {"ask::masked"}, 0},         // cancel: nothing, quietly
        {"", 1, "Capo", {"ask::masked", "box"}, 0},  // compared exactly: 20023
        {"old", 1, "capo", {"ask:old:masked"}, 1},   // a wrong argument asks again
        {"Capo", 1, "", {"ask:Capo:masked", "box"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg + std::string(" / ") + c.typed);
        QStringList shown;
        // Replaces the fixture's dialog for this round, and refers to this round's `shown` and
        // case. Each round therefore has to install its own before OpenAdmin is called.
        globals.NewMessageDialog = [&shown, &c] {
            return std::make_unique<PasswordBox>(shown, c.answer, QString::fromLatin1(c.typed));
        };
        adminSeen = {};
        Choose(AdminFrm::MenuLayout);
        ActionRecord rec;
        rec.Action = ActionNo::Admin;
        rec.ActionArg = QString::fromLatin1(c.arg);
        EXPECT_FALSE(frm.OpenAdmin(rec)) << Utility::LastErrorText().toStdString();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(adminSeen.shows, c.lists);
        EXPECT_EQ(qlcModule::HookFlagsGet(globals), 0) << "the hook flags are cleared";
        // Dialogs now go to `shown`, so an entry here could only come from Utility's own message
        // box.
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    }
}

TEST_F(AdminTest, WithoutAnAdministratorPasswordNothingOpensTheList) {
    registry.Config().AdminPassword.clear();
    // The same text is tried both ways, in the link and at the prompt. Neither opens the list
    // while the stored password is empty, not even an empty text: each round shows the prompt and
    // then a box.
    for (const char* typed : {"", "anything"}) {
        QStringList shown;
        globals.NewMessageDialog = [&shown, typed] {
            return std::make_unique<PasswordBox>(shown, 1, QString::fromLatin1(typed));
        };
        adminSeen = {};
        Choose(AdminFrm::MenuLayout);
        ActionRecord rec;
        rec.Action = ActionNo::Admin;
        rec.ActionArg = QString::fromLatin1(typed);
        EXPECT_FALSE(frm.OpenAdmin(rec));
        EXPECT_EQ(shown, (QStringList{QStringLiteral("ask:%1:masked").arg(typed), "box"}));
        EXPECT_EQ(adminSeen.shows, 0) << typed;
    }
}

TEST_F(AdminTest, AdminLinksOfUntrustedPagesAreRefused) {
    registry.Config().AdminPassword = SessionFixture::hashOf(QStringLiteral("capo"));
    MainFrmOpeners openers(frm);
    frm.SetOpeners(&openers);
    Choose(AdminFrm::MenuLayout);
    ActionRecord rec;
    rec.Action = ActionNo::Admin;
    rec.ActionArg = QStringLiteral("capo");
    bool stop = false;
    // The link carries the right password and is refused all the same, because the page it comes
    // from decides first.
    EXPECT_FALSE(frm.Configure(rec, true, 0, stop));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Azione non consentita")));
    EXPECT_EQ(adminSeen.shows, 0);
    // The program's own code, and the toolbar's gesture, reach the list.
    EXPECT_FALSE(frm.Configure(rec, false, 0, stop));
    EXPECT_EQ(adminSeen.shows, 1);
    // `frm` belongs to the fixture and outlives the local openers, so their address is taken back
    // before they go out of scope.
    frm.SetOpeners(nullptr);
}

TEST_F(AdminTest, PageSetupGoesToTheMainPaneAndTheAutorunEditorIsNotInstalled) {
    // The test pane has no printer: its failure is shown and the run counts as done.
    Choose(AdminFrm::PrintSetup);
    EXPECT_EQ(frm.AdminRun(), 0);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("KXCliMod.HtmlPrintSetup"));

    boxes.clear();
    Choose(AdminFrm::AutoList);
    EXPECT_EQ(frm.AdminRun(), 0);
    EXPECT_EQ(boxes.size(), 1);
    // The text names the program that could not be found. As with other failed entries, one box is
    // shown and the run returns 0.
    EXPECT_EQ(Utility::LastErrorNumber(), 53);
    EXPECT_TRUE(Utility::LastErrorDescription().contains(QStringLiteral("KxAutoList")));
}

TEST_F(AdminTest, TheAutorunEditorStartsFromTheProgramFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString marker = folder.filePath(QStringLiteral("started"));
    {
        QFile editor(folder.filePath(QStringLiteral("KxAutoList")));
        ASSERT_TRUE(editor.open(QIODevice::WriteOnly));
        // The script writes its working folder to a file with a relative name. The marker
        // therefore appears in the program folder only if the editor was started there, and its
        // content says so again.
        editor.write("#!/bin/sh\necho \"$PWD\" > started\n");
        // Closing writes out what is still buffered, so the script is complete before anything
        // starts it.
        editor.close();
        ASSERT_TRUE(editor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    globals.ProgramPath = folder.path();
    Choose(AdminFrm::AutoList);
    EXPECT_EQ(frm.AdminRun(), 0);
    EXPECT_TRUE(boxes.isEmpty());
    // Started without waiting, in its own folder: its mark comes soon after.
    for (int i = 0; i < 500 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // trimmed() takes off the line end that echo adds. Comparing as QDir looks at the folders and
    // not at the spelling, so a temporary path that runs through a symbolic link still matches.
    EXPECT_EQ(QDir(QString::fromUtf8(started.readAll()).trimmed()), QDir(folder.path()));
}

TEST_F(AdminTest, ThePasswordOfAnAdminLinkReachesNoLog) {
    registry.Config().AdminPassword = SessionFixture::hashOf(QStringLiteral("capo"));
    QTemporaryDir logs;
    // The log gets a folder of its own, so that all its files can be read back and searched below.
    globals.Log = modLogSvr(LogWriter(logs.path()));
    QStringList shown;
    globals.NewMessageDialog = [&shown] {
        // The typed text holds "capo" as well, in other letters. One search in any case thus
        // covers the configured password, the one in the link and the one at the prompt.
        return std::make_unique<PasswordBox>(shown, 1, QStringLiteral("Capo-typed"));
    };
    // The right password in the link, an entry whose failure is logged; then a wrong one.
    Choose(AdminFrm::AutoList);
    // The first link opens the list, where the missing editor fails. The second is wrong and so is
    // the answer at its prompt, so the list shows once in all.
    for (const char* arg : {"capo", "capo-wrong"}) {
        ActionRecord rec;
        rec.Action = ActionNo::Admin;
        rec.ActionArg = QString::fromLatin1(arg);
        // Asks for the action to be logged. Without this flag a log free of passwords would prove
        // little.
        rec.Flags = ActionFlag::Log;
        EXPECT_FALSE(frm.OpenAdmin(rec));
    }
    EXPECT_EQ(adminSeen.shows, 1);
    QString all;
    QDirIterator it(logs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        all += QString::fromUtf8(file.readAll());
    }
    // One masked argument for each of the two records. This shows that both actions did reach the
    // log, which gives the search for the password below its meaning.
    EXPECT_EQ(all.count(QStringLiteral("ARG=****")), 2) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("KxAutoList"))) << "the failure is logged";
    EXPECT_FALSE(all.contains(QStringLiteral("capo"), Qt::CaseInsensitive)) << all.toStdString();
}
