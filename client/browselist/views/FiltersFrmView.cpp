/*
 * Shows a FiltersFrm as a modal dialog: its lines fill the list, each change of selection is
 * written back to its ListIndex, and button presses go to its Command1Click. The form decides when
 * to close by turning Visible off.
 */
#include "client/browselist/views/FiltersFrmView.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/browselist/FiltersFrm.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/DialogButtonRow.h"

FiltersFrmView::FiltersFrmView(FiltersFrm& form, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("FiltersFrm"));
    setWindowTitle(FiltersFrm::Caption());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    list1_->addItems(form_.List1);
    // Done before the signal is connected, so restoring the earlier choice does not write back to
    // the form; a negative index leaves no line selected.
    if (form_.ListIndex >= 0)
        list1_->setCurrentRow(form_.ListIndex);
    layout->addWidget(list1_);
    layout->addLayout(
        DialogButtonRow(*this, {tr("Applica"), tr("Chiudi")}, [this](int i) { click(i); }));
    connect(list1_, &QListWidget::itemSelectionChanged, this,
            [this] { form_.ListIndex = selectedRow(); });
}

qint32 FiltersFrmView::selectedRow() const {
    // The list's current row is where its focus stands, set to the first line when the list
    // takes the focus with nothing chosen: only a selected line is the reader's choice.
    const QList<QListWidgetItem*> selected = list1_->selectedItems();
    return selected.isEmpty() ? -1 : list1_->row(selected.front());
}

bool FiltersFrmView::ShowModal(FiltersFrm& form, QWidget* parent) {
    FiltersFrmView view(form, parent);
    (void)AnsweredDialog::Exec(view);
    // False only says that nothing failed; the reader's answer is left in the form.
    return false;
}

void FiltersFrmView::reject() {
    (void)form_.QueryUnload(false);
    QDialog::reject();
}

void FiltersFrmView::click(qint32 index) {
    form_.ListIndex = selectedRow();
    form_.Command1Click(index);
    // The base class's reject is called directly, because this class's own would run QueryUnload
    // as well.
    if (!form_.Visible)
        QDialog::reject();
}
