#pragma once

#include <QString>
#include <functional>

class KXRCONNECTION;
struct qlcGlobals;

// The page actions that leave the running session for another one without ending the program:
// KXRSELECT (another connection) and LOGIN (another user, password or database). Neither
// switches anything itself: each prepares a connection record and asks the frame to restart on
// it one timer tick later (MDIFrm::CloseWinAsync, mode 3). Both carry credentials or command
// lines, so they run only from trusted pages (IObjectSafe::PageTrusted).
namespace qlcModule {

// What the switch needs of the main window and the frame.
struct SwitchTarget {
    // Disables the main window while the switch waits for its tick.
    std::function<void()> DisableMainFrm;
    // MDIFrm::CloseWinAsync; none: the frame's, through qlcGlobals::CloseWinAsync.
    std::function<void(qint32 mode, const KXRCONNECTION& conn)> CloseWinAsync;
};

// Refuses an action that only trusted pages may ask for: records the refusal under `source` and
// shows it. False: the refused action counts as done.
bool RefuseUntrusted(qlcGlobals& globals, const QString& source);

// KXRSELECT: restarts on the command line `actionArg`. False once the switch is scheduled or
// when an untrusted page asked (refused and shown); true after a run-time error (recorded as
// "MainFrm.KxrAccess").
[[nodiscard]] bool KxrAccess(qlcGlobals& globals, const QString& actionArg, bool pageTrusted,
                             const SwitchTarget& target);

// LOGIN: "user,password,database", "*" keeps the current value, "?" or a missing comma opens
// the login window. The running session's stacked record keeps its own logon: the restart
// opens a copy with the new values. False when scheduled, already connected so, cancelled or
// refused (untrusted page); true after a run-time error (recorded as "MainFrm.UserAccess").
[[nodiscard]] bool UserAccess(qlcGlobals& globals, const QString& actionArg, bool pageTrusted,
                              const SwitchTarget& target);

}  // namespace qlcModule
