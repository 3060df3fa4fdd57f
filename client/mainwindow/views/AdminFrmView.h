#pragma once

#include <QDialog>

#include "client/mainwindow/AdminFrm.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QListWidget;

// The administration list "Amministrazione" on Qt Widgets; the logic is AdminFrm's.
class AdminFrmView final : public HiddenOnAnswer<QDialog>, public AdminFrmPort {
    Q_OBJECT

public:
    explicit AdminFrmView(QWidget* parent = nullptr);

    QListWidget& List1() { return *list_; }

    // AdminFrmPort.
    void ShowModal(AdminFrm& form) override;
    void Hide() override;
    qint32 ListIndex() const override;

protected:
    // Escape and the close box: nothing chosen.
    void reject() override;

private:
    AdminFrm* form_ = nullptr;
    QListWidget* list_;
};
