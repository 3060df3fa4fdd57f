#include "client/mainwindow/views/frmPopupView.h"
#include "platform/rtx/WaitScope.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmPopupView::frmPopupView(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lvwMenu_(new QListWidget(this)) {
    setObjectName(QStringLiteral("frmPopup"));
    setWindowTitle(QStringLiteral(" "));
    setModal(true);
    auto* label = new QLabel(QStringLiteral("Selezionare gli elementi desiderati e premere \"OK\" "
                                            "per confermare oppure \"Annulla\" per chiudere la "
                                            "finestra."),
                             this);
    label->setWordWrap(true);
    lvwMenu_->setObjectName(QStringLiteral("lvwMenu"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), this);
    auto* all = new QPushButton(QStringLiteral("Seleziona Tutti"), this);
    auto* none = new QPushButton(QStringLiteral("Deseleziona Tutti"), this);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Annulla"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { SelectAll(false); });
    // A click anywhere on a row turns its tick over.
    connect(lvwMenu_, &QListWidget::itemClicked, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lvwMenu_, 1);
    layout->addLayout(buttons);
}

void frmPopupView::SelectAll(bool Tick) {
    for (int i = 0; i < lvwMenu_->count(); ++i)
        lvwMenu_->item(i)->setCheckState(Tick ? Qt::Checked : Qt::Unchecked);
}

bool frmPopupView::ListShow(QList<frmPopup::Row>& rows) {
    lvwMenu_->clear();
    int widest = 0;
    const QFontMetrics metrics(lvwMenu_->font());
    for (const frmPopup::Row& row : rows) {
        auto* item = new QListWidgetItem(row.Caption, lvwMenu_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(row.Ticked ? Qt::Checked : Qt::Unchecked);
        widest = std::max(widest, metrics.horizontalAdvance(row.Caption));
    }
    lvwMenu_->setMinimumWidth(widest + 60);
    const KxRtxOle::WaitScope waiting;
    if (exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < rows.size() && i < lvwMenu_->count(); ++i)
        rows[i].Ticked = lvwMenu_->item(i)->checkState() == Qt::Checked;
    return true;
}
