// A workstation whose retrieval server answers, now and then, with a reply that cannot be read,
// or closes the connection half way through one: a relay of the test's own between the two
// spoils the reply to one road at a time. Whatever the road, the reader reads in plain words in
// the session's language what happened, stays where they were with what they typed, and the
// same action works at once after.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "PageStops.h"
#include "RemoteDemo.h"
#include "remote/HostileRelay.h"

// Named apart: a unity build joins the walks' files, and their helpers with them.
namespace damagedreply {
namespace {

using Spoil = HostileRelay::Spoil;

constexpr qint32 kKeyLoad = 10001;
constexpr qint32 kQuery = 10002;
constexpr qint32 kRecordRead = 10003;
constexpr qint32 kTidsLoad = 10004;
constexpr qint32 kKeyLoadCache = 10005;
constexpr qint32 kKeySeek = 10006;
constexpr qint32 kFileDate = 1;
constexpr qint32 kFileGet = 2;
const QList<qint32> kListRows{kKeyLoad, kTidsLoad, kKeyLoadCache};

struct ReplyTexts {
    QString damaged;
    QString gone;
    QString back;
};

const ReplyTexts kItalianReplies{
    QStringLiteral("Il catalogo ha dato una risposta che non si può leggere. La pagina resta "
                   "com'è: riprovare tra poco."),
    QStringLiteral("Il catalogo non risponde in questo momento. La pagina resta com'è: riprovare "
                   "tra poco."),
    QStringLiteral("Il catalogo risponde di nuovo.")};
const ReplyTexts kEnglishReplies{
    QStringLiteral("The catalogue gave an answer that cannot be read. The page stays as it is: "
                   "try again shortly."),
    QStringLiteral("The catalogue does not answer at the moment. The page stays as it is: try "
                   "again shortly."),
    QStringLiteral("The catalogue answers again.")};

// The one box that the spoiled reply brought, once it has come; the boxes are emptied.
void ExpectToldOnce(ShownBoxes& boxes, const HostileRelay& relay, const QString& told) {
    ASSERT_TRUE(Until([&] { return !boxes.texts.isEmpty(); }))
        << "spoiled: " << relay.Spoiled() << " "
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_NE(relay.Spoiled(), 0);
    // A second box would come at once: the road is given the time to bring one.
    QTest::qWait(300);
    EXPECT_EQ(boxes.texts, QStringList{told});
    ASSERT_TRUE(Until(&ShownBoxes::Answered)) << "the box was never answered";
    boxes.texts.clear();
}

// The search page of `folder`, fetched from the server and kept; a spoiled date of it leaves the
// copy kept to serve, and the reader reads nothing of it.
void OpenSearchPage(MainFrmView& main, HostileRelay& relay, ShownBoxes& boxes,
                    const QString& folder) {
    const QString home = folder + QStringLiteral("home.htm");
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("query.htm")));
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, home));
    relay.SpoilNext({kFileDate}, Spoil::EmptyPacket);
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("query.htm")));
    EXPECT_EQ(relay.Spoiled(), kFileDate);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
}

// From the search page, a search whose reply comes spoiled: the form stays with the words
// typed, and the same search then brings its list.
void SearchDamaged(MainFrmView& main, HostileRelay& relay, ShownBoxes& boxes, WalkLog& log,
                   QWidget& frame, const QString& folder, const ReplyTexts& texts) {
    const QString author = QStringLiteral("Calvino");
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", author));
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    relay.SpoilNext({kQuery}, Spoil::EmptyPacket);
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, texts.damaged));
    EXPECT_EQ(relay.Spoiled(), kQuery);
    EXPECT_TRUE(Shows(main, folder + QStringLiteral("query.htm")));
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), level);
    EXPECT_EQ(Top(main)->Action, ActionNo::Query);
    EXPECT_EQ(
        PageValue(main, QStringLiteral("document.getElementsByName('FV02')[0].value")).toString(),
        author);
    log.Shot(frame, "search-damaged");
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// The list's rows, reached by Tab from where the keyboard is, as the reader reaches them.
void TabToRows(MainFrmView& main, XServerInput& x) {
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    ASSERT_TRUE(TabToWidget(main, x, rows)) << FocusAt(main).toStdString();
}

