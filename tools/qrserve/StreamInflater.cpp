/*
 * Inflates a zlib or gzip stream fed in pieces, handing the output to a sink and charging it to
 * the caller's budget. Start must succeed before Feed does anything; `running_` carries that state
 * between them and falls once the stream ends, fails, is refused by the sink or exhausts the
 * budget.
 */
#include "tools/qrserve/StreamInflater.h"

#include <zlib.h>

#include <QByteArray>
#include <algorithm>

namespace {

constexpr qsizetype kPieceOut = 64 << 10;
// zlib's window bits, plus 32: a zlib or a gzip header, whichever opens the stream.
constexpr int kEitherHeader = MAX_WBITS + 32;

}  // namespace

struct StreamInflater::Stream {
    z_stream Z{};
    bool Open = false;
    QByteArray Out;
    ~Stream() {
        if (Open)
            inflateEnd(&Z);
    }
};

StreamInflater::StreamInflater() = default;
StreamInflater::~StreamInflater() = default;

// The first call sets up zlib and the output buffer; later ones reset and reuse them. `running_`
// is cleared first, so a failed start leaves Feed taking nothing.
bool StreamInflater::Start() {
    running_ = false;
    if (!stream_) {
        stream_ = std::make_unique<Stream>();
        stream_->Out = QByteArray(kPieceOut, Qt::Uninitialized);
    }
    Stream& s = *stream_;
    if (!s.Open) {
        if (inflateInit2(&s.Z, kEitherHeader) != Z_OK)
            return false;
        s.Open = true;
    } else if (inflateReset2(&s.Z, kEitherHeader) != Z_OK) {
        return false;
    }
    running_ = true;
    return true;
}

qsizetype StreamInflater::Feed(const char* data, qsizetype size, qint64& budget, const Sink& sink) {
    if (!running_ || size <= 0)
        return 0;
    Stream& s = *stream_;
    s.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    s.Z.avail_in = static_cast<uInt>(size);
    while (running_) {
        if (budget <= 0) {
            running_ = false;
            break;
        }
        // With 100 bytes of budget left, inflate gets room for 100, so the budget never falls
        // below zero.
        const qsizetype room = std::min<qint64>(s.Out.size(), budget);
        s.Z.next_out = reinterpret_cast<Bytef*>(s.Out.data());
        s.Z.avail_out = static_cast<uInt>(room);
        const int status = inflate(&s.Z, Z_NO_FLUSH);
        const qsizetype made = room - static_cast<qsizetype>(s.Z.avail_out);
        budget -= made;
        // Output is delivered before the status is judged, so the last piece reaches the sink.
        if (made > 0 && !sink(s.Out.constData(), made))
            running_ = false;
        else if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR))
            running_ = false;
        else if (s.Z.avail_in == 0 && s.Z.avail_out != 0)
            break;
        else if (status == Z_BUF_ERROR && made == 0)
            break;
    }
    return size - static_cast<qsizetype>(s.Z.avail_in);
}
