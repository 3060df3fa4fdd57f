#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "client/mainwindow/MainFrm.h"
#include "client/startup/MDIFrm.h"

class ExplorerHookFilter;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class WebEnginePane;
struct qlcGlobals;

// The main window on Qt Widgets: the main HTML pane and the status bar, inside the frame's MDI
// area. The logic is MainFrm's; the frame drives the window through MDIFrmChild.
class MainFrmView final : public QWidget, public MainFrmPort, public MDIFrmChild {
    Q_OBJECT

public:
    // Makes the main window in `area`; the area owns it.
    static MainFrmView* Create(qlcGlobals& globals, QMdiArea& area);

    MainFrmView(qlcGlobals& globals, QWidget* parent = nullptr);
    ~MainFrmView() override;

    MainFrm& Logic() { return *logic_; }
    WebEnginePane& Pane() { return *htmlWeb_; }
    QStatusBar& StatusBar() { return *statusBar_; }

    // MainFrmPort.
    void SetWindowCaption(const QString& caption) override;
    void SetShellPanelVisible(bool visible) override;
    void SetIdleTimerEnabled(bool enabled) override;
    void SetActionTimerEnabled(bool enabled) override;
    void ScreenLockShow(SaveScreenFrm& Form) override;
    BrowserPane& HtmlWeb() override;
    [[nodiscard]] bool HookInstall() override;
    void HookRemove() override;
    void TakeFocus() override;
    void Beep() override;

    // MDIFrmChild.
    [[nodiscard]] qint16 SetCaption(const QString& context) override;
    [[nodiscard]] qint16 StartSession() override;
    void ShowMaximised() override;
    void Unload() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    qlcGlobals& globals_;
    std::unique_ptr<MainFrm> logic_;
    WebEnginePane* htmlWeb_;
    QStatusBar* statusBar_;
    QLabel* panels_[4] = {};
    QTimer timer1_;
    QTimer tmrAction_;
    std::unique_ptr<ExplorerHookFilter> hook_;
    QMdiSubWindow* subWindow_ = nullptr;
};
