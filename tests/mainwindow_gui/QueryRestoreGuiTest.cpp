#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "client/app/MainWindowParts.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/QueryField.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

// The demo's main window over its catalogue, and the reader's roads between the search page,
// its list of hits and a hit's record. Any box the program shows fails the test.
class QueryRestoreGuiTest : public DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWindowTest::SetUp());
        if (IsSkipped())
            return;
        home = view->Pane().url();
    }
    void TearDown() override {
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_TRUE(closes.isEmpty());
        DemoWindowTest::TearDown();
    }

    // Runs one of the window's commands as its button does.
    void Command(const char* name) {
        ASSERT_EQ(Frm().ExecuteCmd(QString::fromLatin1(name), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
    }
    // The pane's page is loaded whole.
    bool Loaded() {
        return !view->Pane().Busy() &&
               PageValue(*view, QStringLiteral("document.readyState")).toString() == u"complete";
    }
    // The page whose file name ends with `file` is shown, loaded whole.
    bool Shows(const QString& file) {
        return WaitFor([&] { return view->Pane().url().toLocalFile().endsWith(file) && Loaded(); });
    }
    bool AtHome() {
        return WaitFor([&] { return view->Pane().url() == home && Loaded(); });
    }
    // The search page of the form SIMPLE, `file`, with its rows' field lists filled.
    void OpenSearch(const QString& file = QStringLiteral("query.htm")) {
        ASSERT_NO_FATAL_FAILURE(OpenQueryForm(QStringLiteral("SIMPLE")));
        ASSERT_TRUE(Shows(file)) << view->Pane().url().toString().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return PageValue(*view, "String(document.getElementsByName('FD02')[0].options.length)")
                       .toString() == u"7";
        }));
    }
    void SetField(const char* name, const QString& value) {
        PageValue(*view, QStringLiteral("document.getElementsByName('%1')[0].value='%2'")
                             .arg(QLatin1String(name), value));
    }
    bool HitsShown() {
        return WaitFor([&] {
            return Top()->Action == ActionNo::BrowseInternal &&
                   MainWindowParts::Of(*view).BrowseList().Rows().isVisible() &&
                   Top()->Browse().KeyList.Count() > 0;
        });
    }
    bool RecordShown() {
        return WaitFor([&] {
            return Top()->Action == ActionNo::Record && !Top()->Record().RecordFile.isEmpty() &&
                   !view->Pane().Busy() &&
                   view->Pane().url().toLocalFile() == Top()->Record().RecordFile;
        });
    }

    // A copy of the demo's search page (its English text) changed by `edit`, shown for the form
    // SIMPLE from now on; its style and script are still read from the demo's folder.
    QString SearchPageCopy(const QString& name, const std::function<void(QString&)>& edit) {
        const QString pages = QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/");
        QFile source(pages + QStringLiteral("en/query.htm"));
        if (!source.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no demo search page";
            return {};
        }
        QString html = QString::fromUtf8(source.readAll());
        edit(html);
        html.replace(QStringLiteral("\"../"),
                     QStringLiteral("\"") + QUrl::fromLocalFile(pages).toString());
        const QString page = temp.filePath(name);
        QFile copy(page);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(html.toUtf8()) != html.toUtf8().size()) {
            ADD_FAILURE() << "cannot write " << page.toStdString();
            return {};
        }
        copy.close();
        const auto& files = Simple().HtmlFiles;
        for (qint32 f = 1; f <= files.Count(); ++f)
            (*files.Item(f))->FileName = page;
        return page;
    }
    KxRegSvr::QueryForm& Simple() {
        return **(*registry.Databases().Item(QStringLiteral("DEMO")))
                     ->QueryForms.Item(QStringLiteral("SIMPLE"));
    }
    // Marks the page the pane holds, which stays loaded under a list of hits.
    void MarkPage() { PageValue(*view, QStringLiteral("window.__earlierPage = true")); }
    // The page whose file name ends with `file` is shown anew since MarkPage, loaded whole.
    bool ShowsAnew(const QString& file) {
        return WaitFor([&] {
            return view->Pane().url().toLocalFile().endsWith(file) && Loaded() &&
                   PageValue(*view, QStringLiteral("String(window.__earlierPage)")).toString() ==
                       u"undefined";
        });
    }
    // The search of Calvino's titles (with `title` when given) from the demo's search page, its
    // list of hits shown; `level` and `backFile` are the search page's frame and its back-file.
    void SearchCalvino(const QString& title, qint32& level, QString& backFile) {
        ASSERT_NO_FATAL_FAILURE(OpenSearch());
        if (!title.isEmpty())
            SetField("FV01", title);
        SetField("FV02", QStringLiteral("Calvino"));
        level = qlcModule::StackLevel(Frm().Stack());
        ASSERT_NO_FATAL_FAILURE(Command("QUERY"));
        ASSERT_TRUE(HitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_NE(Frame(level), nullptr);
        backFile = Frame(level)->QueryBackFile;
        ASSERT_TRUE(QFile::exists(backFile)) << backFile.toStdString();
    }
    // Back from the list to the search page with a subject captured from a list opened for the
    // third row's field, and OPEN switched on at the page's fill.
    void BackWithACapture() {
        globals.CaptureFieldName = QStringLiteral("FV03");
        globals.CaptureValue = QStringLiteral("Roma");
        OpenOnAtTheFill();
        MarkPage();
        ASSERT_NO_FATAL_FAILURE(Command("BACK"));
        ASSERT_TRUE(ShowsAnew(QStringLiteral("query.htm")));
    }
    // The main toolbar's OPEN button of the view shown; null when it has none.
    QAction* OpenButton() {
        for (QAction* action : view->MainToolbar().actions()) {
            if (action->objectName() == u"OPEN")
                return action;
        }
        return nullptr;
    }
    // The page's fill finds OPEN switched on, as a view may leave it while the page loads: only
    // the restore switches it off then.
    void OpenOnAtTheFill() {
        Frm().QueryFillHold = [this](std::function<void()> fill) {
            (void)Frm().EnableButton(QStringLiteral("OPEN"), true);
            const QAction* open = OpenButton();
            openOnAtTheFill = open != nullptr && open->isEnabled();
            Frm().QueryFillHold = {};
            fill();
        };
    }
    bool OpenSwitchedOff() {
        return WaitFor([&] {
            const QAction* open = OpenButton();
            return open != nullptr && !open->isEnabled();
        });
    }
    // The search page's frame, at `level` of the stack.
    const qcliStack* Frame(qint32 level) { return qlcModule::StackGet(Frm().Stack(), level); }

    QUrl home;
    bool openOnAtTheFill = false;
};

