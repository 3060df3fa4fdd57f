#include "tools/qrserve/SecretMatcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <tuple>

namespace {

// Words of a filter at the least, and bits per run: few positions of a file pass it by chance.
constexpr int kLeastFilterWordBits = 10;
constexpr size_t kFilterBitsPerRun = 16;
// Runs of a range of the set sorted by insertion at the most.
constexpr size_t kMostInserted = 64;
// Letters and digits of a markup tag passed over at the most: a longer "tag" is taken for text.
constexpr size_t kMostTagLetters = 256;
// Characters of a comment at the most: a longer "comment" (an opening never closed, a "/*" of a
// path) is taken for text from there.
constexpr qsizetype kMostCommentChars = 4096;
// Digits of a dump's offsets ("0000020", "0100000000" past 16 MiB): a number of as many is no
// byte or word. The most are fewer than the bytes kept of the pieces before.
constexpr qint64 kLeastOffsetDigits = 7;
constexpr qint64 kMostOffsetDigits = 12;
// Bytes of a piece whose forms are read before the next bytes: what a pass leaves in the
// processor's nearer caches for the next.
constexpr qsizetype kBlock = 16 << 10;
// Room of the text form: a block's characters, the run kept, and an escape's read again.
constexpr qsizetype kTextRoom = kBlock + 256;
// Runs of the text form hashed, and their filter words fetched, before they are looked up,
// when the filter is larger than the processor's nearer caches.
constexpr qsizetype kFetchBatch = 32;
constexpr size_t kCachedWords = 16 << 10;
// Bytes of a base64 text gathered before they are unpacked.
constexpr size_t kBase64Batch = 16 << 10;

// What each byte is to the forms read.
enum : unsigned char {
    kAlnum = 1,       // an ASCII letter or digit
    kDigit = 2,       // 0-9
    kIntroducer = 4,  // "\", "&", "%", "<", ">": an escape, markup or a comment may follow
    kHeaderEnd = 8,   // the last byte of a gzip or zlib header
    kBase64 = 16,     // a character of base64 or base64url
    kBlank = 32,      // a blank: space, tab, line end, form feed
    kHeadStart = 64,  // the first base64 character of a gzip or zlib header: "H4sI", "eJ"
    kSlash = 128      // "/": a comment may follow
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
    kinds['/'] = kSlash;
    for (const unsigned char c : {0x08, 0x01, 0x5e, 0x9c, 0xda})
        kinds[c] |= kHeaderEnd;
    for (size_t c = 0; c < 256; ++c) {
        if ((kinds[c] & kAlnum) != 0 || c == '+' || c == '/' || c == '-' || c == '_')
            kinds[c] |= kBase64;
    }
    for (const char c : {' ', '\t', '\n', '\r', '\f'})
        kinds[static_cast<unsigned char>(c)] |= kBlank;
    kinds['H'] |= kHeadStart;
    kinds['e'] |= kHeadStart;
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

// The value of a hex digit; 16 for any other character.
constexpr std::array<unsigned char, 256> kHexValues = [] {
    std::array<unsigned char, 256> values{};
    values.fill(16);
    for (int i = 0; i < 10; ++i)
        values[static_cast<size_t>('0' + i)] = static_cast<unsigned char>(i);
    for (int i = 0; i < 6; ++i) {
        values[static_cast<size_t>('a' + i)] = static_cast<unsigned char>(10 + i);
        values[static_cast<size_t>('A' + i)] = static_cast<unsigned char>(10 + i);
    }
    return values;
}();

bool hexDigit(unsigned char c) {
    return kHexValues[c] < 16;
}

// The value of an escape's digits (at most eight hex or nine decimal ones, as the reader takes).
std::uint32_t hexValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits)
        value = value * 16 + kHexValues[static_cast<unsigned char>(c)];
    return value;
}

std::uint32_t decimalValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

// Whether the plain characters of a piece stop at `at`, before `to`: at an escape's or markup's
// introducer, or at a "/" that may open a comment (before "*" or "/", or at the end, where what
// follows is not yet known). Any other "/" reads as the plain characters do.
inline bool stopsPlain(const unsigned char* piece, qsizetype at, qsizetype to) {
    const unsigned char kind = kKinds[piece[at]];
    if ((kind & (kIntroducer | kSlash)) == 0) [[likely]]
        return false;
    return (kind & kIntroducer) != 0 || at + 1 >= to || piece[at + 1] == '/' ||
           piece[at + 1] == '*';
}

// Where a comment's plain stretch stops: at an introducer, or a character that may close it, of
// a block comment ("*"), a line comment (a line's end) and a page's comment ("-").
constexpr std::array<std::array<bool, 256>, 3> kCommentStops = [] {
    std::array<std::array<bool, 256>, 3> stops{};
    const char* const closers[] = {"*", "\n\r", "-"};
    for (size_t kind = 0; kind < stops.size(); ++kind) {
        for (size_t c = 0; c < 256; ++c)
            stops[kind][c] = (kKinds[c] & kIntroducer) != 0;
        for (const char* c = closers[kind]; *c != 0; ++c)
            stops[kind][static_cast<unsigned char>(*c)] = true;
    }
    return stops;
}();

