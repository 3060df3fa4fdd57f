/*
 * Decodes an uncompressed RIFF AVI wholly into memory and shows its frames in turn on a label.
 * Open reads the file and passes it to Decode, where Walk recurses through the nested lists,
 * filling one Format from the headers and adding an image for each frame chunk. A frame does not
 * carry its own size, so the format has to come before the first frame. Decoding steps that return
 * bool give true on failure, with the reason in `error`. Open leaves the first frame standing; the
 * timer moves on only after Play.
 */
#include "client/startup/views/AviPlayer.h"

#include <QFile>
#include <QPixmap>
#include <QtEndian>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace {

constexpr qint32 kMaxSide = 1024;  // progress animations are small; anything larger is damage

// These three readers check no bounds: the caller first makes sure that the bytes are there. The
// offset need not be aligned.
quint32 U32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
qint32 I32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<qint32>(b.constData() + at);
}
quint16 U16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// `data` counts from the start of the whole file, not of the enclosing list; `size` leaves out the
// eight header bytes and the padding byte.
struct Chunk {
    QByteArray id;
    qsizetype data;  // where its data begins
    qsizetype size;
};

// The chunk at `at` inside [at, end); none when it does not fit.
std::optional<Chunk> ChunkAt(const QByteArray& b, qsizetype at, qsizetype end) {
    if (at < 0 || end - at < 8)
        return std::nullopt;
    const qsizetype size = U32(b, at + 4);
    // With 20 bytes from `at` to `end`, the header takes 8 and the largest size that fits is 12.
    if (size > end - at - 8)
        return std::nullopt;
    return Chunk{b.mid(at, 4), at + 8, size};
}

// RIFF pads odd chunks to an even length without counting the byte in the size: data at 100 with
// size 5 puts the next chunk at 106.
qsizetype Next(const Chunk& c) {
    return c.data + c.size + (c.size & 1);
}

// Walk sets `frameMs`, ReadFormat the rest. `found` is set last, so it stands for a format that
// passed every check; at 8 bits its palette then has 256 entries.
struct Format {
    qint32 width = 0;
    qint32 height = 0;  // negative: rows top-down
    qint32 bits = 0;
    QList<QRgb> palette;
    qint32 frameMs = 0;
    bool found = false;
};

bool ReadFormat(const QByteArray& b, const Chunk& strf, Format& f, QString& error) {
    // The fixed part of a BITMAPINFOHEADER takes 40 bytes, and the reads below rely on them.
    if (strf.size < 40) {
        error = QStringLiteral("the stream format is too short");
        return true;
    }
    const qsizetype at = strf.data;
    f.width = I32(b, at + 4);
    f.height = I32(b, at + 8);
    f.bits = U16(b, at + 14);
    const quint32 compression = U32(b, at + 16);
    if (compression != 0) {
        error = QStringLiteral("only uncompressed frames can be played");
        return true;
    }
    // The height's sign says the row order; its size is read in 64 bits, where the most
    // negative 32-bit number has one too.
    if (f.width <= 0 || f.width > kMaxSide || f.height == 0 ||
        std::abs(qint64{f.height}) > kMaxSide || (f.bits != 8 && f.bits != 24 && f.bits != 32)) {
        error = QStringLiteral("the frame size or depth is not supported");
        return true;
    }
    if (f.bits == 8) {
        const quint32 headerSize = U32(b, at);
        quint32 colours = U32(b, at + 32);
        // Zero stands for the full palette, and a pixel of one byte cannot index past 256.
        if (colours == 0 || colours > 256)
            colours = 256;
        // The palette follows the header at the length the header itself states: 40 bytes and 256
        // colours of 4 bytes need a chunk of at least 1064.
        const qsizetype palette = at + headerSize;
        if (headerSize < 40 || palette + qsizetype(colours) * 4 > strf.data + strf.size) {
            error = QStringLiteral("the palette is damaged");
            return true;
        }
        for (quint32 i = 0; i < colours; ++i) {
            const auto* p = reinterpret_cast<const uchar*>(b.constData() + palette + i * 4);
            // Colours are stored blue, green, red, then an unused byte.
            f.palette.append(qRgb(p[2], p[1], p[0]));
        }
        // Black fills the rest, because a pixel may name a colour beyond a short palette and
        // DecodeFrame looks it up unchecked.
        while (f.palette.size() < 256)
            f.palette.append(qRgb(0, 0, 0));
    }
    f.found = true;
    return false;
}

QImage DecodeFrame(const QByteArray& b, const Chunk& c, const Format& f) {
    const auto height = static_cast<qint32>(std::abs(qint64{f.height}));
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16
    // bytes.
    const qsizetype stride = ((qsizetype(f.width) * f.bits + 31) / 32) * 4;
    if (c.size < stride * height)
        return {};
    QImage image(f.width, height, QImage::Format_RGB32);
    for (qint32 row = 0; row < height; ++row) {
        // A positive height means the bottom row is stored first: of 3 rows, row 0 goes to y = 2.
        const qint32 y = f.height > 0 ? height - 1 - row : row;
        const auto* src = reinterpret_cast<const uchar*>(b.constData() + c.data + row * stride);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (qint32 x = 0; x < f.width; ++x) {
            if (f.bits == 8)
                dst[x] = f.palette.at(src[x]);
            else if (f.bits == 24)
                dst[x] = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
            else
                dst[x] = qRgb(src[x * 4 + 2], src[x * 4 + 1], src[x * 4]);
        }
    }
    return image;
}

