#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/LoginFormView.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/session/Registry.h"

namespace {

QWidget* LockWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("SaveScreenFrm") && w->isVisible())
            return w;
    return nullptr;
}

// Calls `onShow` each time the watched widget is shown.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(std::function<void()> onShow) : onShow_(std::move(onShow)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            onShow_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onShow_;
};

}  // namespace

class ScreenLockGuiTest : public DemoReaderTest {};

// The demo reader's main window left idle with the screen lock: the black window covers the
// screen and the login form comes back at a new place after closing by its own timer and after
// a wrong password, until the reader's own name and password unlock it.
TEST_F(ScreenLockGuiTest, DemoLockUnlocksOnlyOnTheRightCredentials) {
    LoginFormView form;
    registry.SetLoginFormPort(&form);
    form.Timer1().setInterval(200);
    registry.Config().IdleActions = 4 | 8;
    registry.Config().IdleLimit = 60000;
    registry.Config().ClosingTime = 0;  // the demo closes at 19:30

    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    qint32 now = 1000;
    frm.Idle().Tick = [&now] { return now; };
    qlcModule::IdleTimerReset(frm.Idle());
    now += 60000;

    // Answers the form at each show, in turn nothing (its timer closes it), a wrong password,
    // then the right one. The lock loop shows the form again without returning to the event loop,
    // so each show is caught by its Show event rather than by polling its visibility.
    int shows = 0;
    bool lockCoveredTheScreen = true;
    QList<QRect> lockPlaces;
    QStringList entriesAtShow;
    QList<QPoint> places;
    ShowWatcher watcher([&] {
        ++shows;
        entriesAtShow.append(form.UsrTxt().text() + form.PwdTxt().text());
        places.append(form.pos());
        // The window's own rectangle is the screen's: a display without a window manager takes
        // a window's full-screen state and leaves it at its size.
        QWidget* lock = LockWindow();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        lockCoveredTheScreen = lockCoveredTheScreen && lock != nullptr &&
                               lock->geometry() == screen && lock->frameGeometry() == screen &&
                               lock->palette().color(QPalette::Window) == Qt::black;
        if (lock != nullptr)
            lockPlaces.append(lock->geometry());
        if (shows == 2 || shows == 3) {
            const int show = shows;
            QTimer::singleShot(0, &form, [&form, show] {
                QTest::keyClicks(&form.UsrTxt(), QStringLiteral("lettore"));
                QTest::keyClicks(&form.PwdTxt(), show == 2 ? QStringLiteral("sbagliata")
                                                           : QStringLiteral("lettore"));
                form.Command1().click();
            });
        }
    });
    form.installEventFilter(&watcher);

    frm.IdleTimerTick();
    form.removeEventFilter(&watcher);

    EXPECT_EQ(shows, 3);
    EXPECT_TRUE(lockCoveredTheScreen);
    ASSERT_FALSE(lockPlaces.isEmpty());
    for (const QRect& lockPlace : lockPlaces)
        EXPECT_EQ(lockPlace, QGuiApplication::primaryScreen()->geometry())
            << lockPlace.width() << "x" << lockPlace.height();
    EXPECT_EQ(entriesAtShow, QStringList(3, QString()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QPoint& place : places)
        EXPECT_TRUE(screen.contains(QRect(place, form.size()))) << place.x() << "," << place.y();
    EXPECT_EQ(LockWindow(), nullptr);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(closes.isEmpty());
    registry.SetLoginFormPort(nullptr);
}
