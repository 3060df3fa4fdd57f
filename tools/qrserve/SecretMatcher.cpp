#include "tools/qrserve/SecretMatcher.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint64_t kBase = 0x100000001b3ULL;
// Words of a filter at the least, and bits per run: few positions of a file pass it by chance.
constexpr int kLeastFilterWordBits = 10;
constexpr size_t kFilterBitsPerRun = 16;
// Letters and digits of a markup tag passed over at the most: a longer "tag" is taken for text.
constexpr size_t kMostTagLetters = 256;
// Characters of the text form whose filter words are fetched before they are read, when the
// filter is larger than this many words.
constexpr qsizetype kFetchAhead = 24;
constexpr size_t kCachedWords = 16 << 10;
// Bytes of a base64 text gathered before they are unpacked.
constexpr size_t kBase64Batch = 16 << 10;

// What each byte is to the forms read.
enum : unsigned char {
    kAlnum = 1,       // an ASCII letter or digit
    kDigit = 2,       // 0-9
    kIntroducer = 4,  // "\", "&", "%", "<", ">": an escape or markup may follow
    kHeaderEnd = 8,   // the last byte of a gzip or zlib header
    kBase64 = 16      // a character of base64 or base64url
};

constexpr std::array<unsigned char, 256> kKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (int c = '0'; c <= '9'; ++c)
        kinds[static_cast<size_t>(c)] = kAlnum | kDigit;
    for (int c = 'a'; c <= 'z'; ++c) {
        kinds[static_cast<size_t>(c)] = kAlnum;
        kinds[static_cast<size_t>(c - 'a' + 'A')] = kAlnum;
    }
    for (const char c : {'\\', '&', '%', '<', '>'})
        kinds[static_cast<unsigned char>(c)] = kIntroducer;
    for (const unsigned char c : {0x08, 0x01, 0x5e, 0x9c, 0xda})
        kinds[c] |= kHeaderEnd;
    for (size_t c = 0; c < 256; ++c) {
        if ((kinds[c] & kAlnum) != 0 || c == '+' || c == '/' || c == '-' || c == '_')
            kinds[c] |= kBase64;
    }
    return kinds;
}();

// ASCII letters made small; every other byte as it is.
constexpr std::array<unsigned char, 256> kSmall = [] {
    std::array<unsigned char, 256> small{};
    for (int c = 0; c < 256; ++c)
        small[static_cast<size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return small;
}();

// The value of a base64 character (both alphabets); 64 for any other.
constexpr std::array<unsigned char, 256> kBase64Values = [] {
    std::array<unsigned char, 256> values{};
    values.fill(64);
    for (int i = 0; i < 26; ++i) {
        values[static_cast<size_t>('A' + i)] = static_cast<unsigned char>(i);
        values[static_cast<size_t>('a' + i)] = static_cast<unsigned char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values[static_cast<size_t>('0' + i)] = static_cast<unsigned char>(52 + i);
    values['+'] = values['-'] = 62;
    values['/'] = values['_'] = 63;
    return values;
}();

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

bool blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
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

// RFC 4648 base32, without padding.
QByteArray base32(const QByteArray& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 5) {
            count -= 5;
            out.push_back(kAlphabet[(bits >> count) & 31]);
        }
    }
    if (count > 0)
        out.push_back(kAlphabet[(bits << (5 - count)) & 31]);
    return out;
}

