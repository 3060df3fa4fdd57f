/*
 * Exercises FormatFrm, a chooser that builds its options from a tab-separated list and answers
 * with the position picked, counted from 1, or 0 for none. No real window is needed: SetView
 * installs a function that stands for the modal display, and what it does to the form before
 * returning is the reader's input. ShowFormat builds the list, runs that function and returns the
 * choice. Build, Entries and KeyChoice are also checked on their own.
 */
#include <gtest/gtest.h>

#include <functional>

#include "client/mainwindow/FormatFrm.h"

namespace {

// The option the chooser shows selected when it comes up with `list`; -1 when it is not shown.
qint32 ShownSelected(FormatFrm& chooser, const QString& list) {
    // Keeps a chooser that never came up apart from one that came up with nothing selected, which
    // gives 0.
    qint32 selected = -1;
    // The function refers to a local variable and stays installed after the helper returns.
    // Another ShowFormat on the same chooser needs a new SetView first, which each call of this
    // helper provides.
    chooser.SetView([&selected](FormatFrm& f) {
        selected = f.Selected;
        return false;
    });
    (void)chooser.ShowFormat(list);
    return selected;
}

}  // namespace

TEST(FormatFrmTest, TheEntryListGivesCaptionsTagsAndThePreselectedEntry) {
    FormatFrm chooser;
    // An entry is three fields, each closed by a tab: caption, tag and a mark that is -1 on the
    // preselected entry and 0 elsewhere. B carries the -1 and is second, hence position 2.
    const QString list = QStringLiteral("A\t1\t0\tB\t2\t-1\t");
    EXPECT_EQ(ShownSelected(chooser, list), 2);
    ASSERT_FALSE(chooser.Build(list));
    ASSERT_EQ(chooser.Entries().size(), 2);
    EXPECT_EQ(chooser.Entries().at(0).Caption, QStringLiteral("A"));
    EXPECT_EQ(chooser.Entries().at(1).Tag, QStringLiteral("2"));
    EXPECT_EQ(chooser.KeyChoice(u'2'), 2);
    EXPECT_EQ(chooser.KeyChoice(u'1'), 1);
    EXPECT_EQ(chooser.KeyChoice(u'x'), 0) << "a letter is 0, and no tag is";
}

TEST(FormatFrmTest, ALetterChoosesTheLastEntryTaggedZeroOrNotANumber) {
    FormatFrm chooser;
    const QString list = QStringLiteral("A\t\t0\tB\tx\t0\tC\t3\t0\t");
    EXPECT_EQ(ShownSelected(chooser, list), 0);
    ASSERT_FALSE(chooser.Build(list));
    // The letter q has the value 0, and so have the empty tag of A and the "x" of B. Both match
    // and the later one wins, giving 2; C with its tag 3 is out.
    EXPECT_EQ(chooser.KeyChoice(u'q'), 2);
}

TEST(FormatFrmTest, AListWhoseLastFieldLacksItsTabIsRefused) {
    FormatFrm chooser;
    // One missing tab at the end spoils the whole list: Build returns true and keeps no entry, not
    // even the part it could read. An empty list is refused too.
    EXPECT_TRUE(chooser.Build(QStringLiteral("A\t1\t0")));
    EXPECT_TRUE(chooser.Entries().isEmpty());
    EXPECT_TRUE(chooser.Build(QString()));
    // A second list with fewer entries holds only its own.
    ASSERT_FALSE(chooser.Build(QStringLiteral("A\t1\t0\tB\t2\t0\t")));
    EXPECT_EQ(ShownSelected(chooser, QStringLiteral("C\t1\t-1\t")), 1);
    ASSERT_EQ(chooser.Entries().size(), 1);
}

namespace {

// A chooser whose view runs `reader` while it is shown, with the hook flags and idle restarts
// noted.
struct ShownChooser {
    // The handlers hold the address of this object, so it must stay where it was built: copying or
    // moving it would leave them pointing at the old one.
    ShownChooser() {
        form.HookFlagsSet = [this](qint32 value) { hooks.append(value); };
        form.IdleTimerReset = [this] { ++idleResets; };
        form.Hide = [this] { ++hides; };
        form.SetView([this](FormatFrm& f) {
            ++shows;
            EXPECT_TRUE(f.ListReady);
            // value() gives 0 for an index outside the list, so when no flag was ever set this
            // check fails cleanly instead of reading before the first element.
            EXPECT_EQ(hooks.value(hooks.size() - 1), 2) << "the hook passes all while it is up";
            // Calling an empty std::function throws, so without a reader the view just counts
            // itself and returns.
            if (reader)
                reader(f);
            return false;
        });
    }
    FormatFrm form;
    std::function<void(FormatFrm&)> reader;
    QList<qint32> hooks;
    int idleResets = 0;
    int hides = 0;
    int shows = 0;
};

// B is preselected, so a chooser that mistook the highlight for a choice would answer 2 where 0 is
// due.
const QString kTwoEntries = QStringLiteral("A\t1\t0\tB\t2\t-1\t");

}  // namespace

