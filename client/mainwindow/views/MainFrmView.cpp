#include "client/mainwindow/views/MainFrmView.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <memory>

#include "client/database/SetFilePlaces.h"
#include "client/mainwindow/FormatFrm.h"
#include "client/mainwindow/ToolsFrm.h"
#include "client/mainwindow/views/AdminFrmView.h"
#include "client/mainwindow/views/FormatFrmView.h"
#include "client/mainwindow/views/MainWindowKeys.h"
#include "client/mainwindow/views/PageScripts.h"
#include "client/mainwindow/views/PopupMenuView.h"
#include "client/mainwindow/views/SaveScreenFrmView.h"
#include "client/mainwindow/views/ShellFrmView.h"
#include "client/mainwindow/views/ToolbarView.h"
#include "client/mainwindow/views/ToolsFrmView.h"
#include "client/mainwindow/views/frmSwInfoView.h"
#include "client/navigation/views/HistoryFrmView.h"
#include "client/present/views/frmHtmlFindView.h"
#include "client/present/views/frmMapView.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleHook.h"
#include "client/startup/views/ExplorerHookFilter.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityHelp.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/Registry.h"
#include "platform/ui/widgets/AboutBox.h"
#include "platform/ui/widgets/ActiveWindowBack.h"
#include "platform/ui/widgets/ConfinedFileDialog.h"
#include "platform/ui/widgets/KeyboardOnShow.h"
#include "platform/ui/widgets/ProgramWindows.h"
#include "platform/ui/widgets/ToolbarKeys.h"
#include "platform/ui/widgets/TwipsGeometry.h"

