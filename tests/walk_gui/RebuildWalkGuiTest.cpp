// The catalogue is rebuilt while a reader has a list of hits on screen: opening a hit then tells
// the reader that the catalogue was renewed and puts them on the search page, never on a record
// of the new catalogue; the search that follows reads the new one.
#include <gtest/gtest.h>

#include "WalkHarness.h"
#include "mkcatalog/DemoCatalogRun.h"
#include "platform/rtx/IniStore.h"

namespace {

const QString kRenewed = QStringLiteral("Il catalogo è stato rinnovato: ripetere la ricerca.");

// Starts `program` with the reader logged on and searches Calvino's books from the home page:
// the list of hits on screen.
void StartWithHits(QRoveProgram& program, MainFrmView*& mainWindow) {
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    mainWindow = program.MainWindow();
    ASSERT_TRUE(Shows(*mainWindow, QStringLiteral("pages/it/home.htm")));
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(*mainWindow, QStringLiteral("Calvino")));
}

}  // namespace

TEST(RebuildWalkGuiTest, ARebuildUnderAListOfHitsSendsTheReaderToSearchAgain) {
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    // A scratch copy of the demo catalogue that the builder made, as the program's data.
    QTemporaryDir data;
    const QString catalog = data.filePath(QStringLiteral("demo/catalog"));
    QString error;
    ASSERT_TRUE(QDir().mkpath(catalog));
    ASSERT_TRUE(RunDemoCatalogBuild(catalog, 1, error)) << error.toStdString();
    DemoRun run;
    ASSERT_TRUE(run.ready);
    KxRtxOle::IniStore ini(run.dir.filePath(QStringLiteral("SORBELA.INI")));
    ASSERT_FALSE(ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), data.path()));

    WalkLog log(WalkFolder() + QStringLiteral("-rebuild"));
    QRoveProgram program(run.CommandLine());
    // The boxes the reader is shown, in turn.
    ShownBoxes boxes;
    const QStringList& told = boxes.texts;
    MainFrmView* mainWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithHits(program, mainWindow));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *mainWindow;
    // A list of hits on screen.
    const qint32 hits = Top(main)->Browse().Keys;
    ASSERT_GE(hits, 2);
    log.Shot(frame, "hits");

    // The catalogue is rebuilt (its records twice over); the reader opens hit 1.
    ASSERT_TRUE(RunDemoCatalogBuild(catalog, 2, error)) << error.toStdString();
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(Until([&] { return !told.isEmpty(); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(told, QStringList{kRenewed});
    ASSERT_TRUE(Until(&ShownBoxes::Answered)) << "the box was never answered";
    // On the search page, no record of either catalogue.
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] { return Top(main) != nullptr && Top(main)->Action == ActionNo::Query; }))
        << Top(main)->Action;
    EXPECT_FALSE(RowsShown(main));
    EXPECT_NE(program.MainWindow(), nullptr);
    log.Shot(frame, "search-again");

    // The search again reads the new catalogue: twice the hits, and hit 1 opens.
    boxes.texts.clear();
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    if (PageValue(main, "document.getElementsByName('FV02')[0].value").toString().isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    }
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top(main)->Browse().Keys, 2 * hits);
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 1 di %1").arg(2 * hits));
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    log.Shot(frame, "record-of-the-new-catalogue");

    KxRtxOle::Utility::SetMessageBoxHandler({});
    program.Frame().Unload();
}

namespace {

// The demo's retrieval server over the catalogues of `dataDir`, keeping a replaced generation
// for `hold` seconds.
class RebuiltCatalogServer final {
public:
    RebuiltCatalogServer(const QString& dataDir, const QString& hold) : hold_(hold) {
        KxRtxOle::IniStore ini(dir_.filePath(QStringLiteral("server.ini")));
        ready_ = !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"),
                               QStringLiteral("lettore,lettore<@>" QR_SOURCE_DIR
                                              "/demo/registry/registry.json")) &&
                 !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), dataDir);
    }
    bool Start(QString& error) {
        return ready_ &&
               server_.Start(
                   {QStringLiteral("--ini"), dir_.filePath(QStringLiteral("server.ini")),
                    QStringLiteral("--files"), QStringLiteral(QR_SOURCE_DIR "/demo/registry"),
                    QStringLiteral("--generation-hold"), hold_},
                   error);
    }
    quint16 Port() const { return server_.Port(); }

private:
    QTemporaryDir dir_;
    QrServeProcess server_;
    QString hold_;
    bool ready_ = false;
};

}  // namespace

