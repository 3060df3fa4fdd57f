#include <gtest/gtest.h>

#include "PageStops.h"
#include "WalkHarness.h"

namespace {

// Chooses format `digit` in the record's format chooser, as the reader does: the chooser takes
// the keyboard as it shows, and the digit's key goes to it through the X server `x`. The chooser
// is one window shown again, so each choice watches for it afresh.
void ChooseFormat(MainFrmView& main, XServerInput& x, WalkLog& log, QWidget& frame,
                  const char* digit, const char* step) {
    BoxAnswers boxes;
    boxes.Then([&, digit, step](QWidget& chooser) {
        ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &chooser; }))
            << FocusAt(main).toStdString();
        log.Shot(frame, step);
        ASSERT_TRUE(x.Key(digit));
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
    ASSERT_TRUE(Until([&] { return boxes.Done(); }));
}

// The text the reader sees in frame `name` of the page shown.
QString FormatFrameText(MainFrmView& main, const char* name) {
    return PageCall(
               main,
               QStringLiteral("var f=window.frames[a];return f&&f.document&&f.document.body&&"
                              "f.document.readyState=='complete'?f.document.body.innerText:'';"),
               QLatin1String(name))
        .toString();
}

// The citation card's text, once the server's card is on the page.
QString CitationShown(MainFrmView& main) {
    if (!Until([&] {
            return PageValue(main,
                             QStringLiteral("document.querySelectorAll('div.citation').length"))
                       .toInt() == 1;
        }))
        return {};
    return PageValue(main, QStringLiteral("document.querySelector('div.citation').innerText"))
        .toString();
}

}  // namespace

// The record as a citation card, written by the demo's format server (a plug-in the program
// loads as a library's own would be), and the record beside its copies in a frameset. Pictures
// in the walk's folder "-formats".
TEST(FormatsWalkGuiTest, TheCitationCardAndTheRecordBesideItsCopies) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-formats"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();

    // Calvino's records, and the first of them.
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    qlcRecord* record = &Top(main)->Record();
    const QString reader = PageText(main);
    // The record's title, as the reader's format shows it in its first area.
    QString title;
    for (qint32 i = 1; i <= record->FieldsCount() && title.isEmpty(); ++i) {
        if (record->FieldTag(i) == 101)
            title = QString::fromLatin1(record->FieldValue(i)).section(u'/', 0, 0).trimmed();
    }
    ASSERT_FALSE(title.isEmpty());
    log.Shot(frame, "record");

    // The citation: the server's card in place of the table of the reader's record: the author
    // first, then the areas in one paragraph with the title, no caption of the built-in layout.
    ASSERT_NO_FATAL_FAILURE(ChooseFormat(main, x, log, frame, "4", "chooser"));
    ASSERT_TRUE(Until([&] { return record->Format == 4; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(RecordShown(main));
    const QString card = CitationShown(main);
    EXPECT_TRUE(card.startsWith(QStringLiteral("Calvino, Italo"))) << card.toStdString();
    EXPECT_TRUE(card.contains(title)) << card.toStdString();
    EXPECT_TRUE(card.contains(QStringLiteral(". - "))) << card.toStdString();
    EXPECT_FALSE(card.contains(QStringLiteral("Titolo e responsabilità"))) << card.toStdString();
    EXPECT_NE(PageText(main), reader);
    log.Shot(frame, "citation");

    // The next record keeps the format, and the server its one object.
    const qint32 first = record->RecordNum;
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return record->RecordNum != first; }));
    ASSERT_TRUE(RecordShown(main));
    const QString next = CitationShown(main);
    EXPECT_TRUE(next.startsWith(QStringLiteral("Calvino, Italo"))) << next.toStdString();
    EXPECT_NE(next, card);
    EXPECT_EQ(program.Globals().FormatServers.Count(), 1);
    log.Shot(frame, "citation-next");

    // The record beside its copies: the reader's record in the left frame, the record's source,
    // electronic location and copies in the right one.
    ASSERT_NO_FATAL_FAILURE(ChooseFormat(main, x, log, frame, "5", "chooser-frames"));
    ASSERT_TRUE(Until([&] { return record->Format == 5; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Until([&] {
        return record->HasFrame && !record->FrameFile.isEmpty() && !main.Pane().Busy() &&
               main.Pane().url().toLocalFile() == record->FrameFile;
    })) << main.Pane().url().toString().toStdString();
    QString left;
    QString right;
    ASSERT_TRUE(Until([&] {
        left = FormatFrameText(main, "RECORD");
        right = FormatFrameText(main, "IMAGE");
        return !left.isEmpty() && !right.isEmpty();
    })) << PageText(main).toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("Titolo e responsabilità"))) << left.toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("Calvino"))) << left.toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral("Collocazione"))) << left.toStdString();
    EXPECT_TRUE(right.startsWith(QStringLiteral("Fonte della notizia"))) << right.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("Collocazione"))) << right.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("Inventario"))) << right.toStdString();
    EXPECT_FALSE(right.contains(QStringLiteral("Titolo e responsabilità"))) << right.toStdString();
    log.Shot(frame, "frames");

    // Back to the reader's record, on one page again.
    ASSERT_NO_FATAL_FAILURE(ChooseFormat(main, x, log, frame, "1", "chooser-last"));
    ASSERT_TRUE(Until([&] { return record->Format == 1; }));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_FALSE(record->HasFrame);
    const QString again = PageText(main);
    EXPECT_TRUE(again.contains(QStringLiteral("Titolo e responsabilità"))) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("Collocazione"))) << again.toStdString();
    log.Shot(frame, "record-again");
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
