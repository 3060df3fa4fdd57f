#pragma once

#include <QDialog>

#include "client/mainwindow/ShellFrm.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QComboBox;
class QLineEdit;

// The run dialog "Esegui" on Qt Widgets; the logic is ShellFrm's.
class ShellFrmView final : public HiddenOnAnswer<QDialog>, public ShellFrmPort {
    Q_OBJECT

public:
    explicit ShellFrmView(QWidget* parent = nullptr);

    QComboBox& cmbExeName() { return *exeName_; }
    QLineEdit& txtParms() { return *parms_; }
    QLineEdit& txtPath() { return *path_; }
    QComboBox& lstAction() { return *action_; }

    // ShellFrmPort.
    void ShowModal(ShellFrm& form) override;
    void Hide() override;
    void Refresh(const ShellFrm& form) override;
    QString BrowseProgram() override;

protected:
    // Escape and the close box cancel.
    void reject() override;

private:
    // The widgets' texts into the form, before the form acts on them.
    void collect();
    void click(qint32 index);

    ShellFrm* form_ = nullptr;
    QComboBox* exeName_;
    QLineEdit* parms_;
    QLineEdit* path_;
    QComboBox* action_;
};
