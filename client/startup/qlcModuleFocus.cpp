#include "client/startup/qlcModuleFocus.h"

#include <QMetaObject>
#include <QVariant>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleHook.h"

namespace {

// Whether `control` can hold the keyboard: a control that shows and takes input. The list's rows
// hidden under a page view cannot.
bool TakesFocus(const QObject* control) {
    return control != nullptr && control->property("visible").toBool() &&
           control->property("enabled").toBool();
}

}  // namespace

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
        QObject* control = globals.FocusControl.data();
        FocusSet(globals, control);
        // Disabled, the frame lost its keyboard: with no control to take it back, what the
        // reader types next would reach no control of the frame and be lost (the page that the
        // command brought, say, which the reader is already typing into). What the frame shows
        // takes it; the control stays remembered.
        if (!TakesFocus(control) && globals.FocusFrame)
            globals.FocusFrame();
        HookFlagsSet(globals, 0);
    } else {
        HookFlagsSet(globals, 3);
    }
    return 0;
}

}  // namespace qlcModule
