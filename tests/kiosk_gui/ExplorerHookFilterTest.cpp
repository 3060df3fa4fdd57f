#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "XServerInput.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/ExplorerHookFilter.h"

namespace {

// A page that keeps a log of the keys and mouse buttons that reach it. It keeps every key from
// doing anything else, so that keys let through cannot reload or leave the page.
const QString kPage = QStringLiteral(R"(<!DOCTYPE html>
<html><body>
<input id="field" style="width: 300px">
<div style="height: 400px"></div>
<script>
window.keyLog = [];
function mods(e) { return (e.ctrlKey ? 'C' : '') + (e.altKey ? 'A' : ''); }
document.addEventListener('keydown', function (e) {
    keyLog.push('key:' + e.key + ':' + mods(e));
    if (e.key !== 'z') e.preventDefault();
}, true);
document.addEventListener('mousedown', function (e) { keyLog.push('mouse:' + e.button); }, true);
document.addEventListener('contextmenu', function (e) {
    keyLog.push('menu');
    e.preventDefault();
}, true);
document.getElementById('field').focus();
</script>
</body></html>)");

// The main window: records what reaches it.
class MainWindow final : public QWidget {
public:
    struct Seen {
        QEvent::Type type;
        int key;
        Qt::MouseButton button;
    };
    std::vector<Seen> seen;

    int Count(QEvent::Type type, int key, Qt::MouseButton button = Qt::NoButton) const {
        int n = 0;
        for (const Seen& s : seen)
            n += (s.type == type && s.key == key && s.button == button) ? 1 : 0;
        return n;
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        seen.push_back({e->type(), e->key(), Qt::NoButton});
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        seen.push_back({e->type(), e->key(), Qt::NoButton});
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override {
        seen.push_back({e->type(), 0, e->button()});
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        seen.push_back({e->type(), 0, e->button()});
        e->accept();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        seen.push_back({QEvent::ContextMenu, 0, Qt::RightButton});
        e->accept();
    }
};

// Hands the answer of a page script over as a signal that a test can wait on.
class ScriptResult final : public QObject {
    Q_OBJECT
signals:
    void ready(const QVariant& value);
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* domKey;  // the key as the page names it
    bool reachesPage;    // with the hook active
};

// What the hook does with keys in a browser pane: the keys that reach the page; the main window
// gets a copy of each. QTest presses and releases the modifiers around the key, and those go
// through the same rules: the Ctrl key's own press never reaches the page, nor Alt's but with
// Ctrl (AltGr).
const KeyCase kKeyCases[] = {
    {"a", Qt::Key_A, Qt::NoModifier, "a", true},
    {"Enter", Qt::Key_Return, Qt::NoModifier, "Enter", true},
    {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "c", true},
    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "v", true},
    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, "x", true},
    {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "a", true},
    {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "f", true},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, "Home", true},
    {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "p", false},
    {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, "n", false},
    {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, "o", false},
    {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "s", false},
    {"AltGr+ò", Qt::Key_Ograve, Qt::ControlModifier | Qt::AltModifier, "ò", true},
    {"Ctrl+Alt+Q", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "q", false},
    {"Alt+F4", Qt::Key_F4, Qt::AltModifier, "F4", false},
    {"Alt+Left", Qt::Key_Left, Qt::AltModifier, "ArrowLeft", false},
    {"F1", Qt::Key_F1, Qt::NoModifier, "F1", false},
    {"F5", Qt::Key_F5, Qt::NoModifier, "F5", false},
    {"F16", Qt::Key_F16, Qt::NoModifier, "F16", false},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, "Escape", false},
};

class ExplorerHookFilterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        main_ = new MainWindow;
        main_->setFocusPolicy(Qt::StrongFocus);
        main_->resize(640, 480);
        auto* layout = new QVBoxLayout(main_);
        view_ = new QWebEngineView(main_);
        layout->addWidget(view_);
        pageEntriesTaken_ = 0;
        QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
        view_->setHtml(kPage);
        main_->show();
        ASSERT_TRUE(loaded.wait(60000));
        ASSERT_TRUE(loaded.first().first().toBool());
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    }

    static void TearDownTestSuite() {
        delete main_;
        main_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(main_, nullptr);
        globals_.HookPassAll = false;
        globals_.HookBusy = false;
        filter_ = std::make_unique<ExplorerHookFilter>(globals_, main_, false);
        ASSERT_FALSE(filter_->Install());
        FocusPage();
        // Whatever an earlier test left on its way in comes out before this one starts.
        (void)Run([] {});
    }

    static void FocusPage() {
        view_->setFocus();
        (void)Script(QStringLiteral("document.getElementById('field').focus(); true"));
    }

    static QVariant Script(const QString& source) {
        auto result = std::make_unique<ScriptResult>();
        QSignalSpy spy(result.get(), &ScriptResult::ready);
        QPointer<ScriptResult> target(result.get());
        view_->page()->runJavaScript(source, [target](const QVariant& value) {
            if (target != nullptr)
                emit target->ready(value);
        });
        if (!spy.wait(10000))
            return {};
        return spy.first().first();
    }

    // What reached the page and the main window while `input` ran. A plain "z" follows the input
    // as a marker: once it is in the page's log, so is everything sent before it.
    //
    // Keys and scripts reach the page by separate ways, so the marker may come after many reads;
    // the wait is for the marker, bounded by time, not by a count of reads that an idle machine
    // makes in a tenth of a second. The page keeps its log whole and each read asks for what
    // follows the entries already taken: a read whose answer comes after its wait gave up takes
    // nothing with it.
    struct Outcome {
        QStringList page;
        std::vector<MainWindow::Seen> main;
    };
    static Outcome Run(const std::function<void()>& input) {
        main_->seen.clear();
        input();
        QTest::keyClick(main_->windowHandle(), Qt::Key_Z);
        Outcome outcome;
        const QString marker = QStringLiteral("key:z:");
        const QDeadlineTimer deadline(20000);
        while (!outcome.page.contains(marker) && !deadline.hasExpired()) {
            const QVariant log =
                Script(QStringLiteral("JSON.stringify(keyLog.slice(%1))").arg(pageEntriesTaken_));
            const QJsonArray entries = QJsonDocument::fromJson(log.toString().toUtf8()).array();
            pageEntriesTaken_ += static_cast<int>(entries.size());
            for (const QJsonValue& entry : entries)
                outcome.page << entry.toString();
        }
        EXPECT_TRUE(outcome.page.contains(marker)) << "the marker never reached the page";
        outcome.page.removeAll(marker);
        for (const MainWindow::Seen& s : main_->seen) {
            if (s.key != Qt::Key_Z)
                outcome.main.push_back(s);
        }
        main_->seen = outcome.main;
        return outcome;
    }

    static QPoint InPage() { return view_->mapTo(main_, QPoint(200, 200)); }

    static void RightClick() {
        QTest::mouseClick(main_->windowHandle(), Qt::RightButton, Qt::NoModifier, InPage());
    }

    void CheckKeys(bool passAll) {
        globals_.HookPassAll = passAll;
        for (const KeyCase& c : kKeyCases) {
            SCOPED_TRACE(c.name);
            const Outcome outcome =
                Run([&c] { QTest::keyClick(main_->windowHandle(), c.key, c.modifiers); });
            const QString log = outcome.page.join(' ');
            auto reached = [&outcome](const QString& domKey) {
                for (const QString& entry : outcome.page) {
                    // Without a keyboard map (offscreen) the page may see "Ò" for "ò".
                    if (entry.section(':', 1, 1).compare(domKey, Qt::CaseInsensitive) == 0)
                        return true;
                }
                return false;
            };
            EXPECT_EQ(reached(QString::fromUtf8(c.domKey)), passAll || c.reachesPage)
                << log.toStdString();
            const bool ctrl = c.modifiers.testFlag(Qt::ControlModifier);
            const bool alt = c.modifiers.testFlag(Qt::AltModifier);
            EXPECT_EQ(reached(QStringLiteral("Control")), passAll && ctrl) << log.toStdString();
            EXPECT_EQ(reached(QStringLiteral("Alt")), alt && (passAll || ctrl))
                << log.toStdString();

            EXPECT_EQ(main_->Count(QEvent::KeyPress, c.key), passAll ? 0 : 1);
            if (!passAll) {
                EXPECT_EQ(main_->Count(QEvent::KeyRelease, c.key), 1);
            }
            // With every key passed the hook copies nothing; the pane itself hands the releases
            // its page left alone on to its parent, which here is the main window.
        }
    }

    static inline MainWindow* main_ = nullptr;
    static inline QWebEngineView* view_ = nullptr;
    // How many entries of the page's log the tests have read.
    static inline int pageEntriesTaken_ = 0;
    qlcGlobals globals_;
    std::unique_ptr<ExplorerHookFilter> filter_;
};

