// The reader's walk in both languages: every window and box the road shows, in Italian, then in
// English after "Language set: EN", then in Italian again after the idle return, checked against
// the program's own texts of each language. A text of the other language on screen fails.
#include <gtest/gtest.h>

#include "ReaderKeys.h"
#include "WalkLanguage.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

// One road through the program's windows in `language`: the first page and a search from its
// box, the search page and its exit prompt, the hits, a record, its format chooser and its copies
// beside it; the titles and their saved-sets window; back to the first page.
void Road(MainFrmView& main, QWidget& frame, WalkLog& log, BoxAnswers& boxes, XServerInput& x,
          Language language) {
    const QString folder = QStringLiteral("pages/%1/").arg(QLatin1String(Folder(language)));
    const auto step = [&](const char* name) {
        static std::string text;
        text = std::string(Folder(language)) + "-" + name;
        return text.c_str();
    };
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("home.htm")));
    ExpectPageLanguage(main, language, step("home"));
    ExpectLanguage(frame, language, step("home"));
    log.Shot(frame, step("home"));

    // Words typed into the first page's search box and Enter: the search page searches them in
    // the titles and the authors, and the hits come up.
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "QUICK", QStringLiteral("calvino")));
    ASSERT_TRUE(KeyboardComes(frame)) << "the keyboard is with " << KeyboardHolder();
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_GE(Top(main)->Browse().Keys, 2);
    ExpectLanguage(frame, language, step("hits"));
    log.Shot(frame, step("hits"));

    // Back on the search page, its fields hold the words, the cursor in the first one.
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FV02')[0].value").toString() ==
                   u"calvino" &&
               PageValue(main, QStringLiteral("document.activeElement.name")).toString() == u"FV01";
    }));
    ExpectPageLanguage(main, language, step("search"));
    // The exit prompt from the search page, answered with its Cancel.
    bool asked = false;
    boxes.Then([&](QWidget& box) {
        asked = true;
        ExpectLanguage(box, language, step("exit-prompt"));
        log.Shot(frame, step("exit-prompt"));
        PressBoxButton(box, QDialogButtonBox::RejectRole);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && asked; }));

    // A search that finds nothing says so in words: the conditions without their signs.
    for (const char* field : {"FV01", "FV02"})
        ASSERT_NO_FATAL_FAILURE(ClearField(main, field));
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV01", QStringLiteral("zzzxq")));
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("qryres.htm")));
    ASSERT_TRUE(Until([&] { return PageText(main).contains(QStringLiteral("zzzxq")); }));
    const QString found = PageValue(main, QStringLiteral("document.body.innerText")).toString();
    EXPECT_FALSE(found.contains(u'=') || found.contains(u'*')) << found.toStdString();
    EXPECT_EQ(PageValue(main, QStringLiteral("getComputedStyle(document.querySelector('span.cmp'),"
                                             "'::before').content"))
                  .toString(),
              language == Language::Italian ? QStringLiteral("\"uguale a\"")
                                            : QStringLiteral("\"equal to\""));
    ExpectPageLanguage(main, language, step("no-hits"));
    log.Shot(frame, step("no-hits"));
    // The result page stands in the search's own view: BACK is the search page again.
    ASSERT_NO_FATAL_FAILURE(Press(main, "BACK"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FV01')[0].value").toString() ==
               u"zzzxq";
    }));
    for (const char* field : {"FV01", "FV02"})
        ASSERT_NO_FATAL_FAILURE(ClearField(main, field));
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();

    // A record, its format chooser (left with Esc, the record in its format) and its copies.
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ExpectPageLanguage(main, language, step("record"));
    qlcRecord& record = Top(main)->Record();
    const qint32 format = record.Format;
    bool chooserShown = false;
    boxes.Then([&](QWidget& chooser) {
        chooserShown = chooser.objectName() == u"FormatFrm";
        ExpectLanguage(chooser, language, step("format-chooser"));
        log.Shot(frame, step("format-chooser"));
        // The chooser takes the keyboard when it comes; a chooser that never gets it is closed,
        // and the walk fails.
        PressWhenItHasKeyboard(x, chooser, Qt::Key_Escape);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && chooserShown; }));
    ASSERT_TRUE(
        Until([] { return QApplication::activeModalWidget() == nullptr; }, kReaderKeyboardWaitMs))
        << "the format chooser stayed after Esc";
    ASSERT_TRUE(RecordShown(main));
    EXPECT_EQ(record.Format, format);
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    const QString copies = QStringLiteral(
        "(function(){var f=window.frames['LOAN'];"
        "return f&&f.document&&f.document.body?f.document.body.innerText:'';})()");
    ASSERT_TRUE(Until([&] {
        return record.LoanVisible &&
               PageValue(main, copies)
                   .toString()
                   .contains(language == Language::Italian ? QStringLiteral("Inv.")
                                                           : QStringLiteral("Acc."));
    })) << PageValue(main, copies).toString().toStdString();
    ExpectPageLanguage(main, language, step("availability"));
    // The record's table stays inside its card beside the copies: long captions wrap.
    const QString spill = QStringLiteral(
        "(function(){var f=window.frames['MAIN']||window;var d=f.document;"
        "var c=d.querySelector('.record'),t=d.querySelector('.record table');"
        "if(!c||!t)return -1;return Math.round(t.getBoundingClientRect().right-"
        "c.getBoundingClientRect().right);})()");
    ASSERT_TRUE(Until([&] { return PageValue(main, spill).isValid(); }));
    EXPECT_LE(PageValue(main, spill).toInt(), 0) << step("availability");
    log.Shot(frame, step("availability"));
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(Until([&] { return !record.LoanVisible; }));

    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("home.htm")));

    // The titles, and their saved-sets window, left with UNDO.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ExpectLanguage(frame, language, step("titles"));
    bool setsShown = false;
    boxes.Then([&](QWidget& window) {
        setsShown = window.objectName() == u"SetopsFrm";
        ExpectLanguage(window, language, step("saved-sets"));
        log.Shot(frame, step("saved-sets"));
        // Its Annulla, clicked on the X server's mouse.
        auto* toolbar = window.findChild<QToolBar*>();
        QAction* undo = window.findChild<QAction*>(QStringLiteral("UNDO"));
        ASSERT_TRUE(toolbar != nullptr && undo != nullptr && toolbar->widgetForAction(undo));
        ClickWhenShown(*toolbar->widgetForAction(undo));
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "SETOPS"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && setsShown; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();

    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("home.htm")));
}

}  // namespace

