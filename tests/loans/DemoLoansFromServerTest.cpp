/*
 * Checks where the demo loan server finds its loans file at a remote workstation: beside the
 * registry first, and otherwise through the file store of the session's registry. The suite shares
 * one logged-on RemoteSession, while each test has its own served folder and loan server. A test
 * puts files in place, calls open() and then asks for the state of copies, which tells which file
 * was read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "demo/loanserver/DemoLoanServer.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteFileStore.h"
#include "remote/RemoteSession.h"

namespace {

// A workstation of a remote site: its registry folder holds no loans file, the server's files
// folder ("served") does, as the site's own registry folder would.
class DemoLoansFromServerTest : public ::testing::Test {
protected:
    // The session outlives the single test, so what a test changes in it has to be replaced in
    // SetUp or removed in TearDown.
    static void SetUpTestSuite() { session_ = RemoteSession::Make(); }
    static void TearDownTestSuite() { session_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(session_->loggedOn);
        // The served folder lies in this test's temporary folder, so the store left by the test
        // before points to a folder that is gone.
        registry().SetFileStore(std::make_unique<KxRegSvr::FolderFileStore>(served()));
        // Starts without a pending error, so that a later check for error 0 speaks of this test
        // alone.
        KxRtxOle::Utility::ErrorClear();
    }
    // A file left beside the registry would be read first and hide the served one in the next
    // test. If there is none, remove() just returns false.
    void TearDown() override { QFile::remove(session_->dir.filePath("loans/demo-loans.txt")); }

    KxRegSvr::Registry& registry() { return session_->registry; }
    QString served() const { return dir_.filePath("served"); }

    // Creates the folders on the way; true means the file was opened and all bytes were taken.
    static bool write(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    bool serve(const QByteArray& text) { return write(served() + "/loans/demo-loans.txt", text); }

    // Opens the loans as the program does at logon; the answer (true: failed) and the server's
    // reason.
    bool open(QString& why) {
        DemoLoanServer::Answer answer;
        QString path = "FILE=loans/demo-loans.txt::VERSION=2::MENU=HOME";
        EXPECT_FALSE(server_.OpenDatabase(answer, path, &registry()));
        QVariant number;
        QVariant description;
        QVariant source;
        (void)server_.LastError(number, description, source);
        why = description.toString();
        return answer.has_value() && answer->toBool();
    }

    // The availability answer for the copies `copies` (rows of the catalogue's copies).
    QString availability(const QString& copies) {
        DemoLoanServer::Answer handle;
        // open() stops after OpenDatabase, so the handle that Visnre demands is fetched here.
        EXPECT_FALSE(server_.InitLoans(handle));
        DemoLoanServer::Answer answer;
        QString identifier = "ID1";
        QString rows = copies;
        EXPECT_FALSE(
            server_.Visnre(answer, handle ? handle->toString() : QString(), identifier, rows));
        return answer ? answer->toString() : QString();
    }

    static inline std::unique_ptr<RemoteSession> session_;
    QTemporaryDir dir_;
    DemoLoanServer server_;
};

TEST_F(DemoLoansFromServerTest, ALoansFileMissingBesideTheRegistryComesFromTheServer) {
    // These rows end in \r\n, those of the file beside the registry further down in \n; both are
    // understood.
    ASSERT_TRUE(serve("I1\tPRESTITO\t15/01/2027\r\nI2\tconsultazione\r\n"));
    QString why;
    ASSERT_FALSE(open(why)) << why.toStdString();
    const QString answer = availability(
        "DEMO\t853 MAN\tI1\t\tPrestabile\tBuono\tB1\t\r\n"
        "DEMO\t851 VER\tI2\t\tConsultazione\tBuono\tB2\t\r\n");
    EXPECT_TRUE(answer.contains("In prestito fino al 15/01/2027")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Solo consultazione")) << answer.toStdString();
}

TEST_F(DemoLoansFromServerTest, ALoansFileTheServerLacksIsTheServersReason) {
    QString why;
    // Neither place has the file. The opening answers true, and the reason must name the file and
    // the retrieval server.
    EXPECT_TRUE(open(why));
    EXPECT_TRUE(why.contains("loans/demo-loans.txt")) << why.toStdString();
    EXPECT_TRUE(why.contains("retrieval server")) << why.toStdString();
    // The reason is the loan server's: nothing stays pending for the next procedure.
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0);
}

TEST_F(DemoLoansFromServerTest, AFileBesideTheRegistryIsReadFirst) {
    // Both files list I1 but with different states, so the answer shows which one was used: on
    // loan from the server, reading only from the local file.
    ASSERT_TRUE(serve("I1\tPRESTITO\t01/01/2000\r\n"));
    ASSERT_TRUE(write(session_->dir.filePath("loans/demo-loans.txt"), "I1\tconsultazione\n"));
    QString why;
    ASSERT_FALSE(open(why)) << why.toStdString();
    const QString answer = availability("DEMO\t853 MAN\tI1\t\tPrestabile\tBuono\tB1\t\r\n");
    EXPECT_TRUE(answer.contains("Solo consultazione")) << answer.toStdString();
}

}  // namespace
