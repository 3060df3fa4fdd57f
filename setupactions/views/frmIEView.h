#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLabel;
class QLineEdit;
class QPushButton;
class frmIE;

// The browser set-up dialog: the installer's path, a browse button, "Installa" and
// "Non installare". The logic (frmIE) checks and starts the installer and keeps the answer.
class frmIEView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT

public:
    explicit frmIEView(frmIE& form, QWidget* parent = nullptr);

    QLineEdit& txtPath() { return *txtPath_; }
    QPushButton& Command1(qint32 index) { return *command1_[index == 0 ? 0 : 1]; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc is "Non installare".
    void reject() override;

private:
    void cmdPath_Click();
    void Command1_Click(qint32 index);

    frmIE& form_;
    QLabel* lblMsg_ = nullptr;
    QLineEdit* txtPath_ = nullptr;
    QPushButton* cmdPath_ = nullptr;
    QPushButton* command1_[2] = {nullptr, nullptr};
    bool activated_ = false;
};
