#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"
#include "shell/frmShutdown.h"

class QLabel;
class QRadioButton;
class QTimer;

// The shut-down dialog over the frmShutdown logic: three choices, OK and the count-down labels.
// It has no close box and Esc does nothing: only OK or the count-down end it.
class frmShutdownView final : public HiddenOnAnswer<QDialog>, public ShutdownPort {
    Q_OBJECT
public:
    // `tickMs`: the count-down's step; a second but in tests.
    explicit frmShutdownView(QWidget* parent = nullptr, int tickMs = 1000);

    frmShutdown& Form() { return form_; }
    // Shows the dialog modally and answers the exit flags: 1 shut down, 2 restart, 0 neither.
    qint32 ShutDown(qint32 shutCount);

    void CountShow() override;
    void CountSet(const QString& text) override;
    void TimerStart() override;
    void TimerStop() override;
    qint32 OptionSelected() const override;
    void Hide() override;

signals:
    void Shown();

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    frmShutdown form_;
    QLabel* lblShutCount_[3] = {};
    QRadioButton* option1_[3] = {};
    QTimer* timer1_ = nullptr;
};
