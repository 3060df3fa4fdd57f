/*
 * Displays the installed-software list in a modal window and passes header clicks back to the
 * logic object that supplies the rows. ShowModal lends that object to the view for the length of
 * the dialog, a click hands it the column number, and ShowRows redraws the list from the rows it
 * is given. The order of the rows is settled before they arrive here.
 */
#include "client/mainwindow/views/frmSwInfoView.h"
#include "platform/ui/widgets/AnsweredDialog.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

frmSwInfoView::frmSwInfoView(QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                          Qt::WindowMinMaxButtonsHint),
      list_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("frmSwInfo"));
    setWindowTitle(tr("Informazioni sul Software"));
    setModal(true);
    list_->setObjectName(QStringLiteral("lvwPrg"));
    list_->setRootIsDecorated(false);
    list_->setColumnCount(frmSwInfo::kColumns);
    list_->setHeaderLabels(frmSwInfo::Headers());
    // The tree must keep the rows in the order given, so its own sorting stays off. The header is
    // made clickable separately, since sectionClicked depends on it.
    list_->setSortingEnabled(false);
    list_->header()->setSectionsClickable(true);
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (form_ != nullptr)
            form_->lvwPrg_ColumnClick(column);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    resize(800, 400);
}

void frmSwInfoView::ShowRows(const QList<Row>& rows, qint32 sortColumn, bool descending) {
    list_->clear();
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem(list_, row.Cells);
        for (int c = 0; c < frmSwInfo::kColumns; ++c) {
            if (frmSwInfo::RightAligned(c))
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            if (row.Bold) {
                QFont font = item->font(c);
                font.setBold(true);
                item->setFont(c, font);
            }
        }
    }
    // The "UP" or "DOWN" mark on the sort column's header alone.
    list_->header()->setSortIndicatorShown(true);
    // With the tree's sorting off this only draws the arrow and moves no row.
    list_->header()->setSortIndicator(sortColumn,
                                      descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void frmSwInfoView::ShowModal(frmSwInfo& form) {
    // The pointer is held only while the dialog runs, so a header click outside that time finds
    // null and does nothing.
    form_ = &form;
    (void)AnsweredDialog::Exec(*this);
    form_ = nullptr;
}
