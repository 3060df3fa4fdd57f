#pragma once

#include <QDialog>

#include "client/mainwindow/frmSwInfo.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QTreeWidget;

// The installed-software window on Qt Widgets: a sizeable window filled by its 13-column list;
// the logic (rows, sorting) is frmSwInfo's.
class frmSwInfoView final : public HiddenOnAnswer<QDialog>, public frmSwInfoPort {
    Q_OBJECT

public:
    explicit frmSwInfoView(QWidget* parent = nullptr);

    QTreeWidget& lvwPrg() { return *list_; }

    // frmSwInfoPort.
    void ShowRows(const QList<Row>& rows, qint32 sortColumn, bool descending) override;
    void ShowModal(frmSwInfo& form) override;

private:
    frmSwInfo* form_ = nullptr;
    QTreeWidget* list_;
};