// Spoils the rows that answer the reader's key `key`: armed as the key reaches the program,
// before the list answers it. A redraw of the rows that the program had still to make before
// the key came (its window laid out anew) asks the server for rows too, and is not the key's.
class SpoilAtKey final : public QObject {
public:
    SpoilAtKey(HostileRelay& relay, int key, Spoil how) : relay_(relay), key_(key), how_(how) {
        qApp->installEventFilter(this);
    }
    ~SpoilAtKey() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed_ && event->type() == QEvent::KeyPress && event->spontaneous() &&
            static_cast<const QKeyEvent*>(event)->key() == key_) {
            relay_.SpoilNext(kListRows, how_);
            armed_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HostileRelay& relay_;
    int key_;
    Spoil how_;
    bool armed_ = false;
};

// In a list, a page down whose rows come spoiled `how`: the rows stay, and the next page down
// brings the next page.
void PageDownSpoiled(MainFrmView& main, XServerInput& x, HostileRelay& relay, ShownBoxes& boxes,
                     WalkLog& log, QWidget& frame, Spoil how, const QString& told,
                     const char* step) {
    ASSERT_NO_FATAL_FAILURE(TabToRows(main, x));
    const QString firstRow = RowLine(main, 1);
    {
        const SpoilAtKey spoil(relay, Qt::Key_PageDown, how);
        ASSERT_TRUE(x.Key("Next"));
        ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, told));
    }
    EXPECT_TRUE(RowsShown(main));
    EXPECT_EQ(RowLine(main, 1), firstRow);
    log.Shot(frame, step);
}

void PageDownWorks(MainFrmView& main, XServerInput& x, ShownBoxes& boxes) {
    const QString firstRow = RowLine(main, 1);
    ASSERT_TRUE(x.Key("Next"));
    ASSERT_TRUE(Until([&] { return RowsShown(main) && RowLine(main, 1) != firstRow; }))
        << RowLine(main, 1).toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// In a list, a key sought whose reply is cut half way and the connection closed: the catalogue
// does not answer, the list stays, and the same key is then found.
void SeekCut(MainFrmView& main, XServerInput& x, HostileRelay& relay, ShownBoxes& boxes,
             WalkLog& log, QWidget& frame, const ReplyTexts& texts, const char* step) {
    QLineEdit* keyBox = &MainWindowParts::Of(main).BrowseList().InputBox().Edit();
    ASSERT_TRUE(Until([&] { return keyBox->isVisible(); }));
    ASSERT_TRUE(ClickThroughX(x, *keyBox)) << FocusAt(main).toStdString();
    ASSERT_TRUE(x.Type(QStringLiteral("barone")));
    ASSERT_TRUE(Until([&] { return keyBox->text() == u"barone"; })) << keyBox->text().toStdString();
    relay.SpoilNext({kKeySeek}, Spoil::CutShort);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, texts.gone));
    EXPECT_EQ(relay.Spoiled(), kKeySeek);
    EXPECT_TRUE(RowsShown(main));
    log.Shot(frame, step);
    ASSERT_TRUE(ClickThroughX(x, *keyBox)) << FocusAt(main).toStdString();
    if (keyBox->text().isEmpty()) {
        ASSERT_TRUE(x.Type(QStringLiteral("barone")));
        ASSERT_TRUE(Until([&] { return keyBox->text() == u"barone"; }))
            << keyBox->text().toStdString();
    }
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] {
        qlcBrowse& list = Top(main)->Browse();
        return list.CurrRow > 0 &&
               RowLine(main, list.CurrRow).startsWith(QStringLiteral("Il barone rampante"));
    })) << RowLine(main, Top(main)->Browse().CurrRow).toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// The demo's retrieval server behind a relay that spoils what the test says, and the program
// logged on through the relay, on its first page in Italian.
class DamagedReplyWalkGuiTest : public ::testing::Test {
protected:
    void Start(const char* walk) {
        QString error;
        ASSERT_TRUE(server_.Start(error)) << error.toStdString();
        relay_ = std::make_unique<HostileRelay>(server_.Port());
        ASSERT_NE(relay_->Port(), 0);
        run_ = std::make_unique<DemoRun>(relay_->Port());
        ASSERT_TRUE(run_->ready);
        log_ = std::make_unique<WalkLog>(WalkFolder() + QLatin1StringView(walk));
        program_ = std::make_unique<QRoveProgram>(run_->CommandLine());
        // After the program, which installs its own message boxes.
        boxes_.emplace();
        ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(*program_));
        main_ = program_->MainWindow();
        ASSERT_TRUE(Shows(*main_, QStringLiteral("pages/it/home.htm")));
    }

    XServerInput x_;
    DemoServer server_;
    std::unique_ptr<HostileRelay> relay_;
    std::unique_ptr<DemoRun> run_;
    std::unique_ptr<WalkLog> log_;
    std::unique_ptr<QRoveProgram> program_;
    // Gone before the program.
    std::optional<ShownBoxes> boxes_;
    MainFrmView* main_ = nullptr;
};

