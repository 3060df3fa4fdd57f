// The demo's search page as a reader uses it: values typed through the window, the search run
// from the toolbar, by Enter or by the page's button, left by BACK and run again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "client/app/MainWindowParts.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/DvInput.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "mainwindow_gui/TypeKeys.h"
#include "platform/rtx/UtilityText.h"

namespace {

class QuerySearchGuiTest : public DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWindowTest::SetUp());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenQueryForm(QStringLiteral("SIMPLE")));
        ASSERT_TRUE(FormShown());
        queryLevel = qlcModule::StackLevel(Frm().Stack());
    }

    QString Page(const QString& script) { return PageValue(*view, script).toString(); }
    QString Field(const char* name) { return PageField(*view, name); }

    // The search page in `language`, loaded, its field lists filled and any restore done.
    bool FormShown(const char* language = "it") {
        const QString file = QLatin1String(language) + QStringLiteral("/query.htm");
        return WaitFor([&] {
            return view->Pane().url().toLocalFile().endsWith(file) && !view->Pane().Busy() &&
                   !Frm().QueryRestorePending &&
                   Page(QStringLiteral("document.readyState")) == u"complete" &&
                   Page(QStringLiteral("String(document.getElementsByName('FD03')[0]"
                                       ".options.length)")) == u"7";
        });
    }

    // Puts the focus into field `name` with its text selected and types `text` through the
    // window, key by key, as a reader does.
    void Type(const char* name, const QString& text) {
        Page(QStringLiteral("(function(){var e=document.getElementsByName('%1')[0];"
                            "e.focus();e.select();return 1;})()")
                 .arg(QLatin1String(name)));
        QWidget* target = view->Pane().focusProxy() ? view->Pane().focusProxy() : &view->Pane();
        TypeKeys(target, text);
        ASSERT_TRUE(WaitFor([&] { return Field(name) == text; }))
            << name << ": " << Field(name).toStdString();
    }
    void Key(Qt::Key key) {
        QWidget* target = view->Pane().focusProxy() ? view->Pane().focusProxy() : &view->Pane();
        QTest::keyClick(target, key);
    }

    // Waits for the end of a search: the list of hits, the record of a single hit, or the result
    // page when none was found.
    bool SearchEnded() {
        return WaitFor([&] {
            qcliStack* top = Top();
            // One hit opens its record at once.
            if (top->Action == ActionNo::Record)
                return !view->Pane().Busy();
            if (top->Action == ActionNo::BrowseInternal)
                return MainWindowParts::Of(*view).BrowseList().Rows().isVisible() &&
                       top->Browse().KeyList.Count() > 0;
            return view->Pane().url().toLocalFile().endsWith(QStringLiteral("it/qryres.htm")) &&
                   !view->Pane().Busy() &&
                   Page(QStringLiteral("document.body.innerText")).contains(u"Notizie trovate");
        });
    }
    // The search frame's back-file as the last search left it.
    QueryBackFileData Ran() {
        QueryBackFileData data;
        qint32 level = queryLevel;
        const qcliStack* search = qlcModule::StackGet(Frm().Stack(), level);
        EXPECT_NE(search, nullptr);
        if (search == nullptr)
            return data;
        QFile file(search->QueryBackFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << search->QueryBackFile.toStdString();
        EXPECT_FALSE(QueryBackFile::Parse(file.readAll(), data));
        return data;
    }
    // QUERY on the toolbar, to its end; the back-file it wrote.
    QueryBackFileData Search() {
        EXPECT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        EXPECT_TRUE(SearchEnded()) << KxRtxOle::Utility::LastErrorText().toStdString() << " "
                                   << shown.join(u'|').toStdString();
        return Ran();
    }
    // BACK from the list or the result page to the form, refilled.
    // (A single hit's record goes back through the list of hits.)
    void Back() {
        for (int step = 0; step < 3 && Top()->Action != ActionNo::Query; ++step) {
            ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
                << KxRtxOle::Utility::LastErrorText().toStdString();
            WaitFor([&] { return !view->Pane().Busy(); }, 5000);
        }
        if (view->Pane().url().toLocalFile().endsWith(QStringLiteral("it/qryres.htm"))) {
            ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
                << KxRtxOle::Utility::LastErrorText().toStdString();
        }
        ASSERT_TRUE(FormShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
    }
    // The value of the search's row `row` as it ran.
    static QString RowValue(const QueryBackFileData& data, size_t row) {
        return row < data.Records.size() ? KxRtxOle::Utility::TextToNul(data.Records[row].Value)
                                         : QStringLiteral("-");
    }

    // The words of the page row that begins at `row`: its value and those of the rows chained to
    // it, joined as the form shows them.
    static QString RowWords(const QueryBackFileData& data, size_t row) {
        QString text = RowValue(data, row);
        for (size_t next = row + 1; next < data.Records.size() && data.Records[next].Chained != 0;
             ++next)
            text += QStringLiteral(" && ") + RowValue(data, next);
        return text;
    }
    // The LANG action, as the home page's links run it.
    void Language(const char* code) {
        ActionRecord lang;
        lang.Action = ActionNo::Lang;
        lang.ActionArg = QString::fromLatin1(code);
        bool stop = false;
        ASSERT_FALSE(Frm().Configure(lang, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
    }
    QString Heading() {
        return Page(
            QStringLiteral("String(document.querySelector('h1') && "
                           "document.querySelector('h1').textContent)"));
    }

    qint32 queryLevel = 0;
};

}  // namespace

// What the reader typed in any script comes back after BACK as typed, cut into the index's
// words (a script without blanks into the syllables its romanisation makes words of, as the
// catalogue's are), and the same search runs again with the same result.
TEST_F(QuerySearchGuiTest, NonLatinTextComesBackAsTypedAndSearchesTheSame) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Достоевский"), QStringLiteral("Достоевский")},
        {QStringLiteral("東京"), QStringLiteral("東 && 京")},
    };
    for (const auto& [author, words] : cases) {
        SCOPED_TRACE(author.toStdString());
        ASSERT_NO_FATAL_FAILURE(Type("FV02", author));
        const QueryBackFileData first = Search();
        EXPECT_EQ(RowWords(first, 2), words);
        if (first.HitCount == 0) {
            EXPECT_TRUE(
                Page(QStringLiteral("document.body.innerText")).contains(RowValue(first, 2)));
        }
        ASSERT_NO_FATAL_FAILURE(Back());
        EXPECT_EQ(Field("FV02"), words);
        const QueryBackFileData again = Search();
        EXPECT_EQ(again.HitCount, first.HitCount);
        EXPECT_EQ(RowWords(again, 2), words);
        ASSERT_NO_FATAL_FAILURE(Back());
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());
}

