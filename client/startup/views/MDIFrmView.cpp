#include "client/startup/views/MDIFrmView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "client/startup/qlcGlobals.h"
#include "client/startup/views/KxrSelectView.h"
#include "common/RunTime.h"
#include "platform/ui/widgets/PageSurface.h"
#include "platform/ui/widgets/ProgramWindows.h"

namespace {

constexpr int kPanelHeight = 32;  // 480 twips at 15 twips a pixel

}  // namespace

MDIFrmView::MDIFrmView(qlcGlobals& globals, QString commandLine, MainFrmFactory newMainFrm,
                       QWidget* parent)
    : QMainWindow(parent),
      globals_(globals),
      newMainFrm_(std::move(newMainFrm)),
      area_(new QMdiArea(this)),
      picLoad_(new QWidget(this)),
      picLoadIcon_(new QLabel(picLoad_)),
      picLoadText_(new QLabel(picLoad_)) {
    // The program's windows are listed from the frame on, in the order they open.
    (void)ProgramWindows::Instance();
    logic_ = std::make_unique<MDIFrm>(globals, *this, std::move(commandLine));
    logic_->RunSteps().SelectKxr =
        [this](qlcGlobals& g, const KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>>& stack) {
            KxrSelectView dialog(g, this);
            return dialog.Logic().SelectKxr(stack);
        };
    setObjectName(QStringLiteral("MDIFrm"));
    setWindowTitle(QStringLiteral(" "));
    globals_.Frame = this;
    // The main window's pages join the frame after the logon.
    PageSurface::Prepare(*this);

    picLoad_->setObjectName(QStringLiteral("picLoad"));
    picLoad_->setFixedHeight(kPanelHeight);
    picLoad_->setAutoFillBackground(true);
    picLoadIcon_->setFixedSize(kPanelHeight, kPanelHeight);
    picLoadIcon_->setAlignment(Qt::AlignCenter);
    QFont font = picLoadText_->font();
    font.setBold(true);
    font.setPointSizeF(9.75);
    picLoadText_->setFont(font);
    picLoadText_->setTextFormat(Qt::PlainText);
    auto* panelLayout = new QHBoxLayout(picLoad_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(picLoadIcon_);
    panelLayout->addWidget(picLoadText_, 1);
    picLoad_->hide();

    area_->setObjectName(QStringLiteral("MDIArea"));
    area_->setBackground(palette().brush(QPalette::Dark));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picLoad_);
    layout->addWidget(area_, 1);
    setCentralWidget(central);
}

MDIFrmView::~MDIFrmView() {
    if (globals_.Frame == this)
        globals_.Frame = nullptr;
}

void MDIFrmView::Load() {
    logic_->MDIForm_Load();
}

qint32 MDIFrmView::WindowCount() const {
    return static_cast<qint32>(ProgramWindows::Instance().Windows(this).size());
}

void MDIFrmView::UnloadWindow(qint32 position) {
    const QList<QWidget*> windows = ProgramWindows::Instance().Windows(this);
    if (position >= 1 && position <= windows.size())
        (void)ProgramWindows::Instance().Unload(windows.at(position - 1));
}

void MDIFrmView::Show() {
    if (isVisible())
        return;
    // Without a window manager (a kiosk's bare X server) maximising does nothing by itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    // A display without a window manager gives the keyboard to no window that shows itself,
    // only to a modal one: the frame takes it (a box over it takes it in turn, and gives it back).
    activateWindow();
    if (locked_)
        lockedGeometry_ = geometry();
}

void MDIFrmView::SetCaption(const QString& caption) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
}

QString MDIFrmView::Caption() const {
    return windowTitle();
}

void MDIFrmView::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

void MDIFrmView::SetIcon(const QString& file) {
    if (!QFileInfo(file).isFile())
        return;
    const QIcon icon(file);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return;
    setWindowIcon(icon);
    iconFile_ = file;
}

void MDIFrmView::LoadPanelShow(const QString& text, bool withIcon) {
    // The frame's icon at the panel's left, the text after it, centred in the panel's height.
    picLoadIcon_->clear();
    if (withIcon && !windowIcon().isNull())
        picLoadIcon_->setPixmap(windowIcon().pixmap(kPanelHeight - 4));
    picLoadIcon_->setVisible(withIcon);
    picLoadText_->setText(text);
    picLoad_->setEnabled(true);
    picLoad_->show();
    picLoad_->repaint();
}

void MDIFrmView::LoadPanelHide() {
    picLoadIcon_->clear();
    picLoadText_->clear();
    picLoad_->hide();
    picLoad_->setEnabled(false);
}