// A video frame chunk: a two-digit stream number, then "db" (DIB) or "dc".
bool IsFrame(const QByteArray& id) {
    return id.size() == 4 && std::isdigit(static_cast<uchar>(id[0])) &&
           std::isdigit(static_cast<uchar>(id[1])) && (id.endsWith("db") || id.endsWith("dc"));
}

// How deep lists nest: a stream's header list sits in the file's, the records in the movie's.
constexpr int kMaxListDepth = 4;

// Walks the chunks of a list, descending into the lists named.
bool Walk(const QByteArray& b, qsizetype from, qsizetype end, Format& f, QList<QImage>& frames,
          QString& error, int depth = 0) {
    for (qsizetype at = from; at < end;) {
        const std::optional<Chunk> c = ChunkAt(b, at, end);
        if (!c) {
            error = QStringLiteral("a chunk runs past the end of the file");
            return true;
        }
        if (c->id == "LIST" && c->size >= 4) {
            const QByteArray kind = b.mid(c->data, 4);
            const bool named = kind == "hdrl" || kind == "strl" || kind == "movi" || kind == "rec ";
            // The file level is depth 0, so four lists may nest and a fifth is refused; this
            // bounds the recursion on a damaged file.
            if (named && depth >= kMaxListDepth) {
                error = QStringLiteral("lists nest deeper than an animation's");
                return true;
            }
            // The first four data bytes are the list's kind, so its chunks begin after them. Lists
            // of other kinds are stepped over unread.
            if (named && Walk(b, c->data + 4, c->data + c->size, f, frames, error, depth + 1))
                return true;
        } else if (c->id == "avih" && c->size >= 4) {
            // The header gives microseconds: 66667 becomes 66 ms. Anything under 1000 becomes 0,
            // which Decode replaces.
            f.frameMs = static_cast<qint32>(U32(b, c->data) / 1000);
        } else if (c->id == "strf" && !f.found) {
            if (ReadFormat(b, *c, f, error))
                return true;
        } else if (IsFrame(c->id)) {
            if (!f.found) {
                error = QStringLiteral("frames come before their format");
                return true;
            }
            const QImage frame = DecodeFrame(b, *c, f);
            if (frame.isNull()) {
                error = QStringLiteral("a frame is shorter than its format says");
                return true;
            }
            frames.append(frame);
        }
        at = Next(*c);
    }
    return false;
}

}  // namespace

AviPlayer::AviPlayer(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    // The remainder loops the animation: after frame 3 of 4 comes 0. Without frames, -1 avoids a
    // division by zero and Show ignores it.
    connect(&timer_, &QTimer::timeout, this,
            [this] { Show(frames_.isEmpty() ? -1 : (current_ + 1) % FrameCount()); });
}

bool AviPlayer::Decode(const QByteArray& bytes, QList<QImage>& frames, qint32& frameMs,
                       QString& error) {
    frames.clear();
    frameMs = 0;
    error.clear();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "AVI ") {
        error = QStringLiteral("not a RIFF AVI file");
        return true;
    }
    // The RIFF size leaves out the first eight bytes. Taking the smaller end ignores data after
    // the RIFF part and keeps an overstated size from leading past the buffer.
    const qsizetype end = std::min<qsizetype>(bytes.size(), qsizetype(U32(bytes, 4)) + 8);
    Format format;
    if (Walk(bytes, 12, end, format, frames, error))
        return true;
    if (frames.isEmpty()) {
        error = QStringLiteral("the file holds no frames");
        return true;
    }
    frameMs = format.frameMs > 0 ? format.frameMs : 100;
    return false;
}

bool AviPlayer::Open(const QString& file, QString& error) {
    // Stopping first means that a failed load does not leave the timer running.
    Stop();
    frames_.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return true;
    }
    qint32 frameMs = 0;
    if (Decode(f.readAll(), frames_, frameMs, error))
        return true;
    timer_.setInterval(frameMs);
    // This also resets `current_`, so the first tick after Play goes on to frame 1.
    Show(0);
    return false;
}

void AviPlayer::Play() {
    if (!frames_.isEmpty())
        timer_.start();
}

// `current_` stays as it is, so Play goes on from the frame shown.
void AviPlayer::Stop() {
    timer_.stop();
}

void AviPlayer::Show(qint32 frame) {
    if (frame < 0 || frame >= FrameCount())
        return;
    // Set before the signal, so that a slot reading CurrentFrame gets the new frame.
    current_ = frame;
    setPixmap(QPixmap::fromImage(frames_.at(frame)));
    emit FrameShown(frame);
}
