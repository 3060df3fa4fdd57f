/*
 * Takes the demo catalogue through the whole loan path: logon to the demo registry, loading of the
 * loan server it names, opening of a record, collecting of its copies into a tab-separated table,
 * and the server's answer on that table. The steps build on one another: the factory must know the
 * server before the load, and a record must be read before its copies are collected.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/loans/LoanContext.h"
#include "client/loans/qlcModuleLoanFields.h"
#include "client/loans/qlcModuleLoans.h"
#include "demo/loanserver/DemoLoanServer.h"
#include "platform/components/Factory.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// The demo configuration as shipped: its database names the demo loan server, which answers for
// the copies that the demo records carry.
TEST(DemoCatalogueLoansTest, DemoServerLoadsAndAnswersForTheRecordsCopies) {
    const QString catalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
    // Without the demo database the test counts as skipped, not as failed.
    if (!QFileInfo::exists(catalog + QStringLiteral("/DEMOREC.DBR")))
        GTEST_SKIP() << "no demo catalogue";
    KxRegSvr::Registry registry;
    ASSERT_FALSE(registry.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                                    QStringLiteral("lettore"), QStringLiteral("lettore")))
        << Utility::LastErrorText().toStdString();
    // Records are read from the catalogue folder given at compile time, so the folder is replaced
    // before any record is opened.
    registry.CurrentDatabase()->Folder = catalog + QStringLiteral("/");

    Components::Factory factory;
    // The load creates the server through this factory by its ID, so the registration has to come
    // first.
    ASSERT_FALSE(factory.Register(QLatin1String(DemoLoanServer::kProgId),
                                  [] { return std::make_unique<DemoLoanServer>(); }));
    LoanContext loans;
    loans.Registry = &registry;
    loans.Factory = &factory;
    QString errors;
    QString added;
    QString loadLog;
    ASSERT_FALSE(qlcModule::LoanServerLoadAll(loans, errors, added, loadLog))
        << errors.toStdString();
    EXPECT_EQ(loadLog, "DBN=DEMO;MLS=0;ADD=QROVE.DemoLoans:DEMO;");
    qint32 flags = 0;
    EXPECT_TRUE(qlcModule::LoanIsActive(loans, {}, flags));

    QTemporaryDir temp;
    qlcContext context;
    context.Registry = &registry;
    context.TempDir = temp.path();
    // Turns an unset format 0 into 1, keeps any other and reports success with false, so that
    // opening needs no real format set.
    context.RecordFormatSet = [](const qlcContext&, qlcRecord& record, qint32& format, qint32,
                                 const QString&) {
        format = format == 0 ? 1 : format;
        record.Format = format;
        return false;
    };
    std::shared_ptr<qlcRecord> record;
    qint32 format = 0;
    ASSERT_FALSE(qlcModule::RecordOpen(context, QStringLiteral("RECORDS"),
                                       qlcModule::RecordOpenNoSets, record, {}, format))
        << Utility::LastErrorText().toStdString();

    // Record 1 has two copies, one for loan and one for reading only; record 2's is on loan.
    const struct {
        qint32 recNo;
        const char* table;
        // One state for each row of the table, in the same order.
        QStringList states;
    } cases[] = {{1,
                  "DEMO\t853 MAN\t0000001\t\tPrestabile\tBuono\tDMO0000001\t\r\n"
                  "DEMO\t853 MAN\t0005001\t\tConsultazione\tDiscreto\tDMO0005001\t\r\n",
                  {"Disponibile", "Solo consultazione"}},
                 {2,
                  "DEMO\t853 MAN\t0000002\t\tPrestabile\tBuono\tDMO0000002\t\r\n",
                  {"In prestito fino al 15/01/2027"}}};
    for (const auto& c : cases) {
        ASSERT_FALSE(record->Read(c.recNo, 0)) << Utility::LastErrorText().toStdString();
        QString table;
        QString shelves;
        QString inventories;
        QString libraries;
        ASSERT_FALSE(
            qlcModule::LoanFieldsCollect(*record, table, 0, shelves, inventories, libraries));
        EXPECT_EQ(table, QLatin1String(c.table));

        QVariantList values{QStringLiteral("ID"), table};
        const auto answer = qlcModule::LoanServerCall(loans, {}, QStringLiteral("VisNre"), values);
        ASSERT_TRUE(answer.has_value()) << Utility::LastErrorText().toStdString();
        // The last line ends in \r\n too; skipping empty parts keeps the count equal to the number
        // of copies.
        const QStringList lines = answer->toString().split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.states.size());
        // value(2) gives an empty string when a line is too short, so the comparison fails and
        // nothing is read past the list.
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].split(u'\t').value(2), c.states[i]) << c.recNo;
    }
    record->Terminate();
    // Locals are destroyed in reverse order, the factory before the registry. The servers are let
    // go here while both still exist.
    registry.LoanServers().Clear();
}

}  // namespace