// A value of punctuation only has no key form: it is no value, and the form says so.
TEST_F(QuerySearchGuiTest, PunctuationOnlyIsRefusedAsEmpty) {
    struct Case {
        const char* field;  // the first row's field
        const char* typed;
    };
    for (const Case& c : {Case{"AUTORE", "?*"}, Case{"ANNO", "-*"}, Case{"TITOLO", "... !"}}) {
        SCOPED_TRACE(c.typed);
        shown.clear();
        Page(QStringLiteral("document.getElementsByName('FD01')[0].value='%1'")
                 .arg(QLatin1String(c.field)));
        ASSERT_NO_FATAL_FAILURE(Type("FV01", QString::fromLatin1(c.typed)));
        ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0);
        ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); })) << "searched: " << Top()->Action;
        EXPECT_EQ(shown, QStringList{QStringLiteral("Inserire almeno un valore da cercare.")});
        EXPECT_EQ(Top()->Action, ActionNo::Query);
    }
    EXPECT_TRUE(closes.isEmpty());
}

// A row whose field list offers an empty choice, chosen, with a value typed beside it: the
// reader is told the row and nothing runs; the other row's value alone is never searched.
TEST_F(QuerySearchGuiTest, AValueInARowWithoutAFieldIsToldNotSearchedAway) {
    Page(QStringLiteral(
        "(function(){var l=document.getElementsByName('FD02')[0];"
        "l.insertBefore(new Option('', ''), l.firstChild);l.value='';return 1;})()"));
    ASSERT_EQ(Field("FD02"), QString());
    ASSERT_NO_FATAL_FAILURE(Type("FV01", QStringLiteral("barone")));
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("zzzz")));
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0);
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty() || Top()->Action != ActionNo::Query; }))
        << "nothing came";
    ASSERT_EQ(shown.size(), 1) << "searched: " << Top()->Action;
    EXPECT_TRUE(shown.front().contains(QStringLiteral("\"zzzz\" (riga 2)")))
        << shown.front().toStdString();
    EXPECT_EQ(Top()->Action, ActionNo::Query);
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), queryLevel);
}

