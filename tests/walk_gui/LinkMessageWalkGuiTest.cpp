// The reader follows a record's link that leads to no other record: the status bar says so on
// that record only, and the record comes back with the series as text, no longer a link.
#include <gtest/gtest.h>

#include "ReaderKeys.h"
#include "WalkHarness.h"

namespace {

// The links of the record page to the record's series "I coralli".
qint32 SeriesLinks(MainFrmView& main) {
    return PageValue(main, QStringLiteral("(function(){var n=0;for(const a of document.links)"
                                          "if(a.textContent.indexOf('I coralli')>=0&&"
                                          "a.getAttribute('href').indexOf('DVQ:LINK=')==0)n++;"
                                          "return n;})()"))
        .toInt();
}

QString SeriesLink(MainFrmView& main) {
    return PageValue(main, QStringLiteral("(function(){for(const a of document.links)"
                                          "if(a.textContent.indexOf('I coralli')>=0)"
                                          "return a.getAttribute('href');return '';})()"))
        .toString();
}

}  // namespace

// "Il barone rampante" is the demo's only record of its series.
TEST(LinkMessageWalkGuiTest, AMessageStaysWithItsRecordAndTheDeadLinkIsText) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-links"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();

    // Calvino's records, and the one of the series.
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    qint32 row = 0;
    for (qint32 i = 1; i <= Top(main)->Browse().KeyList.Count() && row == 0; ++i) {
        if (RowLine(main, i).contains(QStringLiteral("Il barone rampante")))
            row = i;
    }
    ASSERT_GT(row, 0);
    ClickRow(main, RowText(main, row));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    qlcRecord& record = Top(main)->Record();
    const qint32 barone = record.RecordNum;

    // The full format shows the series as a link of its own: its number typed on the chooser,
    // which takes the keyboard when it comes (one that never gets it is closed, and the walk
    // fails).
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    BoxAnswers boxes;
    boxes.Then([&](QWidget& chooser) { PressWhenItHasKeyboard(x, chooser, Qt::Key_2); });
    ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && record.Format == 2; }, kReaderKeyboardWaitMs));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_TRUE(Until([&] { return SeriesLinks(main) == 1; })) << PageText(main).toStdString();

    // Followed: nowhere else to go, and the status bar says so; the record comes back.
    const QString link = SeriesLink(main);
    const QString nowhere = QStringLiteral("Non ci sono altri legami oltre a questa notizia.");
    ClickOnPage(main, QStringLiteral("a[href=\"%1\"]").arg(link));
    ASSERT_TRUE(Until([&] { return Panel(main, 1) == nowhere; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(RecordShown(main));
    EXPECT_EQ(Top(main)->Record().RecordNum, barone);
    // The series is there, no longer a link.
    ASSERT_TRUE(Until([&] {
        return SeriesLinks(main) == 0 && PageText(main).contains(QStringLiteral("I coralli"));
    })) << PageText(main).toStdString();
    log.Shot(frame, "link-nowhere");

    // The next record has no such message, nor the first one again.
    const bool last = Top(main)->Record().RecordCount >= Top(main)->Record().Records;
    ASSERT_NO_FATAL_FAILURE(Press(main, last ? "PREVREC" : "NEXTREC"));
    ASSERT_TRUE(Until([&] { return Top(main)->Record().RecordNum != barone; }));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_EQ(Panel(main, 1), QString());
    log.Shot(frame, "next-record-no-message");
    ASSERT_NO_FATAL_FAILURE(Press(main, last ? "NEXTREC" : "PREVREC"));
    ASSERT_TRUE(Until([&] { return Top(main)->Record().RecordNum == barone; }));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_EQ(Panel(main, 1), QString());
    // Its page written anew from the record, the link is there as the format writes it.
    ASSERT_TRUE(Until([&] { return SeriesLinks(main) == 1; })) << PageText(main).toStdString();
    log.Shot(frame, "record-again-written-anew");
    // Nor the list.
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    EXPECT_EQ(Panel(main, 1), QString());
    log.Shot(frame, "list-no-message");

    // Leaving with the exit password.
    boxes.Then([](QWidget& asked) { TypePasswordAndEnter(asked, QStringLiteral("esci")); });
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !program.Registry().LoggedOn(); }));
    log.Print({});
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
