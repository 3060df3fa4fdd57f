#include "tools/qrserve/WithheldFiles.h"

#include <sys/stat.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSslKey>
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityCredentials.h"
#include "tools/qrserve/ServedKind.h"

namespace {

bool identityOf(int fd, std::pair<quint64, quint64>& identity) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    identity = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    return true;
}

bool blankByte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The sections whose settings hold secrets (credentials, key paths): read as such however their
// header line goes on.
bool secretSection(const QByteArray& name) {
    const QByteArray upper = name.trimmed().toUpper();
    return upper == "QREGISTRY" || upper == "QRSERVE" || upper == "QRSERVER";
}

// A credential key in the forms it is copied in: its bytes (with a line end after them), hex,
// base64.
QString keyFormOf(const QByteArray& whole) {
    constexpr qsizetype kKey = KxRtxOle::Utility::kCredentialKeyBytes;
    // A filter file of a few keys may be as long as a key: one that reads whole as a set, its
    // check sum included, is no key's random bytes.
    KxRtxOle::Bloom set;
    qsizetype read = 0;
    if (!set.Deserialize(whole, read) && read == whole.size())
        return {};
    QByteArray raw = whole;
    while (raw.size() > kKey && (raw.endsWith('\n') || raw.endsWith('\r')))
        raw.chop(1);
    if (raw.size() == kKey && std::any_of(raw.begin(), raw.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x80 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r');
        }))
        return QStringLiteral("a credential key");
    QByteArray text = whole.trimmed();
    text.removeIf([](char c) { return blankByte(c) || c == '\n'; });
    if (text.size() == 2 * kKey &&
        std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c) != 0; }))
        return QStringLiteral("a credential key in hex");
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (text.size() >= 43 && decoded && decoded.decoded.size() == kKey)
        return QStringLiteral("a credential key in base64");
    return {};
}

// A private key in DER form, as the TLS library reads one.
bool isDerPrivateKey(const QByteArray& whole) {
    if (!whole.startsWith('\x30'))
        return false;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa, QSsl::Dh}) {
        if (!QSslKey(whole, algorithm, QSsl::Der, QSsl::PrivateKey).isNull())
            return true;
    }
    return false;
}

// Reads content piece by piece and notes what of a secret it holds, with the rules of the
// readers: an INI file as the INI store reads it (any line, any order), a registry document as a
// JSON object whose members name what a registry holds (after any amount of blank), password
// hashes and PEM keys anywhere, and the same inside a gzip file.
class ContentScan final {
public:
    explicit ContentScan(const QDeadlineTimer& deadline, qint32 depth = 0)
        : deadline_(deadline), depth_(depth) {}

    void Feed(const char* data, qsizetype size) {
        if (size <= 0)
            return;
        if (small_.size() <= kSmallWhole)
            small_.append(data, std::min<qsizetype>(size, kSmallWhole + 1 - small_.size()));
        if (gzipState_ == Gzip::Unknown && small_.size() >= 2)
            startGzip();
        total_ += size;
        findMarks(data, size);
        for (qsizetype i = 0; i < size; ++i) {
            iniByte(data[i]);
            jsonByte(data[i]);
        }
        if (gzipState_ == Gzip::Open)
            inflateMore(data, size);
    }

    QString Finish() {
        iniLineEnd();
        if (gzipState_ == Gzip::Unknown && !small_.isEmpty())
            gzipState_ = Gzip::None;
        if (tooSlow_)
            return QStringLiteral("a file too slow to check");
        if (hashes_)
            return QStringLiteral("password hashes");
        if (pemKey_)
            return QStringLiteral("a private key");
        if (registry_)
            return QStringLiteral("a registry document");
        if (iniFirst_ || iniKeys_)
            return QStringLiteral("an INI file");
        if (total_ <= kSmallWhole) {
            if (const QString key = keyFormOf(small_); !key.isEmpty())
                return key;
            if (isDerPrivateKey(small_))
                return QStringLiteral("a private key");
        }
        if (unpackedTooMuch_)
            return QStringLiteral("a compressed file too large to check");
        if (inner_) {
            const QString inside = inner_->Finish();
            if (!inside.isEmpty())
                return inside + QStringLiteral(", compressed");
        }
        return {};
    }

private:
    static constexpr qsizetype kSmallWhole = 16 << 10;  // key files are far smaller
    static constexpr qsizetype kLineHead = 4096;        // what of a line the INI rules need
    static constexpr qint32 kMostDepth = 3;             // gzip inside gzip