// QUERY pressed after the search page has loaded and before it has asked for its fill (its
// field lists still empty), a value typed: the search waits for the fill and runs on the filled
// page, with no box.
TEST_F(QuerySearchGuiTest, QueryBeforeTheFillBeginsSearchesTheFilledPage) {
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("Calvino")));
    const QueryBackFileData calvino = Search();
    ASSERT_GT(calvino.HitCount, 0);
    std::function<void()> complete;
    Frm().QueryCompleteHold = [&](std::function<void()> held) { complete = std::move(held); };
    ASSERT_NO_FATAL_FAILURE(OpenQueryForm(QStringLiteral("SIMPLE")));
    ASSERT_TRUE(WaitFor([&] {
        return complete && view->Pane().url().toLocalFile().endsWith(u"it/query.htm") &&
               Page(QStringLiteral("document.readyState")) == u"complete";
    }));
    Frm().QueryCompleteHold = {};
    ASSERT_EQ(Page(QStringLiteral("String(document.getElementsByName('FD02')[0].options.length)")),
              QStringLiteral("0"));
    queryLevel = qlcModule::StackLevel(Frm().Stack());
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("Calvino")));
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0);
    // The page's request for its fill comes after the QUERY has read the page, most likely:
    // whichever comes first, the search runs on the filled page.
    QTest::qWait(300);
    std::exchange(complete, {})();
    ASSERT_TRUE(SearchEnded()) << KxRtxOle::Utility::LastErrorText().toStdString() << " "
                               << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    const QueryBackFileData ran = Ran();
    EXPECT_EQ(ran.HitCount, calvino.HitCount);
    EXPECT_EQ(RowValue(ran, 2), RowValue(calvino, 2));
}

