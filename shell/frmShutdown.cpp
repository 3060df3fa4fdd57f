/*
 * Turns the selected option into exit flags, on a click or when the count-down ends, both through
 * Command1_Click.
 */
#include "shell/frmShutdown.h"

QString frmShutdown::Caption() {
    return QStringLiteral("Shut Down");
}

void frmShutdown::Prepare(qint32 shutCount) {
    SecondsLeft = shutCount;
    if (shutCount > 0) {
        view_.CountShow();
        view_.TimerStart();
    }
}

void frmShutdown::Command1_Click() {
    switch (view_.OptionSelected()) {
        case 0:
            ExitFlags = EWX_SHUTDOWN;
            break;
        case 1:
            ExitFlags = EWX_REBOOT;
            break;
        default:
            ExitFlags = EWX_NONE;
            break;
    }
    view_.Hide();
}

void frmShutdown::Timer1_Timer() {
    --SecondsLeft;
    view_.CountSet(QString::number(SecondsLeft));
    // A count of 2 shows 1, then 0 and answers; the timer stops first so that no later tick
    // answers again.
    if (SecondsLeft <= 0) {
        view_.TimerStop();
        Command1_Click();
    }
}
