#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class QCheckBox;
class QLineEdit;
class frmProcName;

// The item dialog "Programma": name, command line with a file chooser, the two type boxes and
// OK / Annulla. It edits the frmProcName it is given, whose rules decide the boxes' states.
class frmProcNameView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    frmProcNameView(frmProcName& state, QWidget* parent);

private:
    void ShowState();
    void cmdBrowse_Click();
    void Command1_Click(int index);

    frmProcName& state_;
    QLineEdit* txtName_ = nullptr;
    QLineEdit* txtCmdLine_ = nullptr;
    QCheckBox* chkWaitable_ = nullptr;
    QCheckBox* chkExplorer_ = nullptr;
};
