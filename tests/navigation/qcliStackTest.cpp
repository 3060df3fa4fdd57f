/*
 * Exercises a single frame by itself: its url history, its separate tips history and the files it
 * owns. The history calls return true on failure, so ASSERT_FALSE around one means it must
 * succeed. Adding puts an entry on top, reading by item number leaves the history as it is, and
 * going back takes entries off. Most tests push a few known entries and then check both what comes
 * out and how many are left.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/navigation/qcliStack.h"
#include "platform/rtx/UtilityErrors.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// The four parts of one url entry. StackReadUrl and BackUrl fill them through reference arguments,
// so a test can compare them one by one.
struct Entry {
    QString url, target;
    qint32 flags = 0;
    QString chain;
};

// Items count from 1 at the newest entry. A failed read is reported without stopping the test, and
// the caller then gets whatever the call left in the entry.
Entry Read(qcliStack& frame, qint32 item) {
    Entry e;
    EXPECT_FALSE(frame.StackReadUrl(e.url, e.target, e.flags, item, e.chain));
    return e;
}

// The entry starts with junk in every part, so a BackUrl that forgets to write an output shows up
// as "x" or 99 instead of passing for an empty result.
Entry Back(qcliStack& frame) {
    Entry e{QStringLiteral("x"), QStringLiteral("x"), 99, QStringLiteral("x")};
    EXPECT_FALSE(frame.BackUrl(e.url, e.target, e.flags, e.chain));
    return e;
}

}  // namespace

TEST(qcliStackTest, NewFrameIsEmpty) {
    qcliStack frame;
    EXPECT_EQ(frame.UrlPos(), 0);
    EXPECT_EQ(frame.TipsUrlPos(), 0);
    EXPECT_EQ(frame.StackSizeUrl(), 0);
    EXPECT_EQ(frame.StackSizeTipsUrl(), 0);
    EXPECT_EQ(frame.Action, 0);
    EXPECT_TRUE(frame.ActionArg.isEmpty());
    EXPECT_FALSE(frame.LargeButtons);
    EXPECT_FALSE(frame.HasBrowse());
    EXPECT_FALSE(frame.HasRecord());
}

TEST(qcliStackTest, UrlsKeepTheirCaseNewestFirst) {
    qcliStack frame;
    ASSERT_FALSE(frame.AddToUrl(QStringLiteral("/srv/Pages/a.htm"), QStringLiteral("_top"), 0, {}));
    ASSERT_FALSE(frame.AddToUrl(QStringLiteral("file:///srv/Pages/B.htm"), QStringLiteral("main"),
                                0x4000, QStringLiteral("c")));
    EXPECT_EQ(frame.UrlPos(), 2);
    const Entry newest = Read(frame, 1);
    EXPECT_EQ(newest.url, QStringLiteral("file:///srv/Pages/B.htm"));
    EXPECT_EQ(newest.target, QStringLiteral("main"));
    EXPECT_EQ(newest.flags, 0x4000);
    EXPECT_EQ(newest.chain, QStringLiteral("c"));
    EXPECT_EQ(Read(frame, 2).url, QStringLiteral("/srv/Pages/a.htm"));
}

TEST(qcliStackTest, BackUrlPopsTwoAndHandsOutTheOneBelow) {
    qcliStack frame;
    ASSERT_FALSE(
        frame.AddToUrl(QStringLiteral("A"), QStringLiteral("ta"), 1, QStringLiteral("ca")));
    ASSERT_FALSE(
        frame.AddToUrl(QStringLiteral("B"), QStringLiteral("tb"), 2, QStringLiteral("cb")));
    ASSERT_FALSE(
        frame.AddToUrl(QStringLiteral("C"), QStringLiteral("tc"), 3, QStringLiteral("cc")));

    // Three entries are held. Going back drops C, the current page, and also B, which is handed
    // out, so the count falls from 3 to 1 and A is on top.
    const Entry b = Back(frame);
    EXPECT_EQ(b.url, QStringLiteral("B"));
    EXPECT_EQ(b.target, QStringLiteral("tb"));
    EXPECT_EQ(b.flags, 2);
    EXPECT_EQ(b.chain, QStringLiteral("cb"));
    EXPECT_EQ(frame.UrlPos(), 1);
    EXPECT_EQ(Read(frame, 1).url, QStringLiteral("A"));

    // The caller navigating to B pushes it again.
    ASSERT_FALSE(frame.AddToUrl(b.url, b.target, b.flags, b.chain));
    // The history is A, B again after the push, so this second step back returns A and leaves
    // nothing.
    const Entry a = Back(frame);
    EXPECT_EQ(a.url, QStringLiteral("A"));
    EXPECT_EQ(a.flags, 1);
    EXPECT_EQ(frame.UrlPos(), 0);
    EXPECT_EQ(frame.StackSizeUrl(), 0);
}

TEST(qcliStackTest, BackUrlWithOneOrNoEntry) {
    qcliStack frame;
    // Going back in an empty history is no error: it succeeds and clears every output.
    const Entry none = Back(frame);
    EXPECT_EQ(none.url, QString());
    EXPECT_EQ(none.target, QString());
    EXPECT_EQ(none.flags, 0);

    ASSERT_FALSE(frame.AddToUrl(QStringLiteral("A"), QStringLiteral("ta"), 7, {}));
    // The only entry is the current page. It is dropped, and with none below it the outputs come
    // back empty.
    const Entry one = Back(frame);
    EXPECT_EQ(one.url, QString());
    EXPECT_EQ(frame.UrlPos(), 0);

    // Nothing of the dropped entry is left to surface below a later one.
    ASSERT_FALSE(frame.AddToUrl(QStringLiteral("X"), QStringLiteral("tx"), 9, {}));
    ASSERT_FALSE(frame.AddToUrl(QStringLiteral("Y"), QStringLiteral("ty"), 8, {}));
    const Entry x = Back(frame);
    EXPECT_EQ(x.url, QStringLiteral("X"));
    EXPECT_EQ(x.target, QStringLiteral("tx"));
    EXPECT_EQ(x.flags, 9);
}

TEST(qcliStackTest, WriteDeleteAndReadLimits) {
    qcliStack frame;
    Utility::ErrorClear();
    EXPECT_TRUE(frame.StackWriteUrl(QStringLiteral("A"), {}, -1, 1, {}));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("qcliStack.StackWriteUrl"));
    // Deleting from an empty history succeeds, whereas writing to it fails.
    EXPECT_FALSE(frame.StackDeletUrl());

    ASSERT_FALSE(
        frame.AddToUrl(QStringLiteral("A"), QStringLiteral("ta"), 1, QStringLiteral("ca")));
    // An empty string or a flags value of -1 means "keep what is there": only the target changes,
    // from "ta" to "tz", while "A", 1 and "ca" stay.
    ASSERT_FALSE(frame.StackWriteUrl({}, QStringLiteral("tz"), -1, 1, {}));
    Entry e = Read(frame, 1);
    EXPECT_EQ(e.url, QStringLiteral("A"));
    EXPECT_EQ(e.target, QStringLiteral("tz"));
    EXPECT_EQ(e.flags, 1);
    EXPECT_EQ(e.chain, QStringLiteral("ca"));
    ASSERT_FALSE(frame.StackWriteUrl(QStringLiteral("B"), {}, 5, 1, QStringLiteral("cb")));
    e = Read(frame, 1);
    EXPECT_EQ(e.url, QStringLiteral("B"));
    EXPECT_EQ(e.flags, 5);
    EXPECT_EQ(e.chain, QStringLiteral("cb"));

    // The element after the last tab is no entry: writing it must not eat the closing tab.
    EXPECT_TRUE(frame.StackWriteUrl(QStringLiteral("Z"), {}, -1, 2, {}));
    QString url, target, chain;
    qint32 flags = 0;
    EXPECT_TRUE(frame.StackReadUrl(url, target, flags, 2, chain));
    // Item numbers start at 1, so 0 is refused just as 2 is when one entry is held.
    EXPECT_TRUE(frame.StackReadUrl(url, target, flags, 0, chain));
    EXPECT_EQ(frame.UrlPos(), 1);

    ASSERT_FALSE(frame.StackDeletUrl());
    EXPECT_EQ(frame.UrlPos(), 0);
    EXPECT_EQ(frame.StackSizeUrl(), 0);
}

// A tab separates the stored elements, so one inside a part would shift the entries after it. The
// whole add is refused and the count stays at 0, with nothing half written.
TEST(qcliStackTest, TabsAreRefusedWhole) {
    qcliStack frame;
    EXPECT_TRUE(frame.AddToUrl(QStringLiteral("a\tb"), {}, 0, {}));
    EXPECT_TRUE(frame.AddToUrl(QStringLiteral("a"), QStringLiteral("t\t"), 0, {}));
    EXPECT_EQ(frame.UrlPos(), 0);
    EXPECT_TRUE(frame.AddToTipsUrl(QStringLiteral("a\t"), {}, 0));
    EXPECT_EQ(frame.TipsUrlPos(), 0);
}

TEST(qcliStackTest, TipsHistory) {
    qcliStack frame;
    ASSERT_FALSE(frame.AddToTipsUrl(QStringLiteral("Tips/One.htm"), QStringLiteral("_top"), 0));
    ASSERT_FALSE(frame.AddToTipsUrl(QStringLiteral("Tips/two.htm"), QStringLiteral("x"), 3));
    EXPECT_EQ(frame.TipsUrlPos(), 2);
    EXPECT_EQ(frame.UrlPos(), 0);
    QString url, target;
    qint32 flags = 0;
    ASSERT_FALSE(frame.StackReadTips(url, target, flags, 1));
    EXPECT_EQ(url, QStringLiteral("Tips/two.htm"));
    EXPECT_EQ(flags, 3);
    // As with urls, two entries come off and the lower one is returned, so the count goes from 2
    // to 0.
    ASSERT_FALSE(frame.BackTipsUrl(url, target, flags));
    EXPECT_EQ(url, QStringLiteral("Tips/One.htm"));
    EXPECT_EQ(target, QStringLiteral("_top"));
    EXPECT_EQ(frame.TipsUrlPos(), 0);
}

TEST(qcliStackTest, EndingTheFrameReleasesItsObjects) {
    QTemporaryDir dir;
    const auto touch = [&](const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    const QString browseFile = touch(QStringLiteral("#QTFbrowse.tid"));
    const QString recordFile = touch(QStringLiteral("#QTFrecord.tid"));
    const QString backFile = touch(QStringLiteral("#QTFquery.qbk"));
    {
        qlcContext context;
        context.TempDir = dir.path();
        // The inner block exists to end the frame before the checks below it.
        qcliStack frame(context);
        frame.Browse().BackupFile = browseFile;
        frame.Record().BackupFile = recordFile;
        frame.QueryBackFile = backFile;
        EXPECT_TRUE(frame.HasBrowse());
        EXPECT_TRUE(frame.HasRecord());
    }
    // The temporary directory still exists here, so a missing file was removed by the frame and
    // not by the directory's own cleanup.
    EXPECT_FALSE(QFile::exists(browseFile));
    EXPECT_FALSE(QFile::exists(recordFile));
    EXPECT_FALSE(QFile::exists(backFile));
}
