#include "platform/session/RemoteTransport.h"

#include "platform/rtx/UtilityErrors.h"

namespace KxRegSvr {

bool CallbackTransport::Connect(const QString& server) {
    ++connects_;
    if (server.isEmpty()) {
        KxRtxOle::Utility::ErrorArgs e;
        e.number = 20000;
        e.source = QStringLiteral("KxRegSvr.CallbackTransport.Connect");
        e.description = QStringLiteral("No retrieval server named.");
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
        e.description = QStringLiteral("Request %1 sent while not connected.").arg(command);
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    return handler_(command, packet);
}

}  // namespace KxRegSvr