TEST(FormatFrmTest, WhatTheReaderDoesGivesThePositionChosen) {
    // Only a click or a matching key yields a position, and a later Esc takes an earlier click
    // back. Form_KeyPress returns true if it took the key; Form_QueryUnload returns true for the
    // close box, where the form deals with the closing itself.
    const struct {
        const char* what;
        std::function<void(FormatFrm&)> reader;
        qint32 chosen;
    } cases[] = {
        {"key 2", [](FormatFrm& f) { EXPECT_TRUE(f.Form_KeyPress('2')); }, 2},
        {"key 1", [](FormatFrm& f) { EXPECT_TRUE(f.Form_KeyPress('1')); }, 1},
        {"click on A", [](FormatFrm& f) { f.cmdFormat_Click(1); }, 1},
        {"Esc", [](FormatFrm& f) { f.cmdQuit_Click(); }, 0},
        {"close box", [](FormatFrm& f) { EXPECT_TRUE(f.Form_QueryUnload(0)); }, 0},
        {"idle time-out", [](FormatFrm& f) { f.ShutDown(); }, 0},
        // No tag has the value 0: the key is not taken and chooses nothing.
        {"letter", [](FormatFrm& f) { EXPECT_FALSE(f.Form_KeyPress('x')); }, 0},
        // The pre-selected option is only highlighted.
        {"nothing", [](FormatFrm& f) { EXPECT_EQ(f.Selected, 2); }, 0},
        {"click, then Esc",
         [](FormatFrm& f) {
             f.cmdFormat_Click(2);
             f.cmdQuit_Click();
         },
         0},
    };
    for (const auto& c : cases) {
        ShownChooser chooser;
        chooser.reader = c.reader;
        EXPECT_EQ(chooser.form.ShowFormat(kTwoEntries), c.chosen) << c.what;
        EXPECT_EQ(chooser.shows, 1) << c.what;
        // The 2 is set before the display and the 0 after it, whichever way the reader left.
        EXPECT_EQ(chooser.hooks, (QList<qint32>{2, 0})) << c.what;
        EXPECT_FALSE(chooser.form.Visible) << c.what;
    }
}

TEST(FormatFrmTest, KeysRestartTheIdleClockAndTheLastMatchingTagWins) {
    ShownChooser chooser;
    chooser.reader = [](FormatFrm& f) {
        EXPECT_TRUE(f.Form_KeyPress('q'));
        EXPECT_EQ(f.QuitTag, QStringLiteral("3"));
    };
    // The key q counts as 0, and so do the tags "", "0" and "x" of A, B and C, while D's 4 does
    // not match. The three are clicked in order, each hiding the form, and the last leaves 3. The
    // idle clock restarts once for the key, not once per option.
    EXPECT_EQ(chooser.form.ShowFormat(QStringLiteral("A\t\t0\tB\t0\t0\tC\tx\t0\tD\t4\t0\t")), 3);
    EXPECT_EQ(chooser.idleResets, 1);
    // Every matching option was clicked in turn.
    EXPECT_EQ(chooser.hides, 3);
}

TEST(FormatFrmTest, AnUnreadableListOrAMissingWindowChoosesNothing) {
    ShownChooser chooser;
    EXPECT_EQ(chooser.form.ShowFormat(QStringLiteral("A\t1\t0")), 0);
    EXPECT_EQ(chooser.shows, 0);
    // The list is refused before the display, so the 2 is never set; the closing 0 is still sent.
    EXPECT_EQ(chooser.hooks, QList<qint32>{0});

    FormatFrm unseen;
    // No view was ever installed. The answer is 0 even though B is preselected.
    EXPECT_EQ(unseen.ShowFormat(kTwoEntries), 0);
    // A click before any list is ready counts for nothing.
    FormatFrm fresh;
    fresh.cmdFormat_Click(1);
    EXPECT_TRUE(fresh.QuitTag.isEmpty());
    EXPECT_FALSE(fresh.Form_QueryUnload(1)) << "the program's own unload goes ahead";
}

TEST(FormatFrmTest, ASecondListShowsOnlyItsOwnEntries) {
    ShownChooser chooser;
    chooser.reader = [](FormatFrm& f) { f.cmdQuit_Click(); };
    (void)chooser.form.ShowFormat(QStringLiteral("A\t1\t0\tB\t2\t0\tC\t3\t-1\t"));
    // The first list had three entries with the third preselected, and none of that may linger.
    // The only tag now is 7, so key 3 is not taken, and a click on position 3 lies outside the
    // list and counts for nothing.
    chooser.reader = [](FormatFrm& f) {
        EXPECT_EQ(f.Entries().size(), 1);
        EXPECT_EQ(f.Selected, 0);
        EXPECT_FALSE(f.Form_KeyPress('3'));
        f.cmdFormat_Click(3);
    };
    EXPECT_EQ(chooser.form.ShowFormat(QStringLiteral("D\t7\t0\t")), 0);
}
