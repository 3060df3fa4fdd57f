#include "tools/qrserve/ConnectionLook.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QByteArray>
#include <cerrno>

#include "platform/session/TcpTransport.h"

namespace ConnectionLook {

Seen At(int descriptor) {
    if (descriptor < 0)
        return Seen::Closed;
    char byte = 0;
    const ssize_t peeked = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0)
        return Seen::Bytes;
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Seen::Nothing;
    // The stream ended (0), or was reset or failed: a reset connection is as closed as an
    // ended one, wherever it is looked at.
    return Seen::Closed;
}

bool Whole(int descriptor) {
    // A TLS record's header: its type (a handshake's), its version, its length.
    constexpr int kRecordHead = 5;
    constexpr char kHandshake = 0x16;
    int held = 0;
    if (descriptor < 0 || ::ioctl(descriptor, FIONREAD, &held) != 0)
        return false;
    QByteArray head(KxRegSvr::TcpFrame::kHeaderSize, '\0');
    const ssize_t peeked =
        ::recv(descriptor, head.data(), static_cast<size_t>(head.size()), MSG_PEEK | MSG_DONTWAIT);
    if (peeked <= 0)
        return false;
    head.truncate(peeked);
    if (head.startsWith(kHandshake)) {
        if (head.size() < kRecordHead)
            return false;
        const int length =
            (static_cast<unsigned char>(head[3]) << 8) | static_cast<unsigned char>(head[4]);
        return held >= kRecordHead + length;
    }
    qint32 bodyLength = 0;
    return KxRegSvr::TcpFrame::ReadHeader(head, KxRegSvr::TcpFrame::kMaxRequestBody, bodyLength) ==
               KxRegSvr::TcpFrame::Header::Complete &&
           held >= KxRegSvr::TcpFrame::kHeaderSize + bodyLength;
}

}  // namespace ConnectionLook
