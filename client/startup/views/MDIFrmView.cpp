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
#include <QVBoxLayout>

#include "client/startup/qlcGlobals.h"

namespace {

constexpr qint32 kPointerHourglass = 11;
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
    logic_ = std::make_unique<MDIFrm>(globals, *this, std::move(commandLine));
    setObjectName(QStringLiteral("MDIFrm"));
    setWindowTitle(QStringLiteral(" "));
    globals_.Frame = this;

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

void MDIFrmView::Show() {
    if (isVisible())
        return;
    // Without a window manager (a kiosk's bare X server) maximising does nothing by itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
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
    if (pointer == kPointerHourglass)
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
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (wasVisible)
        showMaximized();
    installEventFilter(this);
}

void MDIFrmView::SubClassUnHook() {
    if (!locked_)
        return;
    locked_ = false;
    removeEventFilter(this);
    const bool wasVisible = isVisible();
    setWindowFlags(Qt::Window);
    if (wasVisible)
        show();
}

bool MDIFrmView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && locked_) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                // Keys that reach the frame go to the main window.
                if (QMdiSubWindow* sub = area_->activeSubWindow(); sub && sub->widget()) {
                    auto* key = static_cast<QKeyEvent*>(event);
                    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(),
                                   key->isAutoRepeat(), key->count());
                    QApplication::sendEvent(sub->widget(), &copy);
                }
                return true;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDIFrmView::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && locked_ &&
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
    if ((locked_ && mode != 1) || logic_->MDIForm_QueryUnload(mode)) {
        event->ignore();
        return;
    }
    unloaded_ = true;
    logic_->MDIForm_Unload();
    event->accept();
    emit Unloaded();
}