MainFrmView* MainFrmView::Create(qlcGlobals& globals, const MainFrmViewParts::Factory& parts,
                                 QMdiArea& area) {
    auto* view = new MainFrmView(globals, parts);
    QMdiSubWindow* sub = area.addSubWindow(view, Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    view->subWindow_ = sub;
    return view;
}

namespace {

// The address bar is 315 twips high; its combo box starts 570 twips from its left.
constexpr int kAddressBarHeight = 315 / TwipsGeometry::kTwipsPerPixel;
constexpr int kAddressBoxLeft = 570 / TwipsGeometry::kTwipsPerPixel;
// The status-bar panel that shows the current record's selection.
constexpr int kRecordSelectionPanel = 3;
// Shift and Ctrl held, Alt not: the administration's gesture on the main toolbar.
constexpr qint32 kShiftCtrl = 3;
const char* const kPanelKey = "key";
// Draws (%1 true) or takes off the focus outline round the tips pane's page.
const char* const kTipsFocusOutline =
    "(function(on){var r=document.documentElement;if(!r)return;"
    "r.style.outline=on?'3px solid #ff8c00':'';r.style.outlineOffset=on?'-3px':'';})(%1)";
// Closes the menus a page shows over itself (a combo box's items), in its frames too, as Esc
// pressed on the page would: the kiosk filter keeps Esc from the page, whose load it would stop.
const char* const kDismissPageMenus =
    "(function(){function close(w){try{var d=w.document;"
    "if(d.querySelector('.kxcombo-menu'))d.dispatchEvent(new KeyboardEvent('keydown',"
    "{key:'Escape',keyCode:27,bubbles:true,cancelable:true}));"
    "for(var i=0;i<w.frames.length;i++)close(w.frames[i]);}catch(e){}}close(window);})()";

QString LocalText(const QString& url) {
    return QUrl(url).toString(QUrl::PreferLocalFile);
}

void Place(QWidget* widget, const MainFrmLayout::Place& place) {
    if (widget == nullptr)
        return;
    if (place.Moved)
        widget->setGeometry(place.Geometry);
    // A pane left no room is hidden: shown, it would still take a stop of the Tab order that
    // nobody sees (a view with a tips page but no width for it).
    widget->setVisible(place.Visible && !(place.Moved && place.Geometry.isEmpty()));
    widget->setEnabled(place.Enabled);
    if (place.Raise)
        widget->raise();
}

}  // namespace

MainFrmView::MainFrmView(qlcGlobals& globals, const MainFrmViewParts::Factory& parts,
                         QWidget* parent)
    : QWidget(parent),
      globals_(globals),
      htmlWeb_(new WebEnginePane(this)),
      tipsWeb_(new WebEnginePane(this)),
      tlbrMain_(new QToolBar(this)),
      tlbrTips_(new QToolBar(this)),
      vscrBrowse_(new LongScrollBar(this)),
      picAddress_(new QWidget(this)),
      cmbAddress_(new QComboBox(picAddress_)),
      lblHeading_(new QLabel(this)),
      statusBar_(new QStatusBar(this)) {
    // The idle return closes the windows it finds last-opened first: they are listed from now.
    (void)ProgramWindows::Instance();
    setObjectName(QStringLiteral("MainFrm"));
    htmlWeb_->setObjectName(QStringLiteral("HtmlWeb"));
    tipsWeb_->setObjectName(QStringLiteral("TipsWeb"));
    tlbrMain_->setObjectName(QStringLiteral("tlbrMain"));
    tlbrTips_->setObjectName(QStringLiteral("tlbrTips"));
    picAddress_->setObjectName(QStringLiteral("picAddress"));
    cmbAddress_->setObjectName(QStringLiteral("cmbAddress"));
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    lblHeading_->setObjectName(QStringLiteral("ListHeading"));
    {
        // A heading's weight and a little air around it; its height is the same with or
        // without a text, so the rows counted before the text comes stay right.
        QFont heading = lblHeading_->font();
        heading.setBold(true);
        heading.setPointSizeF(heading.pointSizeF() * 1.15);
        lblHeading_->setFont(heading);
        lblHeading_->setContentsMargins(6, 3, 6, 3);
        lblHeading_->setFixedHeight(QFontMetrics(heading).height() + 8);
        lblHeading_->setTextFormat(Qt::PlainText);
        lblHeading_->setAccessibleDescription(tr("Contenuto dell'elenco"));
    }
    statusBar_->setSizeGripEnabled(false);
    statusBar_->installEventFilter(this);
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(statusBar_);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panels_[i]->installEventFilter(this);
        statusBar_->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    panels_[kRecordSelectionPanel - 1]->setProperty(kPanelKey, QStringLiteral("RECSEL"));
    panels_[3]->hide();
    cmbAddress_->setEditable(true);
    cmbAddress_->setInsertPolicy(QComboBox::NoInsert);
    picAddress_->setFixedHeight(kAddressBarHeight);
    cmbAddress_->setGeometry(kAddressBoxLeft, 0, 0, kAddressBarHeight);
    picAddress_->installEventFilter(this);
    // Nothing shows until the first view's flags ask for it.
    for (QWidget* pane : std::initializer_list<QWidget*>{htmlWeb_, tipsWeb_, tlbrMain_, tlbrTips_,
                                                         vscrBrowse_, picAddress_, lblHeading_})
        pane->hide();
    setMouseTracking(true);

    timer1_.setInterval(MainFrm::kIdleTimerMs);
    logic_ = std::make_unique<MainFrm>(globals, *this);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        idleDue_.stop();
        logic_->IdleTimerTick();
    });
    idleDue_.setSingleShot(true);
    connect(&idleDue_, &QTimer::timeout, this, [this] { logic_->IdleTimerTick(); });
    tmrAction_.setInterval(500);
    connect(&tmrAction_, &QTimer::timeout, this, [this] { logic_->tmrAction_Timer(); });
    connect(cmbAddress_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!cmbAddress_->isEnabled())
            return;
        addressEntered_ = true;
        QTimer::singleShot(0, this, [this] { addressEntered_ = false; });
        logic_->cmbAddress_Enter(cmbAddress_->currentText());
    });
    connect(cmbAddress_, &QComboBox::activated, this, [this](int index) {
        if (!addressEntered_ && cmbAddress_->isEnabled())
            logic_->cmbAddress_Click(cmbAddress_->itemText(index));
    });
    if (parts)
        parts_ = parts(*this);
    ConnectPane(*htmlWeb_, QStringLiteral("M"), &MainFrm::HtmlWebByProgram);
    ConnectPane(*tipsWeb_, QStringLiteral("T"), &MainFrm::TipsWebByProgram);
    // The reader waits for the main page; the tips come next.
    tipsWeb_->FollowFirstPageOf(*htmlWeb_);
    // The tips' pages have no stop of their own: the pane wears the pages' focus outline while
    // it has the keyboard, so that a Tab to it is seen.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        const auto inTips = [this](const QWidget* w) {
            return w != nullptr && (w == tipsWeb_ || tipsWeb_->isAncestorOf(w));
        };
        if (inTips(from) != inTips(to))
            tipsWeb_->RunScript(
                QString::fromLatin1(kTipsFocusOutline)
                    .arg(inTips(to) ? QStringLiteral("true") : QStringLiteral("false")),
                {});
    });
    connect(htmlWeb_, &QWebEngineView::loadProgress, this,
            [this](int progress) { logic_->HtmlWeb_ProgressChange(progress, 100); });
    connect(htmlWeb_, &WebEnginePane::LinkHovered, this,
            [this](const QString& url) { logic_->HtmlWeb_StatusTextChange(url); });
    popups_ = std::make_unique<PopupMenuView>(*this);
    logic_->SetPopupMenuPort(popups_.get());
    PageScripts::Install(*htmlWeb_, *logic_, globals_);
    for (QToolBar* toolbar : {tlbrMain_, tlbrTips_}) {
        toolbar->setMovable(false);
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    tools_ = new ToolsFrmView(*logic_, this);
    // Compiled help opens in a window of its own, with no channel and no command links.
    KxRtxOle::Utility::SetHelpViewer([this](const QString& page) {
        if (helpViewer_ == nullptr) {
            helpViewer_ = new WebEnginePane(this);
            helpViewer_->setObjectName(QStringLiteral("HelpViewer"));
            helpViewer_->setWindowFlag(Qt::Window);
            helpViewer_->resize(640, 480);
            new ActiveWindowBackOnHide(*helpViewer_);
        }
        // Shown first: what the reader types while its page comes waits for it.
        helpViewer_->ShowWindow();
        helpViewer_->Navigate(QUrl::fromLocalFile(page));
        return false;
    });
    // The frame enabled again after a command gives the keyboard back here when the control it
    // remembers cannot take it (a window gone since leaves it nowhere).
    globals_.FocusFrame = [window = QPointer<MainFrmView>(this)] {
        if (window != nullptr)
            window->FocusWindow();
    };
}

