// DBSELECT: another database of the configuration becomes current.
#include "client/mainwindow/ActionOpeners.h"

#include <QCoreApplication>
#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/session/Registry.h"

qint16 MainFrm::DbSelect(ActionRecord& Rec) {
    const QString source = QStringLiteral("MainFrm.DbSelect");
    KxRegSvr::Registry* registry = globals_.Registry;
    if (registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    if (Rec.ActionArg.compare(registry->CurrentDatabaseName(), Qt::CaseInsensitive) == 0)
        return 0;
    // The session and the loan routines have recorded why they failed.
    if (registry->SelectDatabase(Rec.ActionArg))
        return -1;
    if (Openers().LoanServerAdd() != 0)
        return -1;
    return 0;
}
