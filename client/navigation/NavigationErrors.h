#pragma once

#include <QString>

// How the navigation procedures report a failure: as a new error recorded under their source,
// or as a failure a step already recorded, with their source added (the recorder's trace mode).
// Both return true, the failure flag.
namespace NavigationErrors {

bool Fail(const QString& source, qint32 number, const QString& description);
bool Trace(const QString& source);

// The sources of the main window's procedures ("MainFrm.<procedure>") and of the module's
// ("qlcModule.<procedure>"), with the module's two reports under the latter.
QString MainFrmSource(const char* procedure);
QString ModuleSource(const char* procedure);
bool ModuleFail(qint32 number, const char* procedure, const QString& description);
bool ModuleTrace(const char* procedure);

}  // namespace NavigationErrors