// The reader's AND stays AND after BACK, even on the first row that had a value.
TEST_F(QuerySearchGuiTest, BackKeepsTheReadersConnector) {
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("Calvino")));
    const QueryBackFileData calvino = Search();
    EXPECT_GT(calvino.HitCount, 0);
    ASSERT_NO_FATAL_FAILURE(Back());
    EXPECT_EQ(Page(QStringLiteral("document.querySelector('input[name=BL02]:checked').value")),
              u"AND");
    ASSERT_NO_FATAL_FAILURE(Type("FV01", QStringLiteral("Pinocchio")));
    // No title "Pinocchio" by Calvino: AND finds nothing.
    EXPECT_EQ(Search().HitCount, 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// Stop words of a title are no terms: the restored title holds the words that were searched.
TEST_F(QuerySearchGuiTest, StopWordsDoNotGarbleTheRestoredTitle) {
    ASSERT_NO_FATAL_FAILURE(Type("FV01", QStringLiteral("Il nome della rosa")));
    (void)Search();
    ASSERT_NO_FATAL_FAILURE(Back());
    EXPECT_EQ(Field("FV01"), u"nome && rosa");
    // And it searches the same again.
    (void)Search();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// "OK" typed in a field is a value like any other.
TEST_F(QuerySearchGuiTest, AValueOkIsSearched) {
    ASSERT_NO_FATAL_FAILURE(Type("FV01", QStringLiteral("OK")));
    const QueryBackFileData ran = Search();
    EXPECT_EQ(RowValue(ran, 1), u"OK");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// A value past the old 16-bit lengths is kept whole when the page is left unrun.
// (Set by script: 40,000 key events would take minutes; what is tested is the keeping.)
TEST_F(QuerySearchGuiTest, ALongValueIsKeptWholeWhenThePageIsLeft) {
    Page(
        QStringLiteral("(function(){var v=document.getElementsByName('FV02')[0];"
                       "v.value='x'.repeat(40000);"
                       "v.dispatchEvent(new Event('change',{bubbles:true}));return 1;})()"));
    // Leaving the page keeps what it pushed last, once the push has come.
    bool saveFailed = false;
    ASSERT_TRUE(WaitFor([&] {
        saveFailed = Frm().QueryExecuteScript(true);
        QueryBackFileData kept;
        return saveFailed || (!Frm().QueryLoad(kept) && RowValue(kept, 2).size() == 40000);
    }));
    ASSERT_FALSE(saveFailed) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());
}

// A title of more words than a search may seek, typed by the reader, is refused in the
// registry's plain words in the reader's language, and the reader stays on the search form with
// what they typed.
TEST_F(QuerySearchGuiTest, ATitleOfTooManyWordsIsRefusedInPlainWords) {
    struct Case {
        const char* language;
        const char* page;
        QString refusal;
    };
    const Case cases[] = {
        {"IT", "it",
         QStringLiteral("Una riga della ricerca può contenere al massimo 100 parole e 4000 "
                        "caratteri: accorciarla e ripetere la ricerca.")},
        {"EN", "en",
         QStringLiteral("A row of a search may hold at most 100 words and 4000 characters: "
                        "shorten it and search again.")},
    };
    QStringList boxes;
    KxRtxOle::Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
    // One word past the most a row may hold.
    const QString title = QStringList(101, QStringLiteral("libro")).join(u' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        boxes.clear();
        if (qstrcmp(c.language, "IT") != 0) {
            ASSERT_NO_FATAL_FAILURE(Language(c.language));
            ASSERT_TRUE(FormShown(c.page)) << view->Pane().url().toLocalFile().toStdString();
            // The note that the language is set.
            shown.clear();
        }
        ASSERT_NO_FATAL_FAILURE(Type("FV01", title));
        ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0);
        ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); })) << "searched: " << Top()->Action;
        EXPECT_EQ(boxes, QStringList{c.refusal}) << boxes.join(u'|').toStdString();
        EXPECT_EQ(Top()->Action, ActionNo::Query);
        EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), queryLevel);
        EXPECT_TRUE(FormShown(c.page)) << view->Pane().url().toLocalFile().toStdString();
        EXPECT_EQ(Field("FV01"), title);
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// Enter in a field runs the search, as does the page's labelled button.
TEST_F(QuerySearchGuiTest, EnterAndTheSearchButtonRunTheSearch) {
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("Calvino")));
    Key(Qt::Key_Return);
    ASSERT_TRUE(SearchEnded());
    const qint32 hits = Ran().HitCount;
    EXPECT_GT(hits, 0);
    ASSERT_NO_FATAL_FAILURE(Back());
    EXPECT_EQ(Page(QStringLiteral("document.querySelector('.search-button').textContent")),
              u"Cerca");
    ClickInPage(*view, QStringLiteral(".search-button"));
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(Ran().HitCount, hits);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// A frame of the search page posts the messages the program's own page script posts (the
// form's values, the request to run the search): they are not the page's, and nothing runs.
// Enter then runs the search as ever.
TEST_F(QuerySearchGuiTest, AFrameOfTheSearchPageCannotRunTheSearch) {
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("Calvino")));
    const QString url = view->Pane().url().toString();
    const QByteArray forged =
        "<script>console.debug('qrove-page-message:QRYFORM:' + JSON.stringify({url: '" +
        url.toUtf8() +
        "', elements: []}));"
        "console.debug('qrove-page-message:QRYRUN:" +
        url.toUtf8() + "');parent.postMessage('sent', '*');</script>";
    Page(QStringLiteral("(function(){window.__sent='';window.addEventListener('message',"
                        "function(e){window.__sent=String(e.data);});"
                        "var f=document.createElement('iframe');"
                        "f.src='data:text/html;base64,%1';document.body.appendChild(f);"
                        "return 1;})()")
             .arg(QString::fromLatin1(forged.toBase64())));
    ASSERT_TRUE(WaitFor([&] { return Page(QStringLiteral("window.__sent")) == u"sent"; }));
    // Time for a search the messages set off to start.
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(Top()->Action, ActionNo::Query);
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), queryLevel);
    EXPECT_EQ(Field("FV02"), u"Calvino");
    Key(Qt::Key_Return);
    ASSERT_TRUE(SearchEnded());
    EXPECT_GT(Ran().HitCount, 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// The result page of a search without hits: each condition in words, one line each, with its
// count; no comparison or truncation codes.
TEST_F(QuerySearchGuiTest, TheZeroHitResultTableIsAligned) {
    ASSERT_NO_FATAL_FAILURE(Type("FV01", QStringLiteral("Zzyzx")));
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("Calvino")));
    EXPECT_EQ(Search().HitCount, 0);
    const QString conditions = Page(
        QStringLiteral("(function(){var l=document.querySelectorAll('ul.conditions li');"
                       "return Array.prototype.map.call(l,function(e){return e.innerText.trim();})"
                       ".join('|');})()"));
    const QStringList lines = conditions.split(u'|');
    ASSERT_EQ(lines.size(), 2) << conditions.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Zzyzx"))) << conditions.toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Calvino"))) << conditions.toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(u'=') || line.contains(u'*')) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("notizie"))) << line.toStdString();
    }
    const QString folder = QStringLiteral(QR_DEMO_RUN_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(view->grab().save(folder + QStringLiteral("/query-zero-hits.png"), "PNG"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// LANG shows the view on screen again in the new language, in the same frame: the search form
// with what the reader typed, the list of hits, a record, an index list.
TEST_F(QuerySearchGuiTest, LanguageChangeShowsEveryKindOfViewAgain) {
    ASSERT_NO_FATAL_FAILURE(Type("FV02", QStringLiteral("Calvino")));
    ASSERT_NO_FATAL_FAILURE(Language("EN"));
    ASSERT_TRUE(FormShown("en")) << view->Pane().url().toLocalFile().toStdString();
    EXPECT_EQ(Heading(), u"Search");
    EXPECT_EQ(Field("FV02"), u"Calvino");
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), queryLevel);
    EXPECT_TRUE(
        WaitFor([&] { return view->Tips().url().toLocalFile().endsWith("en/tipsquery.htm"); }));

    // The list of hits.
    const QueryBackFileData ran = Search();
    ASSERT_GT(ran.HitCount, 1);
    ASSERT_EQ(Top()->Action, ActionNo::BrowseInternal);
    const qint32 listLevel = qlcModule::StackLevel(Frm().Stack());
    EXPECT_EQ(MainWindowParts::Of(*view).BrowseList().InputBox().Caption(), u"Find the key:");
    ASSERT_NO_FATAL_FAILURE(Language("IT"));
    EXPECT_EQ(MainWindowParts::Of(*view).BrowseList().InputBox().Caption(), u"Cerca la voce:");
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), listLevel);
    EXPECT_EQ(Top()->Browse().KeyList.Count() > 0, true);

    // A record.
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return Top()->Action == ActionNo::Record && !view->Pane().Busy() && Heading() == u"Notizia";
    })) << Heading().toStdString();
    ASSERT_NO_FATAL_FAILURE(Language("EN"));
    EXPECT_TRUE(WaitFor([&] { return !view->Pane().Busy() && Heading() == u"Record"; }))
        << Heading().toStdString();
    EXPECT_EQ(Top()->Action, ActionNo::Record);

    // An index list.
    ActionRecord subjects;
    subjects.Action = ActionNo::Browse;
    subjects.ActionArg = QStringLiteral("SUBJECTS");
    bool stop = false;
    ASSERT_FALSE(Frm().Configure(subjects, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Top()->Action == ActionNo::Browse; }));
    EXPECT_EQ(MainWindowParts::Of(*view).BrowseList().InputBox().Caption(), u"Find the key:");
    ASSERT_NO_FATAL_FAILURE(Language("IT"));
    EXPECT_EQ(MainWindowParts::Of(*view).BrowseList().InputBox().Caption(), u"Cerca la voce:");
    EXPECT_EQ(Top()->Action, ActionNo::Browse);

    // Only the confirmations were shown.
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("Language set: EN"), QStringLiteral("Lingua impostata: IT"),
                     QStringLiteral("Language set: EN"), QStringLiteral("Lingua impostata: IT")}));
    EXPECT_TRUE(closes.isEmpty());
}

// The result page of a search without hits comes again in the new language.
TEST_F(QuerySearchGuiTest, LanguageChangeShowsTheResultPageAgain) {
    ASSERT_NO_FATAL_FAILURE(Type("FV01", QStringLiteral("Zzyzx")));
    EXPECT_EQ(Search().HitCount, 0);
    ASSERT_NO_FATAL_FAILURE(Language("EN"));
    EXPECT_TRUE(WaitFor([&] {
        return view->Pane().url().toLocalFile().endsWith(QStringLiteral("en/qryres.htm")) &&
               !view->Pane().Busy() &&
               Page(QStringLiteral("document.body.innerText")).contains(u"Records found") &&
               Page(QStringLiteral("document.body.innerText")).contains(u"Zzyzx");
    })) << view->Pane().url().toLocalFile().toStdString();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Language set: EN")});
}
