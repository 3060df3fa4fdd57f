#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <initializer_list>
#include <memory>

#include "browselist/BrowseFakes.h"
#include "client/browselist/BrowseOpeners.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "loans/LoanFixture.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;

namespace {

const QString kLoanCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);

// The application frame as the loans see it: its state in the frame's own properties, and the
// slots that set it.
class FakeFrame final : public QObject {
    Q_OBJECT

public:
    FakeFrame() { State(2); }
    void State(qint32 state) {
        setProperty("minimized", state == 1);
        setProperty("maximized", state == 2);
        setProperty("fullScreen", state == 3);
    }
    Q_INVOKABLE void showNormal() { shown.append(0), State(0); }
    Q_INVOKABLE void showMinimized() { shown.append(1), State(1); }
    Q_INVOKABLE void showMaximized() { shown.append(2), State(2); }
    Q_INVOKABLE void showFullScreen() { shown.append(3), State(3); }

    QList<qint32> shown;
};

QVariantList Field(const QString& id, const QString& value) {
    return QVariantList{id, value};
}

// The demo session with a scripted server in place of the demo's, attached at log-on, and the
// main window at its first page. The top frame stands in for the record view of demo record 1,
// which the tests open themselves.
class MainFrmLoanActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(kLoanCatalog + QStringLiteral("/DEMOREC.DBR")))
            GTEST_SKIP() << "no demo catalogue";
        ASSERT_NO_FATAL_FAILURE(DemoReaderLogon(registry, kLoanCatalog));
        ASSERT_FALSE(factory.Register(QStringLiteral("QROVE.DemoLoans"), [this] {
            auto fake = std::make_unique<FakeLoanServer>(&calls);
            fake->OpenRaises = openRaises;
            server = fake.get();
            return fake;
        }));
        settings.SetTempDir(temp.path());
        globals.Settings = &settings;
        LoanGlobalsSet(globals, registry, factory, boxes, errors);
        QString failures, added, loadLog;
        ASSERT_FALSE(qlcModule::LoanServerLoadAll(globals.Loans, failures, added, loadLog))
            << failures.toStdString();
        ASSERT_NE(server, nullptr);
        frm = std::make_unique<MainFrm>(globals, window);
        // The record view's command table routes the record frame's commands.
        browse = std::make_unique<MainFrmBrowse>(*frm, view);
        browseOpeners = std::make_unique<BrowseOpeners>(*frm, *browse);
        frm->SetOpeners(browseOpeners.get());
        ASSERT_EQ(frm->StartSession(), 0) << Utility::LastErrorText().toStdString();
        openers = browseOpeners.get();
    }
    void TearDown() override {
        globals.Frame = nullptr;
        if (frm)
            frm->SetOpeners(nullptr);
        registry.LoanServers().Clear();
        Utility::SetMessageBoxHandler({});
        Utility::ErrorClear();
    }

    qcliStack& top() { return *qlcModule::StackTop(frm->Stack()); }
    qlcRecord& openRecord() {
        top().Action = ActionNo::Record;
        qlcRecord& record = top().Record();
        std::shared_ptr<qlcRecord> inFrame(&record, [](qlcRecord*) {});
        qint32 format = 0;
        EXPECT_FALSE(qlcModule::RecordOpen(frm->Stack().Context, QStringLiteral("RECORDS"),
                                           qlcModule::RecordOpenNoSets, inFrame, {}, format))
            << Utility::LastErrorText().toStdString();
        EXPECT_FALSE(record.Read(1, 0)) << Utility::LastErrorText().toStdString();
        record.RecordFile = temp.filePath(QStringLiteral("record.htm"));
        return record;
    }
    void Click(const QString& link) {
        bool cancel = false;
        bool paneFlag = false;
        frm->BeforeNavigate(window.pane, link, cancel, paneFlag);
    }
    // The loan page's answer to the form script LOANACTION ran last.
    void AnswerPage(std::initializer_list<QVariantList> fields, qint32 frames = 0) {
        ASSERT_FALSE(window.pane.scripts.isEmpty());
        const auto answer = window.pane.scripts.takeLast().second;
        QVariantList pairs;
        for (const QVariantList& field : fields)
            pairs.append(QVariant(field));
        answer(QVariantMap{{QStringLiteral("frames"), frames},
                           {QStringLiteral("summary"), QStringLiteral("<p>Summary</p>")},
                           {QStringLiteral("fields"), pairs}});
    }
    // The application frame is `frame`, maximised, and the loan server minimises it while it
    // works.
    void ServerMinimisesTheFrame() {
        globals.Frame = &frame;
        globals.Loans.FrameEnable = [this](bool enabled) {
            if (!enabled)
                frame.State(1);
        };
    }
    QStringList actionCalls() const { return calls.filter(QStringLiteral("LoanAction(")); }
    KxRegSvr::TableDef& table() {
        return **registry.CurrentDatabase()->Tables.Item(QStringLiteral("RECORDS"));
    }

    QTemporaryDir temp;
    FakeFrame frame;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    Components::Factory factory;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    FakeBrowseView view;
    std::unique_ptr<MainFrmBrowse> browse;
    std::unique_ptr<BrowseOpeners> browseOpeners;
    MainFrmOpeners* openers = nullptr;
    FakeLoanServer* server = nullptr;  // owned by the session's loan servers
    bool openRaises = false;           // the servers made from now on cannot open
    QStringList calls;
    QStringList boxes;
    QStringList errors;
};

}  // namespace

