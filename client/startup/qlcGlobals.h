#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "client/startup/modLogSvr.h"
#include "platform/ui/MessageDialog.h"

namespace KxRegSvr {
class Registry;
}
namespace KxRtxOle {
class IniStore;
}

// The program-wide values of the start-up, the activity log and the message hook. The start-up
// makes the one object and hands it to the routines that use it; tests make their own.
struct qlcGlobals final {
    QString LocalPath;    // base folder, with a trailing separator
    QString ProgramPath;  // the program's own folder: the debug log lies there
    bool DebugFlag = false;

    // The message hook lets every message through / the idle clock is held (HookFlagsSet).
    bool HookPassAll = false;
    bool HookBusy = false;

    QPointer<QObject> Frame;         // the application frame (MDIFrm)
    QPointer<QObject> FocusControl;  // the control that last got the focus through FocusSet

    KxRegSvr::Registry* Registry = nullptr;  // the session; not owned
    KxRtxOle::IniStore* Settings = nullptr;  // the INI store with the temp folder; not owned
    MessageDialogFactory NewMessageDialog;   // one new dialog for each box

    modLogSvr Log;  // the activity log (CurrentLogFile)
};
