#include "client/browselist/views/FiltersFrmView.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/browselist/FiltersFrm.h"

FiltersFrmView::FiltersFrmView(FiltersFrm& form, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("FiltersFrm"));
    setWindowTitle(FiltersFrm::Caption());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->addItems(form_.List1);
    list1_->setCurrentRow(form_.ListIndex);
    layout->addWidget(list1_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const char* captions[] = {"Applica", "Chiudi"};
    QPushButton* command1[2] = {};
    for (int i = 0; i < 2; ++i) {
        command1[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        command1[i]->setAutoDefault(false);
        connect(command1[i], &QPushButton::clicked, this, [this, i] { click(i); });
        buttons->addWidget(command1[i]);
    }
    command1[0]->setDefault(true);
    layout->addLayout(buttons);
    connect(list1_, &QListWidget::currentRowChanged, this,
            [this](int row) { form_.ListIndex = row; });
}

bool FiltersFrmView::ShowModal(FiltersFrm& form, QWidget* parent) {
    FiltersFrmView view(form, parent);
    view.exec();
    return false;
}

void FiltersFrmView::reject() {
    (void)form_.QueryUnload(false);
    QDialog::reject();
}

void FiltersFrmView::click(qint32 index) {
    form_.ListIndex = list1_->currentRow();
    form_.Command1Click(index);
    if (!form_.Visible)
        QDialog::reject();
}
