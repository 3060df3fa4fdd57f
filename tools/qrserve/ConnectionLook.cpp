#include "tools/qrserve/ConnectionLook.h"

#include <sys/socket.h>

#include <cerrno>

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

}  // namespace ConnectionLook
