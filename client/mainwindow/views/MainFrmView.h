#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/views/MainFrmViewParts.h"
#include "client/mainwindow/views/ToolbarFaces.h"
#include "client/startup/MDIFrm.h"
#include "platform/ui/widgets/LongScrollBar.h"

#include <QPointer>

class ExplorerHookFilter;
class FormatFrmView;
class HistoryFrmView;
class QComboBox;
class PopupMenuView;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QToolBar;
class ToolsFrmView;
class WebEnginePane;
struct qlcGlobals;

// The main window on Qt Widgets, inside the frame's MDI area: the main and tips HTML panes, the
// toolbars, the address bar, the browse rows' scroll bar and the status bar, placed by the
// layout (MainFrm::ResizeForm) by the current view's pane flags. The logic is MainFrm's; the
// frame drives the window through MDIFrmChild.
//
// Views built elsewhere bring their own widgets with HostPane: the browse rows take the free
// rectangle (flag Rows), the search box its strip (flag StemBox), the web client the free
// rectangle (flag WebClientPane). The window shows each only while the view's flags have it.
// The browse view and the export wizard come from the layers above as the window's parts,
// made by the factory its maker hands it.
class MainFrmView final : public QWidget, public MainFrmPort, public MDIFrmChild {
    Q_OBJECT

public:
    // Makes the main window in `area`, with the parts `parts` makes; the area owns it.
    static MainFrmView* Create(qlcGlobals& globals, const MainFrmViewParts::Factory& parts,
                               QMdiArea& area);

    // Without a factory the window has no parts: the actions that need them fail.
    MainFrmView(qlcGlobals& globals, const MainFrmViewParts::Factory& parts,
                QWidget* parent = nullptr);
    ~MainFrmView() override;

    MainFrm& Logic() { return *logic_; }
    WebEnginePane& Pane() { return *htmlWeb_; }
    WebEnginePane& Tips() { return *tipsWeb_; }
    // The parts the factory made; null without a factory.
    MainFrmViewParts* Parts() { return parts_.get(); }
    QStatusBar& StatusBar() { return *statusBar_; }
    QToolBar& MainToolbar() { return *tlbrMain_; }
    QToolBar& TipsToolbar() { return *tlbrTips_; }
    // The browse rows' scroll bar: it only shows the list's position.
    LongScrollBar& ScrollBar() { return *vscrBrowse_; }
    QComboBox& AddressBox() { return *cmbAddress_; }
    // The line above the browse rows that says what the list holds (the layout shows it with
    // the rows when the view's flags ask for it).
    QLabel& ListHeading() { return *lblHeading_; }
    void SetListHeading(const QString& text);

    // Hosts `widget` as the pane `flag` (Rows, StemBox or WebClientPane; any other is refused
    // and false returned). The window parents it, deleting the one hosted before, and the next
    // layout places it. A QFrame's border is kept out of the rows' character cells.
    bool HostPane(MainFrmLayout::PaneFlag flag, QWidget* widget);
    QWidget* HostedPane(MainFrmLayout::PaneFlag flag) const;

