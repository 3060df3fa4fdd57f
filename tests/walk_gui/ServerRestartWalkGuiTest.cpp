#include <gtest/gtest.h>

#include "PageStops.h"
#include "RemoteDemo.h"

namespace {

const QString kGone = QStringLiteral(
    "Il catalogo non risponde in questo momento. La pagina resta com'è: riprovare "
    "tra poco.");
const QString kBack = QStringLiteral("Il catalogo risponde di nuovo.");

// A workstation whose server is killed under it, while it shows a record and then a list: the
// reader reads in plain words that the catalogue does not answer, the screen stays as it was,
// the program never closes, and once the server listens again (on the same port) the status bar
// says so and the next action works.
TEST(ServerRestartWalkGuiTest, AServerRestartCostsTheReaderNothing) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoServer server;
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    DemoRun run(server.Port());
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-server-restart"));
    QRoveProgram program(run.CommandLine());
    ShownBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView* mainWindow = program.MainWindow();
    MainFrmView& main = *mainWindow;
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // A record of an author's hits.
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    ASSERT_GE(Top(main)->Browse().Keys, 2);
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    qlcRecord* record = &Top(main)->Record();
    const qint32 records = record->Records;
    const qint32 first = record->RecordNum;
    const QString shown = PageText(main);
    ASSERT_EQ(Panel(main, 2), QStringLiteral("Notizia 1 di %1").arg(records));
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();

    // The server goes; the next record cannot come.
    server.Kill();
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts, QStringList{kGone});
    QTest::qWait(300);
    ASSERT_TRUE(Until(&ShownBoxes::Answered)) << "the box was never answered";
    ASSERT_EQ(Top(main)->Action, ActionNo::Record);
    record = &Top(main)->Record();
    EXPECT_EQ(record->RecordNum, first);
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 1 di %1").arg(records));
    EXPECT_EQ(PageText(main), shown);
    EXPECT_TRUE(main.Logic().WatchingServer());
    log.Shot(frame, "record-server-gone");

    // It comes back: the status bar says so, and the next record comes.
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    ASSERT_TRUE(Until([&] { return Panel(main, 1) == kBack; }, 40000))
        << Panel(main, 1).toStdString();
    EXPECT_FALSE(main.Logic().WatchingServer());
    log.Shot(frame, "record-server-back");
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return record->RecordNum != first; }));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 2 di %1").arg(records));
    EXPECT_NE(PageText(main), shown);
    // What the status bar said of the record before is no news of this one.
    EXPECT_TRUE(Until([&] { return Panel(main, 1) != kBack; })) << Panel(main, 1).toStdString();

    // The titles, a page down, and the server gone again.
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    // The rows reached by Tab, as the reader reaches them.
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    ASSERT_TRUE(TabToWidget(main, x, rows)) << FocusAt(main).toStdString();
    const QString firstRow = RowLine(main, 1);
    server.Kill();
    boxes.texts.clear();
    ASSERT_TRUE(x.Key("Next"));
    ASSERT_TRUE(Until([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts, QStringList{kGone});
    QTest::qWait(300);
    ASSERT_TRUE(Until(&ShownBoxes::Answered)) << "the box was never answered";
    EXPECT_TRUE(RowsShown(main));
    EXPECT_EQ(RowLine(main, 1), firstRow);
    log.Shot(frame, "list-server-gone");

    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    ASSERT_TRUE(Until([&] { return Panel(main, 1) == kBack; }, 40000))
        << Panel(main, 1).toStdString();
    boxes.texts.clear();
    ASSERT_TRUE(x.Key("Next"));
    ASSERT_TRUE(Until([&] { return RowsShown(main) && RowLine(main, 1) != firstRow; }))
        << RowLine(main, 1).toStdString();
    log.Shot(frame, "list-server-back");
    // No box but the two that told the reader; the program never closed.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_NE(program.MainWindow(), nullptr);
    log.Print({});
}

// An English reader whose catalogue the server does not know by that name (the server's registry
// calls it otherwise): the server answers in its registry's words, and the reader reads in the
// box, in English, that the retrieval server has no such database, with nothing in Italian.
TEST(ServerRestartWalkGuiTest, AServersRefusalReachesAnEnglishReaderInEnglish) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    DemoServer server([](QJsonObject& root) {
        QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
        QJsonObject demo = databases[0].toObject();
        demo.insert(QStringLiteral("Name"), QStringLiteral("BRANCH"));
        databases[0] = demo;
        root.insert(QStringLiteral("Databases"), databases);
        QJsonArray users = root.value(QStringLiteral("Users")).toArray();
        for (auto&& entry : users) {
            QJsonObject user = entry.toObject();
            user.insert(QStringLiteral("Database"), QStringLiteral("BRANCH"));
            entry = user;
        }
        root.insert(QStringLiteral("Users"), users);
    });
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    DemoRun run(server.Port());
    ASSERT_TRUE(run.ready);
    {
        // The reader reads in English.
        QFile file(run.dir.filePath(QStringLiteral("registry.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray users = root.value(QStringLiteral("Users")).toArray();
        for (auto&& entry : users) {
            QJsonObject user = entry.toObject();
            user.insert(QStringLiteral("Language"), QStringLiteral("EN"));
            entry = user;
        }
        root.insert(QStringLiteral("Users"), users);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(file.write(QJsonDocument(root).toJson()), 0);
    }
    WalkLog log(WalkFolder() + QStringLiteral("-server-refusal"));
    QRoveProgram program(run.CommandLine());
    ShownBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView* mainWindow = program.MainWindow();
    MainFrmView& main = *mainWindow;
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    log.Shot(frame, "home-in-english");
    boxes.texts.clear();

    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return !boxes.texts.isEmpty(); }));
    QTest::qWait(300);
    ASSERT_TRUE(Until(&ShownBoxes::Answered)) << "the box was never answered";
    log.Shot(frame, "refusal-in-english");
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'\n').toStdString();
    const QString shown = boxes.texts.first();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("asked request 10000, answered with an error: The "
                                      "retrieval server has no database \"DEMO\".")))
        << shown.toStdString();
    for (const char* italian :
         {"Il server di ricerca", "ha risposto", "Definizione", "banca dati", "alla richiesta"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(italian))) << shown.toStdString();
    // The page stays, and the program goes on.
    EXPECT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    EXPECT_NE(program.MainWindow(), nullptr);
    log.Print({});
}

}  // namespace
