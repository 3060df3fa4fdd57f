/*
 * Passes requests to a handler function in place of a network, with one flag as its whole
 * connection state. Connect must succeed before SendRequest reaches the handler, and both count a
 * call before testing it, so refused attempts are counted too.
 */
#include "platform/session/RemoteTransport.h"

#include <QCoreApplication>

#include "platform/rtx/UtilityErrors.h"

namespace KxRegSvr {

bool CallbackTransport::Connect(const QString& server) {
    ++connects_;
    if (server.isEmpty()) {
        KxRtxOle::Utility::ErrorArgs e;
        e.number = 20000;
        e.source = QStringLiteral("KxRegSvr.CallbackTransport.Connect");
        e.description =
            QCoreApplication::translate("RemoteTransport", "Non è indicato un server di ricerca.");
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    connected_ = true;
    return false;
}

bool CallbackTransport::SendRequest(qint32 command, QByteArray& packet) {
    ++requests_;
    if (!connected_ || !handler_) {
        KxRtxOle::Utility::ErrorArgs e;
        e.number = 20000;
        e.source = QStringLiteral("KxRegSvr.CallbackTransport.SendRequest");
        e.description = QCoreApplication::translate("RemoteTransport",
                                                    "Richiesta %1 inviata senza connessione.")
                            .arg(command);
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    // The handler's flag is returned as it is and no error is pushed here, so a failing handler
    // must set the pending error.
    return handler_(command, packet);
}

}  // namespace KxRegSvr
