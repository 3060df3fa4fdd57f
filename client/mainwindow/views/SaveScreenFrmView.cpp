#include "client/mainwindow/views/SaveScreenFrmView.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include "client/mainwindow/SaveScreenFrm.h"
#include "platform/rtx/WaitScope.h"
#include "platform/ui/widgets/ActiveWindowBack.h"

SaveScreenFrmView::SaveScreenFrmView(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("SaveScreenFrm"));
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
}

void SaveScreenFrmView::ShowModal(SaveScreenFrm& Form) {
    if (Form.Active)
        return;
    const KxRtxOle::WaitScope waiting;
    // Declared before the screen, so the keyboard goes back once the screen has gone.
    const ActiveWindowBack activeBack;
    Form.Form_Load();
    SaveScreenFrmView view;
    view.setWindowModality(Qt::ApplicationModal);
    // Without a window manager (a kiosk's bare X server) full screen does nothing by itself: the
    // window takes the screen's whole rectangle, where the login form wanders.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        view.setGeometry(screen->geometry());
    view.showFullScreen();
    if (screen != nullptr)
        Form.ScreenSize = screen->geometry().size();
    while (!Form.Form_Activate()) {
        // Locked still: an error was logged, or another lock loop runs.
        QEventLoop wait;
        QTimer::singleShot(kRetryMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
}
