#include "client/loans/qlcModuleLoans.h"

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {
constexpr qint32 kErrCannotCreate = 429;  // the component cannot be created
}

bool LoanServerLoadAll(KxRegSvr::Registry& registry, QString& errors, QString& trace,
                       const QString&, qint32) {
    const QString source = QStringLiteral("qlcModule.LoanServerLoadAll");
    errors.clear();
    trace.clear();
    registry.LoanServers().Clear();
    bool failed = false;
    for (const QString& name : registry.LoanDatabases()) {
        const auto* database = registry.Databases().Item(name);
        if (database == nullptr || !*database) {
            // A loan database that the registry does not define gets no server: say so.
            Err::Raise(kErrCannotCreate, source,
                       QStringLiteral("Il database %1 non è definito.").arg(name));
            DvRtxExtra::ErrorRecord(source);
            errors += KxRtxOle::Utility::LastErrorText() + QStringLiteral("\r\n");
            failed = true;
            continue;
        }
        if ((*database)->LoanServer.isEmpty())
            continue;
        // No loan-server component is built into the program yet: a database that names one
        // is reported rather than silently left without loans.
        const QString progId = (*database)->LoanServer.section(u';', 0, 0);
        Err::Raise(
            kErrCannotCreate, source,
            QStringLiteral("Il server dei prestiti \"%1\" del database %2 non è disponibile.")
                .arg(progId, name));
        DvRtxExtra::ErrorRecord(source);
        errors += KxRtxOle::Utility::LastErrorText() + QStringLiteral("\r\n");
        failed = true;
    }
    return failed;
}

}  // namespace qlcModule
