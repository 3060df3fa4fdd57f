#pragma once

#include <QDialog>

#include "client/startup/frmLogin.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLabel;
class QLineEdit;

// The login dialog's window: user name, password and URL of the configuration registry, with
// OK and Annulla. The logic is frmLogin's.
class frmLoginView final : public HiddenOnAnswer<QDialog>, public frmLoginPort {
    Q_OBJECT
public:
    explicit frmLoginView(QWidget* parent = nullptr);

    void ShowModal(frmLogin& form) override;
    void Hide() override;

    // The factory that the program hands to the start (qlcGlobals::NewLoginView).
    static std::unique_ptr<frmLoginPort> New();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and closing the window are the Annulla button.
    void reject() override;

private:
    void click(qint32 index);

    frmLogin* form_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* text1_[3] = {};
};
