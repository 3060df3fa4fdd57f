// Feeds arbitrary byte streams to the frame layer as both ends read it: the server with its
// request limit, the client with its reply limit. Each header is whole, short or refused; every
// whole frame splits into its code and payload, travels again unchanged, and a reply's date
// text reads or is refused.
#include <cstdlib>

#include "platform/session/TcpTransport.h"

namespace TcpFrame = KxRegSvr::TcpFrame;

namespace {

void ReadStream(QByteArray stream, qint32 maxBody) {
    for (int frames = 0; frames < 64; ++frames) {
        qint32 length = 0;
        const TcpFrame::Header header = TcpFrame::ReadHeader(stream, maxBody, length);
        if (header != TcpFrame::Header::Complete)
            return;
        if (length < 4 || length > maxBody)
            std::abort();
        if (stream.size() < TcpFrame::kHeaderSize + length)
            return;  // the rest of the body is still on its way
        qint32 code = 0;
        QByteArray payload;
        if (!TcpFrame::SplitBody(stream.mid(TcpFrame::kHeaderSize, length), code, payload))
            std::abort();
        if (TcpFrame::Encode(code, payload) != stream.left(TcpFrame::kHeaderSize + length))
            std::abort();
        (void)TcpFrame::DateFromText(QString::fromUtf8(payload.left(64)));
        stream.remove(0, TcpFrame::kHeaderSize + length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadStream(stream, TcpFrame::kMaxRequestBody);
    ReadStream(stream, TcpFrame::kMaxReplyBody);
    return 0;
}
