/*
 * Runs the qlcModule functions on a NavStack, whose frames are numbered from 1 at the bottom. The
 * tests build a stack of known depth, push, pop, go home or go back, then check the level reached,
 * the ActionRecord filled for the replay and which files survive. As with the frame's own methods,
 * a result of true means failure. The clock and the closing of the window are replaced by the
 * fixture, so both can be observed without a real session.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"

#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"

namespace Utility = KxRtxOle::Utility;
using namespace qlcModule;

namespace {

// Holds a fresh stack, clock and globals for each test. Its hooks capture this, which works
// because the fixture outlives the calls made in the test body.
class qlcModuleStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        // The clock reads the member now, so time moves only when a test changes it.
        idle.Tick = [this] { return now; };
        // Ending the session only records the mode here, so a test can count the calls and go on
        // afterwards.
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION* conn) {
            closes.push_back(mode);
            EXPECT_EQ(conn, nullptr);
        };
    }

    // Levels 1..depth, level n with action n * 10 and argument "An"; the base frame large.
    void Build(qint32 depth) {
        // Clearing first lets a test call Build again in a loop. A failed assertion in this helper
        // leaves Build only, not the test that called it.
        ASSERT_FALSE(StackClear(stack));
        for (qint32 level = 1; level <= depth; ++level) {
            ASSERT_FALSE(StackPush(stack));
            if (level == 1) {
                StackTop(stack)->LargeButtons = true;
                // The base frame gets no ActionRecord and keeps action 0 and an empty argument.
                // Build(3) therefore gives the actions 0, 20, 30 and the arguments "", "A2", "A3".
                continue;
            }
            ActionRecord rec;
            rec.Action = level * 10;
            rec.ActionArg = QStringLiteral("A%1").arg(level);
            ASSERT_FALSE(StackTopSet(stack, rec));
        }
    }

    NavStack stack;
    IdleClock idle;
    qint32 now = 1000;
    qlcGlobals globals;
    // The modes passed to CloseWin, in the order of the calls.
    std::vector<qint32> closes;
};

}  // namespace

// With no frame, queries answer 0 or null and a pop succeeds without effect, but calls that need a
// frame to write to fail.
TEST_F(qlcModuleStackTest, EmptyStack) {
    EXPECT_EQ(StackLevel(stack), 0);
    qint32 level = 0;
    EXPECT_EQ(StackGet(stack, level), nullptr);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(StackSizeUrl(stack), 0);
    EXPECT_TRUE(StackAddUrl(stack, QStringLiteral("a"), {}, 0, {}));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("qlcModule.StackAddUrl"));
    ActionRecord rec;
    EXPECT_TRUE(StackTopSet(stack, rec));
    EXPECT_FALSE(StackPop(stack));
    EXPECT_EQ(StackLevel(stack), 0);
}

TEST_F(qlcModuleStackTest, PushCopiesLargeButtonsAndGetReplacesLevelZero) {
    Build(2);
    EXPECT_EQ(StackLevel(stack), 2);
    // The level is passed by reference: 0 asks for the top frame and is overwritten with its real
    // number, here 2.
    qint32 level = 0;
    qcliStack* top = StackGet(stack, level);
    EXPECT_EQ(level, 2);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->LargeButtons);
    // A push copies the flag from the frame that is on top at that moment. Level 2 had it from the
    // base; once it is cleared there, level 3 starts without it although the base still has it.
    top->LargeButtons = false;
    ASSERT_FALSE(StackPush(stack));
    EXPECT_FALSE(StackTop(stack)->LargeButtons);
    level = 1;
    EXPECT_EQ(StackGet(stack, level)->Action, 0);
    // Three frames are held, so level 4 gives null and not the top frame.
    level = 4;
    EXPECT_EQ(StackGet(stack, level), nullptr);
}

TEST_F(qlcModuleStackTest, TopSetAndGetCopyEveryFieldButFlags) {
    Build(2);
    ActionRecord in;
    in.Action = 0x10005;  // narrowed to 16 bits in the frame
    in.ActionArg = QStringLiteral("SIMPLE");
    in.Replay = true;
    in.KeyNo = 42;
    in.TidFile = QStringLiteral("/tmp/x.tid");
    in.Desc = QStringLiteral("Ricerca: SIMPLE");
    in.Flags = 3;
    in.Filter = QStringLiteral("F1");
    ASSERT_FALSE(StackTopSet(stack, in));
    EXPECT_EQ(StackTop(stack)->Action, 5);
    ActionRecord out;
    // A value other than the 3 in the input, so the last check can tell a field left alone from
    // one that was copied.
    out.Flags = 8;
    ASSERT_FALSE(StackTopGet(stack, out));
    EXPECT_EQ(out.Action, 5);
    EXPECT_EQ(out.ActionArg, in.ActionArg);
    EXPECT_TRUE(out.Replay);
    EXPECT_EQ(out.KeyNo, 42);
    EXPECT_EQ(out.TidFile, in.TidFile);
    EXPECT_EQ(out.Desc, in.Desc);
    EXPECT_EQ(out.Filter, in.Filter);
    EXPECT_EQ(out.Flags, 8);
}

// Without keepBase, Home cuts the stack to level 2; with it, to level 1. From depth 5 that gives
// action 20 or the base's 0, with Replay set. When the stack is already that low, nothing is
// popped, the action stays 77 and Replay, passed in as true, comes back false.
TEST_F(qlcModuleStackTest, HomeAtEveryDepth) {
    const struct {
        qint32 depth;
        bool keepBase;
        qint32 levelAfter;
        bool replay;
        qint32 action;
    } cases[] = {
        {1, false, 1, false, 77}, {2, false, 2, false, 77}, {3, false, 2, true, 20},
        {5, false, 2, true, 20},  {1, true, 1, false, 77},  {2, true, 1, true, 0},
        {5, true, 1, true, 0},
    };
    for (const auto& c : cases) {
        Build(c.depth);
        ActionRecord rec;
        rec.Action = 77;
        rec.Replay = true;
        rec.Desc = QStringLiteral("kept");
        idle.IdleStart = 0;
        // Moving the time in each round makes sure that the value found in IdleStart was set by
        // this call and not left from the round before.
        now += 10;
        ASSERT_FALSE(Home(stack, rec, c.keepBase, idle));
        EXPECT_EQ(StackLevel(stack), c.levelAfter) << c.depth << c.keepBase;
        EXPECT_EQ(rec.Replay, c.replay) << c.depth << c.keepBase;
        EXPECT_EQ(rec.Action, c.action) << c.depth << c.keepBase;
        EXPECT_EQ(rec.Desc, QStringLiteral("kept"));
        EXPECT_EQ(idle.IdleStart, now) << "the idle clock restarts";
    }
}

TEST_F(qlcModuleStackTest, BackTrackAtEveryDepth) {
    // Depths start at 3 because from level 2 or lower a step back closes the window instead of
    // popping.
    for (qint32 depth = 3; depth <= 6; ++depth) {
        for (qint32 steps = 1; steps < depth; ++steps) {
            Build(depth);
            ActionRecord rec;
            ASSERT_FALSE(BackTrack(globals, stack, rec, steps)) << depth << " " << steps;
            // For example, depth 5 and 2 steps land on level 3 with action 30 and "A3", while
            // depth 3 and 2 steps land on the base with action 0 and no argument.
            const qint32 expected = depth - steps;
            EXPECT_EQ(StackLevel(stack), expected);
            EXPECT_TRUE(rec.Replay);
            EXPECT_EQ(rec.Action, expected == 1 ? 0 : expected * 10);
            EXPECT_EQ(rec.ActionArg,
                      expected == 1 ? QString() : QStringLiteral("A%1").arg(expected));
        }
    }
    EXPECT_TRUE(closes.empty());
}

// A search, its list of hits, a hit's record; Back twice. Each frame takes its own files along
// and nothing of the frames below: the search keeps its back-file and record-number file, which
// the form's restore and the result page read.
TEST_F(qlcModuleStackTest, BackTrackTakesOnlyTheFilesOfTheFramesItPops) {
    QTemporaryDir dir;
    stack.Context.TempDir = dir.path();
    const auto touch = [&](const char* name) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    Build(1);
    ASSERT_FALSE(StackPush(stack));
    ActionRecord query;
    query.Action = ActionNo::Query;
    ASSERT_FALSE(StackTopSet(stack, query));
    const QString backFile = touch("#QTFquery.TMP");
    const QString hits = touch("#QTFhits.TMP");
    StackTop(stack)->QueryBackFile = backFile;
    StackTop(stack)->Browse().TidFile = hits;

    ASSERT_FALSE(StackPush(stack));
    ActionRecord list;
    list.Action = ActionNo::BrowseInternal;
    ASSERT_FALSE(StackTopSet(stack, list));
    const QString listBackup = touch("#QTFlist.TMP");
    const QString listTids = touch("#QTFlisttid.TMP");
    StackTop(stack)->Browse().BackupFile = listBackup;
    StackTop(stack)->Browse().TidFile = listTids;

    // The record set is restricted to the list's backup, as the list's OPEN hands it over.
    ASSERT_FALSE(StackPush(stack));
    ActionRecord record;
    record.Action = ActionNo::Record;
    record.TidFile = listBackup;
    ASSERT_FALSE(StackTopSet(stack, record));
    const QString page = touch("#QTFpage.HTM");
    StackTop(stack)->Record().RecordFile = page;
    // The record frame only refers to the list's backup file. The file belongs to the list's
    // frame, so popping the record must leave it in place.
    StackTop(stack)->Record().TidFile = listBackup;

    ActionRecord rec;
    // Four frames are held, and this step pops the record's. Its page is deleted, while the files
    // of the list and of the query stay.
    ASSERT_FALSE(BackTrack(globals, stack, rec, 1));
    EXPECT_EQ(rec.Action, ActionNo::BrowseInternal);
    EXPECT_FALSE(QFile::exists(page));
    for (const QString& kept : {listBackup, listTids, backFile, hits})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();

    // From level 3 to 2: now the list's two files go and the query's remain.
    ASSERT_FALSE(BackTrack(globals, stack, rec, 1));
    EXPECT_EQ(rec.Action, ActionNo::Query);
    EXPECT_TRUE(rec.Replay);
    EXPECT_FALSE(QFile::exists(listBackup));
    EXPECT_FALSE(QFile::exists(listTids));
    EXPECT_EQ(StackTop(stack)->QueryBackFile, backFile);
    EXPECT_TRUE(QFile::exists(backFile));
    EXPECT_TRUE(QFile::exists(hits));
    EXPECT_TRUE(closes.empty());
}

TEST_F(qlcModuleStackTest, BackTrackFromTheFirstPageEndsTheSession) {
    for (qint32 depth : {0, 1, 2}) {
        Build(depth);
        ActionRecord rec;
        rec.Action = 5;
        // This counts as success: the window is closed with mode 1, and both the stack and the
        // record stay as they were.
        ASSERT_FALSE(BackTrack(globals, stack, rec));
        EXPECT_EQ(StackLevel(stack), depth);
        EXPECT_EQ(rec.Action, 5);
        EXPECT_FALSE(rec.Replay);
    }
    EXPECT_EQ(closes, (std::vector<qint32>{1, 1, 1}));
}

TEST_F(qlcModuleStackTest, BackTrackThatWouldEmptyTheStackIsRefused) {
    Build(4);
    ActionRecord rec;
    // Four steps from level 4 would leave no frame. Such a call fails before anything is popped,
    // as do a count beyond the depth and a count of 0.
    EXPECT_TRUE(BackTrack(globals, stack, rec, 4));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("qlcModule.BackTrack"));
    EXPECT_TRUE(BackTrack(globals, stack, rec, 9));
    EXPECT_TRUE(BackTrack(globals, stack, rec, 0));
    EXPECT_EQ(StackLevel(stack), 4);
    EXPECT_FALSE(rec.Replay);
    // One step fewer is the furthest allowed and lands on the base.
    ASSERT_FALSE(BackTrack(globals, stack, rec, 3));
    EXPECT_EQ(StackLevel(stack), 1);
}

TEST_F(qlcModuleStackTest, HistoryWrappersWorkOnTheTopFrame) {
    Build(3);
    ASSERT_FALSE(StackAddUrl(stack, QStringLiteral("/p/A.htm"), QStringLiteral("_top"), 0, {}));
    ASSERT_FALSE(StackAddUrl(stack, QStringLiteral("/p/b.htm"), QStringLiteral("_top"), 4, {}));
    EXPECT_GT(StackSizeUrl(stack), 0);
    QString url, target, chain;
    qint32 flags = 0;
    ASSERT_FALSE(StackReadUrl(stack, url, target, flags, chain));
    EXPECT_EQ(url, QStringLiteral("/p/b.htm"));
    EXPECT_EQ(flags, 4);
    // Only the target of the newest entry changes. The step back that follows drops that entry
    // together with "/p/A.htm", which it returns, so the size is 0.
    ASSERT_FALSE(StackWriteUrl(stack, {}, QStringLiteral("main"), -1, {}));
    ASSERT_FALSE(StackBackUrl(stack, url, target, flags));
    EXPECT_EQ(url, QStringLiteral("/p/A.htm"));
    EXPECT_EQ(StackSizeUrl(stack), 0);
    ASSERT_FALSE(StackAddTips(stack, QStringLiteral("T.htm"), {}, 2));
    ASSERT_FALSE(StackReadTips(stack, url, target, flags));
    EXPECT_EQ(url, QStringLiteral("T.htm"));
    EXPECT_GT(StackSizeTipsUrl(stack), 0);
    ASSERT_FALSE(StackAddUrl(stack, QStringLiteral("x"), {}, 0, {}));
    ASSERT_FALSE(StackDeleteUrl(stack));
    EXPECT_EQ(StackSizeUrl(stack), 0);
    EXPECT_TRUE(StackWriteUrl(stack, QStringLiteral("y"), {}, -1, {}));
    // The error names the frame's own method, since a top frame exists and it is its empty history
    // that refuses the write. On an empty stack the source is the qlcModule function itself.
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("qcliStack.StackWriteUrl"));

    // The frame below keeps its own history.
    ASSERT_FALSE(StackPop(stack));
    EXPECT_EQ(StackSizeUrl(stack), 0);
    EXPECT_EQ(StackSizeTipsUrl(stack), 0);
}

// A procedure that waits in the event loop may hold a frame, its list or its set: a back or a
// fresh start while it waits takes the frames off the stack but ends them only once the wait is
// over.
TEST_F(qlcModuleStackTest, FramesTakenOffDuringAWaitEndAfterIt) {
    QTemporaryDir dir;
    stack.Context.TempDir = dir.path();
    const auto touch = [&](const char* name) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    Build(3);
    const QString third = touch("#QTFthird.TMP");
    StackTop(stack)->QueryBackFile = third;
    // Stands for a procedure that keeps a frame pointer while it waits.
    qcliStack* held = StackTop(stack);
    {
        // The wait lasts as long as this object, up to the end of the block.
        const KxRtxOle::WaitScope waiting;
        ActionRecord rec;
        ASSERT_FALSE(BackTrack(globals, stack, rec, 1));
        EXPECT_EQ(StackLevel(stack), 2);
        // Reading through the pointer is valid here only because the popped frame is kept alive
        // during the wait.
        EXPECT_EQ(held->ActionArg, QStringLiteral("A3"));
        EXPECT_TRUE(QFile::exists(third));
        StackTop(stack)->QueryBackFile = touch("#QTFsecond.TMP");
        // Clearing the stack puts off the ending in the same way: the level is 0 at once, but the
        // second frame's file is still there.
        ASSERT_FALSE(StackClear(stack));
        EXPECT_EQ(StackLevel(stack), 0);
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("#QTFsecond.TMP"))));
    }
    // The next change of the stack after the wait ends them.
    ASSERT_FALSE(StackPush(stack));
    EXPECT_FALSE(QFile::exists(third));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("#QTFsecond.TMP"))));
    EXPECT_TRUE(stack.Released.empty());
}