    void findMarks(const char* data, qsizetype size) {
        // Each mark may straddle two pieces: the end of the last piece goes before this one.
        QByteArray window = carry_;
        window.append(data, size);
        if (window.contains("$argon2"))
            hashes_ = true;
        if (window.contains("PRIVATE KEY-----"))
            pemKey_ = true;
        carry_ = window.right(15);
    }

    // --- INI, line by line as the INI store splits and reads them ---

    void iniByte(char c) {
        if (c == '\n') {
            iniLineEnd();
            return;
        }
        ++lineLength_;
        if (line_.isEmpty() && (blankByte(c) || (lineNo_ == 0 && bomLeft(c))))
            return;
        if (c == '=')
            lineHasEq_ = true;
        if (line_.size() < kLineHead)
            line_.append(c);
    }

    // The byte-order mark that opens the file is no part of its first line.
    bool bomLeft(char c) {
        static const char kBom[] = "\xEF\xBB\xBF";
        if (bomAt_ < 3 && lineLength_ == bomAt_ + 1 && c == kBom[bomAt_]) {
            ++bomAt_;
            return true;
        }
        return false;
    }

    void iniLineEnd() {
        const QByteArray text = line_.trimmed();
        line_.clear();
        const bool hadEq = lineHasEq_;
        lineHasEq_ = false;
        lineLength_ = 0;
        bomAt_ = 3;
        ++lineNo_;
        if (text.isEmpty())
            return;
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            const QByteArray name = close < 0 ? text.mid(1) : text.mid(1, close - 1);
            const QByteArray rest = close < 0 ? QByteArray() : text.mid(close + 1).trimmed();
            const bool clean = close > 1 && !name.contains('[') &&
                               (rest.isEmpty() || rest.startsWith(';') || rest.startsWith('#'));
            if (!meaningfulSeen_ && clean && rest.isEmpty())
                iniFirst_ = true;
            meaningfulSeen_ = true;
            // A header followed by a key: the store reads the key from that section.
            inSection_ = clean || secretSection(name);
            return;
        }
        if (text.startsWith(';') || text.startsWith('#')) {
            // The store takes "#" lines with "=" for keys; no section opens with one.
            if (text.startsWith('#') && inSection_ && hadEq && text.indexOf('=') > 0)
                iniKeys_ = true;
            return;
        }
        meaningfulSeen_ = true;
        if (inSection_ && hadEq && text.indexOf('=') != 0)
            iniKeys_ = true;
    }

    // --- JSON: the members of the outermost object, as a JSON reader names them ---

    void jsonByte(char c) {
        switch (json_) {
            case Json::Start:
                if (jsonBom_ < 3 && jsonOffset_ == jsonBom_ && c == "\xEF\xBB\xBF"[jsonBom_]) {
                    ++jsonBom_;
                    ++jsonOffset_;
                    return;
                }
                ++jsonOffset_;
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                    return;
                json_ = c == '{' ? Json::Object : Json::Done;
                depth_json_ = 1;
                return;
            case Json::Object:
                objectByte(c);
                return;
            case Json::Done:
                return;
        }
    }

    void objectByte(char c) {
        if (inString_) {
            stringByte(c);
            return;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            return;
        const bool keyed = pendingKey_;
        pendingKey_ = false;
        if (keyed && c == ':' && depth_json_ == 1) {
            if (name_ == QLatin1String("Users") || name_ == QLatin1String("Databases") ||
                name_ == QLatin1String("Profiles"))
                registry_ = true;
            return;
        }
        if (c == '"') {
            inString_ = true;
            name_.clear();
            return;
        }
        if (c == '{' || c == '[') {
            ++depth_json_;
        } else if (c == '}' || c == ']') {
            if (--depth_json_ <= 0)
                json_ = Json::Done;
        }
    }

    void stringByte(char c) {
        if (unicodeLeft_ > 0) {
            const int digit = QByteArray(1, c).toInt(nullptr, 16);
            unicode_ = static_cast<char16_t>(unicode_ * 16 + (std::isxdigit(c) != 0 ? digit : 0));
            if (--unicodeLeft_ == 0)
                addToName(QChar(unicode_));
            return;
        }
        if (escaped_) {
            escaped_ = false;
            if (c == 'u') {
                unicodeLeft_ = 4;
                unicode_ = 0;
                return;
            }
            static const std::array<std::pair<char, char>, 8> kEscapes{{{'"', '"'},
                                                                        {'\\', '\\'},
                                                                        {'/', '/'},
                                                                        {'b', '\b'},
                                                                        {'f', '\f'},
                                                                        {'n', '\n'},
                                                                        {'r', '\r'},
                                                                        {'t', '\t'}}};
            char plain = c;
            for (const auto& [escape, meant] : kEscapes)
                if (escape == c)
                    plain = meant;
            addToName(QLatin1Char(plain));
            return;
        }
        if (c == '\\') {
            escaped_ = true;
            return;
        }
        if (c == '"') {
            inString_ = false;
            pendingKey_ = depth_json_ == 1;
            return;
        }
        // A byte outside ASCII makes no name that counts.
        addToName(static_cast<unsigned char>(c) < 0x80 ? QLatin1Char(c) : QChar(0xFFFD));
    }

    void addToName(QChar c) {
        // No name that counts is longer.
        if (name_.size() <= 16)
            name_.append(c);
    }

    // --- gzip: what it unpacks to is read by the same rules ---

    void startGzip() {
        gzipState_ = Gzip::None;
        if (depth_ >= kMostDepth || static_cast<unsigned char>(small_[0]) != 0x1f ||
            static_cast<unsigned char>(small_[1]) != 0x8b)
            return;
        stream_ = std::make_unique<z_stream>();
        if (inflateInit2(stream_.get(), 16 + MAX_WBITS) != Z_OK) {
            stream_.reset();
            return;
        }
        inner_ = std::make_unique<ContentScan>(deadline_, depth_ + 1);
        gzipState_ = Gzip::Open;
    }

    void inflateMore(const char* data, qsizetype size) {
        stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_->avail_in = static_cast<uInt>(size);
        std::array<char, 64 << 10> out{};
        while (stream_->avail_in > 0) {
            if (deadline_.hasExpired()) {
                tooSlow_ = true;
                closeGzip();
                return;
            }
            stream_->next_out = reinterpret_cast<Bytef*>(out.data());
            stream_->avail_out = static_cast<uInt>(out.size());
            const int status = inflate(stream_.get(), Z_NO_FLUSH);
            const qsizetype produced = static_cast<qsizetype>(out.size() - stream_->avail_out);
            unpacked_ += produced;
            if (unpacked_ > WithheldFiles::kMostUnpacked) {
                unpackedTooMuch_ = true;
                closeGzip();
                return;
            }
            inner_->Feed(out.data(), produced);
            if (status == Z_STREAM_END) {
                // Members one after the other unpack one after the other.
                if (inflateReset(stream_.get()) != Z_OK) {
                    closeGzip();
                    return;
                }
            } else if (status != Z_OK && !(status == Z_BUF_ERROR && produced > 0)) {
                // What was unpacked until the damage is still read.
                closeGzip();
                return;
            }
        }
    }

    void closeGzip() {
        if (stream_)
            inflateEnd(stream_.get());
        stream_.reset();
        gzipState_ = Gzip::Closed;
    }

public:
    ~ContentScan() {
        if (stream_)
            inflateEnd(stream_.get());
    }
    ContentScan(const ContentScan&) = delete;
    ContentScan& operator=(const ContentScan&) = delete;

private:
    const QDeadlineTimer deadline_;
    bool tooSlow_ = false;
    qint32 depth_ = 0;
    qint64 total_ = 0;
    QByteArray small_;
    QByteArray carry_;
    bool hashes_ = false;
    bool pemKey_ = false;

    QByteArray line_;
    qint64 lineLength_ = 0;
    qint64 lineNo_ = 0;
    qint32 bomAt_ = 0;
    bool lineHasEq_ = false;
    bool meaningfulSeen_ = false;
    bool inSection_ = false;
    bool iniFirst_ = false;
    bool iniKeys_ = false;

    enum class Json { Start, Object, Done };
    Json json_ = Json::Start;
    qint64 jsonOffset_ = 0;
    qint32 jsonBom_ = 0;
    qint64 depth_json_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    qint32 unicodeLeft_ = 0;
    char16_t unicode_ = 0;
    bool pendingKey_ = false;
    QString name_;
    bool registry_ = false;

    enum class Gzip { Unknown, None, Open, Closed };
    Gzip gzipState_ = Gzip::Unknown;
    std::unique_ptr<z_stream> stream_;
    std::unique_ptr<ContentScan> inner_;
    qint64 unpacked_ = 0;
    bool unpackedTooMuch_ = false;
};

}  // namespace