TEST_F(DamagedReplyWalkGuiTest, AReplyThatCannotBeReadCostsTheReaderNothing) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!x_.Available())
        GTEST_SKIP() << "no X server to type through";
    ASSERT_NO_FATAL_FAILURE(Start("-damaged-reply"));
    XServerInput& x = x_;
    HostileRelay& relay = *relay_;
    WalkLog& log = *log_;
    ShownBoxes& boxes = *boxes_;
    MDIFrmView& frame = program_->Frame();
    MainFrmView& main = *main_;
    const QString italian = QStringLiteral("pages/it/");

    // The search page's file, then the search.
    ASSERT_NO_FATAL_FAILURE(OpenSearchPage(main, relay, boxes, italian));
    ASSERT_NO_FATAL_FAILURE(
        SearchDamaged(main, relay, boxes, log, frame, italian, kItalianReplies));

    // A record of the hits, then the next record, its reply no reply frame at all: the record
    // shown stays, and the next record comes at the next press, over a new connection.
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    qlcRecord* record = &Top(main)->Record();
    const qint32 first = record->RecordNum;
    const QString shown = PageText(main);
    relay.SpoilNext({kRecordRead}, Spoil::NotAFrame);
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, kItalianReplies.damaged));
    EXPECT_EQ(relay.Spoiled(), kRecordRead);
    ASSERT_EQ(Top(main)->Action, ActionNo::Record);
    record = &Top(main)->Record();
    EXPECT_EQ(record->RecordNum, first);
    EXPECT_EQ(PageText(main), shown);
    log.Shot(frame, "record-damaged");
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return record->RecordNum != first; }));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();

    // The titles, and a key typed into the list's box, sought on the server.
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    QLineEdit* keyBox = &MainWindowParts::Of(main).BrowseList().InputBox().Edit();
    ASSERT_TRUE(Until([&] { return keyBox->isVisible(); }));
    ASSERT_TRUE(ClickThroughX(x, *keyBox)) << FocusAt(main).toStdString();
    ASSERT_TRUE(x.Type(QStringLiteral("promessi")));
    ASSERT_TRUE(Until([&] { return keyBox->text() == u"promessi"; }))
        << keyBox->text().toStdString();
    const qint32 row = Top(main)->Browse().CurrRow;
    const QString line = RowLine(main, row);
    relay.SpoilNext({kKeySeek}, Spoil::EmptyPacket);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, kItalianReplies.damaged));
    EXPECT_EQ(relay.Spoiled(), kKeySeek);
    EXPECT_TRUE(RowsShown(main));
    EXPECT_EQ(Top(main)->Browse().CurrRow, row);
    EXPECT_EQ(RowLine(main, row), line);
    EXPECT_EQ(keyBox->text(), QStringLiteral("promessi"));
    log.Shot(frame, "seek-damaged");
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] {
        qlcBrowse& list = Top(main)->Browse();
        return list.CurrRow > 0 &&
               RowLine(main, list.CurrRow).startsWith(QStringLiteral("I promessi sposi"));
    })) << RowLine(main, Top(main)->Browse().CurrRow).toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();

    // The next page of the titles, spoiled.
    ASSERT_NO_FATAL_FAILURE(PageDownSpoiled(main, x, relay, boxes, log, frame, Spoil::EmptyPacket,
                                            kItalianReplies.damaged, "list-damaged"));
    ASSERT_NO_FATAL_FAILURE(PageDownWorks(main, x, boxes));

    // In English: the same roads say so in English.
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    {
        BoxAnswers answers;
        answers.Then([&](QWidget& shown) { PressBoxButton(shown, QDialogButtonBox::AcceptRole); });
        ClickOnPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
        ASSERT_TRUE(Until([&] { return answers.Done(); }));
    }
    const QString english = QStringLiteral("pages/en/");
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    ASSERT_NO_FATAL_FAILURE(OpenSearchPage(main, relay, boxes, english));
    ASSERT_NO_FATAL_FAILURE(
        SearchDamaged(main, relay, boxes, log, frame, english, kEnglishReplies));
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ASSERT_NO_FATAL_FAILURE(PageDownSpoiled(main, x, relay, boxes, log, frame, Spoil::NotAFrame,
                                            kEnglishReplies.damaged, "en-list-damaged"));
    ASSERT_NO_FATAL_FAILURE(PageDownWorks(main, x, boxes));
    ASSERT_NO_FATAL_FAILURE(
        SeekCut(main, x, relay, boxes, log, frame, kEnglishReplies, "en-seek-cut"));
    EXPECT_NE(program_->MainWindow(), nullptr);
    log.Print({});
}

