/*
 * Moves connection data between the running session, the connection stack and the parsed switches.
 * AddNewConnection stores the session's logon and connection name as a new stack entry;
 * GetConnectionParms goes the other way and writes an entry's flagged values into the switches.
 * Both return 0 on success, or -1 once the error is recorded.
 */
#include "client/startup/qlcModuleConnections.h"

#include <QCoreApplication>
#include <array>
#include <memory>

#include "client/startup/KXRCONNECTION.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {}

qint16 GetConnectionParms(const KXRCONNECTION& conn,
                          KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem>& switches) {
    const QString source = QStringLiteral("MDIFrm.GetConnectionParms");
    struct Row {
        qint32 flag;
        const char* name;
        QString value;
    };
    const std::array<Row, 5> rows{{
        {KXRCONNECTION::kFlagAlone, "ALONE",
         conn.Logon.Alone ? QStringLiteral("True") : QStringLiteral("False")},
        {KXRCONNECTION::kFlagDatabase, "DB", conn.Logon.Database},
        {KXRCONNECTION::kFlagUser, "LOG", conn.Logon.User},
        {KXRCONNECTION::kFlagPassword, "PWD", conn.Logon.Password},
        {KXRCONNECTION::kFlagKxrFile, "KXR", conn.KxrFile},
    }};
    for (const Row& row : rows) {
        // A value without its flag leaves the switch as it was: with only kFlagDatabase and
        // kFlagUser set, DB and LOG are written and an earlier PWD stays.
        if ((conn.Flags & row.flag) == 0)
            continue;
        const QString name = QLatin1String(row.name);
        // An existing switch is changed in place, so each name keeps a single item; Add serves
        // only names not yet there.
        if (KxRtxOle::Utility::SwitchItem* item =
                switches.Exists(name) ? switches.Item(name) : nullptr) {
            item->Desc = row.value;
        } else if (switches.Add({name, row.value}, name)) {
            // Rows handled before the failure remain changed.
            DvRtxExtra::ErrorRecord(source, 4);
            return -1;
        }
    }
    const QString cfg = QStringLiteral("CFG");
    // Remove is tried only when CFG is present, so its absence is no error.
    if (switches.Exists(cfg) && switches.Remove(cfg)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return -1;
    }
    return 0;
}

qint16 AddNewConnection(qlcGlobals& globals, const QString& cmdLine, const QString& caption,
                        const QString& icon) {
    const QString source = QStringLiteral("MDIFrm.AddNewConnection");
    if (globals.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    auto conn = std::make_shared<KXRCONNECTION>();
    conn->CmdLine = cmdLine;
    conn->Icon = icon;
    globals.Registry->Logon().CopyTo(conn->Logon);
    conn->Caption = caption;
    conn->KxrFile = globals.Registry->ConnectionName();
    // Add returns true on failure; conn has been moved from and must not be used below.
    if (globals.ConnectionStack.Add(std::move(conn))) {
        DvRtxExtra::ErrorRecord(source, 4);
        return -1;
    }
    return 0;
}

}  // namespace qlcModule
