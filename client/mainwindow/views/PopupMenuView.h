#pragma once

#include <QPointer>

#include "client/mainwindow/PopupMenuPort.h"

class QWidget;
class frmPopupView;

// The named pop-up lists on Qt Widgets: a context menu at the mouse with the items' check
// marks, and the check list dialog, kept for the next showing.
class PopupMenuView final : public PopupMenuPort {
public:
    explicit PopupMenuView(QWidget& owner) : owner_(&owner) {}
    ~PopupMenuView() override;

    qint32 PopupListShow(const QList<qlcPopup>& items) override;
    bool CheckListShow(QList<frmPopup::Row>& rows) override;

private:
    QPointer<QWidget> owner_;
    QPointer<frmPopupView> dialog_;
};