// A page not kept yet, the hits of a search, a record opened from them, and a list from the
// first page, the first reply of each spoiled: the view the reader was on stays at its level with
// the plain box, and the same click then opens the list or the record.
TEST_F(DamagedReplyWalkGuiTest, AViewThatCannotOpenLeavesTheReaderWhereTheyWere) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    ASSERT_NO_FATAL_FAILURE(Start("-damaged-record"));
    HostileRelay& relay = *relay_;
    WalkLog& log = *log_;
    ShownBoxes& boxes = *boxes_;
    MDIFrmView& frame = program_->Frame();
    MainFrmView& main = *main_;
    // The search page, not kept yet, its download spoiled: the first page stays at its level,
    // and the same link then opens the search page.
    const qint32 first = qlcModule::StackLevel(main.Logic().Stack());
    relay.SpoilNext({kFileGet}, Spoil::EmptyPacket);
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, kItalianReplies.damaged));
    EXPECT_EQ(relay.Spoiled(), kFileGet);
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), first);
    EXPECT_EQ(Top(main)->Action, ActionNo::Menu);
    log.Shot(frame, "page-open-damaged");
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    // The search answered, the first rows of its hits spoiled: the search form stays at its
    // level with the words typed, and the same search then brings the list.
    const qint32 form = qlcModule::StackLevel(main.Logic().Stack());
    relay.SpoilNext({kRecordRead, kTidsLoad, kKeyLoad, kKeyLoadCache}, Spoil::EmptyPacket);
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, kItalianReplies.damaged));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), form);
    EXPECT_EQ(Top(main)->Action, ActionNo::Query);
    // The form is shown again and then given back its words.
    EXPECT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FV02')[0].value").toString() ==
               QStringLiteral("Calvino");
    }));
    log.Shot(frame, "hits-open-damaged");
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), form + 1);

    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    const qint16 action = Top(main)->Action;
    const QString firstRow = RowLine(main, 1);
    const qint32 rows = Top(main)->Browse().KeyList.Count();
    relay.SpoilNext({kRecordRead}, Spoil::EmptyPacket);
    ClickRow(main, RowText(main, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, kItalianReplies.damaged));
    EXPECT_EQ(relay.Spoiled(), kRecordRead);
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << qlcModule::StackLevel(main.Logic().Stack()) << " top " << Top(main)->Action;
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), level);
    EXPECT_EQ(Top(main)->Action, action);
    EXPECT_EQ(Top(main)->Browse().KeyList.Count(), rows);
    EXPECT_EQ(RowLine(main, 1), firstRow);
    log.Shot(frame, "record-open-damaged");

    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), level + 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    log.Shot(frame, "record-open-again");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    EXPECT_TRUE(RowsShown(main));
    EXPECT_EQ(RowLine(main, 1), firstRow);
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();

    // The titles from the first page, the reply to their first rows spoiled: the first page
    // stays at its level, and the same link then opens the titles.
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    const qint32 home = qlcModule::StackLevel(main.Logic().Stack());
    relay.SpoilNext(kListRows, Spoil::EmptyPacket);
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(boxes, relay, kItalianReplies.damaged));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), home);
    EXPECT_EQ(Top(main)->Action, ActionNo::Menu);
    log.Shot(frame, "list-open-damaged");
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), home + 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_NE(program_->MainWindow(), nullptr);
    log.Print({});
}

}  // namespace
}  // namespace damagedreply
