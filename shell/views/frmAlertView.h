#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLabel;
class QTimer;

// The shell's alert: a text shown for three seconds in a window without buttons.
class frmAlertView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    static constexpr int kShowMs = 3000;

    explicit frmAlertView(QWidget* parent = nullptr, int showMs = kShowMs);

    // Shows the text modally until the timer's first tick.
    void ShowAlert(const QString& text);

protected:
    void reject() override {}

private:
    QLabel* label1_ = nullptr;
    QTimer* timer1_ = nullptr;
};
