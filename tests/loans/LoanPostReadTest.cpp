/*
 * Checks LoanPostRead, which turns the values read from a loan page into the text of a
 * transaction. The text goes in as the bare argument and comes back with "::id=value" added for
 * each field, while the page's summary is returned separately. True means failure, and then the
 * transaction has to be as it was.
 */
#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>

#include "client/loans/qlcModuleLoanPost.h"
#include "platform/rtx/UtilityErrors.h"

namespace Utility = KxRtxOle::Utility;

namespace {

QVariantMap Page(const QVariantList& fields, const QString& summary = QStringLiteral("<b>S</b>")) {
    return QVariantMap{{QStringLiteral("frames"), 0},
                       {QStringLiteral("summary"), summary},
                       {QStringLiteral("fields"), fields}};
}

// A field is a list of two, id first; the order of such lists in the page is the order in the
// transaction.
QVariantList Field(const QString& id, const QString& value) {
    return QVariantList{id, value};
}

}  // namespace

TEST(LoanPostReadTest, FieldsFollowTheArgumentInElementOrder) {
    QString transaction = QStringLiteral("RESERVE");
    QString summary;
    ASSERT_FALSE(qlcModule::LoanPostRead(Page({Field(QStringLiteral("USER"), QStringLiteral("u1")),
                                               Field(QStringLiteral("PIN"), QStringLiteral("9 9")),
                                               Field(QStringLiteral("NOTE"), QString())}),
                                         transaction, summary));
    // Blanks inside a value stay as typed, and a field left empty is still posted, as "NOTE=".
    EXPECT_EQ(transaction, QStringLiteral("RESERVE::USER=u1::PIN=9 9::NOTE="));
    EXPECT_EQ(summary, QStringLiteral("<b>S</b>"));
}

TEST(LoanPostReadTest, APageWithoutAFormPostsTheArgumentAlone) {
    QString transaction = QStringLiteral("RESERVE");
    QString summary = QStringLiteral("old");
    ASSERT_FALSE(qlcModule::LoanPostRead(Page({}, QString()), transaction, summary));
    EXPECT_EQ(transaction, QStringLiteral("RESERVE"));
    // An empty summary replaces the old text instead of leaving it.
    EXPECT_TRUE(summary.isEmpty());
}

// "::" separates the transaction's fields: a value holding it would post fields of its own.
TEST(LoanPostReadTest, ASeparatorInAFieldIsRefusedAndLeavesTheTextAlone) {
    // The separator is tried once in the value and once in the id, since either would split the
    // text.
    for (const auto& [id, value] :
         {std::pair{QStringLiteral("USER"), QStringLiteral("u1::ADMIN=1")},
          std::pair{QStringLiteral("A::B"), QStringLiteral("pin-7")}}) {
        Utility::ErrorClear();
        QString transaction = QStringLiteral("RESERVE");
        QString summary;
        EXPECT_TRUE(qlcModule::LoanPostRead(
            Page({Field(QStringLiteral("FIRST"), QStringLiteral("ok")), Field(id, value)}),
            transaction, summary));
        EXPECT_EQ(transaction, QStringLiteral("RESERVE"));
        EXPECT_FALSE(Utility::LastErrorText().contains(value)) << "the reader's text is not kept";
    }
}

TEST(LoanPostReadTest, APageThatCouldNotBeReadFails) {
    QString transaction = QStringLiteral("RESERVE");
    QString summary;
    EXPECT_TRUE(qlcModule::LoanPostRead(QVariant(), transaction, summary));
    // An empty field list is fine by itself, as the page without a form shows; this page fails
    // because its frames and summary are missing.
    EXPECT_TRUE(qlcModule::LoanPostRead(QVariantMap{{QStringLiteral("fields"), QVariantList{}}},
                                        transaction, summary));
    EXPECT_EQ(transaction, QStringLiteral("RESERVE"));
}