// The demo's search, its list of hits, a hit's record, and Back twice: the list, then the
// search page filled as the reader left it.
TEST_F(QueryRestoreGuiTest, DemoBackFromRecordThroughHitsRestoresTheForm) {
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    SetField("FV01", QStringLiteral("in"));
    SetField("FV02", QStringLiteral("Calvino"));
    const qint32 queryLevel = qlcModule::StackLevel(Frm().Stack());

    // The list's OPEN, then Back twice; the second time the search runs from the restored form
    // and the reader goes to the record, back to the list and to the record again first.
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        ASSERT_NO_FATAL_FAILURE(Command("QUERY"));
        ASSERT_TRUE(HitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(Command("OPEN"));
        ASSERT_TRUE(RecordShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        if (road == 1) {
            ASSERT_NO_FATAL_FAILURE(Command("BACK"));
            ASSERT_TRUE(HitsShown());
            ASSERT_NO_FATAL_FAILURE(Command("OPEN"));
            ASSERT_TRUE(WaitFor([&] { return Top()->Action == ActionNo::Record; }));
        }

        ASSERT_NO_FATAL_FAILURE(Command("BACK"));
        ASSERT_TRUE(HitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        // The record and the list left the search's frame its back-file.
        qint32 level = queryLevel;
        const qcliStack* search = qlcModule::StackGet(Frm().Stack(), level);
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(QFile::exists(search->QueryBackFile)) << search->QueryBackFile.toStdString();
        ASSERT_NO_FATAL_FAILURE(Command("BACK"));
        ASSERT_TRUE(Shows(QStringLiteral("query.htm")));
        EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), queryLevel);
        ASSERT_TRUE(WaitFor([&] { return PageField(*view, "FV02") == u"Calvino"; }))
            << PageField(*view, "FV02").toStdString();
        EXPECT_EQ(PageField(*view, "FV01"), "in");
        EXPECT_FALSE(Frm().QueryRestorePending);
    }
}