// Italian, English, Italian again after the idle return: no window of the road shows a text of
// the other language, the toolkit's buttons included.
TEST(LanguageWalkGuiTest, EveryWindowSpeaksTheReadersLanguage) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    // The saved-sets database of the run, as scripts/demo gives it: empty.
    ASSERT_TRUE(QDir(run.dir.path()).mkpath(QStringLiteral("FILTERS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                            run.dir.filePath(QStringLiteral("FILTERS/Filters.qfa"))));
    WalkLog log(WalkFolder() + QStringLiteral("-language"));
    QRoveProgram program(run.CommandLine());
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();
    BoxAnswers boxes;
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    ASSERT_NO_FATAL_FAILURE(Road(main, frame, log, boxes, x, Language::Italian));

    QString confirmation;
    boxes.Then([&](QWidget& shown) {
        confirmation = BoxText(shown);
        ExpectLanguage(shown, Language::English, "language-set");
        log.Shot(frame, "language-set");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !confirmation.isEmpty(); }));
    EXPECT_EQ(confirmation, QStringLiteral("Language set: EN"));
    ASSERT_NO_FATAL_FAILURE(Road(main, frame, log, boxes, x, Language::English));

    // Left alone: the first page in Italian for the next reader, and the windows with it.
    ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
        return main.Pane().url().toLocalFile().endsWith(QStringLiteral("pages/it/home.htm"));
    }));
    ASSERT_NO_FATAL_FAILURE(Road(main, frame, log, boxes, x, Language::Italian));

    // Leaving with the exit password, from the search page.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    boxes.Then([](QWidget& asked) { TypePasswordAndEnter(asked, QStringLiteral("esci")); });
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !program.Registry().LoggedOn(); }));
    log.Print({});
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
