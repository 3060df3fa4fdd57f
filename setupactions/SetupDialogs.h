#pragma once

#include <QString>

class frmIE;

// The windows of the setup actions, behind a port so that the actions run in tests without a
// display. The program's implementation lives in setupactions/views.
class SetupDialogs {
public:
    virtual ~SetupDialogs() = default;

    // The wait dialog frmDialog: shown modeless with `caption`, owned by the window whose handle
    // is `ownerHwnd` (0: no owner), and drawn before the call returns, as the work that follows
    // does not give the event loop a turn.
    virtual void WaitShow(const QString& caption, qint64 ownerHwnd) = 0;
    // Closes the wait dialog; nothing happens when it is not shown.
    virtual void WaitUnload() = 0;
    // Shows the browser set-up dialog modally over `form` (caption, owner, path) and returns
    // when the dialog is hidden or closed; the answer is left in `form`.
    virtual void IeShowModal(frmIE& form) = 0;
};
