// The reader's walk in both languages: every window and box the road shows, in Italian, then in
// English after "Language set: EN", then in Italian again after the idle return, checked against
// the program's own texts of each language. A text of the other language on screen fails.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "WalkHarness.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

enum class Language { Italian, English };

// A text as the reader reads it: without the keyboard marks of buttons and the spacing around.
QString Reading(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?=[^&\\s])")));
    return text.simplified();
}

// The texts of one language: whole texts, and those with placeholders as patterns.
class TextList {
public:
    void Add(const QString& text) {
        const QString read = Reading(text);
        if (read.isEmpty())
            return;
        static const QRegularExpression placeholder(QStringLiteral("%%|%[0-9]"));
        if (!read.contains(placeholder)) {
            whole_.insert(read);
            return;
        }
        QStringList parts;
        for (const QString& part : read.split(placeholder))
            parts.append(QRegularExpression::escape(part));
        patterns_.append(QRegularExpression(QStringLiteral("^") + parts.join(QStringLiteral(".*")) +
                                            QStringLiteral("$")));
    }
    bool Has(const QString& shown) const {
        const QString read = Reading(shown);
        if (whole_.contains(read))
            return true;
        return std::any_of(patterns_.begin(), patterns_.end(),
                           [&](const QRegularExpression& p) { return p.match(read).hasMatch(); });
    }

private:
    QSet<QString> whole_;
    QList<QRegularExpression> patterns_;
};

// The program's own texts in each language: its windows' catalogue (Italian as written, English
// as translated), the registry's texts of both languages, the text of the demo's pages of each
// language's folder and the toolkit's standard buttons.
struct ProgramTexts {
    TextList italian;
    TextList english;
    const TextList& Of(Language language) const {
        return language == Language::Italian ? italian : english;
    }
    const TextList& Other(Language language) const {
        return language == Language::Italian ? english : italian;
    }
};

void AddRegistryTexts(const QJsonValue& value, ProgramTexts& texts) {
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            AddRegistryTexts(item, texts);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    if (object.value(QStringLiteral("IT")).isString() &&
        object.value(QStringLiteral("EN")).isString()) {
        // A caption's shortcut follows its "%%".
        const auto caption = [](const QString& text) {
            return text.section(QStringLiteral("%%"), 0, 0);
        };
        texts.italian.Add(object.value(QStringLiteral("IT")).toString());
        texts.english.Add(object.value(QStringLiteral("EN")).toString());
        texts.italian.Add(caption(object.value(QStringLiteral("IT")).toString()));
        texts.english.Add(caption(object.value(QStringLiteral("EN")).toString()));
        return;
    }
    for (const QJsonValue& item : object)
        AddRegistryTexts(item, texts);
}

