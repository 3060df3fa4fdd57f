/*
 * Shows the autorun editor's window and passes what the user does to frmMain, which holds the
 * state. Toolbar, tab and click handlers call the logic and then Refresh, which redraws the
 * widgets from it; selection handlers only hand over the chosen row. Rows count from 1 in the
 * logic, with 0 for none, and from 0 in the widgets, so each crossing adds or takes away 1. While
 * Refresh runs, `refreshing_` keeps the signals it causes from being taken for user actions. Start
 * must succeed before the window is of use.
 */
#include "autolist/views/frmMainView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "autolist/sections/AutoRunSections.h"
#include "autolist/views/frmProcNameView.h"
#include "platform/ui/widgets/AboutBox.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/ScreenPlace.h"

namespace {

constexpr int kIconSize = 32;

// `key` serves as the action's object name, as the command sent to the logic and as the name
// Refresh looks the button up by.
struct ButtonDef {
    const char* key;
    const char* tip;
    QStyle::StandardPixmap image;
    int group;  // 0 push button, 1 and 2 the toggle pairs
    bool separatorAfter;
};

// The order here is the order on the toolbar. Refresh fetches WAIT, NOWAIT, AUTOLIST and EXPLORER
// by name and uses the result without a null check, so these four must stay.
const ButtonDef kButtons[] = {
    {"NEW", "Nuovo", QStyle::SP_FileIcon, 0, false},
    {"EDIT", "Modifica", QStyle::SP_FileDialogContentsView, 0, false},
    {"DELETE", "Rimuovi", QStyle::SP_TrashIcon, 0, false},
    {"DUPLICATE", "Duplica", QStyle::SP_FileDialogNewFolder, 0, false},
    {"SAVE", "Salva nel registry", QStyle::SP_DialogSaveButton, 0, true},
    {"MOVEUP", "Sposta", QStyle::SP_ArrowUp, 0, false},
    {"MOVEDOWN", "Sposta", QStyle::SP_ArrowDown, 0, true},
    {"WAIT", "Attende l'esecuzione", QStyle::SP_MediaPause, 1, false},
    {"NOWAIT", "Non attende l'esecuzione", QStyle::SP_MediaPlay, 1, true},
    {"EXPLORER", "Eseguibile da Explorer", QStyle::SP_DesktopIcon, 2, false},
    {"AUTOLIST", "Eseguito dalla lista di esecuzione automatica del terminale",
     QStyle::SP_ComputerIcon, 2, true},
    {"UNINSTALL", "Disinstalla applicazione", QStyle::SP_DialogDiscardButton, 0, false},
    {"REFRESH", "Aggiorna la lista", QStyle::SP_BrowserReload, 0, true},
};

// A type that is neither "KXW" nor "KXM" gets the desktop icon.
QIcon TypeIcon(const QString& type) {
    QStyle* style = QApplication::style();
    if (type == AutoRunSections::kTypeWait)
        return style->standardIcon(QStyle::SP_MediaPause);
    if (type == AutoRunSections::kTypeNoWait)
        return style->standardIcon(QStyle::SP_MediaPlay);
    return style->standardIcon(QStyle::SP_DesktopIcon);
}

QTreeWidget* NewReportList(const QString& name, const QStringList& columns, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(columns);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// The row as the logic counts it. An item that is not a top-level row of this list gives 0 as
// well, since indexOfTopLevelItem returns -1 for it.
int RowOf(const QTreeWidget* list, QTreeWidgetItem* item) {
    return item == nullptr ? 0 : list->indexOfTopLevelItem(item) + 1;
}

}  // namespace

// The logic is given this view before the toolbar and tabs exist, so its constructor must not call
// back into the view. The first load waits for Start, when the widgets are there.
frmMainView::frmMainView(frmMainConfig config, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      logic_(std::make_unique<frmMain>(*this, std::move(config))) {
    setObjectName(QStringLiteral("frmMain"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    BuildToolbar();
    BuildTabs();
    layout->addWidget(toolbar_);
    layout->addWidget(tabs_);
    setFixedSize(640, 420);
    ScreenPlace::Centre(*this);
}

frmMainView::~frmMainView() = default;

void frmMainView::BuildToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar2"));
    toolbar_->setIconSize(QSize(20, 20));
    // Index 0 stays null because push buttons join no group. The other two are exclusive, as
    // action groups are by default, so checking one button of a pair unchecks the other.
    std::array<QActionGroup*, 3> groups{nullptr, new QActionGroup(this), new QActionGroup(this)};
    for (const ButtonDef& def : kButtons) {
        const QString key = QLatin1String(def.key);
        QAction* action =
            toolbar_->addAction(style()->standardIcon(def.image), QString::fromUtf8(def.tip));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(def.tip));
        if (def.group != 0) {
            action->setCheckable(true);
            groups[static_cast<size_t>(def.group)]->addAction(action);
        }
        // `key` is captured by value as it ends with the loop round. `triggered` is not sent by
        // setChecked, so Refresh can set the toggles without running their commands.
        connect(action, &QAction::triggered, this, [this, key] {
            logic_->Toolbar2_ButtonClick(key);
            Refresh();
        });
        buttons_.insert(key, action);
        if (def.separatorAfter)
            toolbar_->addSeparator();
    }
    auto* help = new QToolButton(toolbar_);
    help->setObjectName(QStringLiteral("HELP"));
    help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    help->setToolTip(QStringLiteral("Help"));
    help->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(help);
    QAction* docs = menu->addAction(QStringLiteral("Documentazione"));
    docs->setObjectName(QStringLiteral("HELP"));
    QAction* info = menu->addAction(QStringLiteral("Informazioni"));
    info->setObjectName(QStringLiteral("INFO"));
    // One handler serves both menu items; the object name tells the logic which was chosen.
    connect(menu, &QMenu::triggered, this, [this](QAction* item) {
        logic_->Toolbar2_ButtonMenuClick(item->objectName());
        Refresh();
    });
    help->setMenu(menu);
    toolbar_->addWidget(help);
}

// The tabs must be added in the order of frmMain's tab numbers, because Refresh and the tab
// handler use those numbers as widget indexes.
void frmMainView::BuildTabs() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    const QStringList runColumns{QStringLiteral("Nome"), QStringLiteral("Programma")};
    for (int i = 0; i < 2; ++i) {
        QTreeWidget* list = NewReportList(QStringLiteral("lwRun_%1").arg(i), runColumns, tabs_);
        list->setIconSize(QSize(16, 16));
        // Both filters are needed: mouse events arrive at the viewport, while the resize that sets
        // the column width is watched on the list itself.
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, i, list] {
            // Keys move the chosen row; only a click shows its type.
            if (refreshing_)
                return;
            // An emptied selection leaves the logic's row alone here; a click on the free area
            // reaches the logic through eventFilter instead.
            const QList<QTreeWidgetItem*> chosen = list->selectedItems();
            if (!chosen.isEmpty())
                logic_->List(i).Select(RowOf(list, chosen.first()));
        });
        lwRun_[static_cast<size_t>(i)] = list;
    }
    tabs_->addTab(lwRun_[0], QStringLiteral("Run"));
    tabs_->addTab(lwRun_[1], QStringLiteral("RunServices"));

    auto* desk = new QWidget(tabs_);
    auto* deskLayout = new QHBoxLayout(desk);
    // List 0 shows the user folders, list 1 the shortcuts, drawn as icons.
    for (int i = 0; i < 2; ++i) {
        auto* list = new QListWidget(desk);
        list->setObjectName(QStringLiteral("lvwDesk_%1").arg(i));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        lvwDesk_[static_cast<size_t>(i)] = list;
    }
    lvwDesk_[1]->setViewMode(QListView::IconMode);
    lvwDesk_[1]->setIconSize(QSize(kIconSize, kIconSize));
    lvwDesk_[1]->setMovement(QListView::Static);
    lvwDesk_[1]->setResizeMode(QListView::Adjust);
    lvwDesk_[1]->setWordWrap(true);
    deskLayout->addWidget(lvwDesk_[0], 1);
    deskLayout->addWidget(lvwDesk_[1], 2);
    // `itemClicked` comes from the mouse and not from setCurrentRow, so this handler needs no
    // `refreshing_` check.
    connect(lvwDesk_[0], &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        logic_->lvwDesk_Click(0, lvwDesk_[0]->row(item) + 1);
        // The list is still handling the click on its item: it is redrawn afterwards.
        QMetaObject::invokeMethod(this, &frmMainView::Refresh, Qt::QueuedConnection);
    });
    tabs_->addTab(desk, QStringLiteral("Desktop"));

    lvwUninst_ =
        NewReportList(QStringLiteral("lvwUninst"),
                      {QStringLiteral("Applicazione"), QStringLiteral("Disinstallazione")}, tabs_);
    connect(lvwUninst_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (refreshing_)
            return;
        // Unlike the run lists, an emptied selection is passed on as 0, so that the uninstall and
        // delete commands find no row.
        const QList<QTreeWidgetItem*> chosen = lvwUninst_->selectedItems();
        logic_->SelectUninstall(chosen.isEmpty() ? 0 : RowOf(lvwUninst_, chosen.first()));
    });
    lvwUninst_->installEventFilter(this);
    tabs_->addTab(lvwUninst_, QStringLiteral("Uninstall"));

    // Connected after the tabs are added, since adding the first one already changes the current
    // tab. The check inside stops the setCurrentIndex in Refresh from coming back as a tab click.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (refreshing_)
            return;
        logic_->SSTab1_Click(tab);
        Refresh();
    });
}