// The reader goes home the moment a page shows, before the page has answered the program: the
// search page reached by Back, a hit's record, the list of hits. What those pages answer late
// acts on nothing: no message box, and the first page stays.
TEST_F(QueryRestoreGuiTest, DemoHomeRightAfterAPageShowsLeavesNoLateAnswer) {
    // Home as the reader clicks it the moment a page has loaded, before the page's own script
    // has called the program.
    const char* homeAfter = nullptr;
    QObject::connect(&view->Pane(), &WebEnginePane::PageLoaded, view.get(), [&](const QUrl& url) {
        if (homeAfter == nullptr || !url.toLocalFile().endsWith(QLatin1String(homeAfter)))
            return;
        homeAfter = nullptr;
        QTimer::singleShot(0, view.get(),
                           [&] { (void)Frm().ExecuteCmd(QStringLiteral("CLOSEALL"), {}, false); });
    });
    const auto atHome = [&] {
        ASSERT_TRUE(AtHome());
        // Time for what the pages left behind to answer.
        WaitFor([] { return false; }, 700);
        EXPECT_EQ(view->Pane().url(), home);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        shown.clear();
    };
    const auto search = [&] {
        ASSERT_NO_FATAL_FAILURE(OpenSearch());
        SetField("FV02", QStringLiteral("Calvino"));
        ASSERT_NO_FATAL_FAILURE(Command("QUERY"));
        ASSERT_TRUE(WaitFor([&] {
            return Top()->Action == ActionNo::BrowseInternal && Top()->Browse().KeyList.Count() > 0;
        })) << KxRtxOle::Utility::LastErrorText().toStdString();
    };

    // Back from a hit's record to the list and to the search page, home at once.
    ASSERT_NO_FATAL_FAILURE(search());
    ASSERT_NO_FATAL_FAILURE(Command("OPEN"));
    ASSERT_TRUE(RecordShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Command("BACK"));
    ASSERT_TRUE(WaitFor([&] {
        return Top()->Action == ActionNo::BrowseInternal &&
               MainWindowParts::Of(*view).BrowseList().Rows().isVisible();
    }));
    homeAfter = "query.htm";
    ASSERT_NO_FATAL_FAILURE(Command("BACK"));
    ASSERT_NO_FATAL_FAILURE(atHome());

    // A hit's record, home at once.
    ASSERT_NO_FATAL_FAILURE(search());
    homeAfter = "";
    ASSERT_NO_FATAL_FAILURE(Command("OPEN"));
    ASSERT_NO_FATAL_FAILURE(atHome());

    // The list of hits, home at once.
    ASSERT_NO_FATAL_FAILURE(search());
    ASSERT_NO_FATAL_FAILURE(Command("CLOSEALL"));
    ASSERT_NO_FATAL_FAILURE(atHome());
}

