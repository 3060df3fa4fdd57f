#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "client/app/MainWindowParts.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

// The demo's search, its list of hits, a hit's record, and Back twice: the list, then the
// search page filled as the reader left it. Any message box (the form that cannot be restored)
// fails the test.
TEST(QueryRestoreGuiTest, DemoBackFromRecordThroughHitsRestoresTheForm) {
    const QString catalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
    if (!QFile::exists(catalog + QStringLiteral("/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));
    (*registry.Databases().Item(QStringLiteral("DEMO")))->Folder = catalog + u'/';
    QTemporaryDir temp;
    KxRtxOle::IniStore settings;
    settings.SetTempDir(temp.path());
    globals.Settings = &settings;

    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    QSignalSpy loaded(&view.Pane(), &WebEnginePane::PageLoaded);
    ASSERT_EQ(view.StartSession(), 0);
    ASSERT_TRUE(loaded.wait(20000));
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    const auto queryShown = [&] {
        return WaitFor([&] {
            return view.Pane().url().toLocalFile().endsWith(QStringLiteral("query.htm")) &&
                   !view.Pane().Busy() &&
                   PageValue(view, QStringLiteral("document.readyState")).toString() == u"complete";
        });
    };
    const auto hitsShown = [&] {
        return WaitFor([&] {
            return top()->Action == ActionNo::BrowseInternal &&
                   MainWindowParts::Of(view).BrowseList().Rows().isVisible() &&
                   top()->Browse().KeyList.Count() > 0;
        });
    };

    ActionRecord query;
    query.Action = ActionNo::Query;
    query.ActionArg = QStringLiteral("SIMPLE");
    bool stop = false;
    ASSERT_FALSE(frm.Configure(query, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(queryShown());
    ASSERT_TRUE(WaitFor([&] {
        return PageValue(view, "String(document.getElementsByName('FD02')[0].options.length)")
                   .toString() == u"7";
    }));
    PageValue(view, QStringLiteral("document.getElementsByName('FV01')[0].value='in'"));
    PageValue(view, QStringLiteral("document.getElementsByName('FV02')[0].value='Calvino'"));
    const qint32 queryLevel = qlcModule::StackLevel(frm.Stack());

    // The list's OPEN, then Back twice; the second time the search runs from the restored form
    // and the reader goes to the record, back to the list and to the record again first.
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(hitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return top()->Action == ActionNo::Record && !top()->Record().RecordFile.isEmpty() &&
                   !view.Pane().Busy() &&
                   view.Pane().url().toLocalFile() == top()->Record().RecordFile;
        })) << KxRtxOle::Utility::LastErrorText().toStdString();
        if (road == 1) {
            ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
                << KxRtxOle::Utility::LastErrorText().toStdString();
            ASSERT_TRUE(hitsShown());
            ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0);
            ASSERT_TRUE(WaitFor([&] { return top()->Action == ActionNo::Record; }));
        }

        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(hitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        // The record and the list left the search's frame its back-file.
        qint32 level = queryLevel;
        const qcliStack* search = qlcModule::StackGet(frm.Stack(), level);
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(QFile::exists(search->QueryBackFile)) << search->QueryBackFile.toStdString();
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(queryShown());
        EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), queryLevel);
        ASSERT_TRUE(WaitFor([&] { return PageField(view, "FV02") == u"Calvino"; }))
            << PageField(view, "FV02").toStdString();
        EXPECT_EQ(PageField(view, "FV01"), "in");
        EXPECT_FALSE(frm.QueryRestorePending);
    }
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The reader goes home the moment a page shows, before the page has answered the program: the
// search page reached by Back, a hit's record, the list of hits. What those pages answer late
// acts on nothing: no message box (a box fails the test), and the first page stays.
TEST(QueryRestoreGuiTest, DemoHomeRightAfterAPageShowsLeavesNoLateAnswer) {
    const QString catalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
    if (!QFile::exists(catalog + QStringLiteral("/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));
    (*registry.Databases().Item(QStringLiteral("DEMO")))->Folder = catalog + u'/';
    QTemporaryDir temp;
    KxRtxOle::IniStore settings;
    settings.SetTempDir(temp.path());
    globals.Settings = &settings;
    QStringList boxes;
    globals.NewMessageDialog = [&] { return std::make_unique<NotedBox>(boxes); };

    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    QSignalSpy loaded(&view.Pane(), &WebEnginePane::PageLoaded);
    ASSERT_EQ(view.StartSession(), 0);
    ASSERT_TRUE(loaded.wait(20000));
    const QUrl home = view.Pane().url();
    // Home as the reader clicks it the moment a page has loaded, before the page's own script
    // has called the program.
    const char* homeAfter = nullptr;
    QObject::connect(&view.Pane(), &WebEnginePane::PageLoaded, &view, [&](const QUrl& url) {
        if (homeAfter == nullptr || !url.toLocalFile().endsWith(QLatin1String(homeAfter)))
            return;
        homeAfter = nullptr;
        QTimer::singleShot(0, &view,
                           [&] { (void)frm.ExecuteCmd(QStringLiteral("CLOSEALL"), {}, false); });
    });
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    const auto shows = [&](const char* file) {
        return view.Pane().url().toLocalFile().endsWith(QLatin1String(file));
    };
    const auto atHome = [&] {
        ASSERT_TRUE(WaitFor([&] {
            return view.Pane().url() == home && !view.Pane().Busy() &&
                   PageValue(view, QStringLiteral("document.readyState")).toString() == u"complete";
        }));
        // Time for what the pages left behind to answer.
        WaitFor([] { return false; }, 700);
        EXPECT_EQ(view.Pane().url(), home);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
        boxes.clear();
    };
    const auto search = [&] {
        ActionRecord query;
        query.Action = ActionNo::Query;
        query.ActionArg = QStringLiteral("SIMPLE");
        bool stop = false;
        ASSERT_FALSE(frm.Configure(query, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return shows("query.htm") &&
                   PageValue(view, "String(document.getElementsByName('FD02')[0].options.length)")
                           .toString() == u"7";
        }));
        PageValue(view, QStringLiteral("document.getElementsByName('FV02')[0].value='Calvino'"));
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return top()->Action == ActionNo::BrowseInternal && top()->Browse().KeyList.Count() > 0;
        })) << KxRtxOle::Utility::LastErrorText().toStdString();
    };

    // Back from a hit's record to the list and to the search page, home at once.
    ASSERT_NO_FATAL_FAILURE(search());
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return top()->Action == ActionNo::Record && !view.Pane().Busy() &&
               view.Pane().url().toLocalFile() == top()->Record().RecordFile;
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return top()->Action == ActionNo::BrowseInternal &&
               MainWindowParts::Of(view).BrowseList().Rows().isVisible();
    }));
    homeAfter = "query.htm";
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(atHome());

    // A hit's record, home at once.
    ASSERT_NO_FATAL_FAILURE(search());
    homeAfter = "";
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(atHome());

    // The list of hits, home at once.
    ASSERT_NO_FATAL_FAILURE(search());
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("CLOSEALL"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(atHome());
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// A search page whose rows carry "exact term" boxes: searched, a hit's record opened, Back to
// the list and Back to the page, which shows each box as the reader left it, whatever the page's
// own HTML ticks.
TEST(QueryRestoreGuiTest, DemoBackRestoresTheExactTermBoxes) {
    const QString catalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
    if (!QFile::exists(catalog + QStringLiteral("/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));
    (*registry.Databases().Item(QStringLiteral("DEMO")))->Folder = catalog + u'/';
    QTemporaryDir temp;
    KxRtxOle::IniStore settings;
    settings.SetTempDir(temp.path());
    globals.Settings = &settings;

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

    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    QSignalSpy loaded(&view.Pane(), &WebEnginePane::PageLoaded);
    ASSERT_EQ(view.StartSession(), 0);
    ASSERT_TRUE(loaded.wait(20000));
    const QUrl home = view.Pane().url();
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    const auto queryShown = [&] {
        return WaitFor([&] {
            return view.Pane().url().toLocalFile() == page && !view.Pane().Busy() &&
                   PageValue(view, QStringLiteral("document.readyState")).toString() == u"complete";
        });
    };
    const auto hitsShown = [&] {
        return WaitFor([&] {
            return top()->Action == ActionNo::BrowseInternal &&
                   MainWindowParts::Of(view).BrowseList().Rows().isVisible() &&
                   top()->Browse().KeyList.Count() > 0;
        });
    };
    // The ticks of the first two rows' boxes as the page shows them, "1" for ticked.
    const auto boxes = [&] {
        return PageValue(view,
                         "['MT01','MT02'].map(function(n){return "
                         "document.getElementsByName(n)[0].checked?'1':'0';}).join('')")
            .toString();
    };

    struct Case {
        const char* title;
        const char* author;
        const char* ticks;  // MT01, MT02
    };
    const Case cases[] = {
        {"in", "Calvino", "00"},
        {"in", "Calvino", "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        // Each case starts from the first page, on a new search.
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("CLOSEALL"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return view.Pane().url() == home && !view.Pane().Busy() &&
                   PageValue(view, QStringLiteral("document.readyState")).toString() == u"complete";
        }));
        ActionRecord query;
        query.Action = ActionNo::Query;
        query.ActionArg = QStringLiteral("SIMPLE");
        bool stop = false;
        ASSERT_FALSE(frm.Configure(query, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(queryShown()) << view.Pane().url().toString().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return PageValue(view, "String(document.getElementsByName('FD02')[0].options.length)")
                       .toString() == u"7";
        }));
        ASSERT_EQ(boxes(), "11");
        PageValue(view, QStringLiteral("document.getElementsByName('FV01')[0].value='%1'")
                            .arg(QLatin1String(c.title)));
        PageValue(view, QStringLiteral("document.getElementsByName('FV02')[0].value='%1'")
                            .arg(QLatin1String(c.author)));
        for (int row = 0; row < 2; ++row) {
            PageValue(view, QStringLiteral("document.getElementsByName('MT0%1')[0].checked=%2")
                                .arg(row + 1)
                                .arg(c.ticks[row] == '1' ? "true" : "false"));
        }
        ASSERT_EQ(boxes(), c.ticks);

        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(hitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return top()->Action == ActionNo::Record && !top()->Record().RecordFile.isEmpty() &&
                   !view.Pane().Busy() &&
                   view.Pane().url().toLocalFile() == top()->Record().RecordFile;
        })) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(hitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(queryShown());
        ASSERT_TRUE(WaitFor([&] {
            return PageField(view, "FV02") == QLatin1String(c.author) && !frm.QueryRestorePending;
        })) << PageField(view, "FV02").toStdString();
        ASSERT_TRUE(WaitFor([&] { return boxes() == QLatin1String(c.ticks); }))
            << boxes().toStdString();
        EXPECT_EQ(PageField(view, "FV01"), c.title);
    }
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