// True means ready, the reverse of Init, which returns true on failure. After a failure the window
// has neither title nor contents.
bool frmMainView::Start() {
    if (logic_->Init())
        return false;
    setWindowTitle(logic_->Caption());
    Refresh();
    // The keys typed as the window shows go to the list of the tab shown, not to the help
    // button that comes first in the window's order and takes none of them.
    tabs_->currentWidget()->setFocus(Qt::OtherFocusReason);
    return true;
}

// Only looks on: the event goes to the base class, so the lists still handle their own clicks and
// resizes.
bool frmMainView::eventFilter(QObject* watched, QEvent* event) {
    // A list is only as wide as its window once the window is laid out: its first column keeps
    // a third of the list's width from then on.
    if (event->type() == QEvent::Resize) {
        for (QTreeWidget* list : {lwRun_[0], lwRun_[1], lvwUninst_}) {
            if (watched == list)
                list->setColumnWidth(0, list->width() / 3);
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 2; ++i) {
            QTreeWidget* list = lwRun_[static_cast<size_t>(i)];
            if (watched != list->viewport())
                continue;
            // The cast holds because the event type was tested above. Only the mouse comes this
            // way; rows chosen by key go through the selection handler.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex at = list->indexAt(mouse->position().toPoint());
            // A click below the last row has no valid index and is sent as 0; a click on the first
            // row is sent as 1.
            logic_->lwRun_Click(i, at.isValid() ? at.row() + 1 : 0);
            // The list handles the click first, then shows the logic's choice.
            QMetaObject::invokeMethod(this, &frmMainView::Refresh, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Copies state one way, from the logic to the widgets. It clears lists and so destroys their
// items, which is why handlers running inside a list's own click queue it rather than call it.
void frmMainView::Refresh() {
    refreshing_ = true;
    const frmMain& logic = *logic_;
    const frmMainToolbar& bar = logic.Toolbar();
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        it.value()->setEnabled(bar.IsEnabled(it.key()));
    // Only the pressed button of each pair is set; its group releases the other.
    buttons_.value(QLatin1String(bar.WaitPressed ? "WAIT" : "NOWAIT"))->setChecked(true);
    buttons_.value(QLatin1String(bar.AutoListPressed ? "AUTOLIST" : "EXPLORER"))->setChecked(true);
    // Comes before setCurrentIndex, because disabling the tab on show makes Qt move to another
    // one; the next line then restores the logic's choice.
    tabs_->setTabEnabled(frmMain::TabRunServices, logic.RunServicesAvailable());
    tabs_->setCurrentIndex(logic.CurrentTab());
    ShowRunList(0);
    ShowRunList(1);
    ShowDesktop();
    ShowUninstall();
    refreshing_ = false;
}

// Rebuilds the whole list, so the selection is lost and has to be set again from the logic's row
// at the end.
void frmMainView::ShowRunList(qint32 index) {
    QTreeWidget* view = lwRun_[static_cast<size_t>(index)];
    const RunList& list = logic_->List(index);
    view->clear();
    for (const RegEntry& entry : list.Entries()) {
        auto* row = new QTreeWidgetItem(view, {entry.RetValName, entry.RetVal});
        row->setIcon(0, TypeIcon(entry.Waitable));
        row->setData(0, Qt::UserRole, RegEntryKey(entry));
    }
    view->setColumnWidth(0, view->width() / 3);
    if (list.Selected() > 0)
        view->setCurrentItem(view->topLevelItem(list.Selected() - 1));
}

void frmMainView::ShowDesktop() {
    const frmMain& logic = *logic_;
    QStringList shown;
    for (int i = 0; i < lvwDesk_[0]->count(); ++i)
        shown.append(lvwDesk_[0]->item(i)->text());
    // The user folders are listed once; their rows stay while the user clicks them.
    if (shown != logic.UserFolders()) {
        lvwDesk_[0]->clear();
        for (const QString& name : logic.UserFolders())
            new QListWidgetItem(style()->standardIcon(QStyle::SP_DirHomeIcon), name, lvwDesk_[0]);
    }
    // A choice of 0 leaves the list's current row as it is.
    if (logic.UserFolderSelected() > 0)
        lvwDesk_[0]->setCurrentRow(logic.UserFolderSelected() - 1);
    // The shortcuts are rebuilt at each refresh, and GetIcon looks up their icons anew.
    lvwDesk_[1]->clear();
    for (const DeskShortcut& shortcut : logic.Shortcuts())
        new QListWidgetItem(GetIcon(shortcut), shortcut.Name, lvwDesk_[1]);
}

void frmMainView::ShowUninstall() {
    lvwUninst_->clear();
    for (const UninstallRow& row : logic_->UninstallRows()) {
        auto* item = new QTreeWidgetItem(lvwUninst_, {row.DisplayName, row.Command});
        item->setData(0, Qt::UserRole, row.Key);
    }
    lvwUninst_->setColumnWidth(0, lvwUninst_->width() / 3);
    // Selected row 1 is the widget's item 0. With 0 nothing is selected after the clear.
    if (logic_->UninstallSelected() > 0)
        lvwUninst_->setCurrentItem(lvwUninst_->topLevelItem(logic_->UninstallSelected() - 1));
}

// Tries the picture file, or the theme icon if the name is not an absolute path, then the icon of
// the target. A shortcut that was not read or names no icon goes straight to the window's icon.
QIcon frmMainView::GetIcon(const DeskShortcut& shortcut) const {
    if (shortcut.Read && !shortcut.IconFile.isEmpty()) {
        const QFileInfo file(shortcut.IconFile);
        if (file.isAbsolute() && file.isFile()) {
            // A picture file is its own icon; a program shows the icon of its type.
            const QIcon own(shortcut.IconFile);
            // An icon made from a file that holds no picture need not be null itself, so a pixmap
            // is asked for. If that is null, the target is tried next.
            if (!own.pixmap(kIconSize, kIconSize).isNull())
                return own;
        } else if (!file.isAbsolute()) {
            const QIcon themed = QIcon::fromTheme(shortcut.IconFile);
            if (!themed.isNull())
                return themed;
        }
        QString target = shortcut.Target;
        // A bare program name is looked up on the search path. The result is empty when nothing is
        // found, hence the second test for empty below.
        if (!target.isEmpty() && !QFileInfo(target).isAbsolute())
            target = QStandardPaths::findExecutable(target);
        if (!target.isEmpty() && QFileInfo::exists(target))
            return QFileIconProvider().icon(QFileInfo(target));
    }
    // Last resort, so that a shortcut still gets an icon when the window has none.
    return windowIcon().isNull() ? style()->standardIcon(QStyle::SP_FileIcon) : windowIcon();
}

// The view works on the caller's `dialog`, from which AutoListItemEdit reads the answer and which
// it passes in again after a refusal. False means the user did not accept.
bool frmMainView::ShowItemDialog(frmProcName& dialog) {
    frmProcNameView view(dialog, this);
    return AnsweredDialog::Exec(view) == QDialog::Accepted;
}

void frmMainView::ShowInfoBox(const ProductInfo& product, const QString& infoFile) {
    Q_UNUSED(infoFile);
    AboutBox::Show(this, logic_->Caption(),
                   QStringLiteral("%1 %2\n%3")
                       .arg(product.ProductName(), product.Version(), product.Copyright()));
}

// True from Form_QueryUnload means the window has to stay open.
void frmMainView::closeEvent(QCloseEvent* event) {
    if (logic_->Form_QueryUnload(false))
        event->ignore();
    else
        event->accept();
}
