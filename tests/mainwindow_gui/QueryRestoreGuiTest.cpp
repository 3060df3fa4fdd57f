#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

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

    QUrl home;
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
    // "begins with" box; its style and script are still read from the demo's folder.
    const QString pages = QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/");
    QFile source(pages + QStringLiteral("en/query.htm"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(source.readAll());
    ASSERT_EQ(html.count(QStringLiteral("name=\"ST0")), 4);
    html.replace(QStringLiteral("name=\"ST0"), QStringLiteral("name=\"MT0"))
        .replace(QStringLiteral("\"../"),
                 QStringLiteral("\"") + QUrl::fromLocalFile(pages).toString());
    const QString page = temp.filePath(QStringLiteral("mtquery.htm"));
    QFile copy(page);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    ASSERT_EQ(copy.write(html.toUtf8()), html.toUtf8().size());
    copy.close();
    const auto& forms = (*registry.Databases().Item(QStringLiteral("DEMO")))->QueryForms;
    for (qint32 k = 1; k <= forms.Count(); ++k) {
        if ((*forms.Item(k))->Name != u"SIMPLE")
            continue;
        const auto& files = (*forms.Item(k))->HtmlFiles;
        for (qint32 f = 1; f <= files.Count(); ++f)
            (*files.Item(f))->FileName = page;
    }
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

}  // namespace