// Whether the text's last letter or digit after a stretch of plain characters comes after its
// last blank (`joinable` when the stretch holds neither).
bool joinableAfter(const unsigned char* begin, const unsigned char* end, bool joinable) {
    while (end != begin) {
        const unsigned char kind = kKinds[*--end];
        if ((kind & (kAlnum | kBlank)) != 0)
            return (kind & kAlnum) != 0;
    }
    return joinable;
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

std::uint64_t load64(const unsigned char* data) {
    std::uint64_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

std::uint32_t load32(const unsigned char* data) {
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Two words folded into one by the halves of their full product: every bit of each reaches
// every bit of the result. Each run is hashed alone, so that the runs of a piece are hashed
// side by side rather than one after another.
std::uint64_t folded(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(a ^ 0xa0761d6478bd642fULL) * (b ^ 0xe7037ed1a0b428dbULL);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The fingerprints of a run of bytes and of a run of the text form at `data`.
static_assert(SecretMatcher::kRawRun == 12 && SecretMatcher::kTextRun == 16);
inline std::uint64_t rawHash(const unsigned char* data) {
    return folded(load64(data), load32(data + 8));
}

inline std::uint64_t textHash(const unsigned char* data) {
    return folded(load64(data), load64(data + 8));
}

// Sixteen bytes compared at once, as the processor's vector instructions do (the compiler's
// vector types: no instruction set is named).
using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr qsizetype kLanes = 16;

Lanes lanesAt(const unsigned char* data) {
    Lanes lanes;
    std::memcpy(&lanes, data, sizeof lanes);
    return lanes;
}

// All ones in each lane that holds `c`, or less than `c`.
Lanes equal(Lanes lanes, unsigned char c) {
    return static_cast<Lanes>(lanes == c);
}

Lanes below(Lanes lanes, unsigned char c) {
    return static_cast<Lanes>(lanes < c);
}

bool anyLane(Lanes lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

}  // namespace

SecretMatcher::SecretMatcher(const std::vector<Secret>& secrets) {
    // No more runs of the written forms than their hex, base64 (three offsets), base32 (five)
    // and base64 of those hold: some 33 for each byte of the secrets.
    size_t bytes = 0;
    for (const Secret& secret : secrets)
        bytes += static_cast<size_t>(secret.Bytes.size());
    raw_.Added.reserve(bytes);
    text_.Added.reserve(bytes * 34);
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
    // Sorted where they were added, so that no more memory is filled than the hashes and their
    // secrets: placed by their first bits into ranges of a few, each range then sorted alone. A
    // run two forms share (base64 and base64url mostly do) is kept once.
    Hashes = std::move(Added);
    Added = {};
    const size_t count = Hashes.size();
    Secrets.resize(count);
    for (size_t from = 0; from < AddedFrom.size(); ++from) {
        const size_t end = from + 1 < AddedFrom.size() ? AddedFrom[from + 1].first : count;
        std::fill(Secrets.begin() + static_cast<std::ptrdiff_t>(AddedFrom[from].first),
                  Secrets.begin() + static_cast<std::ptrdiff_t>(end), AddedFrom[from].second);
    }
    AddedFrom = {};
    StartBits = 1;
    while (StartBits < 22 && (size_t{16} << StartBits) < count)
        ++StartBits;
    const int rangeShift = 64 - StartBits;
    const size_t ranges = size_t{1} << StartBits;
    Starts.assign(ranges + 1, 0);
    for (const std::uint64_t hash : Hashes)
        ++Starts[(hash >> rangeShift) + 1];
    for (size_t i = 1; i <= ranges; ++i)
        Starts[i] += Starts[i - 1];
    // Each run swapped into the next free place of its group until the place in hand holds one
    // of its own: first into groups by the first bits, then within each group into its ranges,
    // so that the places written to stay few enough for the caches.
    std::vector<quint32> next;
    const auto place = [this, &next](const quint32* starts, size_t groups, auto groupOf) {
        next.assign(starts, starts + groups);
        for (size_t group = 0; group < groups; ++group) {
            while (next[group] < starts[group + 1]) {
                const size_t at = next[group];
                const size_t home = groupOf(Hashes[at]);
                if (home == group) {
                    ++next[group];
                    continue;
                }
                const size_t to = next[home]++;
                std::swap(Hashes[at], Hashes[to]);
                std::swap(Secrets[at], Secrets[to]);
            }
        }
    };
    const int topBits = std::min(StartBits, 8);
    const size_t perTop = size_t{1} << (StartBits - topBits);
    std::vector<quint32> topStarts((size_t{1} << topBits) + 1);
    for (size_t top = 0; top < topStarts.size(); ++top)
        topStarts[top] = Starts[top * perTop];
    place(topStarts.data(), topStarts.size() - 1,
          [topBits](std::uint64_t hash) { return hash >> (64 - topBits); });
    if (perTop > 1) {
        for (size_t top = 0; top + 1 < topStarts.size(); ++top) {
            place(Starts.data() + top * perTop, perTop,
                  [rangeShift, top, perTop](std::uint64_t hash) {
                      return (hash >> rangeShift) - top * perTop;
                  });
        }
    }
    size_t kept = 0;
    for (size_t range = 0; range < ranges; ++range) {
        const size_t first = Starts[range];
        const size_t last = Starts[range + 1];
        Starts[range] = static_cast<quint32>(kept);
        // A range holds a few runs, sorted by insertion, by hash and then secret; one of many
        // (a run many secrets share) otherwise.
        if (last - first > kMostInserted) {
            std::vector<std::pair<std::uint64_t, qint32>> sorted;
            sorted.reserve(last - first);
            for (size_t i = first; i < last; ++i)
                sorted.emplace_back(Hashes[i], Secrets[i]);
            std::sort(sorted.begin(), sorted.end());
            for (size_t i = first; i < last; ++i)
                std::tie(Hashes[i], Secrets[i]) = sorted[i - first];
        }
        for (size_t i = first + 1; i < last; ++i) {
            const std::uint64_t hash = Hashes[i];
            const qint32 secret = Secrets[i];
            size_t j = i;
            for (; j > first &&
                   (Hashes[j - 1] > hash || (Hashes[j - 1] == hash && Secrets[j - 1] > secret));
                 --j) {
                Hashes[j] = Hashes[j - 1];
                Secrets[j] = Secrets[j - 1];
            }
            Hashes[j] = hash;
            Secrets[j] = secret;
        }
        for (size_t i = first; i < last; ++i) {
            if (i > first && Hashes[i] == Hashes[i - 1])
                continue;
            Hashes[kept] = Hashes[i];
            Secrets[kept] = Secrets[i];
            ++kept;
        }
    }
    Starts[ranges] = static_cast<quint32>(kept);
    Hashes.resize(kept);
    Secrets.resize(kept);
    // The filter, for the runs kept.
    int wordBits = kLeastFilterWordBits;
    while (wordBits < 24 && (size_t{64} << wordBits) < kept * kFilterBitsPerRun)
        ++wordBits;
    Shift = 64 - wordBits;
    Words.assign(size_t{1} << wordBits, 0);
    for (const std::uint64_t hash : Hashes)
        Words[hash >> Shift] |= bitsOf(hash);
}

qint32 SecretMatcher::Runs::Find(std::uint64_t hash) const {
    const size_t range = hash >> (64 - StartBits);
    const auto first = Hashes.begin() + Starts[range];
    const auto last = Hashes.begin() + Starts[range + 1];
    const auto found = std::lower_bound(first, last, hash);
    return found != last && *found == hash ? Secrets[static_cast<size_t>(found - Hashes.begin())]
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

void SecretMatcher::add(const std::string& form, bool textForm, qint32 secret) {
    const size_t run = textForm ? kTextRun : kRawRun;
    Runs& runs = textForm ? text_ : raw_;
    const auto* data = reinterpret_cast<const unsigned char*>(form.data());
    for (size_t at = 0; at + run <= form.size(); ++at)
        runs.Add(textForm ? textHash(data + at) : rawHash(data + at), secret);
}

// --- One content ---

SecretMatcher::Scan::Scan(const SecretMatcher& matcher, bool unpacks)
    : matcher_(matcher), unpacks_(unpacks) {}

SecretMatcher::Scan::~Scan() = default;

template <int Run>
std::uint64_t SecretMatcher::Scan::Ring<Run>::Hash() const {
    return folded(First, Second);
}

template <int Run>
void SecretMatcher::Scan::Ring<Run>::Push(const unsigned char* chars, qsizetype size) {
    if (size < Run) {
        for (qsizetype i = 0; i < size; ++i)
            Push(chars[i]);
        return;
    }
    First = load64(chars + size - Run);
    Second = Run == kTextRun ? load64(chars + size - 8) : load32(chars + size - 4);
    Count += static_cast<std::uint64_t>(size);
}

void SecretMatcher::Scan::Feed(const char* data, qsizetype size) {
    if (matcher_.Empty() || found_ >= 0 || size <= 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (!textForm_)
        textForm_.reset(new unsigned char[kTextRoom]);
    bytesTaken_ = 0;
    base64Taken_ = 0;
    // Streams under way take the piece's first bytes.
    if (bytePayload_ && bytePayload_->Inflater.Running())
        bytesTaken_ = bytesOn(bytes, size);
    if (base64Run_)
        base64Taken_ = base64On(bytes, size);
    // A block at a time, each form in a tight pass of its own over bytes the caches still hold.
    for (qsizetype from = 0; from < size && found_ < 0; from += kBlock) {
        const qsizetype to = std::min(size, from + kBlock);
        searchBytes(bytes, from, to);
        if (unpacks_ && found_ < 0)
            streamHeads(bytes, from, to, size);
        if (found_ < 0)
            listedNumbers(bytes, from, to);
        if (found_ < 0)
            readText(bytes, from, to);
        if (found_ < 0)
            searchText();
    }
    if (base64Run_ && found_ < 0)
        flushBase64();
    // The last bytes, for the runs and headers of the next piece that reach back into this one.
    if (size >= kTail) {
        std::memcpy(tail_.data(), bytes + size - kTail, kTail);
    } else {
        std::memmove(tail_.data(), tail_.data() + size, static_cast<size_t>(kTail - size));
        std::memcpy(tail_.data() + kTail - size, bytes, static_cast<size_t>(size));
    }
    fed_ += static_cast<std::uint64_t>(size);
}

void SecretMatcher::Scan::found(qint32 secret, Form form) {
    if (found_ < 0) {
        found_ = secret;
        form_ = form;
    }
}

QString SecretMatcher::Scan::Finish() {
    while (!escape_.Empty() && found_ < 0)
        escapeFailed();
    if (found_ < 0 && tag_ == Tag::Inside)
        tagWasText();
    if (found_ < 0 && comment_ >= Comment::Block)
        commentWasText();
    if (found_ < 0 && numberLength_ > 0) {
        // The content's end ends its last number as a blank would.
        static constexpr unsigned char kEnd = ' ';
        listedNumbers(&kEnd, 0, 1);
    }
    if (found_ < 0)
        searchText();
    if (found_ < 0 && base64Run_)
        flushBase64();
    if (bytePayload_)
        judge(*bytePayload_);
    for (const std::unique_ptr<Base64Stream>& stream : base64Streams_)
        judge(stream->Stream);
    if (found_ < 0)
        return {};
    static const QString kForms[] = {QStringLiteral(", in its bytes"),
                                     QStringLiteral(", written out"),
                                     QStringLiteral(", compressed")};
    return QStringLiteral("it holds ") + matcher_.names_[static_cast<size_t>(found_)] +
           kForms[static_cast<int>(form_)];
}

// Every run of kRawRun bytes that ends in the block: each hashed alone, from the bytes where
// they lie (or the last of the pieces before, for the first few).
void SecretMatcher::Scan::searchBytes(const unsigned char* piece, qsizetype from, qsizetype to) {
    const Runs& runs = matcher_.raw_;
    const std::uint64_t* const words = runs.Words.data();
    const int shift = runs.Shift;
    qsizetype at = from;
    for (; at < to && at < kRawRun - 1; ++at) {
        if (fed_ + static_cast<std::uint64_t>(at) + 1 < static_cast<std::uint64_t>(kRawRun))
            continue;
        std::array<unsigned char, kRawRun> run{};
        for (qsizetype k = 0; k < kRawRun; ++k)
            run[static_cast<size_t>(k)] = byteAt(piece, at - (kRawRun - 1) + k);
        const std::uint64_t hash = rawHash(run.data());
        if (runs.MayHold(hash)) {
            if (const qint32 secret = runs.Find(hash); secret >= 0)
                return found(secret, Form::Bytes);
        }
    }
    for (; at < to; ++at) {
        const std::uint64_t hash = rawHash(piece + at - (kRawRun - 1));
        const std::uint64_t bits = Runs::bitsOf(hash);
        if ((words[hash >> shift] & bits) == bits) [[unlikely]] {
            if (const qint32 secret = runs.Find(hash); secret >= 0)
                return found(secret, Form::Bytes);
        }
    }
}

// The headers of gzip and zlib streams among the bytes, and base64 runs that open with one:
// only a run's fourth character after "H" or "e" at its start is looked at further.
void SecretMatcher::Scan::streamHeads(const unsigned char* piece, qsizetype from, qsizetype to,
                                      qsizetype size) {
    // A byte before the content is no base64.
    const auto kindBefore = [this, piece](qsizetype at) -> unsigned char {
        return at >= 0 || static_cast<std::uint64_t>(-at) <= fed_ ? kKinds[byteAt(piece, at)] : 0;
    };
    const auto look = [this, piece, size](qsizetype at, bool runHead) {
        const unsigned char c = piece[at];
        if ((kKinds[c] & kHeaderEnd) != 0 && at >= bytesTaken_)
            byteHeader(c, piece, at, size);
        if (!runHead || at < base64Taken_ || found_ >= 0)
            return;
        std::uint32_t bits = 0;
        for (qsizetype back = 3; back >= 0; --back) {
            const unsigned char value = kBase64Values[byteAt(piece, at - back)];
            if (value == 64)
                return;
            bits = (bits << 6) | value;
        }
        base64Head(bits);
        if (base64Run_)
            base64Taken_ = at + 1 + base64On(piece + at + 1, size - at - 1);
    };
    qsizetype at = from;
    for (; at < to && at < 4 && found_ < 0; ++at) {
        const bool runHead =
            (kindBefore(at - 3) & kHeadStart) != 0 && (kindBefore(at - 4) & kBase64) == 0;
        look(at, runHead);
    }
    const auto scalar = [&look, piece](qsizetype at) {
        const bool runHead =
            ((kKinds[piece[at - 3]] & kHeadStart) != 0) & ((kKinds[piece[at - 4]] & kBase64) == 0);
        if (((kKinds[piece[at]] & kHeaderEnd) != 0) | runHead) [[unlikely]]
            look(at, runHead);
    };
    // Sixteen positions at a time: nearly all of them hold neither a header's last byte nor a
    // run's fourth character after "H" or "e".
    for (; at + kLanes <= to && found_ < 0; at += kLanes) {
        const Lanes bytes = lanesAt(piece + at);
        const Lanes first = lanesAt(piece + at - 3);
        const Lanes before = lanesAt(piece + at - 4);
        const Lanes headerEnds = equal(bytes, 0x01) | equal(bytes, 0x08) | equal(bytes, 0x5e) |
                                 equal(bytes, 0x9c) | equal(bytes, 0xda);
        const Lanes base64 = below(before - '0', 10) | below((before | 0x20) - 'a', 26) |
                             equal(before, '+') | equal(before, '/') | equal(before, '-') |
                             equal(before, '_');
        const Lanes runHeads = (equal(first, 'H') | equal(first, 'e')) & ~base64;
        // Positions a base64 run under way took open no other run: its words after blanks are
        // its own to look at.
        if (anyLane(at + kLanes <= base64Taken_ ? headerEnds : headerEnds | runHeads))
            [[unlikely]] {
            for (qsizetype lane = 0; lane < kLanes && found_ < 0; ++lane)
                scalar(at + lane);
        }
    }
    for (; at < to && found_ < 0; ++at)
        scalar(at);
}

// Numbers listed ("[143, 1, 254]", "0x8f, 0x01", "-113"), each of a byte's value, go to the
// form of numbers; a word or a larger number between them ends the list, but for a dump's
// offsets ("0000020" before the numbers of "od -tu1"). The same numbers are
// read as a dump's words too (listedWords).
void SecretMatcher::Scan::listedNumbers(const unsigned char* piece, qsizetype from, qsizetype to) {
    std::uint32_t number = number_;
    int digits = numberDigits_;
    bool hex = numberHex_;
    bool negative = numberNegative_;
    bool word = numberWord_;
    qint64 length = numberLength_;
    for (qsizetype at = from; at < to && found_ < 0; ++at) {
        const unsigned char c = piece[at];
        const unsigned char kind = kKinds[c];
        if ((kind & kAlnum) == 0) {
            if (length > 0) {
                // Only a word of 4 or 6 digits, or an offset's, ending in a hex digit may be a
                // dump's: any other ends its words.
                bool offset = false;
                if ((length == 4 || length == 6 ||
                     (length >= kLeastOffsetDigits && length <= kMostOffsetDigits)) &&
                    hexDigit(byteAt(piece, at - 1))) {
                    offset = listedWords(piece, at, length);
                } else {
                    octalWords_.Clear();
                    hexWords_.Clear();
                }
                if (!word && digits > 0 &&
                    (negative ? number >= 1 && number <= 128 : number <= 255)) {
                    numbers_.Push(static_cast<unsigned char>(negative ? 256 - number : number));
                    numbers_.Part();
                    search(numbers_);
                } else if (!offset) {
                    numbers_.Clear();
                }
                number = 0;
                digits = 0;
                hex = false;
                word = false;
                length = 0;
            }
            negative = c == '-';
            continue;
        }
        ++length;
        if (word)
            continue;
        if ((kind & kDigit) != 0 && !hex) {
            number = number * 10 + (c - '0');
            word = ++digits > 3;
        } else if (hex && hexDigit(c)) {
            number = number * 16 + kHexValues[c];
            word = ++digits > 2;
        } else if ((c == 'x' || c == 'X') && digits == 1 && number == 0 && !hex) {
            hex = true;
            digits = 0;
        } else {
            word = true;
        }
    }
    number_ = number;
    numberDigits_ = digits;
    numberHex_ = hex;
    numberNegative_ = negative;
    numberWord_ = word;
    numberLength_ = length;
}

// A number of a dump, its `length` letters and digits ending before `at` of the piece, read as
// the words od and hexdump print, two bytes each, the lower first (as the machines they run on
// hold them): six octal digits (od's own form), four hex digits ("od -x", hexdump's own). Whether
// it is the offset a dump's line opens with (seven hex digits or more, up to a dump's largest),
// passed over; any other number ends the words.
bool SecretMatcher::Scan::listedWords(const unsigned char* piece, qsizetype at, qint64 length) {
    // Its characters lie in the piece or the last bytes of those before (kTail of them).
    static_assert(kMostOffsetDigits <= kTail);
    std::array<unsigned char, kMostOffsetDigits> before{};
    const unsigned char* chars = piece + at - length;
    if (at < length) {
        for (qsizetype k = 0; k < length; ++k)
            before[static_cast<size_t>(k)] = byteAt(piece, at - length + k);
        chars = before.data();
    }
    const auto noWords = [this] {
        octalWords_.Clear();
        hexWords_.Clear();
        return false;
    };
    const auto word = [this](Ring<kRawRun>& ring, std::uint32_t value) {
        for (const std::uint32_t byte : {value & 0xff, (value >> 8) & 0xff}) {
            ring.Push(static_cast<unsigned char>(byte));
            ring.Part();
            search(ring);
        }
    };
    if (length == 4) {
        std::uint32_t hex = 0;
        for (qsizetype k = 0; k < 4; ++k) {
            const unsigned value = kHexValues[chars[k]];
            if (value >= 16)
                return noWords();
            hex = hex * 16 + value;
        }
        octalWords_.Clear();
        word(hexWords_, hex);
        return false;
    }
    if (length == 6) {
        std::uint32_t octal = 0;
        for (qsizetype k = 0; k < 6; ++k) {
            if (chars[k] < '0' || chars[k] > '7')
                return noWords();
            octal = octal * 8 + (chars[k] & 7U);
        }
        hexWords_.Clear();
        if (octal <= 0xffff)
            word(octalWords_, octal);
        else
            octalWords_.Clear();
        return false;
    }
    // An offset, of hex digits alone, leaves the words as they are.
    for (qsizetype k = 0; k < length; ++k) {
        if (!hexDigit(chars[k]))
            return noWords();
    }
    return true;
}

// The text, escapes decoded: plain stretches in a tight loop that only gathers the text's
// letters and digits (searched a block at a time by searchText) and keeps the other forms'
// last characters; escapes, tags and the characters near them one by one.
void SecretMatcher::Scan::readText(const unsigned char* piece, qsizetype from, qsizetype to) {
    qsizetype at = from;
    while (at < to && found_ < 0) {
        if (!stopsPlain(piece, at, to) && quiet()) {
            if (kTextRoom - textEnd_ <= to - at)
                searchText();
            unsigned char* const form = textForm_.get();
            unsigned char* out = form + textEnd_;
            const qsizetype start = at;
            for (; at < to; ++at) {
                const unsigned char c = piece[at];
                const unsigned char kind = kKinds[c];
                if ((kind & (kIntroducer | kSlash)) != 0 && stopsPlain(piece, at, to))
                    break;
                *out = kSmall[c];
                out += kind & kAlnum;
            }
            joinable_ = joinableAfter(piece + start, piece + at, joinable_);
            // The bytes with escapes decoded, and the text without tags, were the plain forms
            // over the stretch: their last characters are what it held.
            decoded_.Push(piece + start, at - start);
            bareOn(form + textEnd_, (out - form) - textEnd_);
            if (uncommentedApart_)
                uncommentedOn(form + textEnd_, out);
            textEnd_ = out - form;
            if (at > start)
                before_ = piece[at - 1];
            if (at == to)
                break;
        }
        if (comment_ >= Comment::Block &&
            (comment_ == Comment::Block || comment_ == Comment::Line ||
             comment_ == Comment::Markup) &&
            (kKinds[piece[at]] & kIntroducer) == 0 && quietBeside()) [[unlikely]] {
            if (const qsizetype taken = commentStretch(piece, at, to); taken > 0) {
                at += taken;
                continue;
            }
        }
        const unsigned char c = piece[at];
        const unsigned char kind = kKinds[c];
        if (escape_.Empty() && (c == '\\' || c == '&' || c == '%')) {
            if (const qsizetype taken = wholeEscape(piece, at, to); taken > 0) {
                at += taken;
                continue;
            }
        }
        ++at;
        if ((kind & kIntroducer) == 0 && escape_.Empty() && tag_ != Tag::Opened)
            plain(c, kind);
        else
            text(c);
    }
}

// The plain characters of a comment from `at`, in a tight loop as those outside one: up to the
// next that may close it or the longest comment's end. How many it took.
qsizetype SecretMatcher::Scan::commentStretch(const unsigned char* piece, qsizetype at,
                                              qsizetype to) {
    // A line comment's first character is looked at alone ("//*").
    if (comment_ == Comment::Line && commentLength_ == 0)
        return 0;
    const qsizetype end = std::min(to, at + (kMostCommentChars - commentLength_));
    if (kTextRoom - textEnd_ <= end - at)
        searchText();
    unsigned char* const form = textForm_.get();
    unsigned char* out = form + textEnd_;
    const std::array<bool, 256>& stops = kCommentStops[comment_ == Comment::Block  ? 0
                                                       : comment_ == Comment::Line ? 1
                                                                                   : 2];
    qsizetype i = at;
    for (; i < end; ++i) {
        const unsigned char c = piece[i];
        if (stops[c])
            break;
        *out = kSmall[c];
        out += kKinds[c] & kAlnum;
    }
    if (i == at)
        return 0;
    joinable_ = joinableAfter(piece + at, piece + i, joinable_);
    // The comment's letters are the text's and the text's without tags, not yet the text's
    // without comments.
    const qsizetype letters = (out - form) - textEnd_;
    decoded_.Push(piece + at, i - at);
    bareOn(form + textEnd_, letters);
    commentLetters_.append(reinterpret_cast<const char*>(form + textEnd_),
                           static_cast<size_t>(letters));
    textEnd_ = out - form;
    commentLength_ += i - at;
    before_ = piece[i - 1];
    return i - at;
}

// An escape of a common shape that lies whole before `to`, read at once as the reader below
// would read it byte by byte: how many bytes it took, the character that ended it (read again)
// left out; 0 to have the reader read it.
qsizetype SecretMatcher::Scan::wholeEscape(const unsigned char* piece, qsizetype at, qsizetype to) {
    if (to - at < 3)
        return 0;
    const unsigned char introducer = piece[at];
    const unsigned char second = piece[at + 1];
    const auto done = [this](std::uint32_t code) {
        decoded(code, true);
        textChar(code, true);
    };
    // The value of the digits from `first` to `end` of the escape.
    const auto valueOf = [piece, at](qsizetype first, qsizetype end, std::uint32_t base) {
        std::uint32_t value = 0;
        for (qsizetype i = at + first; i < at + end; ++i)
            value = value * base + kHexValues[piece[i]];
        return value;
    };
    if (introducer == '%') {
        if (!hexDigit(second) || !hexDigit(piece[at + 2]))
            return 0;
        done(valueOf(1, 3, 16));
        return 3;
    }
    if (introducer == '&') {
        if (second != '#') {
            if ((kKinds[second] & kAlnum) == 0 || (kKinds[second] & kDigit) != 0)
                return 0;
            // A named entity, to its ";": none stands for a letter or digit of ASCII.
            for (qsizetype i = at + 2; i < to; ++i) {
                if (piece[i] == ';')
                    return i + 1 - at;
                if ((kKinds[piece[i]] & kAlnum) == 0 || i + 1 - at > 33)
                    return 0;
            }
            return 0;
        }
        const bool hex = piece[at + 2] == 'x' || piece[at + 2] == 'X';
        const qsizetype first = hex ? 3 : 2;
        qsizetype end = first;
        while (at + end < to && end - first < 7 &&
               (hex ? hexDigit(piece[at + end]) : (kKinds[piece[at + end]] & kDigit) != 0))
            ++end;
        if (at + end >= to || end == first)
            return 0;
        done(valueOf(first, end, hex ? 16 : 10));
        return piece[at + end] == ';' ? end + 1 : end;
    }
    // A backslash.
    if (second == '\\')
        return 0;
    if (second == 'u' || second == 'x') {
        const qsizetype end = second == 'u' ? 6 : 4;
        if (at + end > to || (second == 'u' && piece[at + 2] == '{'))
            return 0;
        for (qsizetype i = 2; i < end; ++i) {
            if (!hexDigit(piece[at + i]))
                return 0;
        }
        done(valueOf(2, end, 16));
        return end;
    }
    if (hexDigit(second)) {
        // CSS: up to six hex digits; one blank after them is the escape's.
        qsizetype end = 2;
        while (at + end < to && end < 7 && hexDigit(piece[at + end]))
            ++end;
        if (at + end >= to)
            return 0;
        done(valueOf(1, end, 16));
        return (kKinds[piece[at + end]] & kBlank) != 0 ? end + 1 : end;
    }
    if (second == '\n' || second == '\r')
        return 2;
    if (second == 'n' || second == 't' || second == 'r' || second == 'v') {
        decoded(second == 'n' ? '\n' : second == 't' ? '\t' : second == 'r' ? '\r' : '\v', true);
        return 2;
    }
    done(second);
    return 2;
}

// A character that is no escape's nor markup's, where the text is not quiet.
void SecretMatcher::Scan::plain(unsigned char c, unsigned char kind) {
    decoded_.Push(c);
    if (decoded_.Apart())
        search(decoded_);
    commentChar(c, false);
    if ((kind & kAlnum) != 0) {
        letter(kSmall[c]);
    } else if (tag_ == Tag::Outside && (kind & kBlank) != 0) {
        joinable_ = false;
        tagJoins_ = false;
    }
}

// Every run of kTextRun characters of the text form read since the last search; the last
// characters are kept for the runs that end further on.
void SecretMatcher::Scan::searchText() {
    if (!textForm_)
        return;
    const Runs& runs = matcher_.text_;
    const std::uint64_t* const words = runs.Words.data();
    const int shift = runs.Shift;
    unsigned char* const form = textForm_.get();
    const qsizetype end = textEnd_;
    qsizetype at = kTextRun - 1;
    const auto look = [this, &runs, words, shift](std::uint64_t hash) {
        const std::uint64_t bits = Runs::bitsOf(hash);
        if ((words[hash >> shift] & bits) == bits) [[unlikely]] {
            if (const qint32 secret = runs.Find(hash); secret >= 0)
                found(secret, Form::Written);
        }
    };
    // A filter larger than the nearer caches: the words of a batch of runs are asked for
    // together, before any is read.
    if (runs.Words.size() > kCachedWords) {
        std::array<std::uint64_t, kFetchBatch> hashes{};
        for (; at + kFetchBatch <= end && found_ < 0; at += kFetchBatch) {
            for (qsizetype k = 0; k < kFetchBatch; ++k) {
                const std::uint64_t hash = textHash(form + at + k - (kTextRun - 1));
                hashes[static_cast<size_t>(k)] = hash;
                __builtin_prefetch(words + (hash >> shift));
            }
            for (const std::uint64_t hash : hashes)
                look(hash);
        }
    }
    for (; at < end && found_ < 0; ++at)
        look(textHash(form + at - (kTextRun - 1)));
    if (end > kTextRun - 1) {
        std::memmove(form, form + end - (kTextRun - 1), kTextRun - 1);
        textDropped_ += static_cast<std::uint64_t>(end - (kTextRun - 1));
        textEnd_ = kTextRun - 1;
    }
}

template <int Run>
void SecretMatcher::Scan::search(const Ring<Run>& ring) {
    if (!ring.Searched())
        return;
    const Runs& runs = Run == kTextRun ? matcher_.text_ : matcher_.raw_;
    const std::uint64_t hash = ring.Hash();
    if (!runs.MayHold(hash))
        return;
    const qint32 secret = runs.Find(hash);
    if (secret >= 0)
        found(secret, Form::Written);
}

inline void SecretMatcher::Scan::bareLetter(unsigned char c) {
    if (tag_ == Tag::Opened) {
        // "<" and a digit open no tag.
        if (std::isalpha(c) == 0) {
            tag_ = Tag::Outside;
        } else {
            tag_ = Tag::Inside;
            tagLetters_.clear();
        }
    }
    if (tag_ == Tag::Outside) {
        if (tagJoins_) {
            bare_.Part();
            tagJoins_ = false;
        }
        joinable_ = true;
        bare_.Push(c);
        if (bare_.Apart())
            search(bare_);
        return;
    }
    tagLetters_.push_back(static_cast<char>(c));
    if (tagLetters_.size() > kMostTagLetters)
        tagWasText();
}

// A letter or digit of the text, small: to the text, to the text without comments unless it is
// a comment's, and to the text without tags unless it is a tag's.
void SecretMatcher::Scan::letter(unsigned char c) {
    if (textEnd_ == kTextRoom)
        searchText();
    textForm_[static_cast<size_t>(textEnd_++)] = c;
    if (comment_ >= Comment::Block) {
        commentLetters_.push_back(static_cast<char>(c));
    } else if (uncommentedApart_) {
        uncommented_.Push(c);
        search(uncommented_);
        uncommentedApart_ = uncommented_.Apart();
    }
    bareLetter(c);
}

// What was taken for a tag is none: its letters are text.
void SecretMatcher::Scan::tagWasText() {
    tag_ = Tag::Outside;
    tagJoins_ = false;
    for (const char t : tagLetters_) {
        bare_.Push(static_cast<unsigned char>(t));
        search(bare_);
    }
    joinable_ = !tagLetters_.empty();
    tagLetters_.clear();
}

// Comments are told by their marks alone, wherever they stand (in a string too): "/*" to "*/",
// "//" to the line's end (not after ":", as in a link; "//*" is "/" and "/*"), "<!--" to "-->".
// A mark is written as it is: a character an escape stands for ("\/", "%2F") is the string's,
// and neither opens nor closes one. Each closed parts the text without comments from the text;
// one of more than kMostCommentChars characters, or not closed by the content's end, was none.
void SecretMatcher::Scan::commentMark(std::uint32_t code) {
    const std::uint32_t before = before_;
    before_ = code;
    if (comment_ >= Comment::Block) {
        bool closed = false;
        switch (comment_) {
            case Comment::Block:
                if (code == '*')
                    comment_ = Comment::BlockStar;
                break;
            case Comment::BlockStar:
                closed = code == '/';
                if (code != '*')
                    comment_ = Comment::Block;
                break;
            case Comment::Line:
                closed = code == '\n' || code == '\r';
                if (code == '*' && commentLength_ == 0)
                    comment_ = Comment::Block;
                break;
            case Comment::Markup:
                if (code == '-')
                    comment_ = Comment::MarkupDash;
                break;
            case Comment::MarkupDash:
                comment_ = code == '-' ? Comment::MarkupDashes : Comment::Markup;
                break;
            default:
                closed = code == '>';
                if (code != '-')
                    comment_ = Comment::Markup;
                break;
        }
        if (closed) {
            comment_ = Comment::None;
            commentLetters_.clear();
            uncommented_.Part();
            uncommentedApart_ = uncommented_.Apart();
        } else if (++commentLength_ > kMostCommentChars) {
            commentWasText();
        }
        return;
    }
    Comment next = Comment::None;
    switch (comment_) {
        case Comment::Slash:
            if (code == '*')
                next = Comment::Block;
            else if (code == '/' && !slashAfterColon_)
                next = Comment::Line;
            break;
        case Comment::Angle:
            if (code == '!')
                next = Comment::Bang;
            break;
        case Comment::Bang:
            if (code == '-')
                next = Comment::BangDash;
            break;
        case Comment::BangDash:
            if (code == '-')
                next = Comment::Markup;
            break;
        default:
            break;
    }
    if (next != Comment::None) {
        if (next >= Comment::Block)
            commentOpened();
        comment_ = next;
        commentLength_ = 0;
        commentLetters_.clear();
        return;
    }
    // No comment is opening: this character may begin one.
    comment_ = code == '/' ? Comment::Slash : code == '<' ? Comment::Angle : Comment::None;
    slashAfterColon_ = before == ':';
}

// A comment opens: the text without comments, read as the text so far, is made of the text's
// last characters (all a run over the comment takes of them).
void SecretMatcher::Scan::commentOpened() {
    if (uncommentedApart_)
        return;
    uncommentedApart_ = true;
    const qsizetype kept = std::min<qsizetype>(textEnd_, kTextRun);
    uncommented_.Load(textForm_.get() + textEnd_ - kept, kept,
                      textDropped_ + static_cast<std::uint64_t>(textEnd_));
}

// Letters of the text after a comment's close, searched in the text without comments for as long
// as its runs may differ from the text's.
void SecretMatcher::Scan::uncommentedOn(const unsigned char* letters, const unsigned char* end) {
    for (; letters < end && uncommentedApart_ && found_ < 0; ++letters) {
        uncommented_.Push(*letters);
        search(uncommented_);
        uncommentedApart_ = uncommented_.Apart();
    }
}

// Letters of a plain stretch to the text without tags: each searched while its runs may differ
// from the text's (after a tag passed over), the rest at once.
void SecretMatcher::Scan::bareOn(const unsigned char* letters, qsizetype count) {
    qsizetype i = 0;
    for (; i < count && bare_.Apart() && found_ < 0; ++i) {
        bare_.Push(letters[i]);
        search(bare_);
    }
    bare_.Push(letters + i, count - i);
}

// What was taken for a comment is none: its letters are text.
void SecretMatcher::Scan::commentWasText() {
    comment_ = Comment::None;
    for (const char t : commentLetters_) {
        uncommented_.Push(static_cast<unsigned char>(t));
        search(uncommented_);
    }
    commentLetters_.clear();
    uncommentedApart_ = uncommented_.Apart();
}

// A character of the text as it reads, escapes decoded: markup, or a letter or digit.
void SecretMatcher::Scan::textChar(std::uint32_t code, bool escaped) {
    commentChar(code, escaped);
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
        search(decoded_);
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
        search(decoded_);
    }
}

// Escapes are read as every one of the common writers writes them: "\u0024", "\u{24}", "\x24",
// "\$" (JSON, JavaScript; a run of backslashes as one, for text escaped twice), "\24 " (CSS),
// "&#36;", "&#x24;", "&dollar;" (HTML), "%24" (URLs). What one decodes to goes to the bytes with
// escapes decoded, and to the text when it is a letter or a digit; an escape that does not
// complete is read as plain characters.
void SecretMatcher::Scan::text(unsigned char c) {
    if (escape_.Empty()) {
        if (c == '\\' || c == '&' || c == '%') {
            escape_.Push(static_cast<char>(c));
        } else {
            decoded(c, false);
            textChar(c, false);
        }
        return;
    }
    escape_.Push(static_cast<char>(c));
    const std::string_view e = escape_.View();
    const char kind = e[0];
    const size_t length = e.size();
    const auto done = [this](std::uint32_t code) {
        escape_.Length = 0;
        decoded(code, true);
        textChar(code, true);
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
                escape_.Length = 0;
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
        const std::string_view digits = e.substr(first, length - 1 - first);
        const std::uint32_t code = hex ? hexValue(digits) : decimalValue(digits);
        done(code);
        if (c != ';')
            text(c);
        return;
    }
    // A backslash.
    if (length == 2) {
        if (c == '\\') {
            --escape_.Length;
        } else if (c == 'u' || c == 'x' || hexDigit(c)) {
            // More to come.
        } else if (c == '\n' || c == '\r') {
            // A line continued.
            escape_.Length = 0;
        } else if (c == 'n' || c == 't' || c == 'r' || c == 'v') {
            escape_.Length = 0;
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
    const Escape failed = escape_;
    escape_.Length = 0;
    const auto introducer = static_cast<unsigned char>(failed.Bytes[0]);
    decoded(introducer, false);
    textChar(introducer, false);
    for (const char c : failed.View().substr(1))
        text(static_cast<unsigned char>(c));
}

// --- Compressed streams ---

// A stream opens in `payload`; its inflater is set up unless `inflate` is false (its head is read
// first).
bool SecretMatcher::Scan::startPayload(Payload& payload, bool inflate) {
    if (unpackBudget_ <= 0)
        return false;
    // A stream left unfinished (a base64 run that ended before it) is judged on what it gave.
    if (payload.Inflater.Running())
        judge(payload);
    payload.Reading = false;
    payload.HeldBytes = 0;
    return !inflate || payload.Inflater.Start();
}

// A stream's scan, when it read the stream, gives its verdict.
void SecretMatcher::Scan::judge(Payload& payload) {
    if (found_ < 0 && payload.Reading && !payload.Inner->Finish().isEmpty())
        found(payload.Inner->found_, Form::Compressed);
}

qsizetype SecretMatcher::Scan::unpack(Payload& payload, const char* data, qsizetype size) {
    const qsizetype taken = payload.Inflater.Feed(
        data, size, unpackBudget_,
        [this, &payload](const char* out, qsizetype n) { return unpacked(payload, out, n); });
    if (!payload.Inflater.Running())
        judge(payload);
    return taken;
}

// `size` bytes more the stream gave, to its scan; whether more are wanted.
bool SecretMatcher::Scan::unpacked(Payload& payload, const char* data, qsizetype size) {
    if (!payload.Reading) {
        const auto held = static_cast<size_t>(payload.HeldBytes);
        if (payload.HeldBytes + size < kRawRun) {
            std::memcpy(payload.Held.data() + held, data, static_cast<size_t>(size));
            payload.HeldBytes += size;
            return true;
        }
        // A stream's content is read on its own: what came before it says nothing of it. The
        // last stream's scan is made new in its place, keeping the room of its text form.
        if (!payload.Inner) {
            payload.Inner = std::make_unique<Scan>(matcher_, false);
        } else {
            Scan* const inner = payload.Inner.get();
            std::unique_ptr<unsigned char[]> room = std::move(inner->textForm_);
            std::destroy_at(inner);
            std::construct_at(inner, matcher_, false);
            inner->textForm_ = std::move(room);
        }
        payload.Reading = true;
        payload.Inner->Feed(payload.Held.data(), payload.HeldBytes);
    }
    payload.Inner->Feed(data, size);
    return payload.Inner->found_ < 0;
}

// A gzip (1f 8b 08) or zlib (78 01, 78 5e, 78 9c, 78 da) header among the bytes opens a stream,
// unpacked to its end or damage, one at a time; `c` is the header's last byte, already in the
// run of bytes, at `at` of the piece. A PNG's own image data ("IDAT" before the header) is a
// picture's, not a payload.
void SecretMatcher::Scan::byteHeader(unsigned char c, const unsigned char* piece, qsizetype at,
                                     qsizetype size) {
    const auto before = [this, piece, at](qsizetype back) -> int {
        const qsizetype where = at - back;
        return where >= 0 || static_cast<std::uint64_t>(-where) <= fed_ ? byteAt(piece, where)
                                                                        : 0x100;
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
    if (length == 0)
        return;
    if (!bytePayload_)
        bytePayload_ = std::make_unique<Payload>();
    if (!startPayload(*bytePayload_))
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

// A run of base64 (over lines) opens a gzip or zlib stream ("H4sI", "eJ…", "eN…", "eF…",
// "eAE…") at its start, and may open another after any blank or line's end in it (a compressed
// copy after a harmless one, or after a word that opens like one): `head`, the bits of the four
// characters there, is looked at for one. Each stream opened is unpacked, on its own, from its
// first character to its end, its damage or the run's end.
void SecretMatcher::Scan::base64Head(std::uint32_t head) {
    head &= 0xffffff;
    const bool gzip = head == 0x1f8b08;
    const bool zlib = (head >> 16) == 0x78 && zlibFlags((head >> 8) & 0xff);
    if (!gzip && !zlib)
        return;
    if (!base64Run_) {
        // The run opens: its first characters are the head's.
        base64Count_ = 0;
        base64Due_ = std::numeric_limits<std::uint64_t>::max();
        base64Inflating_ = false;
        for (const int shift : {18, 12, 6, 0})
            base64Values_[base64Count_++] = static_cast<unsigned char>((head >> shift) & 63);
    }
    const auto idle = [this]() -> Base64Stream* {
        for (const std::unique_ptr<Base64Stream>& stream : base64Streams_) {
            if (!stream->Live)
                return stream.get();
        }
        if (base64Streams_.size() < kMostBase64Streams)
            return base64Streams_.emplace_back(std::make_unique<Base64Stream>()).get();
        return nullptr;
    };
    Base64Stream* stream = idle();
    if (stream == nullptr) {
        // Those done by now make room: the heads read so far that turn out damaged, and the
        // streams inflated.
        probeHeads(false);
        flushBase64();
        stream = idle();
    }
    if (stream == nullptr || found_ >= 0 || !startPayload(stream->Stream, false))
        return;
    stream->Live = true;
    stream->Probing = true;
    stream->From = base64Count_ - 4;
    stream->Counted = 0;
    stream->Bits = 0;
    stream->BitCount = 0;
    stream->HeadBytes = 0;
    stream->Place = {};
    base64Run_ = true;
    base64SinceBlank_ = 4;
    base64Due_ = std::min(base64Due_, stream->From + kMostProbedChars);
}

// Reads on a base64 run under way in `size` characters, unpacking its streams; how many
// characters the run took.
qsizetype SecretMatcher::Scan::base64On(const unsigned char* data, qsizetype size) {
    for (qsizetype i = 0; i < size && found_ < 0; ++i) {
        const unsigned char c = data[i];
        const unsigned char value = kBase64Values[c];
        if (value == 64) {
            if (blank(c)) {
                base64SinceBlank_ = 0;
                base64HeadBits_ = 0;
                continue;
            }
            endBase64Run();
            return i;
        }
        base64Values_[base64Count_++ % kBase64Kept] = value;
        if (base64Inflating_) {
            for (const std::unique_ptr<Base64Stream>& stream : base64Streams_) {
                if (!stream->Live || stream->Probing)
                    continue;
                stream->Bits = (stream->Bits << 6) | value;
                stream->BitCount += 6;
                if (stream->BitCount >= 8) {
                    stream->BitCount -= 8;
                    stream->Bytes.push_back(static_cast<char>(stream->Bits >> stream->BitCount));
                    if (stream->Bytes.size() >= kBase64Batch)
                        flushBase64(*stream);
                }
            }
        }
        if (base64Count_ >= base64Due_) [[unlikely]]
            probeHeads(true);
        if (base64SinceBlank_ < 4) {
            base64HeadBits_ = (base64HeadBits_ << 6) | value;
            if (++base64SinceBlank_ == 4)
                base64Head(base64HeadBits_);
        }
    }
    return size;
}

void SecretMatcher::Scan::flushBase64(Base64Stream& stream) {
    if (stream.Probing) {
        if (stream.Live && found_ < 0)
            probe(stream);
        if (stream.Probing)
            return;
    }
    if (stream.Live && !stream.Bytes.empty() && found_ < 0)
        unpack(stream.Stream, stream.Bytes.data(), static_cast<qsizetype>(stream.Bytes.size()));
    stream.Bytes.clear();
    if (!stream.Stream.Inflater.Running())
        stream.Live = false;
}

// The head of a stream not yet inflated, read from the run's characters as zlib would read its
// bytes now: damaged, the stream is done; cut short, it waits for more (up to kMostProbedChars);
// anything else is zlib's from its first byte.
void SecretMatcher::Scan::probe(Base64Stream& stream) {
    // The characters read since, to bytes.
    const std::uint64_t chars = base64Count_ - stream.From;
    for (std::uint64_t k = stream.From + (stream.HeadBytes * 8 + stream.BitCount) / 6;
         k < base64Count_; ++k) {
        stream.Bits = (stream.Bits << 6) | base64Values_[k % kBase64Kept];
        stream.BitCount += 6;
        if (stream.BitCount >= 8) {
            stream.BitCount -= 8;
            stream.Head[static_cast<size_t>(stream.HeadBytes++)] =
                static_cast<unsigned char>(stream.Bits >> stream.BitCount);
        }
    }
    StreamHead::Verdict verdict =
        StreamHead::Read(stream.Head.data(), stream.HeadBytes, kRawRun, stream.Place);
    const qsizetype made = stream.Place.Made;
    if (verdict == StreamHead::Verdict::Short && chars >= kMostProbedChars)
        verdict = StreamHead::Verdict::Open;
    if (verdict == StreamHead::Verdict::Open) {
        // zlib gives the bytes counted again, and the characters to come.
        unpackBudget_ += stream.Counted;
        stream.Probing = false;
        stream.Bytes.assign(reinterpret_cast<const char*>(stream.Head.data()),
                            static_cast<size_t>(stream.HeadBytes));
        base64Inflating_ = true;
        if (!stream.Stream.Inflater.Start())
            stream.Live = false;
        return;
    }
    // What zlib would have given by now, within the budget: the stream is done once the budget
    // is spent, as zlib's would be.
    const qint64 more = made - stream.Counted;
    stream.Counted = made;
    if (more >= unpackBudget_) {
        unpackBudget_ = 0;
        verdict = StreamHead::Verdict::Damaged;
    } else {
        unpackBudget_ -= more;
    }
    if (verdict == StreamHead::Verdict::Damaged) {
        stream.Probing = false;
        stream.Live = false;
    }
}

// Reads the heads of the run's streams not yet inflated: all of them, or (`due`) those read long
// enough to be given to zlib.
void SecretMatcher::Scan::probeHeads(bool due) {
    base64Due_ = std::numeric_limits<std::uint64_t>::max();
    for (const std::unique_ptr<Base64Stream>& stream : base64Streams_) {
        if (!stream->Live || !stream->Probing)
            continue;
        if (found_ < 0 && (!due || base64Count_ - stream->From >= kMostProbedChars))
            probe(*stream);
        if (stream->Live && stream->Probing)
            base64Due_ = std::min(base64Due_, stream->From + kMostProbedChars);
    }
}

void SecretMatcher::Scan::flushBase64() {
    for (const std::unique_ptr<Base64Stream>& stream : base64Streams_)
        flushBase64(*stream);
}

// The run's end ends its streams: one cut short is judged on what it gave.
void SecretMatcher::Scan::endBase64Run() {
    flushBase64();
    for (const std::unique_ptr<Base64Stream>& stream : base64Streams_) {
        if (!stream->Live)
            continue;
        stream->Live = false;
        judge(stream->Stream);
    }
    base64Run_ = false;
    base64Inflating_ = false;
}
