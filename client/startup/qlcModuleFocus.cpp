#include "client/startup/qlcModuleFocus.h"

#include <QMetaObject>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleHook.h"

namespace qlcModule {

void FocusSet(qlcGlobals& globals, QObject* control) {
    // Widgets take the focus through their setFocus() slot, so this module needs no widget code.
    if (control != nullptr && control->metaObject()->indexOfMethod("setFocus()") >= 0)
        QMetaObject::invokeMethod(control, "setFocus", Qt::DirectConnection);
    globals.FocusControl = control;
}

qint16 FrameEnable(qlcGlobals& globals, bool enabled) {
    if (globals.Frame)
        globals.Frame->setProperty("enabled", enabled);
    if (enabled) {
        FocusSet(globals, globals.FocusControl.data());
        HookFlagsSet(globals, 0);
    } else {
        HookFlagsSet(globals, 3);
    }
    return 0;
}

}  // namespace qlcModule