void MainFrmView::ConnectCompletion(WebEnginePane& pane, const QString& code,
                                    bool MainFrm::*byProgram) {
    WebEnginePane* p = &pane;
    connect(p, &WebEnginePane::DocumentCompleted, this,
            [this, p, code, byProgram](const QString& url, const QStringList& frames) {
                QStringList local;
                for (const QString& frame : frames)
                    local.append(LocalText(frame));
                // A completion leaves its failure recorded and shows nothing.
                (void)logic_->DocumentComplete(*p, code, LocalText(url), local,
                                               (*logic_).*byProgram);
            });
    connect(p, &WebEnginePane::LoadingChanged, this,
            [this, p, code, byProgram](const QWebEngineLoadingInfo& info) {
                // A load the program started that failed still completes; a cancelled command
                // link, which also ends in a failed load, does not. It completes under its own
                // address: the pane may already show the one of the load that cut it short.
                const QWebEngineLoadingInfo::LoadStatus status = info.status();
                const bool failed = status == QWebEngineLoadingInfo::LoadFailedStatus ||
                                    status == QWebEngineLoadingInfo::LoadStoppedStatus;
                if (failed && (*logic_).*byProgram)
                    (void)logic_->DocumentComplete(*p, code,
                                                   info.url().toString(QUrl::PreferLocalFile),
                                                   QStringList(), (*logic_).*byProgram);
            });
}

void MainFrmView::ConnectPane(WebEnginePane& pane, const QString& code, bool MainFrm::*byProgram) {
    WebEnginePane* p = &pane;
    ConnectCompletion(pane, code, byProgram);
    connect(p, &WebEnginePane::NavigateCompleted, this, [this] { (void)logic_->ProgressClear(); });
    p->SetNewWindowFilter([this] { return logic_->WebBrowserFilterNewWindow(true); });
    p->SetTrustCheck([this](const QUrl& page) { return logic_->PageTrusted(page); });
    // A file input of the program's own pages: the confined dialog, read-only, on the export
    // folders.
    p->SetFileChooser([this, p] {
        KxRegSvr::Registry* registry = globals_.Registry;
        const QString language = registry != nullptr ? registry->User().LanguageCode : QString();
        const bool english = language.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
        return ConfinedFileDialog::Choose(
                   p, english ? QStringLiteral("Open") : QStringLiteral("Apri"),
                   ConfinedFileDialog::Purpose::Open,
                   SetFilePlaces::ExportFolders(registry != nullptr ? registry->Config().ExportPath
                                                                    : QString()),
                   language)
            .value_or(QString());
    });
    p->SetDvqLinkHandler([this, p, byProgram](const QString& href, const QUrl& document) {
        bool cancel = false;
        logic_->BeforeNavigate(*p, href, cancel, (*logic_).*byProgram, &document);
    });
    p->SetNavigationRequestHandler(
        [this, p, byProgram](const QString& url, BrowserPane::NavigationKind, bool) {
            bool cancel = false;
            logic_->BeforeNavigate(*p, url, cancel, (*logic_).*byProgram);
            return cancel;
        });
}

WebEnginePane* MainFrmView::HelpViewer() {
    return helpViewer_;
}

