#include <gtest/gtest.h>

#include "client/mainwindow/FormatFrm.h"

TEST(FormatFrmTest, TheEntryListGivesCaptionsTagsAndThePreselectedEntry) {
    FormatFrm chooser;
    ASSERT_FALSE(chooser.Build(QStringLiteral("A\t1\t0\tB\t2\t-1\t")));
    ASSERT_EQ(chooser.Entries().size(), 2);
    EXPECT_EQ(chooser.Entries().at(0).Caption, QStringLiteral("A"));
    EXPECT_EQ(chooser.Entries().at(1).Tag, QStringLiteral("2"));
    EXPECT_EQ(chooser.Preselected(), 2);
    EXPECT_EQ(chooser.KeyChoice(u'2'), 2);
    EXPECT_EQ(chooser.KeyChoice(u'1'), 1);
    EXPECT_EQ(chooser.KeyChoice(u'x'), 0) << "a letter is 0, and no tag is";
}

TEST(FormatFrmTest, ALetterChoosesTheLastEntryTaggedZeroOrNotANumber) {
    FormatFrm chooser;
    ASSERT_FALSE(chooser.Build(QStringLiteral("A\t\t0\tB\tx\t0\tC\t3\t0\t")));
    EXPECT_EQ(chooser.KeyChoice(u'q'), 2);
    EXPECT_EQ(chooser.Preselected(), 0);
}

TEST(FormatFrmTest, AListWhoseLastFieldLacksItsTabIsRefused) {
    FormatFrm chooser;
    EXPECT_TRUE(chooser.Build(QStringLiteral("A\t1\t0")));
    EXPECT_TRUE(chooser.Entries().isEmpty());
    EXPECT_TRUE(chooser.Build(QString()));
    // A second list with fewer entries holds only its own.
    ASSERT_FALSE(chooser.Build(QStringLiteral("A\t1\t0\tB\t2\t0\t")));
    ASSERT_FALSE(chooser.Build(QStringLiteral("C\t1\t-1\t")));
    ASSERT_EQ(chooser.Entries().size(), 1);
    EXPECT_EQ(chooser.Preselected(), 1);
}
