#include "tools/qrserve/SecretMatcher.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint64_t kBase = 0x100000001b3ULL;
// Bits of a filter at the least, and per run: few positions of a file pass it by chance.
constexpr int kLeastFilterBits = 16;
constexpr size_t kFilterBitsPerRun = 16;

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

SecretMatcher::SecretMatcher(const std::vector<Secret>& secrets) {
    for (int i = 1; i < kRawRun; ++i)
        rawTop_ *= kBase;
    for (int i = 1; i < kTextRun; ++i)
        textTop_ *= kBase;
    for (const Secret& secret : secrets) {
        if (secret.Bytes.size() < kLeastBytes)
            continue;
        const auto index = static_cast<qint32>(names_.size());
        names_.push_back(secret.What);
        add(std::string(secret.Bytes.constData(), static_cast<size_t>(secret.Bytes.size())), false,
            index);
        add(reduced(secret.Bytes.toHex()), true, index);
        addBase64(secret.Bytes, index);
        // A copy written out and encoded again (a registry in base64 holds its hashes' base64
        // in base64): each written form's base64.
        for (const QByteArray& written :
             {secret.Bytes.toHex(), secret.Bytes.toBase64(QByteArray::OmitTrailingEquals),
              secret.Bytes.toBase64(QByteArray::Base64UrlEncoding |
                                    QByteArray::OmitTrailingEquals)})
            addBase64(written, index);
    }
    raw_.Seal();
    text_.Seal();
}

void SecretMatcher::Runs::Seal() {
    std::sort(Hashes.begin(), Hashes.end());
    int bits = kLeastFilterBits;
    while (bits < 40 && (size_t{1} << bits) < Hashes.size() * kFilterBitsPerRun)
        ++bits;
    Shift = 64 - bits;
    Bits.assign(size_t{1} << (bits - 6), 0);
    for (const auto& [hash, secret] : Hashes) {
        const std::uint64_t slot = (hash * 0x9E3779B97F4A7C15ULL) >> Shift;
        Bits[slot >> 6] |= std::uint64_t{1} << (slot & 63);
    }
}

qint32 SecretMatcher::Runs::Find(std::uint64_t hash) const {
    const auto found =
        std::lower_bound(Hashes.begin(), Hashes.end(), std::pair<std::uint64_t, qint32>{hash, -1});
    return found != Hashes.end() && found->first == hash ? found->second : -1;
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
    Runs& runs = textForm ? text_ : raw_;
    for (size_t at = 0; at + run <= form.size(); ++at)
        runs.Add(hashOf(form.data() + at, run), secret);
}

void SecretMatcher::Scan::Feed(const char* data, qsizetype size) {
    if (matcher_.Empty())
        return;
    for (qsizetype i = 0; i < size && found_ < 0; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        roll<kRawRun>(raw_, c, false);
        if (escape_.empty() && c != '\\' && c != '&' && c != '%') {
            // The common case, without the escape reader.
            if (c < 0x80 && std::isalnum(c) != 0)
                roll<kTextRun>(text_, static_cast<unsigned char>(std::tolower(c)), true);
        } else {
            text(c);
        }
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

template <int Run>
void SecretMatcher::Scan::roll(Rolling& rolling, unsigned char c, bool textForm) {
    const std::uint64_t top = textForm ? matcher_.textTop_ : matcher_.rawTop_;
    if (rolling.Filled == Run)
        rolling.Hash -= rolling.Window[static_cast<size_t>(rolling.At)] * top;
    else
        ++rolling.Filled;
    rolling.Hash = rolling.Hash * kBase + c;
    rolling.Window[static_cast<size_t>(rolling.At)] = c;
    if (++rolling.At == Run)
        rolling.At = 0;
    if (rolling.Filled < Run)
        return;
    const Runs& runs = textForm ? matcher_.text_ : matcher_.raw_;
    if (!runs.MayHold(rolling.Hash))
        return;
    const qint32 secret = runs.Find(rolling.Hash);
    if (secret >= 0) {
        found_ = secret;
        textFound_ = textForm;
    }
}

void SecretMatcher::Scan::textChar(std::uint32_t code) {
    if (code < 0x80 && std::isalnum(static_cast<int>(code)) != 0)
        roll<kTextRun>(text_, static_cast<unsigned char>(std::tolower(static_cast<int>(code))),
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
