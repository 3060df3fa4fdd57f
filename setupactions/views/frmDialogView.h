#pragma once

#include <QDialog>

class QLabel;

// The wait dialog, shown while the setup actions copy or download files: one line of text, no
// buttons. `OwnerHwnd` is applied at the first showing and given back when it closes.
class frmDialogView final : public QDialog {
    Q_OBJECT

public:
    explicit frmDialogView(qint64 ownerHwnd, QWidget* parent = nullptr);

    QString LabelText() const;
    qint64 OwnerHwnd() const { return ownerHwnd_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* label1_ = nullptr;
    qint64 ownerHwnd_ = 0;
    bool activated_ = false;
};
