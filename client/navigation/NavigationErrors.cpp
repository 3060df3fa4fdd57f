/*
 * Backs the failure reports of the navigation procedures. A new failure is raised and then
 * recorded, while a trace records without raising; the module variants build their source name and
 * pass through the same two functions.
 */
#include "client/navigation/NavigationErrors.h"

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

namespace NavigationErrors {

bool Fail(const QString& source, qint32 number, const QString& description) {
    // Raised first, because the recorder is handed just the source.
    Err::Raise(number, source, description);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

bool Trace(const QString& source) {
    DvRtxExtra::ErrorRecord(source, 4);
    return true;
}

QString MainFrmSource(const char* procedure) {
    return QStringLiteral("MainFrm.") + QLatin1String(procedure);
}

QString ModuleSource(const char* procedure) {
    return QStringLiteral("qlcModule.") + QLatin1String(procedure);
}

bool ModuleFail(qint32 number, const char* procedure, const QString& description) {
    return Fail(ModuleSource(procedure), number, description);
}

bool ModuleTrace(const char* procedure) {
    return Trace(ModuleSource(procedure));
}

}  // namespace NavigationErrors
