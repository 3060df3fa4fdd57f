/*
 * Runs the exports through `print_` and sorts their failures into two kinds. A failure that left
 * the window as it was is shown to the reader and then counts as done, while one that did not is
 * passed up as true.
 */
#include "client/output/ExportOpeners.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "client/mainwindow/MainFrm.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/RunTime.h"

bool ExportOpeners::Told(bool failed, bool restored) {
    if (!failed)
        return false;
    if (!restored)
        return true;
    qlcGlobals& globals = Frm().Globals();
    (void)qlcModule::DispFailure(
        globals, modAppMsg::AppMessage(globals.Registry, QStringLiteral("EXP FAILED MSG")));
    return false;
}

bool ExportOpeners::BrowseExport(const QString& Arg) {
    // Run in a statement of its own, since the order in which arguments are evaluated is not fixed
    // and `LastRunRestored` must be asked after the run.
    const bool failed = print_.BrowseExport(Arg) != 0;
    return Told(failed, print_.LastRunRestored());
}

bool ExportOpeners::RecordViewExport(const QString& Arg) {
    const bool failed = print_.RecordViewExport(Arg);
    return Told(failed, print_.LastRunRestored());
}

bool ExportOpeners::ExportHtml(BrowserPane* Pane) {
    // With no pane there is nothing to print, so the error is recorded for the caller instead of
    // shown through `Told`.
    if (Pane == nullptr)
        return CatalogErrors::Fail(QStringLiteral("MainFrm.ExportHtml"), RunTime::ErrObjectNotSet,
                                   QCoreApplication::translate(
                                       "ExportOpeners", "La vista non ha una pagina da stampare."));
    // A pane's page printed as it stands: nothing of the window changed.
    return Told(print_.ExportHtml(Pane, {}, false, 0) != 0, true);
}
