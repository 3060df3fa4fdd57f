/*
 * Drives the find dialog without a window: each form gets a callback that runs while the dialog
 * counts as shown and plays the user's part. Find copies text and flags into the controls, runs
 * the callback, and returns 0 when confirmed, 1 when cancelled and -1 when the window can't be
 * shown. The arguments change only after a confirmation.
 */
#include <gtest/gtest.h>

#include "client/present/frmHtmlFind.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

TEST(frmHtmlFindTest, ControlsFromTheFlagsAndBack) {
    // Bit 1 is whole word, 2 is match case and 4 is upwards. The last row passes 10, that is 8 and
    // 2, and gets back 2.
    const struct {
        qint32 flags;
        bool whole, matchCase, up;
    } cases[] = {{0, false, false, false},
                 {4, false, false, true},
                 {3, true, true, false},
                 {8 | 2, false, true, false}};
    for (const auto& c : cases) {
        frmHtmlFind form([&](frmHtmlFind& f) {
            EXPECT_EQ(f.WholeWordChecked, c.whole);
            EXPECT_EQ(f.MatchCaseChecked, c.matchCase);
            EXPECT_EQ(f.UpChosen, c.up);
            EXPECT_TRUE(f.Visible);
            f.CommandClick(0);
            return false;
        });
        QString text = QStringLiteral("alpha");
        qint32 flags = c.flags;
        EXPECT_EQ(form.Find(text, flags), 0);
        EXPECT_EQ(flags, c.flags & 7) << c.flags;  // bit 8 and others cleared
        EXPECT_FALSE(form.Visible);
    }
}

TEST(frmHtmlFindTest, EmptyTextCannotBeConfirmed) {
    frmHtmlFind form([](frmHtmlFind& f) {
        EXPECT_FALSE(f.FindEnabled);
        f.CommandClick(0);  // Enter on an empty text does nothing
        EXPECT_TRUE(f.Visible);
        // A hundred characters are cut to MaxText, so the text returned below has 80.
        f.TextChange(QString(100, u'x'));
        EXPECT_EQ(f.Text1.size(), frmHtmlFind::MaxText);
        EXPECT_TRUE(f.FindEnabled);
        f.UpChosen = true;
        f.CommandClick(0);
        return false;
    });
    QString text;
    qint32 flags = 0;
    EXPECT_EQ(form.Find(text, flags), 0);
    EXPECT_EQ(text, QString(80, u'x'));
    EXPECT_EQ(flags, frmHtmlFind::Upwards);
}

TEST(frmHtmlFindTest, CancelAndCloseBoxLeaveTheArguments) {
    for (const bool closeBox : {false, true}) {
        frmHtmlFind form([&](frmHtmlFind& f) {
            f.TextChange(QStringLiteral("other"));
            f.MatchCaseChecked = true;
            if (closeBox) {
                // The close box must act like the Cancel button, command 1; both rows expect the
                // same result from Find.
                EXPECT_TRUE(f.QueryUnload(false));
            } else {
                f.CommandClick(1);
            }
            return false;
        });
        QString text = QStringLiteral("alpha");
        // Bit 8 is one that a confirmation would clear, so finding it unchanged shows that
        // cancelling doesn't write the flags back.
        qint32 flags = 8;
        EXPECT_EQ(form.Find(text, flags), 1);
        EXPECT_EQ(text, "alpha");
        EXPECT_EQ(flags, 8);
        EXPECT_FALSE(form.QueryUnload(true));
    }
}

TEST(frmHtmlFindTest, WindowThatCannotShowIsMinusOne) {
    QStringList shown;
    KxRtxOle::Utility::SetMessageBoxHandler([&](const QString& text, qint32, const QString&) {
        shown.append(text);
        return 1;
    });
    // The callback's true, after an error is raised, reports that the window didn't show; the
    // other tests return false.
    frmHtmlFind form([](frmHtmlFind&) {
        Err::Raise(20000, {}, QStringLiteral("no window"));
        return true;
    });
    QString text = QStringLiteral("a");
    qint32 flags = 2;
    EXPECT_EQ(form.Find(text, flags), -1);
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "frmFind.Find");
    EXPECT_EQ(shown.size(), 1);
    // The handler refers to the local list, so it has to be removed before the test ends.
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
