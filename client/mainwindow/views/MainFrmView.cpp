#include "client/mainwindow/views/MainFrmView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QVBoxLayout>

#include "client/mainwindow/views/SaveScreenFrmView.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/ExplorerHookFilter.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/session/Registry.h"

MainFrmView* MainFrmView::Create(qlcGlobals& globals, QMdiArea& area) {
    auto* view = new MainFrmView(globals);
    QMdiSubWindow* sub = area.addSubWindow(view, Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    view->subWindow_ = sub;
    return view;
}

MainFrmView::MainFrmView(qlcGlobals& globals, QWidget* parent)
    : QWidget(parent),
      globals_(globals),
      htmlWeb_(new WebEnginePane(this)),
      statusBar_(new QStatusBar(this)) {
    setObjectName(QStringLiteral("MainFrm"));
    htmlWeb_->setObjectName(QStringLiteral("HtmlWeb"));
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(statusBar_);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        statusBar_->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    panels_[3]->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(htmlWeb_, 1);
    layout->addWidget(statusBar_);

    timer1_.setInterval(MainFrm::kIdleTimerMs);
    logic_ = std::make_unique<MainFrm>(globals, *this);
    connect(&timer1_, &QTimer::timeout, this, [this] { logic_->IdleTimerTick(); });
    tmrAction_.setInterval(500);
    connect(&tmrAction_, &QTimer::timeout, this, [this] { logic_->tmrAction_Timer(); });
    connect(htmlWeb_, &WebEnginePane::PageLoaded, this, [this](const QUrl& url) {
        // Only a page the pane went to: a cancelled command link also ends in a failed load.
        if (logic_->HtmlWebByProgram) {
            qlcModule::NavStack& stack = logic_->Stack();
            const qint32 flags = stack.NavigateFlags;
            const QString target = stack.NavigateTarget;
            stack.NavigateFlags = 0;
            stack.NavigateTarget.clear();
            // A completion leaves its failure recorded and shows nothing.
            (void)logic_->MoveHtml(QStringLiteral("M"), url.toString(QUrl::PreferLocalFile), flags,
                                   target, (flags & 2) == 0);
        }
        logic_->HtmlWebByProgram = false;
        qlcModule::IdleTimerReset(logic_->Idle());
    });
    htmlWeb_->SetDvqLinkHandler([this](const QString& href) {
        bool cancel = false;
        logic_->BeforeNavigate(*htmlWeb_, href, cancel, logic_->HtmlWebByProgram);
    });
    htmlWeb_->SetNavigationRequestHandler([this](const QString& url) {
        bool cancel = false;
        logic_->BeforeNavigate(*htmlWeb_, url, cancel, logic_->HtmlWebByProgram);
        return cancel;
    });
}

MainFrmView::~MainFrmView() {
    // The logic removes the hook through this window, so it goes first.
    logic_.reset();
}

void MainFrmView::SetWindowCaption(const QString& caption) {
    setWindowTitle(caption);
    if (subWindow_ != nullptr)
        subWindow_->setWindowTitle(caption);
}

void MainFrmView::SetShellPanelVisible(bool visible) {
    panels_[3]->setVisible(visible);
}

void MainFrmView::SetIdleTimerEnabled(bool enabled) {
    if (enabled)
        timer1_.start();
    else
        timer1_.stop();
}

void MainFrmView::SetActionTimerEnabled(bool enabled) {
    if (enabled)
        tmrAction_.start();
    else
        tmrAction_.stop();
}

void MainFrmView::ScreenLockShow(SaveScreenFrm& Form) {
    SaveScreenFrmView::ShowModal(Form);
}

BrowserPane& MainFrmView::HtmlWeb() {
    return *htmlWeb_;
}

bool MainFrmView::HookInstall() {
    const bool freeRightButton =
        globals_.Registry != nullptr && globals_.Registry->Config().FreeRightButton;
    hook_ = std::make_unique<ExplorerHookFilter>(globals_, this, freeRightButton);
    hook_->SetUserInputHandler([this] { qlcModule::IdleTimerReset(logic_->Idle()); });
    return hook_->Install();
}

void MainFrmView::HookRemove() {
    if (hook_)
        hook_->Remove();
    hook_.reset();
}

void MainFrmView::TakeFocus() {
    htmlWeb_->setFocus();
}

void MainFrmView::Beep() {
    QApplication::beep();
}

qint16 MainFrmView::SetCaption(const QString& context) {
    return logic_->SetCaption(context);
}

qint16 MainFrmView::StartSession() {
    return logic_->StartSession();
}

void MainFrmView::ShowMaximised() {
    setEnabled(true);
    if (subWindow_ != nullptr)
        subWindow_->showMaximized();
    else
        showMaximized();
}

void MainFrmView::Unload() {
    if (logic_->Loaded())
        logic_->Form_Unload();
    if (subWindow_ != nullptr) {
        QMdiSubWindow* sub = subWindow_;
        subWindow_ = nullptr;
        sub->close();
    } else {
        deleteLater();
    }
}

void MainFrmView::keyPressEvent(QKeyEvent* event) {
    qlcModule::IdleTimerReset(logic_->Idle());
    QWidget::keyPressEvent(event);
}

void MainFrmView::mouseMoveEvent(QMouseEvent* event) {
    qlcModule::IdleTimerReset(logic_->Idle());
    QWidget::mouseMoveEvent(event);
}