    // MainFrmPort.
    void SetWindowCaption(const QString& caption) override;
    void SetShellPanelVisible(bool visible) override;
    void SetIdleTimerEnabled(bool enabled) override;
    void IdleCheckIn(qint32 ms) override;
    void SetActionTimerEnabled(bool enabled) override;
    void ScreenLockShow(SaveScreenFrm& Form) override;
    BrowserPane& HtmlWeb() override;
    BrowserPane* TipsWeb() override;
    BrowserPane* WebClient() override;
    MainFrmLayout::Input LayoutMetrics() override;
    void LayoutApply(const MainFrmLayout::Result& layout) override;
    void SetStatusPanel(qint32 panel, const QString& text) override;
    QString StatusPanel(qint32 panel) const override;
    void SetStatusPanelVisible(qint32 panel, bool visible) override;
    void SetStatusPanelPicture(qint32 panel, qint32 picture) override;
    bool FormatShow(FormatFrm& Form) override;
    BrowserPane* WebClientCreate() override;
    void WebClientRelease() override;
    bool OpenBrowserApplication(const QUrl& url) override;
    void SetAddressList(const QStringList& list) override;
    HistoryFrm* HistoryLoad() override;
    void HistoryUnload() override;
    void SecondaryWindowsShutDown() override;
    std::unique_ptr<AdminFrmPort> NewAdminFrm() override;
    std::unique_ptr<ShellFrmPort> NewShellFrm() override;
    std::unique_ptr<frmSwInfoPort> NewSwInfo() override;
    // The history dialog while it is loaded; null otherwise.
    HistoryFrmView* History() { return history_; }
    [[nodiscard]] bool HookInstall() override;
    void HookRemove() override;
    void TakeFocus() override;
    // The keyboard to the window as a form takes it: to the page it shows, else to its control
    // that had it last while that is still shown, else to the window itself.
    void FocusWindow();
    [[nodiscard]] bool ToolbarFocused() const override;
    QObject* MainPaneControl() override;
    void Beep() override;
    void ReaderActionPending() override;
    void ReaderActionSettled() override;
    [[nodiscard]] bool ShowFindDialog(frmHtmlFind& form) override;
    [[nodiscard]] bool ShowMapWindow(frmMap& form) override;
    [[nodiscard]] bool ProductAboutShow() override;
    void ToolbarChanged(Toolbar toolbar, const ToolbarModel& model) override;
    qint32 EnableButtonLow(Toolbar toolbar, const QString& key, bool enabled) override;
    [[nodiscard]] bool LoadBitmaps(const KxRegSvr::Database& database,
                                   const QString& language) override;
    [[nodiscard]] bool ToolsShow(ToolsFrm& form) override;
    QString PopupMenuShow() override;
    // The faces LoadBitmaps drew; the tools window.
    const ToolbarFaces::Lists& Faces() const { return faces_; }
    ToolsFrmView& ToolsWindow() { return *tools_; }
    // The compiled-help viewer window; null before its first page.
    WebEnginePane* HelpViewer();
    // Whether the kiosk's key hook keeps `event` for the main window (a hosted pane leaves such
    // keys to it).
    bool KeyTakenByHook(const QKeyEvent* event) const;
    // The idle check's timer (MainFrm::kIdleTimerMs): a test of the kiosk's idle limit makes it
    // tick sooner rather than wait a minute.
    QTimer& IdleTimer() { return timer1_; }

    // MDIFrmChild.
    [[nodiscard]] qint16 SetCaption(const QString& context) override;
    [[nodiscard]] qint16 StartSession() override;
    void ShowMaximised() override;
    void Unload() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The pane events that MainFrm handles, for the main ("M") and tips ("T") panes.
    void ConnectPane(WebEnginePane& pane, const QString& code, bool MainFrm::*byProgram);
    // Completions of `pane` reach MainFrm::DocumentComplete under `code`.
    void ConnectCompletion(WebEnginePane& pane, const QString& code, bool MainFrm::*byProgram);
    QWidget* HostedWidget(MainFrmLayout::PaneFlag flag) const;

    qlcGlobals& globals_;
    std::unique_ptr<MainFrm> logic_;
    WebEnginePane* htmlWeb_;
    WebEnginePane* tipsWeb_;
    QToolBar* tlbrMain_;
    QToolBar* tlbrTips_;
    LongScrollBar* vscrBrowse_;
    QWidget* picAddress_;
    QComboBox* cmbAddress_;
    QLabel* lblHeading_;
    // Where the pointer last moved over the window: Qt sends a move of its own when a widget
    // under a still pointer shows or hides, which is no reader.
    std::optional<QPointF> pointerAt_;
    QPointer<QWidget> rowPic_;
    // The format chooser, made on first use and kept.
    QPointer<FormatFrmView> formatFrm_;
    QPointer<QWidget> stemBox_;
    QPointer<QWidget> webClient_;
    std::unique_ptr<MainFrmViewParts> parts_;
    QStatusBar* statusBar_;
    HistoryFrmView* history_ = nullptr;
    ToolbarFaces::Lists faces_;
    ToolsFrmView* tools_ = nullptr;
    // The compiled-help viewer: a window of its own, made at its first page.
    QPointer<WebEnginePane> helpViewer_;
    // Enter in the address bar is under way: the combo box's own activation is not a choice.
    bool addressEntered_ = false;
    QLabel* panels_[4] = {};
    QTimer timer1_;
    // The idle check once more, at the moment the idle limit falls due.
    QTimer idleDue_;
    QTimer tmrAction_;
    std::unique_ptr<ExplorerHookFilter> hook_;
    std::unique_ptr<PopupMenuView> popups_;
    QMdiSubWindow* subWindow_ = nullptr;
};
