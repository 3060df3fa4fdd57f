#include "tools/qrserve/SecretMatcher.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint64_t kBase = 0x100000001b3ULL;
// Bits of the filters in front of the maps: 4 Mi bits each, far more than the runs.
constexpr int kFilterBits = 22;

std::uint64_t filterSlot(std::uint64_t hash) {
    return (hash * 0x9E3779B97F4A7C15ULL) >> (64 - kFilterBits);
}

bool hexDigit(unsigned char c) {
    return std::isxdigit(c) != 0;
}

std::uint32_t hexValue(const std::string& digits) {
    std::uint32_t value = 0;
    for (const char c : digits)
        value = value * 16 + static_cast<std::uint32_t>(
                                 std::isdigit(static_cast<unsigned char>(c)) != 0
                                     ? c - '0'
                                     : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    return value;
}

// What of a secret's written form reaches the text form: letters and digits, small.
std::string reduced(const QByteArray& written) {
    std::string text;
    for (const char c : written) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return text;
}

}  // namespace

SecretMatcher::SecretMatcher(const std::vector<Secret>& secrets)
    : rawBits_(size_t{1} << (kFilterBits - 6)), textBits_(size_t{1} << (kFilterBits - 6)) {
    for (int i = 1; i < kRawRun; ++i)
        rawTop_ *= kBase;
    for (int i = 1; i < kTextRun; ++i)
        textTop_ *= kBase;
    for (const Secret& secret : secrets) {
        if (secret.Bytes.size() < kLeastBytes)
            continue;
        const auto index = static_cast<qint32>(names_.size());
        names_.push_back(secret.What);
        addBytes(secret.Bytes, index);
        add(reduced(secret.Bytes.toHex()), true, index);
        addBase64(secret.Bytes, index);
        // A copy written out and encoded again (a registry in base64 holds its hashes' base64
        // in base64): each written form's own bytes, and its base64.
        for (const QByteArray& written :
             {secret.Bytes.toHex(), secret.Bytes.toBase64(QByteArray::OmitTrailingEquals),
              secret.Bytes.toBase64(QByteArray::Base64UrlEncoding |
                                    QByteArray::OmitTrailingEquals)}) {
            addBytes(written, index);
            addBase64(written, index);
        }
    }
}

void SecretMatcher::addBytes(const QByteArray& bytes, qint32 secret) {
    add(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), false, secret);
}

void SecretMatcher::addBase64(const QByteArray& bytes, qint32 secret) {
    // In a longer encoding the bytes may start at any of three offsets of a group: the
    // characters made of their bits alone are the same whatever surrounds them.
    const qsizetype n = bytes.size();
    for (qsizetype offset = 0; offset < 3; ++offset) {
        const QByteArray encoded = (QByteArray(offset, '\0') + bytes).toBase64();
        const qsizetype first = (8 * offset + 5) / 6;
        const qsizetype end = 8 * (offset + n) / 6;
        add(reduced(encoded.mid(first, end - first)), true, secret);
    }
}

std::uint64_t SecretMatcher::hashOf(const char* data, size_t size) {
    std::uint64_t hash = 0;
    for (size_t i = 0; i < size; ++i)
        hash = hash * kBase + static_cast<unsigned char>(data[i]);
    return hash;
}

void SecretMatcher::add(const std::string& form, bool textForm, qint32 secret) {
    const size_t run = textForm ? kTextRun : kRawRun;
    auto& map = textForm ? text_ : raw_;
    auto& bits = textForm ? textBits_ : rawBits_;
    for (size_t at = 0; at + run <= form.size(); ++at) {
        const std::string piece = form.substr(at, run);
        const std::uint64_t hash = hashOf(piece.data(), run);
        const std::uint64_t slot = filterSlot(hash);
        bits[slot >> 6] |= std::uint64_t{1} << (slot & 63);
        map[hash].push_back({piece, secret});
    }
}

qint32 SecretMatcher::lookup(const std::string& run, std::uint64_t hash, bool textForm) const {
    const auto& bits = textForm ? textBits_ : rawBits_;
    const std::uint64_t slot = filterSlot(hash);
    if ((bits[slot >> 6] & (std::uint64_t{1} << (slot & 63))) == 0)
        return -1;
    const auto& map = textForm ? text_ : raw_;
    const auto found = map.find(hash);
    if (found == map.end())
        return -1;
    for (const Entry& entry : found->second) {
        if (entry.Run == run)
            return entry.Secret;
    }
    return -1;
}

void SecretMatcher::Scan::Feed(const char* data, qsizetype size) {
    if (matcher_.Empty())
        return;
    for (qsizetype i = 0; i < size && found_ < 0; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        roll(raw_, c, kRawRun, false);
        text(c);
    }
}

QString SecretMatcher::Scan::Finish() {
    while (!escape_.empty() && found_ < 0)
        escapeFailed();
    if (found_ < 0)
        return {};
    return QStringLiteral("it holds ") + matcher_.names_[static_cast<size_t>(found_)] +
           (textFound_ ? QStringLiteral(", written out") : QStringLiteral(", in its bytes"));
}

