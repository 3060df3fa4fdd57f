#include "platform/ui/MessageDialog.h"

#include "platform/rtx/UtilityErrors.h"

MessageDialog::~MessageDialog() = default;

qint32 MessageDialog::Show() {
    const qint32 answer = Exec(Kind::Message);
    // The view may report its time-out only when the time-out was asked for; anything else that
    // closed the box without a button is a time-out as well, and gets the same safe answer.
    if (answer == kTimedOut)
        return KxRtxOle::Utility::TimeOutAnswer(Style);
    return answer;
}

qint32 MessageDialog::ShowInput() {
    const qint32 answer = Exec(Kind::Input);
    // An input box that nobody answered must not hand its text on as if OK had been pressed.
    if (answer == kTimedOut)
        return 2;
    return answer;
}
