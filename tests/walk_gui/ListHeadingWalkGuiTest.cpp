// The reader's lists open with a line that says what they hold: a search's list says the search
// in words and the records it found, an index its name and its entries, in the reader's language;
// the line goes with the list (not over a record) and comes back with it.
#include <gtest/gtest.h>

#include <QLabel>

#include "WalkHarness.h"

namespace {

QString Heading(MainFrmView& main) {
    return main.ListHeading().isVisible() ? main.ListHeading().text() : QString();
}

// The heading sits above the rows, across them, the rows right below it.
void ExpectAboveTheRows(MainFrmView& main) {
    const QRect heading = main.ListHeading().geometry();
    const QRect rows = MainWindowParts::Of(main).BrowseList().Rows().geometry();
    EXPECT_EQ(heading.bottom() + 1, rows.top());
    EXPECT_LE(heading.left(), rows.left());
    EXPECT_GE(heading.right(), rows.right());
}

}  // namespace

TEST(ListHeadingWalkGuiTest, AListSaysWhatItHoldsInTheReadersLanguage) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-heading"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();
    EXPECT_EQ(Heading(main), QString());

    // A search: the heading says it in words, with the records found.
    ASSERT_NO_FATAL_FAILURE(
        SearchAuthor(main, QStringLiteral("Calvino"), QStringLiteral("pages/it/")));
    const qint32 calvino = Top(main)->Browse().Keys;
    ASSERT_GE(calvino, 2);
    const QString search =
        QStringLiteral("Ricerca: autore inizia con Calvino — %1 notizie").arg(calvino);
    ASSERT_TRUE(Until([&] { return Heading(main) == search; })) << Heading(main).toStdString();
    ExpectAboveTheRows(main);
    EXPECT_EQ(main.ListHeading().accessibleName(), search);
    log.Shot(frame, "it-search-list");

    // Over a record it is gone; back on the list it is there again.
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_FALSE(main.ListHeading().isVisible());
    log.Shot(frame, "it-record-no-heading");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    EXPECT_EQ(Heading(main), search);
    ExpectAboveTheRows(main);
    log.Shot(frame, "it-back-on-the-list");

    // An index browsed from the first page: its name and its entries.
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(Heading(main), QString());
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=AUTHORS\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    const QString authors = QStringLiteral("Indice: Autori — %1 voci")
                                .arg(QLocale(QLocale::Italian).toString(Top(main)->Browse().Keys));
    EXPECT_EQ(Heading(main), authors);
    ExpectAboveTheRows(main);
    log.Shot(frame, "it-index");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // In English the same search says so in English.
    BoxAnswers boxes;
    boxes.Then([&](QWidget& shown) { PressBoxButton(shown, QDialogButtonBox::AcceptRole); });
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(Until([&] { return boxes.Done(); }));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    ASSERT_NO_FATAL_FAILURE(
        SearchAuthor(main, QStringLiteral("Calvino"), QStringLiteral("pages/en/")));
    const QString english =
        QStringLiteral("Search: author begins with Calvino — %1 records").arg(calvino);
    ASSERT_TRUE(Until([&] { return Heading(main) == english; })) << Heading(main).toStdString();
    log.Shot(frame, "en-search-list");
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=AUTHORS\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    EXPECT_EQ(Heading(main),
              QStringLiteral("Index: Authors — %1 entries")
                  .arg(QLocale(QLocale::English).toString(Top(main)->Browse().Keys)));
    log.Shot(frame, "en-index");

    // Leaving with the exit password.
    boxes.Then([](QWidget& asked) { TypePasswordAndEnter(asked, QStringLiteral("esci")); });
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !program.Registry().LoggedOn(); }));
    log.Print({});
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
