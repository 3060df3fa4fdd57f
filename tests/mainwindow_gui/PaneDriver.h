#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/ui/MessageDialog.h"

// Waits, running the event loop, until `done` holds or `ms` have passed; whether it holds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    limit.setSingleShot(true);
    limit.start(ms);
    if (!done())
        loop.exec();
    return done();
}

// Moves the mouse over `widget` to `at` with an event of its own. QTest::mouseMove moves the
// display's pointer, which a window of another test on the same display may be under.
inline void MoveMouse(QWidget* widget, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Runs a script in the main window's page and waits for its value (invalid when none came).
inline QVariant PageValue(MainFrmView& view, const QString& script) {
    // The answer may come after a time-out: it lands in storage the callback shares.
    const auto box = std::make_shared<std::optional<QVariant>>();
    view.Pane().page()->runJavaScript(script, [box](const QVariant& v) { *box = v; });
    WaitFor([&] { return box->has_value(); }, 10000);
    return box->value_or(QVariant());
}

// Runs `script` in the page; it must leave a JSON text in window.__bridge, which comes back.
inline QJsonObject RunInPage(MainFrmView& view, const QString& script) {
    view.Pane().page()->runJavaScript(QStringLiteral("window.__bridge = undefined;") + script);
    QString answer;
    const bool done = WaitFor([&] {
        const auto box = std::make_shared<std::optional<QVariant>>();
        view.Pane().page()->runJavaScript(QStringLiteral("window.__bridge"),
                                          [box](const QVariant& v) { *box = v; });
        WaitFor([&] { return box->has_value(); }, 2000);
        if (box->has_value() && (*box)->typeId() == QMetaType::QString)
            answer = (*box)->toString();
        return !answer.isEmpty();
    });
    EXPECT_TRUE(done) << "the page script never answered: " << script.left(80).toStdString();
    return QJsonDocument::fromJson(answer.toUtf8()).object();
}

// The value of the first form field named `name` in the main window's page; "-" when none.
inline QString PageField(MainFrmView& view, const char* name) {
    return PageValue(view, QStringLiteral("(function(){var e=document.getElementsByName('%1')[0];"
                                          "return e?String(e.value):'-';})()")
                               .arg(QLatin1String(name)))
        .toString();
}

// The middle of the element of `pane`'s page whose id is `id`, in the page's own pixels (x, y);
// empty when the page has none.
inline QVariantList ElementMiddle(WebEnginePane& pane, const QString& id) {
    const auto box = std::make_shared<std::optional<QVariant>>();
    pane.page()->runJavaScript(
        QStringLiteral("(function(){var e=document.getElementById('%1');if(!e)return null;"
                       "var r=e.getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];})()")
            .arg(id),
        [box](const QVariant& v) { *box = v; });
    WaitFor([&] { return box->has_value(); }, 10000);
    return box->value_or(QVariant()).toList();
}

// The middle of the first element of the main window's page that `selector` (CSS) finds, in the
// pane's pixels, scrolled into view. The pane's address changes before the new document is
// parsed, and its stylesheet may still move things, so the element is looked for again until the
// document is complete and the element is there.
inline void PagePoint(MainFrmView& view, const QString& selector, QPoint& inPane) {
    const QString script = QStringLiteral(
                               "(function(){if(document.readyState!=='complete')return null;"
                               "var e=document.querySelector(%1);if(!e)return null;"
                               "e.scrollIntoView({block:'center',inline:'center'});"
                               "var r=e.getBoundingClientRect();"
                               "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                               .arg(QLatin1Char('\'') + selector + QLatin1Char('\''));
    QVariantList xy;
    QElapsedTimer clock;
    clock.start();
    while (xy.size() != 2 && clock.elapsed() < 20000) {
        // The answer may come after a time-out: it lands in storage the callback shares.
        const auto box = std::make_shared<std::optional<QVariant>>();
        view.Pane().page()->runJavaScript(script, [box](const QVariant& v) { *box = v; });
        if (WaitFor([&] { return box->has_value(); }, 5000))
            xy = (*box)->toList();
        if (xy.size() != 2)
            WaitFor([] { return false; }, 50);
    }
    const bool found = xy.size() == 2;
    ASSERT_TRUE(found) << selector.toStdString();
    // A reader scrolls to what is below the fold; a point off the pane would click whatever
    // lies under it (a toolbar button, the tips).
    inPane = QPoint(xy[0].toInt(), xy[1].toInt());
    ASSERT_TRUE(view.Pane().rect().contains(inPane))
        << selector.toStdString() << " at " << inPane.x() << "," << inPane.y();
}

// Clicks with the mouse in the middle of the first element of the main window's page that
// `selector` (CSS) finds.
inline void ClickInPage(MainFrmView& view, const QString& selector) {
    QPoint inPane;
    ASSERT_NO_FATAL_FAILURE(PagePoint(view, selector, inPane));
    // The window may sit inside the frame's MDI area: the click goes to the top-level window.
    QWidget* top = view.window();
    const QPoint at = view.Pane().mapTo(top, inPane);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Logs on to the demo as its reader and readies the program-wide values of a main-window test:
// no message hook, the frame's closes noted in `closes`, and any message box a failure.
inline void DemoReaderGlobals(KxRegSvr::Registry& registry, qlcGlobals& globals,
                              QList<qint32>& closes) {
    ASSERT_FALSE(registry.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                                    QStringLiteral("lettore"), QStringLiteral("lettore")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    // The demo reader's kiosk closes at 19:30: an idle return after that hour would end the
    // session instead. The tests of the closing time set their own hour.
    registry.Config().ClosingTime = 0;
    globals.Registry = &registry;
    globals.DebugFlag = true;  // no message hook in these tests
    globals.CloseWin = [&closes](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
}

// Resizes and shows `view`, starts its session and waits for its first page.
inline void ShowAndStart(MainFrmView& view, const QSize& size) {
    view.resize(size);
    view.show();
    QSignalSpy loaded(&view.Pane(), &WebEnginePane::PageLoaded);
    ASSERT_EQ(view.StartSession(), 0);
    ASSERT_TRUE(loaded.wait(20000));
}

// Opens record `keyNo` of RECORDS in the record view, as a link of a list of titles does; true
// on failure.
inline bool RecordOpen(MainFrm& frm, qint32 keyNo) {
    ActionRecord rec;
    rec.Action = ActionNo::Record;
    rec.ActionArg = QStringLiteral("RECORDS");
    rec.KeyNo = keyNo;
    bool stop = false;
    return frm.Configure(rec, false, 0, stop);
}

// A message box that notes its text and gives `answer` (1 OK, 6 Yes).
class NotedBox final : public MessageDialog {
public:
    explicit NotedBox(QStringList& shown, qint32 answer = 1) : shown_(shown), answer_(answer) {}

protected:
    qint32 Exec(Kind) override {
        shown_.append(Message);
        return answer_;
    }

private:
    QStringList& shown_;
    qint32 answer_;
};

// A main-window test on the demo, logged on as its reader (DemoReaderGlobals).
class DemoReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes)); }

    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
};

// The same on the demo catalogue the build makes (skipped without it): the "DEMO" database reads
// it, and the settings keep their temporary files in a folder of the test's own.
class DemoCatalogTest : public DemoReaderTest {
protected:
    void SetUp() override {
        for (const char* file : {"/DEMOREC.DBR", "/DEMOREC.DBI", "/DEMO_I.TIT", "/DEMO_I.AUT"}) {
            if (!QFile::exists(catalog + QLatin1String(file)))
                GTEST_SKIP() << "no demo catalogue";
        }
        ASSERT_NO_FATAL_FAILURE(DemoReaderTest::SetUp());
        (*registry.Databases().Item(QStringLiteral("DEMO")))->Folder = catalog + u'/';
        settings.SetTempDir(temp.path());
        globals.Settings = &settings;
    }

    const QString catalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
    QTemporaryDir temp;
    KxRtxOle::IniStore settings;
};

// A main window on the screen over the demo catalogue; the boxes the program shows are noted in
// `shown`, as they would be answered OK.
class DemoWindowTest : public DemoCatalogTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoCatalogTest::SetUp());
        if (IsSkipped())
            return;
        globals.NewMessageDialog = [this] { return std::make_unique<NotedBox>(shown); };
        view = std::make_unique<MainFrmView>(globals, MainWindowParts::Maker());
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(*view, QSize(900, 600)));
    }
    void TearDown() override {
        view.reset();
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }

    MainFrm& Frm() { return view->Logic(); }
    qcliStack* Top() { return qlcModule::StackTop(Frm().Stack()); }
    // Opens the query view of form `form`, as the QUERY action does.
    void OpenQueryForm(const QString& form) {
        ActionRecord query;
        query.Action = ActionNo::Query;
        query.ActionArg = form;
        bool stop = false;
        ASSERT_FALSE(Frm().Configure(query, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
    }

    std::unique_ptr<MainFrmView> view;
    QStringList shown;
};