void WithheldFiles::Add(const QStringList& paths) {
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        QFile file(path);
        std::pair<quint64, quint64> identity;
        if (file.open(QIODevice::ReadOnly) && identityOf(file.handle(), identity)) {
            const std::lock_guard<std::mutex> lock(mutex_);
            identities_.push_back(identity);
            verdicts_.clear();
        }
    }
}

void WithheldFiles::Clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    identities_.clear();
    verdicts_.clear();
}

namespace {

// Reads `device` to its end in pieces, each through the kind's scan (when there is one) and then
// the content's; stops at the first piece that shows the file of no served kind.
QString checkedWhole(QIODevice& device, ServedKind* kind, const QDeadlineTimer& deadline) {
    ContentScan scan(deadline);
    QByteArray piece(WithheldFiles::kChunkBytes, Qt::Uninitialized);
    for (qint64 taken = 0;; taken += piece.size()) {
        if (taken > WithheldFiles::kMostRead)
            return QStringLiteral("a file too large to check");
        if (deadline.hasExpired())
            return QStringLiteral("a file too slow to check");
        const qint64 read = device.read(piece.data(), piece.size());
        if (read < 0)
            return QStringLiteral("unreadable");
        if (read == 0)
            break;
        if (kind != nullptr && !kind->Feed(piece.constData(), read))
            return kind->Finish();
        scan.Feed(piece.constData(), read);
    }
    if (kind != nullptr) {
        if (const QString why = kind->Finish(); !why.isEmpty())
            return why;
    }
    return scan.Finish();
}

}  // namespace