void MDIFrmView::SetMousePointer(qint32 pointer) {
    if (pointer == RunTime::PointerHourglass)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void MDIFrmView::SetMaximised(bool maximised) {
    setWindowState(maximised ? (windowState() | Qt::WindowMaximized)
                             : (windowState() & ~Qt::WindowMaximized));
}

void MDIFrmView::SubClassHook(const QList<qint32>&) {
    // The frame can no more be moved, sized, minimised or closed by the reader: the window
    // manager gets a frame without those buttons, and the filter drops what still arrives.
    locked_ = true;
    const bool wasVisible = isVisible();
    const bool hadKeyboard = KeyboardHere();
    const QRect kept = geometry();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setGeometry(kept);
    if (wasVisible)
        showMaximized();
    // The new flags take the window off the screen and back, and the keyboard with it.
    if (wasVisible && hadKeyboard)
        activateWindow();
    lockedGeometry_ = geometry();
    installEventFilter(this);
}

bool MDIFrmView::LockDrops(qint32 message, qint64 command) const {
    qint64 result = 0;
    return locked_ && MDIFrm::WindowMessage(message, command, result);
}

void MDIFrmView::RestoreLockedGeometry() {
    // A window manager without the hints may still move or size the frame: put it back once
    // the change has arrived.
    if (restoring_ || !lockedGeometry_.isValid())
        return;
    restoring_ = true;
    QTimer::singleShot(0, this, [this]() {
        if (locked_ && geometry() != lockedGeometry_)
            setGeometry(lockedGeometry_);
        restoring_ = false;
    });
}

void MDIFrmView::SubClassUnHook() {
    if (!locked_)
        return;
    locked_ = false;
    removeEventFilter(this);
    const bool wasVisible = isVisible();
    const bool hadKeyboard = KeyboardHere();
    setWindowFlags(Qt::Window);
    if (wasVisible)
        show();
    if (wasVisible && hadKeyboard)
        activateWindow();
}

bool MDIFrmView::KeyboardHere() const {
    // The frame's own activation may be on its way still (just after it showed itself, or after
    // the login dialog gave it back): no other window having the keyboard counts too.
    const QWidget* active = QApplication::activeWindow();
    return active == nullptr || active == this;
}

QMdiSubWindow* MDIFrmView::KeyTarget() const {
    if (QMdiSubWindow* sub = area_->currentSubWindow())
        return sub;
    const QList<QMdiSubWindow*> stacked = area_->subWindowList(QMdiArea::StackingOrder);
    return stacked.isEmpty() ? nullptr : stacked.last();
}

bool MDIFrmView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && locked_) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                // Keys that reach the frame go to the main window. The area names an active
                // window only while the frame is the active one, which a kiosk display without
                // a window manager may never make it: the current, else the topmost, counts.
                if (QMdiSubWindow* sub = KeyTarget(); sub && sub->widget()) {
                    auto* key = static_cast<QKeyEvent*>(event);
                    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(),
                                   key->isAutoRepeat(), key->count());
                    QApplication::sendEvent(sub->widget(), &copy);
                }
                return true;
            case QEvent::Move:
                if (LockDrops(MDIFrm::kWmSysCommand, MDIFrm::kScMove) &&
                    geometry() != lockedGeometry_)
                    RestoreLockedGeometry();
                break;
            case QEvent::Resize:
                if (LockDrops(MDIFrm::kWmSizing, 0) && geometry() != lockedGeometry_)
                    RestoreLockedGeometry();
                break;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MDIFrmView::event(QEvent* event) {
    // A window system's window made anew (the frame is made for its pages from the start, but a
    // change of its kind remakes it) comes without the keyboard.
    if (event->type() == QEvent::WinIdChange && isVisible() && KeyboardHere()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && KeyboardHere())
                activateWindow();
        });
    }
    return QMainWindow::event(event);
}

void MDIFrmView::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange &&
        LockDrops(MDIFrm::kWmSysCommand, MDIFrm::kScMinimize) &&
        (windowState() & Qt::WindowMinimized) != 0) {
        // A locked frame stays maximised.
        setWindowState(Qt::WindowMaximized);
    }
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        logic_->MDIForm_Activate();
    }
}

MDIFrmChild* MDIFrmView::NewMainFrm() {
    return newMainFrm_ ? newMainFrm_(*area_) : nullptr;
}

void MDIFrmView::Unload() {
    if (unloaded_)
        return;
    unloadingByProgram_ = true;
    if (!close())
        unloadingByProgram_ = false;
}

void MDIFrmView::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    const qint32 mode = unloadingByProgram_ ? 1 : 0;
    unloadingByProgram_ = false;
    // The window lock drops a close the reader asks for; the program's own close goes through.
    if ((mode != 1 && LockDrops(MDIFrm::kWmSysCommand, MDIFrm::kScClose)) ||
        logic_->MDIForm_QueryUnload(mode)) {
        event->ignore();
        return;
    }
    unloaded_ = true;
    logic_->MDIForm_Unload();
    event->accept();
    emit Unloaded();
}