// A zlib header's second byte, after 0x78: the four levels, no preset dictionary.
bool zlibFlags(unsigned char c) {
    return c == 0x01 || c == 0x5e || c == 0x9c || c == 0xda;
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
        addBase32(secret.Bytes, index);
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
    for (auto& [hash, secret] : Added)
        hash = mixed(hash);
    std::sort(Added.begin(), Added.end());
    // A run two forms share (base64 and base64url mostly do) is searched once.
    Added.erase(std::unique(Added.begin(), Added.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                Added.end());
    int wordBits = kLeastFilterWordBits;
    while (wordBits < 24 && (size_t{64} << wordBits) < Added.size() * kFilterBitsPerRun)
        ++wordBits;
    Shift = 64 - wordBits;
    Words.assign(size_t{1} << wordBits, 0);
    StartBits = 1;
    while (StartBits < 22 && (size_t{16} << StartBits) < Added.size())
        ++StartBits;
    Starts.assign((size_t{1} << StartBits) + 1, 0);
    Mixed.reserve(Added.size());
    Secrets.reserve(Added.size());
    for (const auto& [mix, secret] : Added) {
        Words[mix >> Shift] |= bitsOf(mix);
        ++Starts[(mix >> (64 - StartBits)) + 1];
        Mixed.push_back(mix);
        Secrets.push_back(secret);
    }
    for (size_t i = 1; i < Starts.size(); ++i)
        Starts[i] += Starts[i - 1];
    Added.clear();
    Added.shrink_to_fit();
}

qint32 SecretMatcher::Runs::Find(std::uint64_t hash) const {
    const std::uint64_t mix = mixed(hash);
    const size_t range = mix >> (64 - StartBits);
    const auto first = Mixed.begin() + Starts[range];
    const auto last = Mixed.begin() + Starts[range + 1];
    const auto found = std::lower_bound(first, last, mix);
    return found != last && *found == mix ? Secrets[static_cast<size_t>(found - Mixed.begin())]
                                          : -1;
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

void SecretMatcher::addBase32(const QByteArray& bytes, qint32 secret) {
    // Groups of five bytes: the bytes may start at any of five offsets.
    const qsizetype n = bytes.size();
    for (qsizetype offset = 0; offset < 5; ++offset) {
        const QByteArray encoded = base32(QByteArray(offset, '\0') + bytes);
        const qsizetype first = (8 * offset + 4) / 5;
        const qsizetype end = 8 * (offset + n) / 5;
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

// --- One content ---

SecretMatcher::Scan::Scan(const SecretMatcher& matcher, bool unpacks)
    : matcher_(matcher), unpacks_(unpacks) {}

SecretMatcher::Scan::~Scan() = default;

template <int Run>
std::uint64_t SecretMatcher::Scan::Ring<Run>::Hash() const {
    std::uint64_t hash = 0;
    for (std::uint64_t i = Count - Run; i < Count; ++i)
        hash = hash * kBase + Window[i & kMask];
    return hash;
}

void SecretMatcher::Scan::Feed(const char* data, qsizetype size) {
    if (matcher_.Empty() || found_ >= 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    bytesTaken_ = 0;
    base64Taken_ = 0;
    // Streams under way take the piece's first bytes.
    if (bytePayload_ && bytePayload_->Inflater.Running())
        bytesTaken_ = bytesOn(bytes, size);
    if (base64_ != Base64::Looking)
        base64Taken_ = base64On(bytes, size);
    // The text form's filter words a few characters on are fetched ahead, as plain text (no
    // escapes, no tags) will ask for them: the search does not wait for memory at each letter.
    Rolling<kTextRun> ahead;
    const auto fetchAhead = [this, &ahead](unsigned char c) {
        const unsigned char kind = kKinds[c];
        if ((kind & kIntroducer) != 0) {
            // Where escapes or tags may change the text, nothing is fetched for a run on.
            ahead = {};
            return;
        }
        if ((kind & kAlnum) == 0)
            return;
        const unsigned char out = ahead.Window[(ahead.Count - kTextRun) & 15];
        ahead.Hash = (ahead.Hash - out * matcher_.textTop_) * kBase + kSmall[c];
        ahead.Window[ahead.Count++ & 15] = kSmall[c];
        if (ahead.Count >= static_cast<std::uint64_t>(kTextRun))
            __builtin_prefetch(matcher_.text_.WordOf(ahead.Hash));
    };
    // A filter that the processor's nearer caches hold needs none of it.
    const qsizetype fetchEnd = matcher_.text_.Words.size() > kCachedWords ? size - kFetchAhead : 0;
    for (qsizetype i = 0; i < std::min(fetchEnd, kFetchAhead); ++i)
        fetchAhead(bytes[i]);
    for (qsizetype i = 0; i < size && found_ < 0; ++i) {
        const unsigned char c = bytes[i];
        const unsigned char kind = kKinds[c];
        if (i < fetchEnd)
            fetchAhead(bytes[i + kFetchAhead]);
        roll(raw_, c, false);
        if ((kind & kAlnum) == 0) {
            if (numberOpen_)
                numberEnd();
            numberNegative_ = c == '-';
        } else if (!numberWord_) {
            byteRun(c, kind);
        }
        if (unpacks_) {
            if ((kind & kHeaderEnd) != 0 && i >= bytesTaken_)
                byteHeader(c, bytes, i, size);
            if ((kind & kBase64) == 0) {
                base64Run_ = 0;
            } else if (base64Run_ >= 0 && i >= base64Taken_) {
                base64Bits_ = (base64Bits_ << 6) | kBase64Values[c];
                if (++base64Run_ == 4)
                    base64Head(bytes, i, size);
            }
        }
        if ((kind & kIntroducer) == 0 && escape_.empty() && tag_ != Tag::Opened) {
            // The common case, without the escape and tag readers.
            decoded_.Push(c);
            if (decoded_.Apart())
                search(decoded_, false);
            if ((kind & kAlnum) != 0) {
                letter(kSmall[c]);
            } else if (tag_ == Tag::Outside && blank(c)) {
                joinable_ = false;
                tagJoins_ = false;
            }
        } else {
            text(c);
        }
    }
    if (base64_ == Base64::Unpacking && found_ < 0)
        flushBase64();
}

void SecretMatcher::Scan::found(qint32 secret, Form form) {
    if (found_ < 0) {
        found_ = secret;
        form_ = form;
    }
}

QString SecretMatcher::Scan::Finish() {
    while (!escape_.empty() && found_ < 0)
        escapeFailed();
    if (found_ < 0 && tag_ == Tag::Inside)
        tagWasText();
    if (found_ < 0 && numberOpen_)
        numberEnd();
    if (found_ < 0 && base64_ == Base64::Unpacking)
        flushBase64();
    for (std::unique_ptr<Payload>* payload : {&bytePayload_, &base64Payload_}) {
        if (found_ < 0 && *payload && (*payload)->Inner && !(*payload)->Inner->Finish().isEmpty())
            found((*payload)->Inner->found_, Form::Compressed);
    }
    if (found_ < 0)
        return {};
    static const QString kForms[] = {QStringLiteral(", in its bytes"),
                                     QStringLiteral(", written out"),
                                     QStringLiteral(", compressed")};
    return QStringLiteral("it holds ") + matcher_.names_[static_cast<size_t>(found_)] +
           kForms[static_cast<int>(form_)];
}

template <int Run>
void SecretMatcher::Scan::roll(Rolling<Run>& rolling, unsigned char c, bool textForm) {
    // The character leaving the run; 0 (nothing) while the run fills.
    const std::uint64_t top = textForm ? matcher_.textTop_ : matcher_.rawTop_;
    const unsigned char out = rolling.Window[(rolling.Count - Run) & 15];
    rolling.Hash = (rolling.Hash - out * top) * kBase + c;
    rolling.Window[rolling.Count++ & 15] = c;
    if (rolling.Count < static_cast<std::uint64_t>(Run))
        return;
    const Runs& runs = textForm ? matcher_.text_ : matcher_.raw_;
    if (!runs.MayHold(rolling.Hash))
        return;
    const qint32 secret = runs.Find(rolling.Hash);
    if (secret >= 0)
        found(secret, textForm ? Form::Written : Form::Bytes);
}

template <int Run>
void SecretMatcher::Scan::search(const Ring<Run>& ring, bool textForm) {
    if (!ring.Apart())
        return;
    const Runs& runs = textForm ? matcher_.text_ : matcher_.raw_;
    const std::uint64_t hash = ring.Hash();
    if (!runs.MayHold(hash))
        return;
    const qint32 secret = runs.Find(hash);
    if (secret >= 0)
        found(secret, Form::Written);
}

// A letter or digit of the text, small: to the text, and to the text without tags unless it is
// a tag's.
void SecretMatcher::Scan::letter(unsigned char c) {
    roll(text_, c, true);
    if (tag_ == Tag::Outside) {
        if (tagJoins_) {
            bare_.Part();
            tagJoins_ = false;
        }
        joinable_ = true;
        bare_.Push(c);
        if (bare_.Apart())
            search(bare_, true);
        return;
    }
    if (tag_ == Tag::Opened) {
        if (std::isalpha(c) == 0) {
            tag_ = Tag::Outside;
            letter(c);
            return;
        }
        tag_ = Tag::Inside;
        tagLetters_.clear();
    }
    tagLetters_.push_back(static_cast<char>(c));
    if (tagLetters_.size() > kMostTagLetters)
        tagWasText();
}

// What was taken for a tag is none: its letters are text.
void SecretMatcher::Scan::tagWasText() {
    tag_ = Tag::Outside;
    tagJoins_ = false;
    for (const char t : tagLetters_) {
        bare_.Push(static_cast<unsigned char>(t));
        search(bare_, true);
    }
    joinable_ = !tagLetters_.empty();
    tagLetters_.clear();
}

// A character of the text as it reads, escapes decoded: markup, or a letter or digit.
void SecretMatcher::Scan::textChar(std::uint32_t code) {
    if (code < 0x80 && (kKinds[code] & kAlnum) != 0) {
        letter(kSmall[code]);
        return;
    }
    if (code == '<') {
        // A tag still open was none ("a<b" in a script).
        if (tag_ == Tag::Inside)
            tagWasText();
        tag_ = Tag::Opened;
    } else if (tag_ == Tag::Opened) {
        // "</": still a tag; anything else opens none.
        if (code != '/')
            tag_ = Tag::Outside;
    } else if (code == '>' && tag_ == Tag::Inside) {
        // A tag passed over with no blank before it ("ab<b></b>cd", "ab+</span><span>cd"): the
        // text without tags parts from the text there, unless a blank follows.
        tag_ = Tag::Outside;
        tagLetters_.clear();
        tagJoins_ = joinable_;
    } else if (tag_ == Tag::Outside && code < 0x80 && blank(static_cast<unsigned char>(code))) {
        joinable_ = false;
        tagJoins_ = false;
    }
}

// A byte of the content with its escapes decoded (a character past a byte as UTF-8).
void SecretMatcher::Scan::decoded(std::uint32_t code, bool escaped) {
    if (code < 0x100) {
        decoded_.Push(static_cast<unsigned char>(code));
        // A run of printable characters alone reads the same unescaped: the bytes' form parts
        // from the plain one at a byte that needed its escape.
        if (escaped && (code < 0x20 || code >= 0x7f))
            decoded_.Part();
        search(decoded_, false);
        return;
    }
    char utf8[4];
    int length = 0;
    if (code < 0x800) {
        utf8[length++] = static_cast<char>(0xC0 | (code >> 6));
    } else {
        if (code < 0x10000) {
            utf8[length++] = static_cast<char>(0xE0 | (code >> 12));
        } else {
            utf8[length++] = static_cast<char>(0xF0 | ((code >> 18) & 0x07));
            utf8[length++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        }
        utf8[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    utf8[length++] = static_cast<char>(0x80 | (code & 0x3F));
    for (int i = 0; i < length; ++i) {
        decoded_.Push(static_cast<unsigned char>(utf8[i]));
        decoded_.Part();
        search(decoded_, false);
    }
}

// Numbers listed ("[143, 1, 254]", "0x8f, 0x01", "-113"), each of a byte's value, go to the
// form of numbers; a word or a larger number between them ends the list.
void SecretMatcher::Scan::byteRun(unsigned char c, unsigned char kind) {
    numberOpen_ = true;
    if ((kind & kDigit) != 0 && !numberHex_) {
        number_ = number_ * 10 + (c - '0');
        if (++numberDigits_ > 3)
            numberWord_ = true;
    } else if (numberHex_ && hexDigit(c)) {
        number_ = number_ * 16 +
                  static_cast<std::uint32_t>((kind & kDigit) != 0 ? c - '0' : kSmall[c] - 'a' + 10);
        if (++numberDigits_ > 2)
            numberWord_ = true;
    } else if ((c == 'x' || c == 'X') && numberDigits_ == 1 && number_ == 0 && !numberHex_) {
        numberHex_ = true;
        numberDigits_ = 0;
    } else {
        numberWord_ = true;
    }
}

void SecretMatcher::Scan::numberEnd() {
    const bool value = !numberWord_ && numberDigits_ > 0 &&
                       (numberNegative_ ? number_ >= 1 && number_ <= 128 : number_ <= 255);
    if (value) {
        numbers_.Push(static_cast<unsigned char>(numberNegative_ ? 256 - number_ : number_));
        numbers_.Part();
        search(numbers_, false);
    } else {
        numbers_.Clear();
    }
    number_ = 0;
    numberDigits_ = 0;
    numberHex_ = false;
    numberWord_ = false;
    numberOpen_ = false;
}

// Escapes are read as every one of the common writers writes them: "\u0024", "\u{24}", "\x24",
// "\$" (JSON, JavaScript; a run of backslashes as one, for text escaped twice), "\24 " (CSS),
// "&#36;", "&#x24;", "&dollar;" (HTML), "%24" (URLs). What one decodes to goes to the bytes with
// escapes decoded, and to the text when it is a letter or a digit; an escape that does not
// complete is read as plain characters.
void SecretMatcher::Scan::text(unsigned char c) {
    if (escape_.empty()) {
        if (c == '\\' || c == '&' || c == '%') {
            escape_.push_back(static_cast<char>(c));
        } else {
            decoded(c, false);
            textChar(c);
        }
        return;
    }
    escape_.push_back(static_cast<char>(c));
    const std::string& e = escape_;
    const char kind = e[0];
    const size_t length = e.size();
    const auto done = [this](std::uint32_t code) {
        escape_.clear();
        decoded(code, true);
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
        done(code);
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
        } else if (c == '\n' || c == '\r') {
            // A line continued.
            escape_.clear();
        } else if (c == 'n' || c == 't' || c == 'r' || c == 'v') {
            escape_.clear();
            decoded(c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : '\v', true);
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
    // CSS: up to six hex digits, ended by anything else; one blank after them is the escape's.
    if (hexDigit(c) && length <= 7)
        return;
    done(hexValue(e.substr(1, length - 2)));
    if (!blank(c))
        text(c);
}

void SecretMatcher::Scan::escapeFailed() {
    // The introducer is no letter or digit; what followed it is read again as plain text.
    const std::string rest = escape_.substr(1);
    const auto introducer = static_cast<unsigned char>(escape_[0]);
    escape_.clear();
    decoded(introducer, false);
    textChar(introducer);
    for (const char c : rest)
        text(static_cast<unsigned char>(c));
}

// --- Compressed streams ---

bool SecretMatcher::Scan::startPayload(std::unique_ptr<Payload>& payload) {
    if (unpackBudget_ <= 0)
        return false;
    if (!payload)
        payload = std::make_unique<Payload>();
    if (!payload->Inflater.Start())
        return false;
    // A stream's content is read on its own: what came before it says nothing of it.
    payload->Inner = std::make_unique<Scan>(matcher_, false);
    return true;
}

qsizetype SecretMatcher::Scan::unpack(Payload& payload, const char* data, qsizetype size) {
    Scan& inner = *payload.Inner;
    const qsizetype taken =
        payload.Inflater.Feed(data, size, unpackBudget_, [&inner](const char* out, qsizetype n) {
            inner.Feed(out, n);
            return inner.found_ < 0;
        });
    if (!payload.Inflater.Running() && found_ < 0 && !inner.Finish().isEmpty())
        found(inner.found_, Form::Compressed);
    return taken;
}

// A gzip (1f 8b 08) or zlib (78 01, 78 5e, 78 9c, 78 da) header among the bytes opens a stream,
// unpacked to its end or damage, one at a time; `c` is the header's last byte, already in the
// run of bytes, at `at` of the piece. A PNG's own image data ("IDAT" before the header) is a
// picture's, not a payload.
void SecretMatcher::Scan::byteHeader(unsigned char c, const unsigned char* piece, qsizetype at,
                                     qsizetype size) {
    const auto before = [this](std::uint64_t back) {
        return raw_.Count > back ? raw_.Window[(raw_.Count - 1 - back) & 15] : 0x100;
    };
    static constexpr char kGzip[] = "\x1f\x8b\x08";
    char zlib[] = {'\x78', static_cast<char>(c)};
    const char* header = nullptr;
    qsizetype length = 0;
    if (c == 0x08 && before(1) == 0x8b && before(2) == 0x1f) {
        header = kGzip;
        length = 3;
    } else if (c != 0x08 && before(1) == 0x78 &&
               !(before(2) == 'T' && before(3) == 'A' && before(4) == 'D' && before(5) == 'I')) {
        header = zlib;
        length = 2;
    }
    if (length == 0 || !startPayload(bytePayload_))
        return;
    unpack(*bytePayload_, header, length);
    if (bytePayload_->Inflater.Running())
        bytesTaken_ = at + 1 + bytesOn(piece + at + 1, size - at - 1);
}

// Feeds a stream under way the bytes it takes of `size`; how many it took.
qsizetype SecretMatcher::Scan::bytesOn(const unsigned char* data, qsizetype size) {
    qsizetype taken = 0;
    while (taken < size && bytePayload_->Inflater.Running() && found_ < 0)
        taken += std::max<qsizetype>(
            1, unpack(*bytePayload_, reinterpret_cast<const char*>(data + taken), size - taken));
    return taken;
}

// A run of base64 (over lines) whose first four characters, the last of them at `at` of the
// piece, open a gzip or zlib stream ("H4sI", "eJ…", "eN…", "eF…", "eAE…") is unpacked to the
// run's end.
void SecretMatcher::Scan::base64Head(const unsigned char* piece, qsizetype at, qsizetype size) {
    base64Run_ = -1;
    const std::uint32_t head = base64Bits_ & 0xffffff;
    const bool gzip = head == 0x1f8b08;
    const bool zlib = (head >> 16) == 0x78 && zlibFlags((head >> 8) & 0xff);
    if ((!gzip && !zlib) || !startPayload(base64Payload_))
        return;
    base64_ = Base64::Unpacking;
    base64BitCount_ = 0;
    base64Bytes_.assign(
        {static_cast<char>(head >> 16), static_cast<char>(head >> 8), static_cast<char>(head)});
    base64Taken_ = at + 1 + base64On(piece + at + 1, size - at - 1);
}

// Reads on a base64 run under way in `size` characters, unpacking while its stream lasts;
// how many characters the run took.
qsizetype SecretMatcher::Scan::base64On(const unsigned char* data, qsizetype size) {
    for (qsizetype i = 0; i < size && found_ < 0; ++i) {
        const unsigned char c = data[i];
        const unsigned char value = kBase64Values[c];
        if (value == 64) {
            if (blank(c))
                continue;
            // The run's end.
            if (base64_ == Base64::Unpacking)
                flushBase64();
            base64_ = Base64::Looking;
            return i;
        }
        if (base64_ != Base64::Unpacking)
            continue;
        base64Bits_ = (base64Bits_ << 6) | value;
        base64BitCount_ += 6;
        if (base64BitCount_ >= 8) {
            base64BitCount_ -= 8;
            base64Bytes_.push_back(static_cast<char>(base64Bits_ >> base64BitCount_));
            if (base64Bytes_.size() >= kBase64Batch)
                flushBase64();
        }
    }
    return size;
}

void SecretMatcher::Scan::flushBase64() {
    if (!base64Bytes_.empty() && base64Payload_ && base64Payload_->Inflater.Running())
        unpack(*base64Payload_, base64Bytes_.data(), static_cast<qsizetype>(base64Bytes_.size()));
    base64Bytes_.clear();
    // A stream that ended before its run: the rest of the run is passed over.
    if (base64_ == Base64::Unpacking && (!base64Payload_ || !base64Payload_->Inflater.Running()))
        base64_ = Base64::Passing;
}