QString WithheldFiles::SecretKind(QIODevice& device, const QDeadlineTimer& deadline) {
    return checkedWhole(device, nullptr, deadline);
}

bool WithheldFiles::stateOf(QFile& file, std::array<qint64, 7>& state) {
    struct stat st {};
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0)
        return false;
    state = {static_cast<qint64>(st.st_dev),          static_cast<qint64>(st.st_ino),
             static_cast<qint64>(st.st_size),         static_cast<qint64>(st.st_mtim.tv_sec),
             static_cast<qint64>(st.st_mtim.tv_nsec), static_cast<qint64>(st.st_ctim.tv_sec),
             static_cast<qint64>(st.st_ctim.tv_nsec)};
    return true;
}

QString WithheldFiles::verdictKey(const QFile& file, const QString& asked) {
    // The kind goes by the extension asked for: one file asked for by two names has two verdicts.
    return file.fileName() + QLatin1Char('\n') + QFileInfo(asked).suffix().toLower();
}

bool WithheldFiles::Known(QFile& file, const QString& asked) {
    std::array<qint64, 7> state{};
    if (!stateOf(file, state))
        return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = verdicts_.find(verdictKey(file, asked));
    return found != verdicts_.end() && found->second.Identity == state;
}

QString WithheldFiles::Withholds(QFile& file, const QString& asked,
                                 const QDeadlineTimer& deadline) {
    std::array<qint64, 7> state{};
    if (!stateOf(file, state))
        return QStringLiteral("unreadable");
    const QString key = verdictKey(file, asked);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::pair<quint64, quint64> identity{static_cast<quint64>(state[0]),
                                                   static_cast<quint64>(state[1])};
        if (std::find(identities_.begin(), identities_.end(), identity) != identities_.end())
            return QStringLiteral("a file the server reads itself");
        const auto found = verdicts_.find(key);
        if (found != verdicts_.end() && found->second.Identity == state)
            return found->second.Why;
    }
    if (!file.seek(0))
        return QStringLiteral("unreadable");
    ServedKind kind(asked);
    QString why = checkedWhole(file, &kind, deadline);
    if (!file.seek(0) && why.isEmpty())
        why = QStringLiteral("unreadable");
    // A check cut short says nothing of the file: the next request checks it again.
    std::array<qint64, 7> after{};
    if (why == QLatin1String("unreadable") || why == QLatin1String("a file too slow to check") ||
        !stateOf(file, after) || after != state)
        return why.isEmpty() ? QStringLiteral("a file that changed while it was checked") : why;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (verdicts_.size() >= kMostVerdicts)
        verdicts_.clear();
    verdicts_[key] = {state, why};
    return why;
}
