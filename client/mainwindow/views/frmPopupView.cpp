#include "client/mainwindow/views/frmPopupView.h"
#include "platform/ui/widgets/AnsweredDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmPopupView::frmPopupView(QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lvwMenu_(new QListWidget(this)) {
    setObjectName(QStringLiteral("frmPopup"));
    setWindowTitle(QStringLiteral(" "));
    setModal(true);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    lvwMenu_->setObjectName(QStringLiteral("lvwMenu"));
    lvwMenu_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(this);
    all_ = new QPushButton(this);
    none_ = new QPushButton(this);
    retranslate();
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("OK"));
    cancel_->setObjectName(QStringLiteral("Annulla"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(all_, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(none_, &QPushButton::clicked, this, [this] { SelectAll(false); });
    // A click anywhere on a row turns its tick over once. A click on the box turns it itself
    // before the click is told: the tick as the button went down says whether the click has
    // turned it yet. The second click of a double click is told only as a double click, box or
    // text: it turns the tick back.
    connect(lvwMenu_, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
        pressedItem_ = item;
        pressedState_ = item->checkState();
    });
    connect(lvwMenu_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item == pressedItem_ && item->checkState() == pressedState_)
            turn(*item);
        pressedItem_ = nullptr;
    });
    connect(lvwMenu_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { turn(*item); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all_);
    buttons->addWidget(none_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(lvwMenu_, 1);
    layout->addLayout(buttons);
}

void frmPopupView::retranslate() {
    label_->setText(
        tr("Selezionare gli elementi desiderati e premere \"OK\" per confermare "
           "oppure \"Annulla\" per chiudere la finestra."));
    cancel_->setText(tr("Annulla"));
    all_->setText(tr("Seleziona Tutti"));
    none_->setText(tr("Deseleziona Tutti"));
}

void frmPopupView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void frmPopupView::turn(QListWidgetItem& item) {
    item.setCheckState(item.checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void frmPopupView::SelectAll(bool Tick) {
    for (int i = 0; i < lvwMenu_->count(); ++i)
        lvwMenu_->item(i)->setCheckState(Tick ? Qt::Checked : Qt::Unchecked);
}

bool frmPopupView::ListShow(QList<frmPopup::Row>& rows) {
    pressedItem_ = nullptr;
    lvwMenu_->clear();
    int widest = 0;
    const QFontMetrics metrics(lvwMenu_->font());
    for (const frmPopup::Row& row : rows) {
        auto* item = new QListWidgetItem(row.Caption, lvwMenu_);
        // Chosen as the reader moves, so that Space turns the tick of the line they see.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(row.Ticked ? Qt::Checked : Qt::Unchecked);
        widest = std::max(widest, metrics.horizontalAdvance(row.Caption));
    }
    lvwMenu_->setMinimumWidth(widest + 60);
    if (AnsweredDialog::Exec(*this) != QDialog::Accepted)
        return false;
    for (int i = 0; i < rows.size() && i < lvwMenu_->count(); ++i)
        rows[i].Ticked = lvwMenu_->item(i)->checkState() == Qt::Checked;
    return true;
}
