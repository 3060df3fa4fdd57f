// The road of a library whose loan service hangs: the availability asked from a record waits no
// longer than the loan calls' limit, the reader is told that the loan service does not answer,
// and the record stays, the program usable.
#include <gtest/gtest.h>

#include "WalkHarness.h"
#include "client/loans/LoanCallRunner.h"

namespace {

// The demo of `run` with its catalogue's loans served by the plug-in that never answers.
bool HangingLoans(const DemoRun& run) {
    QFile file(run.dir.filePath(QStringLiteral("registry.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
    QJsonObject demo = databases[0].toObject();
    demo.insert(QStringLiteral("LoanServer"), QStringLiteral("QROVE.HangingLoans;VERSION=2"));
    databases[0] = demo;
    root.insert(QStringLiteral("Databases"), databases);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(root).toJson()) > 0;
}

TEST(LoanNoAnswerWalkTest, AHangingLoanServiceIsToldAndTheRecordStays) {
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    ASSERT_TRUE(HangingLoans(run));
    WalkLog log(WalkFolder() + QStringLiteral("/loan-no-answer"));
    LoanCallRunner::SetTimeLimit(1500);
    QRoveProgram program(run.CommandLine());
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // A record, from a search.
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    qlcRecord* record = &Top(main)->Record();
    const qint32 shown = record->RecordNum;
    log.Shot(frame, "record");

    // The availability: the server never answers; after the limit the reader is told so.
    BoxAnswers boxes;
    QString told;
    boxes.Then([&](QWidget& box) {
        told = BoxText(box);
        log.Shot(frame, "no-answer");
        PressBoxButton(box, QDialogButtonBox::AcceptRole);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !told.isEmpty(); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Il servizio prestiti non risponde")))
        << told.toStdString();

    // The reader is where they were, and the program goes on: the next record comes up.
    ASSERT_TRUE(RecordShown(main));
    EXPECT_EQ(Top(main)->Record().RecordNum, shown);
    EXPECT_FALSE(Top(main)->Record().LoanVisible);
    log.Shot(frame, "record-kept");
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return Top(main)->Record().RecordNum != shown; }));
    ASSERT_TRUE(RecordShown(main));
    log.Shot(frame, "next-record");

    // Asked again, the retired service says at once that loans are not active.
    boxes.Then([&](QWidget& box) {
        told = BoxText(box);
        PressBoxButton(box, QDialogButtonBox::AcceptRole);
    });
    told.clear();
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !told.isEmpty(); }, 5000));
    EXPECT_TRUE(told.contains(QStringLiteral("non è attivo"))) << told.toStdString();
    ASSERT_TRUE(RecordShown(main));
    LoanCallRunner::SetTimeLimit(0);
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