TEST_F(ExplorerHookFilterTest, KeysInThePaneWithTheHookActive) {
    CheckKeys(false);
}

TEST_F(ExplorerHookFilterTest, EveryKeyReachesThePaneWhileABoxIsUp) {
    CheckKeys(true);
}

// A swallowed key reaches the main window's key handler and no shortcut: not through the
// window system (the filter answers the shortcut override), nor through the copy.
TEST_F(ExplorerHookFilterTest, SwallowedKeyTriggersNoShortcut) {
    QAction mainPrint(main_);
    mainPrint.setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_P));
    main_->addAction(&mainPrint);
    QAction paneBack(view_);
    paneBack.setShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Left));
    paneBack.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view_->addAction(&paneBack);
    QSignalSpy printed(&mainPrint, &QAction::triggered);
    QSignalSpy wentBack(&paneBack, &QAction::triggered);
    const Outcome outcome = Run([] {
        QTest::keyClick(main_->windowHandle(), Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(main_->windowHandle(), Qt::Key_Left, Qt::AltModifier);
    });
    main_->removeAction(&mainPrint);
    view_->removeAction(&paneBack);
    EXPECT_EQ(printed.count(), 0);
    EXPECT_EQ(wentBack.count(), 0);
    EXPECT_EQ(main_->Count(QEvent::KeyPress, Qt::Key_P), 1);
    EXPECT_EQ(main_->Count(QEvent::KeyPress, Qt::Key_Left), 1);
    EXPECT_TRUE(outcome.page.isEmpty()) << outcome.page.join(' ').toStdString();
}

TEST_F(ExplorerHookFilterTest, TheFilterSeesThePanesFocusWidget) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, view_);
    EXPECT_TRUE(view_->isAncestorOf(focus)) << focus->metaObject()->className();
}

TEST_F(ExplorerHookFilterTest, RightButtonGoesToTheMainWindowInstead) {
    const Outcome outcome = Run(RightClick);
    EXPECT_TRUE(outcome.page.isEmpty()) << outcome.page.join(' ').toStdString();
    EXPECT_EQ(main_->Count(QEvent::MouseButtonPress, 0, Qt::RightButton), 1);
    EXPECT_EQ(main_->Count(QEvent::MouseButtonRelease, 0, Qt::RightButton), 1);
    EXPECT_EQ(main_->Count(QEvent::ContextMenu, 0, Qt::RightButton), 1);
}

TEST_F(ExplorerHookFilterTest, FreedRightButtonReachesThePage) {
    filter_->SetFreeRightButton(true);
    const Outcome outcome = Run(RightClick);
    EXPECT_TRUE(outcome.page.contains(QStringLiteral("mouse:2")));
    EXPECT_TRUE(outcome.page.contains(QStringLiteral("menu")));
    EXPECT_TRUE(outcome.main.empty());
}

TEST_F(ExplorerHookFilterTest, RightButtonReachesThePageWhileABoxIsUp) {
    globals_.HookPassAll = true;
    const Outcome outcome = Run(RightClick);
    EXPECT_TRUE(outcome.page.contains(QStringLiteral("mouse:2")));
    EXPECT_TRUE(outcome.page.contains(QStringLiteral("menu")));
    EXPECT_TRUE(outcome.main.empty());
}

TEST_F(ExplorerHookFilterTest, LeftButtonIsLeftAlone) {
    const Outcome outcome = Run(
        [] { QTest::mouseClick(main_->windowHandle(), Qt::LeftButton, Qt::NoModifier, InPage()); });
    EXPECT_TRUE(outcome.page.contains(QStringLiteral("mouse:0")));
    EXPECT_TRUE(outcome.main.empty());
    FocusPage();
}

