// Feeds arbitrary requests to the retrieval server's service, over a small catalogue and a
// files folder: the first byte picks the command, the rest is the request packet. Every request
// is answered or refused; none may read outside the folders or allocate by a count it does not
// carry.
#include <cstdlib>

#include "FuzzFolder.h"
#include "FuzzService.h"
#include "client/database/RemoteRequest.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/TcpTransport.h"
#include "tools/qrserve/RetrievalService.h"

namespace {

constexpr qint32 kCommands[] = {
    RemoteRequest::QRC_INDEXINFO, RemoteRequest::QRC_KEYLOAD,    RemoteRequest::QRC_KEYLOADCACHE,
    RemoteRequest::QRC_TIDSLOAD,  RemoteRequest::QRC_RECORDREAD, KxRegSvr::TcpFrame::kFileDate,
    KxRegSvr::TcpFrame::kFileGet, RemoteRequest::QRC_KEYSEEK,    RemoteRequest::QRC_QUERY};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !FuzzFolder::Dir().isValid() || FuzzService::Get() == nullptr)
        return 0;
    const qint32 command = kCommands[data[0] % std::size(kCommands)];
    QByteArray packet(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QString detail;
    if (command == KxRegSvr::TcpFrame::kFileGet) {
        RetrievalService::FileReply reply;
        if (!FuzzService::Get()->AnswerFile(packet, reply, detail) &&
            (reply.File == nullptr || reply.File->size() != reply.Size))
            std::abort();
    } else {
        (void)FuzzService::Get()->Answer(command, packet, detail);
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
