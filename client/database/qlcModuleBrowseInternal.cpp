/*
 * Gives the browse procedures a checked way to the session, a test for remote databases and the
 * session's message texts.
 */
#include "client/database/qlcModuleBrowseInternal.h"

#include <QCoreApplication>

#include "client/database/qlcContext.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace BrowseDetail {

KxRegSvr::Registry* SessionOf(const qlcContext& context, const QString& source) {
    if (context.Registry == nullptr)
        Fail(source, 91, QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    return context.Registry;
}

bool IsRemote(const KxRegSvr::Registry& registry, const KxRegSvr::Database& database) {
    // Both conditions must hold: a database marked remote is handled as local while the session
    // names no server.
    return !registry.RemoteServer().isEmpty() && database.Remote;
}

QString MessageText(const KxRegSvr::Registry& registry, qint32 number, const QString& argument) {
    return registry.MessageText(number, argument);
}

}  // namespace BrowseDetail

}  // namespace qlcModule