// A search page whose rows carry "exact term" boxes: searched, a hit's record opened, Back to
// the list and Back to the page, which shows each box as the reader left it, whatever the page's
// own HTML ticks.
TEST_F(QueryRestoreGuiTest, DemoBackRestoresTheExactTermBoxes) {
    // The demo's search page with an "exact term" box, ticked, in place of each row's
    // "begins with" box.
    const QString page = SearchPageCopy(QStringLiteral("mtquery.htm"), [](QString& html) {
        EXPECT_EQ(html.count(QStringLiteral("name=\"ST0")), 4);
        html.replace(QStringLiteral("name=\"ST0"), QStringLiteral("name=\"MT0"));
    });
    ASSERT_FALSE(page.isEmpty());
    // The ticks of the first two rows' boxes as the page shows them, "1" for ticked.
    const auto boxes = [&] {
        return PageValue(*view,
                         "['MT01','MT02'].map(function(n){return "
                         "document.getElementsByName(n)[0].checked?'1':'0';}).join('')")
            .toString();
    };

    struct Case {
        const char* title;
        const char* author;
        const char* ticks;  // MT01, MT02
    };
    // A ticked box asks for the row's whole word. Each search finds more than one record (a
    // single hit would open its record at once): "in" begins words of three of Calvino's titles,
    // and "Swann" is a word of two of Proust's.
    const Case cases[] = {
        {"in", "Calvino", "00"},
        {"in", "Calvino", "01"},
        {"Swann", "Proust", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        // Each case starts from the first page, on a new search.
        ASSERT_NO_FATAL_FAILURE(Command("CLOSEALL"));
        ASSERT_TRUE(AtHome());
        ASSERT_NO_FATAL_FAILURE(OpenSearch(page));
        ASSERT_EQ(boxes(), "11");
        SetField("FV01", QLatin1String(c.title));
        SetField("FV02", QLatin1String(c.author));
        for (int row = 0; row < 2; ++row) {
            PageValue(*view, QStringLiteral("document.getElementsByName('MT0%1')[0].checked=%2")
                                 .arg(row + 1)
                                 .arg(c.ticks[row] == '1' ? "true" : "false"));
        }
        ASSERT_EQ(boxes(), c.ticks);

        ASSERT_NO_FATAL_FAILURE(Command("QUERY"));
        ASSERT_TRUE(HitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(Command("OPEN"));
        ASSERT_TRUE(RecordShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(Command("BACK"));
        ASSERT_TRUE(HitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(Command("BACK"));
        ASSERT_TRUE(Shows(page));
        ASSERT_TRUE(WaitFor([&] {
            return PageField(*view, "FV02") == QLatin1String(c.author) &&
                   !Frm().QueryRestorePending;
        })) << PageField(*view, "FV02").toStdString();
        ASSERT_TRUE(WaitFor([&] { return boxes() == QLatin1String(c.ticks); }))
            << boxes().toStdString();
        EXPECT_EQ(PageField(*view, "FV01"), c.title);
    }
}

// The restore spends what it used: the text captured for the third row's field is put there
// once, the frame's back-file is gone and OPEN is switched off until the reader searches.
TEST_F(QueryRestoreGuiTest, DemoRestoreSpendsItsBackFileAndTheCapturedText) {
    qint32 queryLevel = 0;
    QString backFile;
    ASSERT_NO_FATAL_FAILURE(SearchCalvino({}, queryLevel, backFile));
    ASSERT_NO_FATAL_FAILURE(BackWithACapture());
    ASSERT_TRUE(WaitFor([&] {
        return PageField(*view, "FV02") == u"Calvino" && PageField(*view, "FV03") == u"Roma";
    })) << PageField(*view, "FV02").toStdString()
        << "|" << PageField(*view, "FV03").toStdString();
    EXPECT_TRUE(WaitFor([&] { return globals.CaptureValue.isEmpty(); }))
        << globals.CaptureValue.toStdString();
    EXPECT_TRUE(openOnAtTheFill);
    EXPECT_TRUE(OpenSwitchedOff());
    EXPECT_FALSE(Frm().QueryRestorePending);
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), queryLevel);
    EXPECT_TRUE(Top()->QueryBackFile.isEmpty()) << Top()->QueryBackFile.toStdString();
    EXPECT_FALSE(QFile::exists(backFile));
}

// The back-file the frame names is gone when the reader comes back: one box says the search
// cannot be restored, the page keeps its own values (the captured text too stays out), the frame
// names no back-file and OPEN is switched off.
TEST_F(QueryRestoreGuiTest, DemoBackWithTheBackFileGoneKeepsThePagesOwnValues) {
    qint32 queryLevel = 0;
    QString backFile;
    ASSERT_NO_FATAL_FAILURE(SearchCalvino(QStringLiteral("in"), queryLevel, backFile));
    ASSERT_TRUE(QFile::remove(backFile));
    ASSERT_NO_FATAL_FAILURE(BackWithACapture());
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty() && !Frm().QueryRestorePending; }));
    EXPECT_TRUE(openOnAtTheFill);
    EXPECT_TRUE(OpenSwitchedOff());
    // Time for a second box, were there one.
    WaitFor([] { return false; }, 300);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.front(), QStringLiteral("Impossibile ripristinare la ricerca."));
    shown.clear();
    // The completion's defaults: each row's field, no value.
    const struct {
        const char* name;
        const char* value;
    } page[] = {{"FD01", "TITOLO"}, {"FD02", "AUTORE"}, {"FD03", "SOGGETTO"},
                {"FV01", ""},       {"FV02", ""},       {"FV03", ""}};
    for (const auto& element : page)
        EXPECT_EQ(PageField(*view, element.name), QLatin1String(element.value)) << element.name;
    EXPECT_EQ(globals.CaptureValue, QStringLiteral("Roma"));
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), queryLevel);
    EXPECT_TRUE(Top()->QueryBackFile.isEmpty()) << Top()->QueryBackFile.toStdString();
    globals.CaptureValue.clear();
}

