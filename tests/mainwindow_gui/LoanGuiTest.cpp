#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "client/app/MainWindowParts.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/loans/qlcLoan.h"
#include "client/loans/qlcModuleLoanPost.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "demo/loanserver/DemoLoanServer.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/components/Factory.h"
#include "platform/rtx/IniStore.h"
#include "platform/session/Registry.h"

namespace {

// The script's answer, run in the main pane's page.
QVariant RunScript(MainFrmView& view, const QString& script) {
    const auto box = std::make_shared<std::optional<QVariant>>();
    view.Pane().page()->runJavaScript(script, [box](const QVariant& v) { *box = v; });
    WaitFor([&] { return box->has_value(); }, 5000);
    return box->value_or(QVariant());
}

}  // namespace

class LoanGuiTest : public DemoCatalogTest {};

// The demo with its own loan server: the availability page of a demo record beside the record,
// a loan request sent from its link, and a loan form posted from a record of the record view. No
// record view exists yet, so the test opens the record set of the top frame itself, as that view
// will.
TEST_F(LoanGuiTest, DemoRecordAvailabilityAndALoanRequest) {
    registry.CurrentDatabase()->Folder = catalog + QStringLiteral("/");
    // The requests are kept in the test's own folder, not beside the demo's loans file.
    registry.CurrentDatabase()->LoanServer.replace(
        QStringLiteral("REQUESTS=demo-requests.txt"),
        QStringLiteral("REQUESTS=") + temp.filePath(QStringLiteral("requests.txt")));
    Components::Factory factory;
    ASSERT_FALSE(factory.Register(QLatin1String(DemoLoanServer::kProgId),
                                  [] { return std::make_unique<DemoLoanServer>(); }));
    globals.ComponentFactory = &factory;
    globals.Loans.Registry = &registry;
    globals.Loans.Factory = &factory;
    globals.Loans.Message = [this](const QString& key) {
        return modAppMsg::AppMessage(&registry, key);
    };
    QStringList shown;
    globals.NewMessageDialog = [&shown] { return std::make_unique<NotedBox>(shown); };
    QString errors, added, loadLog;
    ASSERT_FALSE(qlcModule::LoanServerLoadAll(globals.Loans, errors, added, loadLog))
        << errors.toStdString();

    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(1000, 700)));
    MainFrm& frm = view.Logic();

    // Demo record 1 in the top frame, with its record page.
    qcliStack* top = qlcModule::StackTop(frm.Stack());
    ASSERT_NE(top, nullptr);
    qlcRecord& record = top->Record();
    const qlcContext& context = frm.CatalogContext();
    qint32 format = 0;
    // The frame owns the record set; the open reuses it in place.
    std::shared_ptr<qlcRecord> inFrame(&record, [](qlcRecord*) {});
    ASSERT_FALSE(qlcModule::RecordOpen(context, QStringLiteral("RECORDS"),
                                       qlcModule::RecordOpenNoSets, inFrame, {}, format))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_FALSE(record.Read(1, 0)) << KxRtxOle::Utility::LastErrorText().toStdString();
    // The demo's formats have the banner layout, which is not built yet: a stand-in record page.
    record.RecordFile = temp.filePath(QStringLiteral("record.htm"));
    QFile recordPage(record.RecordFile);
    ASSERT_TRUE(recordPage.open(QIODevice::WriteOnly));
    recordPage.write("<html><body><h1>Notizia 1</h1></body></html>");
    recordPage.close();
    ASSERT_FALSE(record.RecordFile.isEmpty());

    // The availability page beside the record.
    auto* openers = dynamic_cast<MainFrmOpeners*>(&frm.Openers());
    ASSERT_NE(openers, nullptr);
    ASSERT_FALSE(openers->RecordLoan(false));
    ASSERT_TRUE(record.LoanVisible) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(openers->LoanOwned());
    const QString loanText = QStringLiteral(
        "(function(){var f=window.frames['LOAN'];"
        "return f&&f.document&&f.document.body?f.document.body.innerText:'';})()");
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(view, loanText).toString().contains(QStringLiteral("Disponibile"));
    })) << RunScript(view, loanText).toString().toStdString();
    const QString text = RunScript(view, loanText).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Solo consultazione"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Inv. 0000001")));

    // The loan-request link of the loanable copy.
    const auto server = [&]() -> DemoLoanServer* {
        auto* item = registry.LoanServers().Item(QStringLiteral("DEMO"));
        auto* loan = item != nullptr ? dynamic_cast<qlcLoan*>(item->get()) : nullptr;
        return loan != nullptr ? qobject_cast<DemoLoanServer*>(loan->Server.get()) : nullptr;
    };
    ASSERT_NE(server(), nullptr);
    EXPECT_EQ(RunScript(view, QStringLiteral("(function(){var a=window.frames['LOAN'].document"
                                             ".querySelector('a[href^=\"DVQ:LOANIC=\"]');"
                                             "if(!a)return 'none';a.click();return 'ok';})()"))
                  .toString(),
              QStringLiteral("ok"));
    ASSERT_TRUE(WaitFor([&] { return !server()->Requests().isEmpty(); }));
    EXPECT_EQ(server()->Requests(), QStringList{QStringLiteral("0000001")});
    // The reader is told what became of the request.
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{
                         QStringLiteral("Richiesta di prestito registrata per la copia 0000001.")});
    // The page is shown again after the request.
    ASSERT_TRUE(WaitFor([&] { return record.LoanVisible; }));

    // Hidden again: the record page alone.
    ASSERT_FALSE(openers->RecordLoan(false));
    EXPECT_FALSE(record.LoanVisible);
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile() == record.RecordFile; }));

    // A loan page in the "LOAN" frame of a frameset: its form, as LOANACTION posts it.
    const auto write = [this](const char* name, const QByteArray& html) {
        QFile file(temp.filePath(QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(html) == html.size();
    };
    ASSERT_TRUE(write("post.htm",
                      "<html><body><div id=\"DVQLOAN\"><b>Summary</b></div>"
                      "<form name=\"LOANPOST\"><input id=\"USER\" value=\"u1\">"
                      "<input name=\"NOID\" value=\"left out\"><fieldset id=\"GROUP\">"
                      "</fieldset><select id=\"KIND\"><option value=\"A\">A</option>"
                      "<option value=\"B\" selected>B</option></select>"
                      "<textarea id=\"NOTE\">two words</textarea></form></body></html>"));
    ASSERT_TRUE(write("frames.htm",
                      "<html><frameset cols=\"50%,50%\"><frame name=\"RECORD\" "
                      "src=\"record.htm\"><frame name=\"LOAN\" src=\"post.htm\"></frameset>"
                      "</html>"));
    frm.HtmlWebByProgram = true;
    view.Pane().Navigate(QUrl::fromLocalFile(temp.filePath(QStringLiteral("frames.htm"))));
    QVariant page;
    ASSERT_TRUE(WaitFor([&] {
        page = RunScript(view, qlcModule::LoanPostScript());
        return !page.toMap().value(QStringLiteral("fields")).toList().isEmpty();
    }));
    QString transaction = QStringLiteral("RESERVE");
    QString summary;
    ASSERT_FALSE(qlcModule::LoanPostRead(page, transaction, summary));
    EXPECT_EQ(transaction.toStdString(), "RESERVE::USER=u1::KIND=B::NOTE=two words");
    EXPECT_EQ(summary, QStringLiteral("<b>Summary</b>"));

    // LOANACTION on a record of the record view: a loan form posted to the demo loan server (for
    // a copy the reader has not requested yet: 0000001 is requested above, and would be refused),
    // whose answer page opens above the record with a form that takes the request back; that
    // answer sends the reader back to the record.
    ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::Record);
    const qint32 recordLevel = qlcModule::StackLevel(frm.Stack());
    ASSERT_TRUE(write("reserve.htm",
                      "<html><body><div id=\"DVQLOAN\">Notizia 1</div>"
                      "<form name=\"LOANPOST\"><input type=\"hidden\" id=\"INV\" "
                      "value=\"0000003\"></form>"
                      "<p><a href=\"DVQ:LOANACTION=RESERVE\">Prenota</a></p></body></html>"));
    const QString reservePage = temp.filePath(QStringLiteral("reserve.htm"));
    ASSERT_TRUE(WaitFor([&] { return !view.Pane().Busy(); }));
    frm.HtmlWebByProgram = true;
    view.Pane().Navigate(QUrl::fromLocalFile(reservePage));
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile() == reservePage; }));
    const qsizetype requested = server()->Requests().size();
    ASSERT_NO_FATAL_FAILURE(
        ClickInPage(view, QStringLiteral("a[href=\"DVQ:LOANACTION=RESERVE\"]")));
    ASSERT_TRUE(WaitFor([&] {
        return qlcModule::StackTop(frm.Stack())->Action == ActionNo::LoanAction;
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), recordLevel + 1);
    ASSERT_EQ(server()->Requests().size(), requested + 1);
    EXPECT_EQ(server()->Requests().last(), QStringLiteral("0000003"));
    const QString answerText = QStringLiteral(
        "(function(){var e=document.getElementById('ANSWER');return e?e.innerText:'';})()");
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(view, answerText)
            .toString()
            .contains(QStringLiteral("Richiesta di prestito registrata per la copia 0000003"));
    })) << RunScript(view, answerText).toString().toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickInPage(view, QStringLiteral("a[href=\"DVQ:LOANACTION=CANCEL\"]")));
    ASSERT_TRUE(WaitFor([&] { return qlcModule::StackLevel(frm.Stack()) == recordLevel; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::Record);
    EXPECT_EQ(server()->Requests().size(), requested);

    EXPECT_TRUE(closes.isEmpty());
    registry.LoanServers().Clear();
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
