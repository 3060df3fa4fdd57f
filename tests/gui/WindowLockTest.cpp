/*
 * Checks that a locked frame refuses to be closed, minimised, moved or resized, and that it hands
 * its keys to the main window. The fixture shows the frame, switches the lock on and records the
 * locked geometry the tests compare with. Window changes are reported back through the event loop,
 * so tests call Settle before they look at the result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>

#include "client/startup/MDIFrm.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/MDIFrmView.h"

namespace {

// The main window's stand-in: it counts the keys it gets.
class KeyCounter final : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++presses; }
    void keyReleaseEvent(QKeyEvent*) override { ++releases; }
};

// Five rounds of at least 20 ms, so that the lock's correction and the events it causes in turn
// are handled too.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

// A shown frame with a main window in its MDI area and the window lock on.
class WindowLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<MDIFrmView>(globals, QString(), nullptr);
        main = new KeyCounter;
        // The sub-window takes ownership of the widget, so main is a plain pointer that is not
        // valid once the frame is gone.
        QMdiSubWindow* sub = frame->Area().addSubWindow(main);
        frame->Show();
        sub->showMaximized();
        frame->Area().setActiveSubWindow(sub);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // The area names its active window only while the frame is the active one: keys are
        // forwarded to that window.
        frame->activateWindow();
        (void)QTest::qWaitForWindowActive(frame.get(), 2000);
        frame->SubClassHook(MDIFrm::LockMessages());
        Settle();
        // Read after Settle, when the maximised sub-window and the frame have reached their final
        // places.
        locked = frame->geometry();
        ASSERT_TRUE(frame->Locked());
        ASSERT_EQ(frame->LockedGeometry(), locked);
    }

    void TearDown() override {
        // The program's own close goes through the lock and the (empty) session's end.
        frame->SubClassUnHook();
        frame->Unload();
        frame.reset();
    }

    // Declared before frame, so it is destroyed after the frame that was built on it.
    qlcGlobals globals;
    std::unique_ptr<MDIFrmView> frame;
    KeyCounter* main = nullptr;
    QRect locked;
};

}  // namespace

TEST_F(WindowLockTest, ReadersCloseIsRefused) {
    QSignalSpy unloaded(frame.get(), &MDIFrmView::Unloaded);
    EXPECT_FALSE(frame->close());
    Settle();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(unloaded.size(), 0);
}

TEST_F(WindowLockTest, MinimiseIsUndone) {
    frame->setWindowState(Qt::WindowMinimized);
    Settle();
    EXPECT_FALSE(frame->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(WindowLockTest, MoveAndSizeAreUndone) {
    frame->move(locked.topLeft() + QPoint(40, 30));
    Settle();
    EXPECT_EQ(frame->geometry(), locked);

    frame->resize(locked.width() / 2, locked.height() / 2);
    Settle();
    EXPECT_EQ(frame->geometry(), locked);
}

TEST_F(WindowLockTest, KeysReachingTheFrameGoToTheMainWindow) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent delivers at once, so the counters can be read without settling.
    QApplication::sendEvent(frame.get(), &press);
    QApplication::sendEvent(frame.get(), &release);
    EXPECT_EQ(main->presses, 1);
    EXPECT_EQ(main->releases, 1);
}

TEST_F(WindowLockTest, KeysReachTheMainWindowWhileAnotherWindowIsActive) {
    // With another window active the MDI area may name no active sub-window, so forwarding must
    // not depend on it.
    QWidget other;
    other.show();
    other.activateWindow();
    (void)QTest::qWaitForWindowActive(&other, 2000);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(frame.get(), &press);
    EXPECT_EQ(main->presses, 1);
}

TEST_F(WindowLockTest, UnlockedFrameMovesAgain) {
    frame->SubClassUnHook();
    Settle();
    const QRect before = frame->geometry();
    // A maximised or full-screen state could keep the new geometry from taking effect.
    frame->setWindowState(Qt::WindowNoState);
    frame->setGeometry(before.adjusted(10, 10, -100, -100));
    Settle();
    // Only a difference from the locked place is required, because a window manager may adjust the
    // requested geometry.
    EXPECT_NE(frame->geometry(), locked);
}