// Two fields of the form name the first row as theirs: the later one is the row's field; the
// rows no field names show their first option.
TEST_F(QueryRestoreGuiTest, DemoTheLaterOfTwoFieldsNamingARowTakesIt) {
    const auto& fields = Simple().Fields;
    for (qint32 k = 1; k <= fields.Count(); ++k) {
        KxRegSvr::QueryField& field = **fields.Item(k);
        if (field.Name == u"ANNO")
            field.DefaultRow = 1;  // after TITOLO, which names row 1 too
        if (field.Name == u"TITOLO INIZIO")
            field.DefaultRow = 0;  // row 4 is no field's now
    }
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    const struct {
        const char* name;
        const char* value;
    } rows[] = {{"FD01", "ANNO"}, {"FD02", "AUTORE"}, {"FD03", "SOGGETTO"}, {"FD04", "TITOLO"}};
    for (const auto& row : rows)
        EXPECT_EQ(PageField(*view, row.name), QLatin1String(row.value)) << row.name;
}

// Rows above the searched one left as the reader left them: the first on the page's own "any
// field" and empty, the second on a field and empty. The search runs the row with a value; Back
// from the hits gives the page back with each row in its place, none moved up.
TEST_F(QueryRestoreGuiTest, DemoBackKeepsARowWithoutAFieldInItsPlace) {
    const QString page = SearchPageCopy(QStringLiteral("anyfield.htm"), [](QString& html) {
        const QString list = QStringLiteral("<select name=\"FD01\">");
        EXPECT_EQ(html.count(list), 1);
        html.replace(list, list + QStringLiteral("<option value=\"\">(any field)</option>"));
    });
    ASSERT_FALSE(page.isEmpty());
    // Each row's field and value, as the page shows them.
    const auto rows = [&] {
        return PageValue(*view,
                         "['01','02','03','04'].map(function(n){"
                         "return document.getElementsByName('FD'+n)[0].value+'='+"
                         "document.getElementsByName('FV'+n)[0].value;}).join('|')")
            .toString();
    };
    ASSERT_NO_FATAL_FAILURE(OpenSearch(page));
    SetField("FD01", QString());
    SetField("FD02", QStringLiteral("AUTORE"));
    SetField("FD03", QStringLiteral("SOGGETTO"));
    SetField("FV03", QStringLiteral("romanzo"));
    const QString left = QStringLiteral("=|AUTORE=|SOGGETTO=romanzo|TITOLO INIZIO=");
    ASSERT_EQ(rows(), left);

    const qint32 queryLevel = qlcModule::StackLevel(Frm().Stack());
    ASSERT_NO_FATAL_FAILURE(Command("QUERY"));
    ASSERT_TRUE(WaitFor([&] { return qlcModule::StackLevel(Frm().Stack()) > queryLevel; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Top()->Action == ActionNo::BrowseInternal ? HitsShown() : RecordShown());
    MarkPage();
    ASSERT_NO_FATAL_FAILURE(Command("BACK"));
    ASSERT_TRUE(ShowsAnew(page));
    EXPECT_TRUE(WaitFor([&] { return !Frm().QueryRestorePending && rows() == left; }))
        << rows().toStdString();
}

// A page whose field list runs a script when its field changes: the restore runs it for the
// field it puts back, as a reader's choice would.
TEST_F(QueryRestoreGuiTest, DemoTheRestoreRunsAFieldListsChangeScript) {
    const QString page = SearchPageCopy(QStringLiteral("onchange.htm"), [](QString& html) {
        const QString list = QStringLiteral("<select name=\"FD02\">");
        EXPECT_EQ(html.count(list), 1);
        html.replace(list,
                     QStringLiteral("<select name=\"FD02\" "
                                    "onchange=\"this.setAttribute('data-run', this.value)\">"));
    });
    ASSERT_FALSE(page.isEmpty());
    const auto run = [&] {
        return PageValue(*view,
                         "String(document.getElementsByName('FD02')[0].getAttribute('data-run'))")
            .toString();
    };
    ASSERT_NO_FATAL_FAILURE(OpenSearch(page));
    EXPECT_EQ(run(), "null") << "completion runs no change script";
    SetField("FV02", QStringLiteral("Calvino"));
    ASSERT_NO_FATAL_FAILURE(Command("QUERY"));
    ASSERT_TRUE(HitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
    MarkPage();
    ASSERT_NO_FATAL_FAILURE(Command("BACK"));
    ASSERT_TRUE(ShowsAnew(page));
    ASSERT_TRUE(WaitFor(
        [&] { return PageField(*view, "FV02") == u"Calvino" && !Frm().QueryRestorePending; }));
    EXPECT_TRUE(WaitFor([&] { return run() == u"AUTORE"; })) << run().toStdString();
}

}  // namespace