// A post from a record view: the form's fields follow the argument, the summary and the answer
// page go in the bag, the record set is flushed and the answer opens as a view of its own; a
// second post from that view replaces its page in place.
TEST_F(MainFrmLoanActionTest, APostFromTheRecordOpensTheAnswerViewThenReplacesItsPage) {
    qlcRecord& record = openRecord();
    record.LoanVisible = true;
    server->ActionSets = {{QStringLiteral("MENU"), QStringLiteral("HOME")}};
    const size_t depth = frm->Stack().StackFrames.size();

    Click(QStringLiteral("DVQ:LOANACTION=RESERVE"));
    ASSERT_NO_FATAL_FAILURE(AnswerPage({Field(QStringLiteral("USER"), QStringLiteral("u1")),
                                        Field(QStringLiteral("PIN"), QStringLiteral("9"))},
                                       2));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(actionCalls(), QStringList{QStringLiteral("LoanAction(RESERVE::USER=u1::PIN=9)")});
    EXPECT_EQ(server->LastBag.Get(QStringLiteral("BOOKINFO"), {}).toString(),
              QStringLiteral("<p>Summary</p>"));
    // The page the server writes its answer into.
    const QString page = server->LastBag.Get(QStringLiteral("HTMLFILE"), {}).toString();
    EXPECT_TRUE(Utility::InsideFolder(page, temp.path())) << page.toStdString();
    EXPECT_TRUE(record.Flushed());
    EXPECT_FALSE(record.LoanVisible);
    ASSERT_EQ(frm->Stack().StackFrames.size(), depth + 1);
    EXPECT_EQ(top().Action, ActionNo::LoanAction);
    EXPECT_EQ(window.pane.Url(), QUrl::fromLocalFile(page));

    // From the answer view, once the server has written its page: the same page, in place,
    // with the tips page the server names.
    QFile written(page);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    server->ActionSets = {{QStringLiteral("TIPS"), QStringLiteral("INFO")}};
    window.pane.navigated = {QUrl::fromLocalFile(page)};
    window.tips.navigated.clear();
    Click(QStringLiteral("DVQ:LOANACTION=CONFIRM"));
    ASSERT_NO_FATAL_FAILURE(AnswerPage({}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(actionCalls().last(), QStringLiteral("LoanAction(CONFIRM)"));
    EXPECT_EQ(server->LastBag.Get(QStringLiteral("HTMLFILE"), {}).toString(), page);
    EXPECT_EQ(frm->Stack().StackFrames.size(), depth + 1);
    EXPECT_EQ(window.pane.navigated, QList<QUrl>(2, QUrl::fromLocalFile(page)));
    ASSERT_EQ(window.tips.navigated.size(), 1);
    EXPECT_TRUE(
        window.tips.navigated[0].toString().contains(QStringLiteral("info"), Qt::CaseInsensitive))
        << window.tips.navigated[0].toString().toStdString();
}

// Answer 1 goes back; a record view that showed its availability shows it again afterwards.
TEST_F(MainFrmLoanActionTest, AnswerOneQueuesBackAndOwnedWhenTheAvailabilityWasShown) {
    server->ActionAnswer = 1;
    Click(QStringLiteral("DVQ:LOANACTION=CANCEL"));
    ASSERT_NO_FATAL_FAILURE(AnswerPage({}));
    EXPECT_EQ(frm->ActionsQueued(), 1) << "BACK alone";

    openRecord();
    server->ActionAnswer = 0;
    ASSERT_FALSE(openers->RecordLoan(false));
    ASSERT_TRUE(openers->LoanOwned()) << Utility::LastErrorText().toStdString();
    server->ActionAnswer = 1;
    Click(QStringLiteral("DVQ:LOANACTION=CANCEL"));
    ASSERT_NO_FATAL_FAILURE(AnswerPage({}));
    EXPECT_EQ(frm->ActionsQueued(), 3) << "BACK, then OWNED";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// "::" in a field would post fields of the reader's own making: nothing is posted, and the
// text appears nowhere.
TEST_F(MainFrmLoanActionTest, AFieldHoldingTheSeparatorIsNotPosted) {
    Click(QStringLiteral("DVQ:LOANACTION=RESERVE"));
    ASSERT_NO_FATAL_FAILURE(
        AnswerPage({Field(QStringLiteral("USER"), QStringLiteral("u1::LIBRARY=ALL"))}));
    EXPECT_TRUE(actionCalls().isEmpty()) << actionCalls().join(u' ').toStdString();
    ASSERT_FALSE((errors + boxes).isEmpty()) << "the failure takes the critical-error path";
    for (const QString& text : errors + boxes)
        EXPECT_FALSE(text.contains(QStringLiteral("LIBRARY=ALL"))) << text.toStdString();
}

// Without an active server the reader is told and nothing else happens.
TEST_F(MainFrmLoanActionTest, WithoutAServerThePostStopsAfterTheMessage) {
    Click(QStringLiteral("DVQ:LOANQUIT"));
    const size_t depth = frm->Stack().StackFrames.size();
    Click(QStringLiteral("DVQ:LOANACTION=RESERVE"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("28652=LOA NOTENABLED MSG")});
    EXPECT_TRUE(window.pane.scripts.isEmpty());
    EXPECT_EQ(frm->Stack().StackFrames.size(), depth);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The record view's OWNED shows and hides the availability; the table's loan tips page
// follows it in the tips pane, and the record's own comes back on hiding.
TEST_F(MainFrmLoanActionTest, OwnedTogglesTheAvailabilityWithItsTipsPage) {
    qlcRecord& record = openRecord();
    table().LoanTips = QStringLiteral("INFO");
    frm->FormFlags |= MainFrmLayout::TipsPane;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OWNED"), {}, false), 0);
    EXPECT_TRUE(record.LoanVisible) << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(openers->LoanOwned());
    EXPECT_EQ(window.pane.Url(), QUrl::fromLocalFile(record.FrameFile));
    ASSERT_FALSE(window.tips.navigated.isEmpty());
    EXPECT_TRUE(window.tips.navigated.last().toString().contains(QStringLiteral("info"),
                                                                 Qt::CaseInsensitive))
        << window.tips.navigated.last().toString().toStdString();

    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OWNED"), {}, false), 0);
    EXPECT_FALSE(record.LoanVisible);
    EXPECT_FALSE(openers->LoanOwned());
    EXPECT_EQ(window.pane.Url(), QUrl::fromLocalFile(record.RecordFile));
    EXPECT_TRUE(window.tips.navigated.last().toString().contains(QStringLiteral("tips"),
                                                                 Qt::CaseInsensitive))
        << window.tips.navigated.last().toString().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The same tips page for both states leaves the tips pane alone.
TEST_F(MainFrmLoanActionTest, TheSameTipsPageForBothStatesLeavesTheTipsPaneAlone) {
    qlcRecord& record = openRecord();
    table().LoanTips = table().TipsName;
    frm->FormFlags |= MainFrmLayout::TipsPane;
    window.tips.navigated.clear();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OWNED"), {}, false), 0);
    ASSERT_TRUE(record.LoanVisible);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("OWNED"), {}, false), 0);
    EXPECT_TRUE(window.tips.navigated.isEmpty());
}

// A loan server that changes the frame's window state while it works gives it back.
TEST_F(MainFrmLoanActionTest, LoanShowGivesTheFrameItsWindowStateBack) {
    ServerMinimisesTheFrame();
    Click(QStringLiteral("DVQ:LOANSHOW=x"));
    EXPECT_EQ(frame.shown, QList<qint32>{2});
    EXPECT_TRUE(frame.property("maximized").toBool());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A loan request from an availability link: the reader reads the server's answer, and the
// frame gets back the window state the server changed while it worked.
TEST_F(MainFrmLoanActionTest, ALoanRequestShowsTheServersAnswerAndPutsTheFrameBack) {
    openRecord();
    ServerMinimisesTheFrame();
    server->Reply = QStringLiteral("La copia 0000002 non puo essere prestata.");
    Click(QStringLiteral("DVQ:LOANIC=1,1"));
    EXPECT_TRUE(calls.filter(QStringLiteral("LoanExecute(")).size() == 1)
        << calls.join(u' ').toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("La copia 0000002 non puo essere prestata.")))
        << boxes.join(u'|').toStdString();
    EXPECT_EQ(frame.shown, QList<qint32>{2});
    EXPECT_TRUE(frame.property("maximized").toBool());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The first page again (an idle return): no view shows its availability any more, so a later
// answer 1 goes back without asking the view below for its availability.
TEST_F(MainFrmLoanActionTest, TheFirstStepForgetsTheAvailabilityShown) {
    openRecord();
    ASSERT_FALSE(openers->RecordLoan(false));
    ASSERT_TRUE(openers->LoanOwned()) << Utility::LastErrorText().toStdString();
    ASSERT_FALSE(frm->FirstStep()) << Utility::LastErrorText().toStdString();
    EXPECT_FALSE(openers->LoanOwned());
    server->ActionAnswer = 1;
    const qint32 queued = frm->ActionsQueued();
    Click(QStringLiteral("DVQ:LOANACTION=CANCEL"));
    ASSERT_NO_FATAL_FAILURE(AnswerPage({}));
    EXPECT_EQ(frm->ActionsQueued(), queued + 1) << "BACK alone";
}

// The administration's loan choices: every server let go, then attached again.
TEST_F(MainFrmLoanActionTest, TheAdministrationLetsTheServersGoAndAttachesThemAgain) {
    qint32 flags = 0;
    openers->LoanServersClear();
    EXPECT_FALSE(qlcModule::LoanIsActive(globals.Loans, {}, flags));
    EXPECT_TRUE(calls.contains(QStringLiteral("ShutDown()")));
    ASSERT_FALSE(openers->LoanServersReload());
    EXPECT_TRUE(qlcModule::LoanIsActive(globals.Loans, {}, flags));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // A server that cannot open is shown to the reader, and the command still succeeds.
    openers->LoanServersClear();
    openRaises = true;
    EXPECT_FALSE(openers->LoanServersReload());
    EXPECT_FALSE(qlcModule::LoanIsActive(globals.Loans, {}, flags));
    EXPECT_EQ(errors.size() + boxes.size(), 1);
}

#include "MainFrmLoanActionTest.moc"