// The text between the tags of a page file, piece by piece.
void AddPageTexts(const QString& folder, TextList& list) {
    for (const QFileInfo& page :
         QDir(folder).entryInfoList({QStringLiteral("*.htm")}, QDir::Files)) {
        QFile file(page.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString html = QString::fromLatin1(file.readAll());
        html.remove(QRegularExpression(QStringLiteral("<(style|script)[^>]*>.*?</\\1>"),
                                       QRegularExpression::DotMatchesEverythingOption));
        for (const QString& piece : html.split(QRegularExpression(QStringLiteral("<[^>]*>"))))
            list.Add(piece);
    }
}

const ProgramTexts& Texts() {
    static const ProgramTexts texts = [] {
        ProgramTexts t;
        QFile catalogue(QStringLiteral(QR_SOURCE_DIR "/client/app/translations/qrove_en.ts"));
        EXPECT_TRUE(catalogue.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&catalogue);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"source")
                t.italian.Add(xml.readElementText());
            else if (xml.name() == u"translation")
                t.english.Add(xml.readElementText());
        }
        QFile registry(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"));
        EXPECT_TRUE(registry.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(registry.readAll()).object();
        AddRegistryTexts(root, t);
        // A library's name is its own, in no language.
        for (const QJsonValue& library : root.value(QStringLiteral("Libraries")).toArray()) {
            t.italian.Add(library[QStringLiteral("Name")].toString());
            t.english.Add(library[QStringLiteral("Name")].toString());
        }
        AddPageTexts(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it"), t.italian);
        AddPageTexts(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/en"), t.english);
        QTranslator toolkit;
        EXPECT_TRUE(toolkit.load(QStringLiteral("qtbase_it"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        for (const char* button : {"OK", "Cancel", "&Yes", "&No", "Retry", "Abort", "Ignore",
                                   "Close", "Apply", "Save", "&OK", "&Cancel"}) {
            t.english.Add(QLatin1String(button));
            const QString italian = toolkit.translate("QPlatformTheme", button);
            if (!italian.isEmpty())
                t.italian.Add(italian);
        }
        return t;
    }();
    return texts;
}

// Whether `shown` belongs to the other language only.
bool Foreign(const QString& shown, Language language) {
    const QString read = Reading(shown);
    // Codes, numbers and names of no language.
    if (read.size() < 2 || !read.contains(QRegularExpression(QStringLiteral("[a-z]"))))
        return false;
    return Texts().Other(language).Has(read) && !Texts().Of(language).Has(read);
}

// The texts `window` shows: its title, its labels, buttons, boxes, lists and the tips of its
// tools.
QStringList ShownTexts(QWidget& window) {
    // The caption joins the catalogue's title and the view's with " - ": each is read alone.
    QStringList shown{window.windowTitle()};
    shown.append(window.windowTitle().split(QStringLiteral(" - ")));
    const auto visible = [&](QWidget* w) { return w->isVisibleTo(&window); };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (visible(label))
            shown.append(label->text());
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (visible(button))
            shown << button->text() << button->toolTip();
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (visible(box))
            shown.append(box->title());
    }
    for (QTreeWidget* tree : window.findChildren<QTreeWidget*>()) {
        if (!visible(tree))
            continue;
        for (int c = 0; c < tree->columnCount(); ++c)
            shown.append(tree->headerItem()->text(c));
    }
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        for (int i = 0; visible(list) && i < list->count(); ++i)
            shown.append(list->item(i)->text());
    }
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (visible(bar) && action->isVisible())
                shown.append(action->toolTip());
        }
    }
    return shown;
}

// Fails on each text of `window` in the other language, naming the step.
void ExpectLanguage(QWidget& window, Language language, const char* step) {
    for (const QString& text : ShownTexts(window))
        EXPECT_FALSE(Foreign(text, language)) << step << ": \"" << text.toStdString() << "\"";
}

// The same for the pieces of text of the page the main pane shows, its frames' too.
void ExpectPageLanguage(MainFrmView& main, Language language, const char* step) {
    const QStringList pieces =
        PageValue(main,
                  QStringLiteral("(function(){var out=[];function walk(d){if(!d||!d.body)return;"
                                 "var w=d.createTreeWalker(d.body,NodeFilter.SHOW_TEXT);"
                                 "while(w.nextNode()){var t=w.currentNode.textContent.trim();"
                                 "if(t)out.push(t);}"
                                 "for(var i=0;i<d.defaultView.frames.length;i++){"
                                 "try{walk(d.defaultView.frames[i].document);}catch(e){}}}"
                                 "walk(document);return out;})()"))
            .toStringList();
    EXPECT_FALSE(pieces.isEmpty()) << step;
    for (const QString& piece : pieces)
        EXPECT_FALSE(Foreign(piece, language)) << step << ": \"" << piece.toStdString() << "\"";
}

const char* Folder(Language language) {
    return language == Language::Italian ? "it" : "en";
}

// One road through the program's windows in `language`: the first page and a search from its
// box, the search page and its exit prompt, the hits, a record, its format chooser and its copies
// beside it; the titles and their saved-sets window; back to the first page.
void Road(MainFrmView& main, QWidget& frame, WalkLog& log, BoxAnswers& boxes, Language language) {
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
    QTest::keyClick(&PagePicture(main), Qt::Key_Return);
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
    const QString clear = QStringLiteral(
        "(function(){for(const n of ['FV01','FV02'])document.getElementsByName(n)[0].value='';"
        "return true;})()");
    ASSERT_TRUE(PageValue(main, clear).toBool());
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
    ASSERT_TRUE(PageValue(main, clear).toBool());
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();

    // A record, its format chooser (left with Esc) and its copies.
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ExpectPageLanguage(main, language, step("record"));
    bool chooserShown = false;
    boxes.Then([&](QWidget& chooser) {
        chooserShown = chooser.objectName() == u"FormatFrm";
        ExpectLanguage(chooser, language, step("format-chooser"));
        log.Shot(frame, step("format-chooser"));
        QTest::keyClick(&chooser, Qt::Key_Escape);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && chooserShown; }));
    qlcRecord& record = Top(main)->Record();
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
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ExpectLanguage(frame, language, step("titles"));
    bool setsShown = false;
    boxes.Then([&](QWidget& window) {
        setsShown = window.objectName() == u"SetopsFrm";
        ExpectLanguage(window, language, step("saved-sets"));
        log.Shot(frame, step("saved-sets"));
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->objectName() == u"UNDO")
                action->trigger();
        }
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
    {
        LoginTypist typist;
        ASSERT_TRUE(program.Start());
    }
    MDIFrmView& frame = program.Frame();
    ASSERT_NE(program.MainWindow(), nullptr);
    MainFrmView& main = *program.MainWindow();
    BoxAnswers boxes;
    ASSERT_NO_FATAL_FAILURE(Road(main, frame, log, boxes, Language::Italian));

    QString confirmation;
    boxes.Then([&](QWidget& shown) {
        confirmation = BoxText(shown);
        ExpectLanguage(shown, Language::English, "language-set");
        log.Shot(frame, "language-set");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !confirmation.isEmpty(); }));
    EXPECT_EQ(confirmation, QStringLiteral("Language set: EN"));
    ASSERT_NO_FATAL_FAILURE(Road(main, frame, log, boxes, Language::English));

    // Left alone: the first page in Italian for the next reader, and the windows with it.
    ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
        return main.Pane().url().toLocalFile().endsWith(QStringLiteral("pages/it/home.htm"));
    }));
    ASSERT_NO_FATAL_FAILURE(Road(main, frame, log, boxes, Language::Italian));

    // Leaving with the exit password, from the search page.
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    boxes.Then([&](QWidget& asked) {
        QLineEdit* entry = asked.findChild<QLineEdit*>();
        ASSERT_NE(entry, nullptr);
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("esci"));
        PressBoxButton(asked, QDialogButtonBox::AcceptRole);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !program.Registry().LoggedOn(); }));
    log.Print({});
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
