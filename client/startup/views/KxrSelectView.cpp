/*
 * Lists the open databases in a modal dialog and passes the user's choice to a KxrSelect object,
 * which reaches the dialog through the port methods here. Clear and AddRow fill the list,
 * SelectRow marks a row, and ShowModal blocks until the dialog is closed, which Hide does by
 * accepting it. The buttons and a double click decide nothing themselves: they call Command1_Click
 * on the logic, and SelectedPosition tells which row is chosen. Each row carries its position as
 * item data, so the order on screen is free to differ from the numbering.
 */
#include "client/startup/views/KxrSelectView.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/ScreenPlace.h"
#include "platform/ui/widgets/TwipsGeometry.h"

namespace {

// At 15 twips a pixel: 6045 / 15 = 403 and 4110 / 15 = 274.
constexpr int kWidth = 403;   // 6045 twips
constexpr int kHeight = 274;  // 4110 twips
constexpr int kListWidth = 391;
constexpr int kListHeight = 171;
// Roles from Qt::UserRole up are left to the application, so the position cannot collide with an
// item's caption or icon.
constexpr int kPositionRole = Qt::UserRole + 1;

}  // namespace

// The logic gets *this before list_ is set and before the widgets exist, so its constructor may
// keep the port but must not call it.
KxrSelectView::KxrSelectView(qlcGlobals& globals, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(std::make_unique<KxrSelect>(globals, *this)),
      list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("KxrSelect"));
    setWindowTitle(tr("Selezione database"));
    setFixedSize(kWidth, kHeight);
    setModal(true);

    auto* label =
        new QLabel(tr("Sono stati aperti più database. Selezionare il database al quale si vuole "
                      "far ritorno fra quelli elencati (in ordine inverso di apertura) oppure "
                      "premere il pulsante 'Chiudi tutto' per uscire dall'applicazione."),
                   this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);

    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setFixedSize(kListWidth, kListHeight);
    list_->setIconSize(QSize(32, 32));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* open = new QPushButton(tr("Apri il db selezionato"), this);
    open->setObjectName(QStringLiteral("Command1_0"));
    open->setDefault(true);
    auto* closeAll = new QPushButton(tr("Chiudi tutto"), this);
    closeAll->setObjectName(QStringLiteral("Command1_1"));
    connect(open, &QPushButton::clicked, this,
            [this]() { logic_->Command1_Click(KxrSelect::kButtonOpen); });
    connect(closeAll, &QPushButton::clicked, this,
            [this]() { logic_->Command1_Click(KxrSelect::kButtonCloseAll); });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this]() { logic_->Command1_Click(KxrSelect::kButtonOpen); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(closeAll);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    TwipsGeometry::FitToText(*this);
}

KxrSelectView::~KxrSelectView() = default;

void KxrSelectView::Clear() {
    list_->clear();
}

void KxrSelectView::AddRow(qint32 position, const QString& caption, const QString& icon) {
    // The newest connection first: the label speaks of the reverse order of opening.
    auto* item = new QListWidgetItem(caption);
    // A path that is empty or names no existing file would give a blank icon, so the row falls
    // back to the application's own.
    if (!icon.isEmpty() && QFileInfo(icon).isFile())
        item->setIcon(QIcon(icon));
    else
        item->setIcon(QGuiApplication::windowIcon());
    item->setData(kPositionRole, position);
    // Inserting at row 0 turns the order of the calls around: positions 1, 2, 3 added in turn are
    // shown as 3, 2, 1.
    list_->insertItem(0, item);
}

// Searches by the stored position because row numbers run the other way. A position that is not
// listed leaves the selection as it was.
void KxrSelectView::SelectRow(qint32 position) {
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->data(kPositionRole).toInt() == position) {
            list_->setCurrentRow(row);
            return;
        }
    }
}

// An item can be current without being selected, so both are checked. 0 stands for no selection,
// which means a row must not be added under position 0.
qint32 KxrSelectView::SelectedPosition() const {
    const QListWidgetItem* item = list_->currentItem();
    return item != nullptr && item->isSelected() ? item->data(kPositionRole).toInt() : 0;
}

// Exec's result is dropped, since the button handlers have already told the logic which button was
// pressed.
void KxrSelectView::ShowModal() {
    ScreenPlace::Centre(*this);
    (void)AnsweredDialog::Exec(*this);
}

void KxrSelectView::Hide() {
    // Hiding ends the modal show; the answer is already in the logic.
    accept();
}
