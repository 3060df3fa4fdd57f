// What the page bridge (qClient) asks of the main window.
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/RunTime.h"

// Passes browse requests on to Configure and the openers, keeps a captured field's name and value
// together in the globals, and shows the pending error in a box.
bool MainFrm::ConfigureBrowse(const QString& BrowseName, qint32 ViewFlags) {
    ActionRecord rec;
    rec.Action = ActionNo::Browse;
    rec.ActionArg = BrowseName;
    bool stop = false;
    return Configure(rec, false, ViewFlags, stop);
}

bool MainFrm::BrowseFind(const QString& SeekText, bool NoWords, const QString& Text) {
    // The opener takes a number here: true becomes -1 and false becomes 0.
    return Openers().BrowseFind(SeekText, NoWords ? -1 : 0, Text);
}

void MainFrm::SetCapture(const QString& FieldName, const QString& Value) {
    globals_.CaptureFieldName = FieldName;
    globals_.CaptureValue = Value;
}

void MainFrm::DispError() {
    (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
}