MainFrmView::~MainFrmView() {
    KxRtxOle::Utility::SetHelpViewer({});
    // Page scripts reach the logic through the pane's channel: it closes first. The logic
    // removes the hook through this window, so it goes before the window.
    htmlWeb_->SetScriptChannel(nullptr, {});
    logic_->SetPopupMenuPort(nullptr);
    // The parts refer to the window's logic.
    logic_->SetOpeners(nullptr);
    parts_.reset();
    // The logic's unload waits for the web client to stop, with the event loop running: nothing
    // of this window reaches the logic any more while it goes.
    timer1_.stop();
    idleDue_.stop();
    tmrAction_.stop();
    for (WebEnginePane* pane : findChildren<WebEnginePane*>()) {
        disconnect(pane, nullptr, this, nullptr);
        disconnect(pane->page(), nullptr, this, nullptr);
        pane->SetNavigationRequestHandler({});
        pane->SetDvqLinkHandler({});
        pane->SetLoadFinishedHandler({});
        pane->SetPageMessageHandler({});
        pane->SetPrintEndedHandler({});
        pane->SetNewWindowFilter({});
        pane->SetNewWindowNavigation({});
        pane->SetFileChooser({});
        pane->SetTrustCheck({});
    }
    logic_.reset();
}

bool MainFrmView::KeyTakenByHook(const QKeyEvent* event) const {
    return hook_ && hook_->TakenByMainWindow(event);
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
    if (enabled) {
        timer1_.start();
    } else {
        timer1_.stop();
        idleDue_.stop();
    }
}

