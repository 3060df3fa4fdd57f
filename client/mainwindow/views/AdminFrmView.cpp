/*
 * Shows the administration entries in a fixed-size modal dialog and passes the reader's answer to
 * the form. ShowModal attaches the form for one showing; buttons, double click, Escape and the
 * close box all call it. The form reads the choice through ListIndex and closes the dialog through
 * Hide.
 */
#include "client/mainwindow/views/AdminFrmView.h"
#include "platform/ui/widgets/AnsweredDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

AdminFrmView::AdminFrmView(QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("AdminFrm"));
    setWindowTitle(tr("Amministrazione"));
    setModal(true);
    auto* label = new QLabel(tr("Selezionare una funzione e premere \"OK\":"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setTextFormat(Qt::PlainText);
    list_->setObjectName(QStringLiteral("List1"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->addItems(AdminFrm::Entries());
    // The entries must be in the list by now: the width is measured from their text, and the
    // height leaves room for one row more than there are.
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 40);
    list_->setMinimumHeight(list_->sizeHintForRow(0) * (list_->count() + 1));

    // The box's own accepted and rejected signals stay unconnected, so a button closes nothing by
    // itself; the form decides.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("QuitCmd_0"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("&Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("QuitCmd_1"));
    connect(ok, &QPushButton::clicked, this, [this] {
        if (form_ != nullptr)
            form_->QuitCmd_Click(AdminFrm::kButtonOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (form_ != nullptr)
            form_->QuitCmd_Click(AdminFrm::kButtonCancel);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        if (form_ != nullptr)
            form_->List1_DblClick();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AdminFrmView::ShowModal(AdminFrm& form) {
    form_ = &form;
    list_->clearSelection();
    // Dropping the current row as well makes ListIndex answer -1 until the reader picks an entry,
    // even when the dialog is shown again.
    list_->setCurrentRow(-1);
    (void)AnsweredDialog::Exec(*this);
    form_ = nullptr;
}

void AdminFrmView::Hide() {
    // Uses done, not reject, because reject would call back into the form. The Accepted code says
    // nothing of the choice; ShowModal discards it.
    done(QDialog::Accepted);
}

qint32 AdminFrmView::ListIndex() const {
    const QListWidgetItem* item = list_->currentItem();
    // An item can be current without being selected, after a Ctrl+click for instance; that counts
    // as no choice.
    return item != nullptr && item->isSelected() ? list_->row(item) : -1;
}

void AdminFrmView::reject() {
    if (form_ != nullptr)
        form_->Form_Close();
    else
        QDialog::reject();
}
