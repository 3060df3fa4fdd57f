#include <gtest/gtest.h>

#include "WalkHarness.h"

namespace {

// Chooses format `digit` in the record's format chooser, as the reader does.
void ChooseFormat(MainFrmView& main, BoxAnswers& boxes, WalkLog& log, QWidget& frame, Qt::Key digit,
                  const char* step) {
    boxes.Then([&, digit, step](QWidget& chooser) {
        log.Shot(frame, step);
        QTest::keyClick(&chooser, digit);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
    ASSERT_TRUE(Until([&] { return boxes.Done(); }));
}

}  // namespace

// The record as a citation card, written by the demo's format server: a plug-in the program
// loads as a library's own would be. Pictures in the walk's folder "-formats".
TEST(FormatsWalkGuiTest, TheRecordAsACitationFromTheFormatServer) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-formats"));
    QRoveProgram program(run.CommandLine());
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
    {
        LoginTypist typist;
        ASSERT_TRUE(program.Start());
    }
    MDIFrmView& frame = program.Frame();
    ASSERT_NE(program.MainWindow(), nullptr);
    MainFrmView& main = *program.MainWindow();
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // Calvino's records, and the first of them.
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    qlcRecord* record = &Top(main)->Record();
    const QString reader = PageText(main);
    log.Shot(frame, "record");

    // The citation: the server's card in place of the table of the reader's record, the
    // heading first, the areas in one paragraph, no caption of the built-in layout.
    BoxAnswers boxes;
    ASSERT_NO_FATAL_FAILURE(ChooseFormat(main, boxes, log, frame, Qt::Key_4, "chooser"));
    ASSERT_TRUE(Until([&] { return record->Format == 4; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(RecordShown(main));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.querySelectorAll('div.citation').length"))
                   .toInt() == 1;
    })) << PageText(main).toStdString();
    const QString card = PageText(main);
    EXPECT_TRUE(card.startsWith(QStringLiteral("Calvino"))) << card.toStdString();
    EXPECT_TRUE(card.contains(QStringLiteral(". - "))) << card.toStdString();
    EXPECT_FALSE(card.contains(QStringLiteral("Titolo e responsabilità"))) << card.toStdString();
    EXPECT_NE(card, reader);
    log.Shot(frame, "citation");

    // The next record keeps the format, and the server its one object.
    const qint32 first = record->RecordNum;
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return record->RecordNum != first; }));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.querySelectorAll('div.citation').length"))
                   .toInt() == 1;
    }));
    EXPECT_EQ(program.Globals().FormatServers.Count(), 1);
    log.Shot(frame, "citation-next");

    // Back to the reader's record.
    ASSERT_NO_FATAL_FAILURE(ChooseFormat(main, boxes, log, frame, Qt::Key_1, "chooser-last"));
    ASSERT_TRUE(Until([&] { return record->Format == 1; }));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_TRUE(PageText(main).contains(QStringLiteral("Titolo e responsabilità")));
    log.Shot(frame, "record-again");
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
