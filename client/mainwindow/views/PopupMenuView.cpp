/*
 * Shows a list of items as a check-marked menu at the pointer, or rows in a dialog that is made
 * once and reused.
 */
#include "client/mainwindow/views/PopupMenuView.h"

#include <QCursor>
#include <QMenu>

#include "client/mainwindow/views/frmPopupView.h"
#include "platform/rtx/WaitScope.h"

// The guarded pointer is null if the owner already deleted the dialog, so nothing is deleted
// twice.
PopupMenuView::~PopupMenuView() {
    delete dialog_.data();
}

qint32 PopupMenuView::PopupListShow(const QList<qlcPopup>& items) {
    QMenu menu(owner_);
    menu.setObjectName(QStringLiteral("M_IEPOPUP"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* entry = menu.addAction(items[i].Caption);
        entry->setCheckable(true);
        entry->setChecked(items[i].Checked);
        // The position travels with the entry, so the choice maps back to `items`; -1 means
        // dismissed.
        entry->setData(static_cast<int>(i));
    }
    const KxRtxOle::WaitScope waiting;
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen != nullptr ? chosen->data().toInt() : -1;
}

bool PopupMenuView::CheckListShow(QList<frmPopup::Row>& rows) {
    if (!dialog_)
        dialog_ = new frmPopupView(owner_);
    return dialog_->ListShow(rows);
}