void MainFrmView::IdleCheckIn(qint32 ms) {
    if (!timer1_.isActive() || ms <= 0 || ms >= timer1_.remainingTime())
        return;
    idleDue_.start(ms);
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

BrowserPane* MainFrmView::TipsWeb() {
    return tipsWeb_;
}

BrowserPane* MainFrmView::WebClient() {
    return dynamic_cast<BrowserPane*>(webClient_.data());
}

MainFrmLayout::Input MainFrmView::LayoutMetrics() {
    MainFrmLayout::Input in;
    in.Minimised = subWindow_ != nullptr ? subWindow_->isMinimized() : isMinimized();
    in.Client = size();
    in.StatusBarHeight = statusBar_->sizeHint().height();
    in.MainToolbarHeight = tlbrMain_->sizeHint().height();
    if (stemBox_ != nullptr) {
        in.StemBoxHeight = stemBox_->height();
        in.StemBoxPreferredHeight = stemBox_->sizeHint().height();
    }
    in.AddressBarHeight = picAddress_->height();
    in.TipsToolbar = tlbrTips_->sizeHint();
    in.ScrollBarWidth = vscrBrowse_->sizeHint().width();
    in.ListHeadingHeight = lblHeading_->height();
    if (auto* frame = qobject_cast<QFrame*>(rowPic_.data())) {
        const int border = 2 * frame->frameWidth();
        in.RowsBorder = QSize(border, border);
    }
    return in;
}

void MainFrmView::LayoutApply(const MainFrmLayout::Result& layout) {
    if (!layout.LaidOut)
        return;
    Place(tlbrMain_, layout.MainToolbar);
    Place(stemBox_, layout.StemBox);
    Place(picAddress_, layout.AddressBar);
    Place(tipsWeb_, layout.TipsPane);
    Place(tlbrTips_, layout.TipsToolbar);
    Place(vscrBrowse_, layout.ScrollBar);
    Place(lblHeading_, layout.ListHeading);
    Place(rowPic_, layout.Rows);
    Place(htmlWeb_, layout.MainPane);
    if (layout.WebClientTouched)
        Place(webClient_, layout.WebClientPane);
    if (layout.MainToolbar.Raise)
        tlbrMain_->raise();
    statusBar_->raise();
}

void MainFrmView::SetListHeading(const QString& text) {
    lblHeading_->setText(text);
    lblHeading_->setAccessibleName(text);
}

void MainFrmView::SetStatusPanel(qint32 panel, const QString& text) {
    if (panel >= 1 && panel <= 4)
        panels_[panel - 1]->setText(text);
}

void MainFrmView::SetStatusPanelPicture(qint32 panel, qint32 picture) {
    if (panel < 1 || panel > 4)
        return;
    // The ticked and the empty box, 17 by 17 pixels, drawn as the platform draws check boxes.
    constexpr int kSide = 17;
    QPixmap box(kSide, kSide);
    box.fill(Qt::transparent);
    {
        QPainter painter(&box);
        QStyleOptionButton option;
        option.rect = QRect(0, 0, kSide, kSide);
        option.state = QStyle::State_Enabled |
                       (picture == kPictureChecked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    }
    QLabel* label = panels_[panel - 1];
    label->setPixmap(box);
    label->setProperty("picture", picture);
}

bool MainFrmView::FormatShow(FormatFrm& Form) {
    if (formatFrm_ == nullptr)
        formatFrm_ = new FormatFrmView(Form, this);
    return formatFrm_->ShowModal();
}

QString MainFrmView::StatusPanel(qint32 panel) const {
    return panel >= 1 && panel <= 4 ? panels_[panel - 1]->text() : QString();
}

void MainFrmView::SetStatusPanelVisible(qint32 panel, bool visible) {
    if (panel >= 1 && panel <= 4) {
        panels_[panel - 1]->setVisible(visible);
        panels_[panel - 1]->setEnabled(visible);
    }
}

BrowserPane* MainFrmView::WebClientCreate() {
    // Each opening starts a pane of its own: the pages an earlier reader went through stay out
    // of its history.
    auto* pane = new WebEnginePane(this);
    pane->setObjectName(QStringLiteral("Browser"));
    pane->SetSaveChooser(
        [pane](const QStringList& folders, const QString& name, const QString& language) {
            const bool english = language.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
            return ConfinedFileDialog::Choose(pane,
                                              english ? QStringLiteral("Save the page")
                                                      : QStringLiteral("Salva la pagina"),
                                              ConfinedFileDialog::Purpose::Save, folders, language,
                                              english ? QStringLiteral("Pages (*.htm *.html)")
                                                      : QStringLiteral("Pagine (*.htm *.html)"),
                                              name, true)
                .value_or(QString());
        });
    (void)HostPane(MainFrmLayout::WebClientPane, pane);
    ConnectCompletion(*pane, QStringLiteral("W"), &MainFrm::WebClientByProgram);
    // Outside pages: no channel, no command links; every navigation passes the definition's
    // protocols. The reader is told when the page's own address is refused, once for however
    // many refusals a page makes while the message is up.
    auto telling = std::make_shared<bool>(false);
    pane->SetNavigationRequestHandler(
        [this, telling](const QString& url, BrowserPane::NavigationKind kind, bool mainFrame) {
            bool cancel = false;
            logic_->mBrowser_BeforeNavigate2(url, kind, cancel);
            if (cancel && mainFrame && !*telling) {
                *telling = true;
                // The box comes a loop turn later: the keys the reader types after the link
                // that brought it wait for it.
                const bool reader = kind == BrowserPane::NavigationKind::Link;
                if (reader)
                    KeyboardOnShow::ActionPending();
                QMetaObject::invokeMethod(
                    this,
                    [this, telling, reader] {
                        logic_->WebClientProtocolsShow();
                        *telling = false;
                        if (reader)
                            KeyboardOnShow::ActionSettled();
                    },
                    Qt::QueuedConnection);
            }
            return cancel;
        });
    QPointer<MainFrmView> self(this);
    pane->SetNewWindowNavigation(
        [self](const QString& url, BrowserPane::NavigationKind kind, bool) {
            return self == nullptr || self->logic_->WebClientUrlRefused(url, kind);
        });
    pane->SetNewWindowFilter([this] { return logic_->WebBrowserFilterNewWindow(false); });
    connect(pane, &WebEnginePane::NavigateCompleted, this, [this, pane] {
        if (!pane->isVisible())
            return;
        (void)logic_->ProgressClear();
        // The pane's own history sets the view's back and forward buttons.
        (void)logic_->EnableButton(QStringLiteral("BACK"), pane->history()->canGoBack());
        (void)logic_->EnableButton(QStringLiteral("FORWARD"), pane->history()->canGoForward());
    });
    connect(pane, &QWebEngineView::loadProgress, this, [this, pane](int progress) {
        if (pane->isVisible())
            logic_->HtmlWeb_ProgressChange(progress, 100);
    });
    connect(pane, &WebEnginePane::LinkHovered, this, [this, pane](const QString& url) {
        if (pane->isVisible())
            logic_->HtmlWeb_StatusTextChange(url);
    });
    connect(pane, &QWebEngineView::titleChanged, this, [this, pane](const QString& title) {
        if (pane->isVisible())
            (void)logic_->SetCaption(title);
    });
    return pane;
}

void MainFrmView::WebClientRelease() {
    if (webClient_ != nullptr)
        webClient_->hide();
    (void)HostPane(MainFrmLayout::WebClientPane, nullptr);
}

bool MainFrmView::OpenBrowserApplication(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void MainFrmView::SetAddressList(const QStringList& list) {
    const QSignalBlocker quiet(cmbAddress_);
    // The list only empties when its reader has gone: the address typed goes with it.
    const QString text = list.isEmpty() ? QString() : cmbAddress_->currentText();
    cmbAddress_->clear();
    cmbAddress_->addItems(list);
    cmbAddress_->setEditText(text);
}

HistoryFrm* MainFrmView::HistoryLoad() {
    HistoryUnload();
    history_ = new HistoryFrmView(this);
    return &history_->Logic();
}

void MainFrmView::HistoryUnload() {
    delete history_;
    history_ = nullptr;
}

std::unique_ptr<AdminFrmPort> MainFrmView::NewAdminFrm() {
    return std::make_unique<AdminFrmView>(this);
}

std::unique_ptr<ShellFrmPort> MainFrmView::NewShellFrm() {
    return std::make_unique<ShellFrmView>(this);
}

std::unique_ptr<frmSwInfoPort> MainFrmView::NewSwInfo() {
    return std::make_unique<frmSwInfoView>(this);
}

void MainFrmView::SecondaryWindowsShutDown() {
    // The windows with logic of their own first, so that their actions finish as cancelled. The
    // history list is loaded only while its action waits on it.
    if (history_ != nullptr)
        history_->Logic().ShutDown();
    if (parts_)
        parts_->SecondaryWindowsShutDown();
    if (logic_->FormatForm().Visible)
        logic_->FormatForm().ShutDown();
    if (tools_->isVisible())
        logic_->Tools().ShutDown();
    // Then every other menu, box and dialog of the program that is up (the find dialogs, the
    // saved-sets window, message and input boxes ...): each waiting procedure goes on as after a
    // cancel. The login form over the screen lock stays, unless the program closes.
    QWidget* closed = nullptr;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup == closed || !popup->close())
            break;
        closed = popup;
    }
    // Last opened first: a box over a dialog goes before the dialog, whose wait it ends.
    const SaveScreenFrm& lock = logic_->SaveScreen();
    QList<QPointer<QDialog>> open;
    const QList<QWidget*> windows = ProgramWindows::Instance().Windows(this);
    for (auto window = windows.crbegin(); window != windows.crend(); ++window) {
        auto* dialog = qobject_cast<QDialog*>(*window);
        if (dialog == nullptr || !dialog->isVisible())
            continue;
        if (lock.Active && !lock.Ending && dialog->objectName() == QLatin1String("LoginForm"))
            continue;
        open.append(dialog);
    }
    for (const QPointer<QDialog>& dialog : open) {
        if (dialog != nullptr && dialog->isVisible())
            dialog->reject();
    }
}

bool MainFrmView::HostPane(MainFrmLayout::PaneFlag flag, QWidget* widget) {
    QPointer<QWidget>* slot = nullptr;
    switch (flag) {
        case MainFrmLayout::Rows:
            slot = &rowPic_;
            break;
        case MainFrmLayout::StemBox:
            slot = &stemBox_;
            break;
        case MainFrmLayout::WebClientPane:
            slot = &webClient_;
            break;
        default:
            return false;
    }
    if (*slot != nullptr && *slot != widget)
        (*slot)->deleteLater();
    *slot = widget;
    if (widget != nullptr) {
        widget->setParent(this);
        widget->hide();
    }
    return true;
}

QWidget* MainFrmView::HostedPane(MainFrmLayout::PaneFlag flag) const {
    switch (flag) {
        case MainFrmLayout::Rows:
            return rowPic_;
        case MainFrmLayout::StemBox:
            return stemBox_;
        case MainFrmLayout::WebClientPane:
            return webClient_;
        default:
            return nullptr;
    }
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

void MainFrmView::FocusWindow() {
    // The window itself reads only the view's shortcuts: the words a reader types on would go
    // nowhere. The page the window shows takes them, else the control that had them last.
    const auto takes = [](const QWidget* w) {
        return w != nullptr && w->isVisible() && w->isEnabled();
    };
    for (QWidget* pane : {webClient_.data(), static_cast<QWidget*>(htmlWeb_)}) {
        if (takes(pane)) {
            pane->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget* last = focusWidget();
    if (last != nullptr && last != this && takes(last))
        last->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool MainFrmView::ToolbarFocused() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (tlbrMain_->isAncestorOf(focus) || tlbrTips_->isAncestorOf(focus));
}

QObject* MainFrmView::MainPaneControl() {
    // The web client's pane stands in the main pane's place while its view shows it.
    if (webClient_ != nullptr && !webClient_->isHidden())
        return webClient_;
    return htmlWeb_;
}

void MainFrmView::Beep() {
    QApplication::beep();
}

void MainFrmView::ReaderActionPending() {
    KeyboardOnShow::ActionPending();
}

void MainFrmView::ReaderActionSettled() {
    KeyboardOnShow::ActionSettled();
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
    // What is still on screen goes first, as at the idle return: a wizard's export then does
    // not run.
    SecondaryWindowsShutDown();
    logic_->Form_QueryUnload();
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

bool MainFrmView::event(QEvent* event) {
    // The input filter's copy of a Tab (made by the program, not the window system) must not
    // move the focus when the real key does it too: a button, the list or the search box moves
    // on by itself, and a page walks its own links and fields, its engine handing the focus on
    // past the last (moved here, the focus would leave the page before its engine had the key).
    // The tips pane's pages have no stop: there the copy carries the focus on at once.
    if (event->type() == QEvent::KeyPress && !event->spontaneous()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                         (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        const QWidget* focus = QApplication::focusWidget();
        const bool inTips = focus == tipsWeb_ || tipsWeb_->isAncestorOf(focus);
        if (tab && focus != nullptr && focus != this && isAncestorOf(focus) && !inTips) {
            event->accept();
            return true;
        }
        // Back from the tips is to what stands before them on the screen, the page (at its last
        // stop) or the list, not to the toolbar that the order of the widgets puts there.
        if (tab && inTips && key->key() == Qt::Key_Backtab) {
            QWidget* before = htmlWeb_->isVisible()                        ? htmlWeb_
                              : rowPic_ != nullptr && rowPic_->isVisible() ? rowPic_.data()
                                                                           : nullptr;
            if (before != nullptr && before->isEnabled()) {
                before->setFocus(Qt::BacktabFocusReason);
                event->accept();
                return true;
            }
        }
    }
    return QWidget::event(event);
}

void MainFrmView::keyPressEvent(QKeyEvent* event) {
    qlcModule::IdleTimerReset(logic_->Idle());
    // Esc closes a page's window of its own (the help, a window an outside page opened) that has
    // the keyboard: a display without a window manager gives it no other way out. The window it
    // came over takes the keyboard back.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        auto* pageWindow = qobject_cast<WebEnginePane*>(QApplication::activeWindow());
        if (pageWindow != nullptr && pageWindow->isWindow()) {
            pageWindow->close();
            event->accept();
            return;
        }
    }
    // A toolbar button with the focus answers Tab, the arrows, Enter and Space itself: they are
    // not the view's shortcuts then (Space would be typed into the list, Enter open its key).
    if (ToolbarFocused() && ToolbarKeys::ButtonKey(*event)) {
        event->ignore();
        return;
    }
    // The key first, then the character it types, unless the key was a command.
    qint32 code = 0;
    qint32 shift = 0;
    if (MainWindowKeys::KeyDown(*event, code, shift)) {
        logic_->Form_KeyDown(code, shift);
        if (code == 0) {
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        htmlWeb_->RunScript(QLatin1String(kDismissPageMenus), {});
    qint32 character = 0;
    if (MainWindowKeys::KeyPress(*event, character)) {
        logic_->Form_KeyPress(character);
        if (character == 0) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MainFrmView::ToolbarChanged(Toolbar toolbar, const ToolbarModel& model) {
    // The faces of the toolbar's own buttons only: the others are drawn when a toolbar shows
    // them.
    const auto facesOf = [this](const ToolbarModel& m,
                                bool sharp = false) -> const QHash<QString, QImage>& {
        static const QHash<QString, QImage> none;
        QStringList keys;
        for (const ToolbarModel::Button& button : m.Buttons()) {
            if (!button.ImageKey.isEmpty())
                keys.append(button.ImageKey.toCaseFolded());
        }
        switch (m.ImageList()) {
            case ToolbarModel::Images::Large:
                return faces_.Of(ToolbarFaces::Kind::Large, sharp, keys);
            case ToolbarModel::Images::Small:
                return faces_.Of(ToolbarFaces::Kind::Small, sharp, keys);
            case ToolbarModel::Images::Wide:
                return faces_.Of(ToolbarFaces::Kind::Wide, sharp, keys);
            case ToolbarModel::Images::None:
                break;
        }
        return none;
    };
    switch (toolbar) {
        case Toolbar::Main:
            ToolbarView::Fill(
                *tlbrMain_, model, facesOf(model), faces_.Names,
                [this](const QString& key, qint32 position) {
                    logic_->tlbrMain_ButtonPress(key, position);
                },
                facesOf(model, true));
            // A press anywhere on the toolbar, its buttons too, reaches its mouse-down event.
            tlbrMain_->installEventFilter(this);
            for (QWidget* child : tlbrMain_->findChildren<QWidget*>())
                child->installEventFilter(this);
            break;
        case Toolbar::Tips:
            ToolbarView::Fill(
                *tlbrTips_, model, facesOf(model), faces_.Names,
                [this](const QString& key, qint32) { logic_->tlbrTips_ButtonClick(key); },
                facesOf(model, true));
            break;
        case Toolbar::Other:
            tools_->Redraw(facesOf(model), faces_.Names, facesOf(model, true));
            break;
    }
}

qint32 MainFrmView::EnableButtonLow(Toolbar toolbar, const QString& key, bool enabled) {
    QToolBar* bar = toolbar == Toolbar::Main   ? tlbrMain_
                    : toolbar == Toolbar::Tips ? tlbrTips_
                                               : &tools_->Toolbar();
    // Every button of the command: buttons of one command share its key.
    qint32 result = 1;
    for (QAction* action : bar->actions()) {
        if (!key.isEmpty() && action->objectName().compare(key, Qt::CaseInsensitive) == 0) {
            action->setEnabled(enabled);
            result = 0;
        }
    }
    return result;
}

bool MainFrmView::LoadBitmaps(const KxRegSvr::Database& database, const QString& language) {
    if (globals_.Registry == nullptr)
        return true;
    return ToolbarFaces::LoadBitmaps(*globals_.Registry, database, language, font(), faces_);
}

bool MainFrmView::ToolsShow(ToolsFrm& form) {
    form.Tag.clear();
    tools_->ShowModal();
    return false;
}

QString MainFrmView::PopupMenuShow() {
    // Made anew at each showing from the entries of the view's set, so no entry of a longer
    // earlier set stays.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("M_POPUP"));
    QHash<QAction*, QString> tags;
    for (const MainFrm::PopupEntry& entry : logic_->O_POPUP) {
        if (!entry.Visible)
            continue;
        if (entry.Caption == u"-") {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.Caption);
        action->setEnabled(entry.Enabled);
        tags.insert(action, entry.Tag);
    }
    const qlcModule::HookFlagsScope passAll(globals_, 2);
    const KxRtxOle::WaitScope waiting;
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen != nullptr ? tags.value(chosen) : QString();
}

void MainFrmView::mouseMoveEvent(QMouseEvent* event) {
    if (pointerAt_ != event->globalPosition()) {
        pointerAt_ = event->globalPosition();
        logic_->Form_MouseMove();
    }
    QWidget::mouseMoveEvent(event);
}

void MainFrmView::mouseReleaseEvent(QMouseEvent* event) {
    logic_->Form_MouseUp(event->button());
    QWidget::mouseReleaseEvent(event);
}

void MainFrmView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int height = statusBar_->sizeHint().height();
    statusBar_->setGeometry(0, std::max(0, this->height() - height), width(), height);
    if (logic_)
        logic_->Form_Resize();
}

void MainFrmView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    logic_->Form_Activate();
}

bool MainFrmView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picAddress_ && event->type() == QEvent::Resize) {
        // The combo box reaches the bar's right edge.
        cmbAddress_->setFixedWidth(std::max(0, picAddress_->width() - kAddressBoxLeft));
    } else if (event->type() == QEvent::MouseButtonPress &&
               (watched == tlbrMain_ || tlbrMain_->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        const Qt::KeyboardModifiers keys = static_cast<QMouseEvent*>(event)->modifiers();
        const qint32 shift = (keys.testFlag(Qt::ShiftModifier) ? 1 : 0) |
                             (keys.testFlag(Qt::ControlModifier) ? 2 : 0) |
                             (keys.testFlag(Qt::AltModifier) ? 4 : 0);
        logic_->tlbrMain_MouseDown(shift);
        // The administration's gesture is not also a click of the button under it.
        if (shift == kShiftCtrl)
            return true;
    } else if (event->type() == QEvent::MouseButtonPress &&
               (watched == statusBar_ || watched->parent() == statusBar_)) {
        logic_->StatusBar_MouseDown();
        const QVariant key = watched->property(kPanelKey);
        if (key.isValid())
            logic_->StatusBar_PanelClick(key.toString());
    }
    return QWidget::eventFilter(watched, event);
}

bool MainFrmView::ShowFindDialog(frmHtmlFind& form) {
    return frmHtmlFindView::ShowModal(form, this);
}

bool MainFrmView::ShowMapWindow(frmMap& form) {
    return frmMapView::ShowModal(form, this);
}

bool MainFrmView::ProductAboutShow() {
    const ProductInfo& product = globals_.Product;
    AboutBox::Show(this, product.ProductName(),
                   product.ProductName() + u' ' + product.Version() + QStringLiteral("\n") +
                       product.Copyright());
    return false;
}