// The same over the retrieval server: within the hold time the reader's session still reads its
// own catalogue; past it, opening a hit tells the reader and puts them on the search page.
TEST(RebuildWalkGuiTest, ARebuildUnderARemoteListOfHitsSendsTheReaderToSearchAgain) {
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    QTemporaryDir data;
    const QString catalog = data.filePath(QStringLiteral("demo/catalog"));
    QString error;
    ASSERT_TRUE(QDir().mkpath(catalog));
    ASSERT_TRUE(RunDemoCatalogBuild(catalog, 1, error)) << error.toStdString();
    RebuiltCatalogServer server(data.path(), QStringLiteral("0.3"));
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    DemoRun run(server.Port());
    ASSERT_TRUE(run.ready);

    WalkLog log(WalkFolder() + QStringLiteral("-rebuild-remote"));
    QRoveProgram program(run.CommandLine());
    // The boxes the reader is shown, in turn.
    ShownBoxes boxes;
    const QStringList& told = boxes.texts;
    MainFrmView* mainWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithHits(program, mainWindow));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *mainWindow;
    ASSERT_GE(Top(main)->Browse().Keys, 2);
    log.Shot(frame, "hits");

    ASSERT_TRUE(RunDemoCatalogBuild(catalog, 2, error)) << error.toStdString();
    // Past the server's hold time of the old catalogue.
    QTest::qWait(1000);
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(Until([&] { return !told.isEmpty(); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(told, QStringList{kRenewed});
    ASSERT_TRUE(Until(&ShownBoxes::Answered)) << "the box was never answered";
    ASSERT_TRUE(Until([&] { return Top(main) != nullptr && Top(main)->Action == ActionNo::Query; }))
        << Top(main)->Action;
    ASSERT_TRUE(Shows(main, QStringLiteral("query.htm")));
    EXPECT_FALSE(RowsShown(main));
    log.Shot(frame, "search-again");

    KxRtxOle::Utility::SetMessageBoxHandler({});
    program.Frame().Unload();
}

// A reader at work reaches a rebuilt catalogue without being told anything, however long the
// server holds the old one: a new search from the search page below their list, and their next
// search from the home page, read the new catalogue.
TEST(RebuildWalkGuiTest, ARemoteReaderReachesTheRebuiltCatalogueAtTheirNextSearch) {
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    QTemporaryDir data;
    const QString catalog = data.filePath(QStringLiteral("demo/catalog"));
    QString error;
    ASSERT_TRUE(QDir().mkpath(catalog));
    ASSERT_TRUE(RunDemoCatalogBuild(catalog, 1, error)) << error.toStdString();
    RebuiltCatalogServer server(data.path(), QStringLiteral("600"));
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    DemoRun run(server.Port());
    ASSERT_TRUE(run.ready);

    WalkLog log(WalkFolder() + QStringLiteral("-rebuild-reached"));
    QRoveProgram program(run.CommandLine());
    // The boxes the reader is shown, in turn.
    ShownBoxes boxes;
    const QStringList& told = boxes.texts;
    MainFrmView* mainWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithHits(program, mainWindow));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *mainWindow;
    const qint32 hits = Top(main)->Browse().Keys;
    ASSERT_GE(hits, 2);

    // Rebuilt while the list is on screen; back on the search page, the reader searches anew.
    ASSERT_TRUE(RunDemoCatalogBuild(catalog, 2, error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(Press(main, "BACK"));
    ASSERT_TRUE(Until([&] { return Top(main) != nullptr && Top(main)->Action == ActionNo::Query; }))
        << Top(main)->Action;
    ASSERT_TRUE(Shows(main, QStringLiteral("query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    if (PageValue(main, "document.getElementsByName('FV02')[0].value").toString().isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    }
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main) && Top(main)->Browse().Keys != hits; }))
        << Top(main)->Browse().Keys;
    EXPECT_EQ(Top(main)->Browse().Keys, 2 * hits);
    log.Shot(frame, "hits-of-the-new-catalogue");

    // Rebuilt again under a record; the reader goes home and searches again.
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(RunDemoCatalogBuild(catalog, 3, error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    EXPECT_EQ(Top(main)->Browse().Keys, 3 * hits);
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 1 di %1").arg(3 * hits));
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    log.Shot(frame, "record-of-the-third-catalogue");

    KxRtxOle::Utility::SetMessageBoxHandler({});
    program.Frame().Unload();
}