void SecretMatcher::Scan::roll(Rolling& rolling, unsigned char c, int run, bool textForm) {
    const auto size = static_cast<size_t>(run);
    if (rolling.Window.size() != size)
        rolling.Window.assign(size, '\0');
    const std::uint64_t top = textForm ? matcher_.textTop_ : matcher_.rawTop_;
    if (rolling.Filled == size)
        rolling.Hash -= static_cast<unsigned char>(rolling.Window[rolling.At]) * top;
    rolling.Hash = rolling.Hash * kBase + c;
    rolling.Window[rolling.At] = static_cast<char>(c);
    rolling.At = (rolling.At + 1) % size;
    rolling.Filled = std::min(rolling.Filled + 1, size);
    if (rolling.Filled < size)
        return;
    const auto& bits = textForm ? matcher_.textBits_ : matcher_.rawBits_;
    const std::uint64_t slot = filterSlot(rolling.Hash);
    if ((bits[slot >> 6] & (std::uint64_t{1} << (slot & 63))) == 0)
        return;
    const std::string ordered =
        rolling.Window.substr(rolling.At) + rolling.Window.substr(0, rolling.At);
    const qint32 secret = matcher_.lookup(ordered, rolling.Hash, textForm);
    if (secret >= 0) {
        found_ = secret;
        textFound_ = textForm;
    }
}

void SecretMatcher::Scan::textChar(std::uint32_t code) {
    if (code < 0x80 && std::isalnum(static_cast<int>(code)) != 0)
        roll(text_, static_cast<unsigned char>(std::tolower(static_cast<int>(code))), kTextRun,
             true);
}

// Escapes are read as every one of the common writers writes them: "\u0024", "\u{24}", "\x24",
// "\$" (JSON, JavaScript; a run of backslashes as one, for text escaped twice), "\24 " (CSS),
// "&#36;", "&#x24;", "&dollar;" (HTML), "%24" (URLs). What one decodes to counts only when it is
// a letter or a digit; an escape that does not complete is read as plain characters.
void SecretMatcher::Scan::text(unsigned char c) {
    if (escape_.empty()) {
        if (c == '\\' || c == '&' || c == '%')
            escape_.push_back(static_cast<char>(c));
        else
            textChar(c);
        return;
    }
    escape_.push_back(static_cast<char>(c));
    const std::string& e = escape_;
    const char kind = e[0];
    const size_t length = e.size();
    const auto done = [this](std::uint32_t code) {
        escape_.clear();
        textChar(code);
    };
    if (kind == '%') {
        if (!hexDigit(c))
            return escapeFailed();
        if (length == 3)
            done(hexValue(e.substr(1)));
        return;
    }
    if (kind == '&') {
        if (length == 2) {
            if (c != '#' && std::isalpha(c) == 0)
                escapeFailed();
            return;
        }
        if (e[1] != '#') {
            // A named entity: none of them stands for a letter or digit of ASCII.
            if (c == ';')
                escape_.clear();
            else if (std::isalnum(c) == 0 || length > 33)
                escapeFailed();
            return;
        }
        const bool hex = e[2] == 'x' || e[2] == 'X';
        if (length == 3 && hex)
            return;
        const size_t first = hex ? 3 : 2;
        const bool digit = hex ? hexDigit(c) : std::isdigit(c) != 0;
        if (digit && length - first <= 7)
            return;
        if (length - 1 == first)
            return escapeFailed();
        const std::string digits = e.substr(first, length - 1 - first);
        const std::uint32_t code =
            hex ? hexValue(digits) : static_cast<std::uint32_t>(std::stoul(digits));
        escape_.clear();
        textChar(code);
        if (c != ';')
            text(c);
        return;
    }
    // A backslash.
    if (length == 2) {
        if (c == '\\') {
            escape_.pop_back();
        } else if (c == 'u' || c == 'x' || hexDigit(c)) {
            // More to come.
        } else if (c == 'n' || c == 't' || c == 'r' || c == 'v' || c == '\n' || c == '\r') {
            escape_.clear();
        } else {
            done(c);
        }
        return;
    }
    if (e[1] == 'u' || e[1] == 'x') {
        const bool braces = e[1] == 'u' && e[2] == '{';
        if (braces) {
            if (length == 3)
                return;
            if (c == '}' && length > 4)
                return done(hexValue(e.substr(3, length - 4)));
            if (!hexDigit(c) || length > 9)
                escapeFailed();
            return;
        }
        if (!hexDigit(c))
            return escapeFailed();
        if (length == (e[1] == 'u' ? 6U : 4U))
            done(hexValue(e.substr(2)));
        return;
    }
    // CSS: up to six hex digits, ended by anything else.
    if (hexDigit(c) && length <= 7)
        return;
    const std::uint32_t code = hexValue(e.substr(1, length - 2));
    escape_.clear();
    textChar(code);
    text(c);
}

void SecretMatcher::Scan::escapeFailed() {
    // The introducer is no letter or digit; what followed it is read again as plain text.
    const std::string rest = escape_.substr(1);
    escape_.clear();
    for (const char c : rest)
        text(static_cast<unsigned char>(c));
}
