/*
 * Drives the loan commands the way a reader does, by following DVQ links in the page pane, against
 * the demo loan server. SetUp prepares the server's data file and a database entry that names the
 * server, then starts the window; LOANSTART attaches the server and LOANQUIT lets it go. The tests
 * judge the outcome by the message boxes and errors collected and by the server found in the
 * registry.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "client/loans/qlcLoan.h"
#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "demo/loanserver/DemoLoanServer.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/components/Factory.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// The fixture's database served by the demo loan server; the main window with its own openers.
class MainFrmLoansTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        QFile loans(dir.filePath(QStringLiteral("loans.txt")));
        ASSERT_TRUE(loans.open(QIODevice::WriteOnly));
        loans.write("I2\tPRESTITO\t01/01/2030\n");
        loans.close();
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject&) {
            // The JSON objects are values, so db is a copy: its changes count only once it is put
            // back into root, as the sole database.
            QJsonObject db = root[QStringLiteral("Databases")].toArray()[0].toObject();
            db[QStringLiteral("LoanFlags")] = 0x23;
            db[QStringLiteral("LoanServer")] =
                QStringLiteral("QROVE.DemoLoans;FILE=loans.txt::VERSION=2");
            root[QStringLiteral("Databases")] = QJsonArray{db};
        })) << Utility::LastErrorText().toStdString();
        ASSERT_FALSE(factory.Register(QLatin1String(DemoLoanServer::kProgId),
                                      [] { return std::make_unique<DemoLoanServer>(); }));
        LoanGlobalsSet(globals, registry, factory, boxes, errors);
        frm = std::make_unique<MainFrm>(globals, window);
        ASSERT_FALSE(frm->FirstStep());
        window.pane.Show(QUrl::fromLocalFile(dir.filePath(QStringLiteral("pages/home.htm"))));
    }
    void TearDown() override {
        // The registry is declared before the other members the servers may use and so is
        // destroyed after them; clearing here lets the servers go while those still exist. The box
        // handler is kept outside the fixture and must not outlast boxes.
        registry.LoanServers().Clear();
        Utility::SetMessageBoxHandler({});
    }

    void Click(const QString& link) {
        bool cancel = false;
        bool paneFlag = false;
        frm->BeforeNavigate(window.pane, link, cancel, paneFlag);
    }
    // Looks the server up anew at each call and answers null when none is attached under DB or it
    // is of another type. The registry's loan keeps ownership, so the pointer must not be used
    // after LOANQUIT.
    DemoLoanServer* server() {
        if (!registry.LoanServers().Exists(QStringLiteral("DB")))
            return nullptr;
        auto* loan =
            dynamic_cast<qlcLoan*>(registry.LoanServers().Item(QStringLiteral("DB"))->get());
        return loan != nullptr ? qobject_cast<DemoLoanServer*>(loan->Server.get()) : nullptr;
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    Components::Factory factory;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    QStringList boxes;
    QStringList errors;
};

}  // namespace

TEST_F(MainFrmLoansTest, StartShowOutOfCatalogueAndQuit) {
    // Without a server the commands say so and go on.
    Click(QStringLiteral("DVQ:LOANSHOW=x"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("28652=LOA NOTENABLED MSG")});
    EXPECT_TRUE(errors.isEmpty());

    boxes.clear();
    Click(QStringLiteral("DVQ:LOANSTART"));
    EXPECT_EQ(boxes, QStringList{QString()}) << "the text of 10009, which the fixture lacks";
    ASSERT_NE(server(), nullptr);

    boxes.clear();
    // One link carries two commands, joined by "&&".
    Click(QStringLiteral("DVQ:LOANSHOW=x&&LOANOOC"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(window.focused);

    Click(QStringLiteral("DVQ:LOANQUIT"));
    EXPECT_EQ(server(), nullptr);
    Click(QStringLiteral("DVQ:LOANOOC"));
    // boxes was empty before LOANQUIT, so the single entry also shows that quitting raised no box.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("28652=LOA NOTENABLED MSG")});
}

TEST_F(MainFrmLoansTest, LoanRequestWithoutARecordShowsTheError) {
    Click(QStringLiteral("DVQ:LOANSTART"));
    // LOANSTART shows a box of its own, which is dropped here.
    boxes.clear();
    Click(QStringLiteral("DVQ:LOANIC=1,0"));
    ASSERT_EQ(errors.size(), 1);
    // The request fails before it reaches the server, which stays attached with nothing noted.
    EXPECT_TRUE(server()->Requests().isEmpty());
}