TEST_F(ExplorerHookFilterTest, MainWindowGetsItsOwnKeysOnce) {
    main_->seen.clear();
    main_->setFocus();
    QTest::keyClick(main_->windowHandle(), Qt::Key_F5);
    QTest::keyClick(main_->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(main_->Count(QEvent::KeyPress, Qt::Key_F5), 1);
    EXPECT_EQ(main_->Count(QEvent::KeyPress, Qt::Key_P), 1);
    FocusPage();
    EXPECT_TRUE(Run([] {}).page.isEmpty());
}

TEST_F(ExplorerHookFilterTest, RemovedFilterLetsEverythingThrough) {
    filter_->Remove();
    EXPECT_FALSE(filter_->Installed());
    const Outcome outcome = Run([] {
        QTest::keyClick(main_->windowHandle(), Qt::Key_F5);
        RightClick();
    });
    EXPECT_TRUE(outcome.page.contains(QStringLiteral("key:F5:")));
    EXPECT_TRUE(outcome.page.contains(QStringLiteral("mouse:2")));
    EXPECT_EQ(main_->Count(QEvent::MouseButtonPress, 0, Qt::RightButton), 0);
}

// Runs the event loop until `count` has grown or a generous bound has passed.
bool Grew(const int& count, int from) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (count > from)
            loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    return count > from;
}

// A reader reading a long page moves the mouse and turns the wheel over the pane and types in
// it; each of these restarts the idle clock, though the pane tracks the mouse itself.
TEST_F(ExplorerHookFilterTest, EveryInputOverThePaneCountsAsTheReadersAction) {
    // The pointer may rest where an earlier test left it, and a move to where it already is
    // moves nothing: start it elsewhere in the pane.
    int inputs = 0;
    filter_->SetUserInputHandler([&inputs] { ++inputs; });
    QTest::mouseMove(main_->windowHandle(), InPage() + QPoint(40, 30));
    XServerInput x;
    if (x.Available()) {
        // The server's pointer comes into the pane as well; its motion arrives when it will, and
        // counted for a check below it would pass that check for it.
        const int placed = inputs;
        x.MoveTo(main_->mapToGlobal(InPage() + QPoint(60, 50)));
        EXPECT_TRUE(Grew(inputs, placed)) << "the X server's pointer never came into the pane";
    }
    inputs = 0;

    // Not to InPage(), where earlier tests' clicks left the pointer: a move to where the pointer
    // is already sends nothing.
    QTest::mouseMove(main_->windowHandle(), InPage() + QPoint(3, 4));
    EXPECT_TRUE(Grew(inputs, 0)) << "mouse movement";
    int before = inputs;
    QTest::keyClick(main_->windowHandle(), Qt::Key_Down);
    EXPECT_TRUE(Grew(inputs, before)) << "key";

    if (x.Available()) {
        before = inputs;
        x.MoveTo(main_->mapToGlobal(InPage() + QPoint(7, 9)));
        EXPECT_TRUE(Grew(inputs, before)) << "pointer moved by the X server";
        before = inputs;
        x.WheelDown();
        EXPECT_TRUE(Grew(inputs, before)) << "wheel turned on the X server";
    } else {
        std::printf("No X server input here: the wheel goes untested.\n");
    }

    // What the program sends itself is no action of the reader's.
    before = inputs;
    QKeyEvent own(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(main_->windowHandle(), &own);
    EXPECT_EQ(inputs, before);
    filter_->SetUserInputHandler({});
    FocusPage();
    (void)Run([] {});
}

// A reader at work in another window of the program (a box, the saved-sets window) is no idle
// reader: that input restarts the clock too, since a window left open does not hold it.
TEST_F(ExplorerHookFilterTest, InputToAnotherWindowCountsToo) {
    int inputs = 0;
    filter_->SetUserInputHandler([&inputs] { ++inputs; });
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::mouseMove(other.windowHandle(), QPoint(50, 50));
    EXPECT_TRUE(Grew(inputs, 0)) << "mouse movement";
    const int before = inputs;
    QTest::keyClick(other.windowHandle(), Qt::Key_B);
    EXPECT_TRUE(Grew(inputs, before)) << "key";
    filter_->SetUserInputHandler({});
    other.hide();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    FocusPage();
}

}  // namespace

#include "ExplorerHookFilterTest.moc"
