// Feeds arbitrary message bodies to both ends of the script host's protocol: the host's reading
// of a request and the control's reading of a reply. Each is read or refused; what is read
// travels again unchanged.
#include <cstdlib>

#include "platform/script/ScriptProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    quint32 length = 0;
    if (ScriptProtocol::Length(body, length) != (body.size() >= 4))
        std::abort();

    ScriptProtocol::Request request;
    if (ScriptProtocol::DecodeRequest(body, request)) {
        QByteArray again;
        if (request.Op == ScriptProtocol::AddValue)
            again = ScriptProtocol::Encode(request.Op, request.Name, request.Value);
        else if (request.Op == ScriptProtocol::Run)
            again = ScriptProtocol::Encode(request.Op, request.Source);
        else
            again = ScriptProtocol::Encode(request.Op);
        ScriptProtocol::Request copy;
        if (!ScriptProtocol::DecodeRequest(again.mid(4), copy) || copy.Op != request.Op ||
            copy.Name != request.Name || copy.Source != request.Source)
            std::abort();
    }

    ScriptProtocol::Reply reply;
    if (ScriptProtocol::DecodeReply(body, reply)) {
        ScriptProtocol::Reply copy;
        const QByteArray again = ScriptProtocol::EncodeReply(reply);
        if (!ScriptProtocol::DecodeReply(again.mid(4), copy) ||
            copy.Error.Number != reply.Error.Number ||
            copy.Error.Description != reply.Error.Description)
            std::abort();
    }
    return 0;
}
