#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "demo/loanserver/DemoLoanServer.h"
#include "platform/rtx/Err.h"

namespace {

class DemoLoanServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile file(dir_.filePath(QStringLiteral("loans.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "# state of the copies\n"
            "I2\tPRESTITO\t15/01/2027\n"
            "\n"
            "I3\tconsultazione\n");
        file.close();
        path_ = QStringLiteral("VERSION=1::FILE=") + file.fileName();
    }

    void open() {
        DemoLoanServer::Answer answer;
        ASSERT_FALSE(server_.OpenDatabase(answer, path_, nullptr));
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->toBool());
        ASSERT_FALSE(server_.InitLoans(answer));
        handle_ = answer->toString();
    }

    QTemporaryDir dir_;
    QString path_;
    QString handle_;
    DemoLoanServer server_;
};

const QString kCopies = QStringLiteral(
    "DEMO\t853 MAN\tI1\t\tPrestabile\tBuono\tB1\t\r\n"
    "DEMO\t853 MAN\tI2\t\tPrestabile\tDiscreto\tB2\t\r\n"
    "DEMO\t851 VER\tI3\t\tConsultazione\tBuono\tB3\t\r\n");

TEST_F(DemoLoanServerTest, AnswersEachCopyWithItsStateAndLink) {
    open();
    DemoLoanServer::Answer answer;
    QString identifier = QStringLiteral("ID1");
    QString copies = kCopies;
    ASSERT_FALSE(server_.Visnre(answer, handle_, identifier, copies));
    const QChar nul(0);
    const QString expected =
        QStringLiteral("DEMO\tColl. 853 MAN - Inv. I1\tDisponibile\tBuono\t") + nul +
        QStringLiteral("1") + nul + QStringLiteral("1") + nul + nul + QStringLiteral("\t\r\n") +
        QStringLiteral(
            "DEMO\tColl. 853 MAN - Inv. I2\tIn prestito fino al 15/01/2027\tDiscreto\t") +
        nul + QStringLiteral("0") + nul + nul + nul + QStringLiteral("\t\r\n") +
        QStringLiteral("DEMO\tColl. 851 VER - Inv. I3\tSolo consultazione\tBuono\t") + nul +
        QStringLiteral("0") + nul + nul + nul + QStringLiteral("\t\r\n");
    EXPECT_EQ(answer->toString(), expected);
}

TEST_F(DemoLoanServerTest, RequestsOnlyLoanableCopiesOfTheLastAnswer) {
    open();
    DemoLoanServer::Answer answer;
    QString identifier = QStringLiteral("ID1");
    QString copies = kCopies;
    ASSERT_FALSE(server_.Visnre(answer, handle_, identifier, copies));
    QVariantList arguments{handle_, QStringLiteral("BID=ID1"), QVariant::fromValue(qint16(1))};
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(answer->toString(), "Richiesta di prestito registrata per la copia I1.");
    arguments[2] = QVariant::fromValue(qint16(2));
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(answer->toString(), "La copia I2 non può essere prestata.");
    arguments[2] = QVariant::fromValue(qint16(9));
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(server_.Requests(), QStringList{"I1"});
}

TEST_F(DemoLoanServerTest, MissingFileFailsOpenWithItsReason) {
    QString path = QStringLiteral("FILE=") + dir_.filePath(QStringLiteral("none.txt"));
    DemoLoanServer::Answer answer;
    ASSERT_FALSE(server_.OpenDatabase(answer, path, nullptr));
    EXPECT_TRUE(answer->toBool());
    QVariant number, description, source;
    ASSERT_FALSE(server_.LastError(number, description, source));
    EXPECT_EQ(number.toInt(), 53);
    EXPECT_TRUE(description.toString().contains("none.txt"));
    EXPECT_TRUE(server_.InitLoans(answer));
    Err::Clear();
}

TEST_F(DemoLoanServerTest, CallsBeforeTheStartOrWithAWrongHandleRaise) {
    DemoLoanServer::Answer answer;
    QString a, b;
    EXPECT_TRUE(server_.Visnre(answer, QStringLiteral("DEMO"), a, b));
    open();
    EXPECT_TRUE(server_.Visnre(answer, QStringLiteral("OTHER"), a, b));
    QVariantList two{handle_, a};
    EXPECT_TRUE(server_.LoanExecute(answer, two));
    server_.ShutDown();
    EXPECT_TRUE(server_.LoanShow(answer, handle_, a));
    Err::Clear();
}

TEST_F(DemoLoanServerTest, ReportsInterfaceVersionOne) {
    DemoLoanServer::Answer answer;
    QString command = QStringLiteral("Version");
    qint32 version = 0;
    ASSERT_FALSE(server_.GetCapabilities(answer, command, version));
    EXPECT_FALSE(answer->toBool());
    EXPECT_EQ(version, 1);
}

}  // namespace
