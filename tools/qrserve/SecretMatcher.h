#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qrserve/StreamHead.h"
#include "tools/qrserve/StreamInflater.h"

// Finds the server's secrets in a file's content, in the forms a copy of them takes, each one
// step of a browser, a script or a shell away from the secret: their bytes, hex (either case,
// any separators), base64 and base64url (at any offset of a longer encoding), base32, each also
// escaped in JSON, JavaScript, CSS, HTML or a URL and split across lines, strings, comments or
// markup, and their hex or base64 encoded once more in base64 (a copy of a file encoded whole);
// their bytes written as escapes ("\x8f", "\u008f", "%8F", "&#143;"), as a list of numbers
// ("[143, 1, 254]", "0x8f, 0x01") or as the two-byte words a dump prints ("041101 042103"); and
// any of these in a zlib or gzip stream, as bytes (after a picture's last chunk) or in base64 (a
// compressed copy written as text, after a blank or a line's end in a longer run too), unpacked
// within a budget. Only secrets of random bytes are given (a key, a hash and its salt, an
// enciphered credential): what is searched for is any run of kRawRun of their bytes, or of kTextRun
// letters and digits of their written forms, which no ordinary file holds by chance.
//
// The content is read once, a block at a time, in several forms: its bytes as they are; its
// text with escapes decoded, every character but ASCII letters and digits dropped and letters
// made small, the same without markup tags, and the same without comments; its bytes with escapes
// decoded; the numbers it lists, and the words of a dump. Each is searched with a hash over a set
// of every run of the secrets' forms, each run of the bytes and of the text hashed alone where it
// lies, the other forms only near a tag, a comment, an escape or a number: the cost is linear in
// the content's size, whatever it holds, and barely grows with the number of secrets. A compressed
// stream is unpacked one level, never a stream within it.
class SecretMatcher final {
public:
    struct Secret {
        QByteArray Bytes;  // at least kLeastBytes
        QString What;      // for the operator's log, never the secret itself
    };
    static constexpr qsizetype kLeastBytes = 12;
    static constexpr int kRawRun = 12;
    static constexpr int kTextRun = 16;
    // What the compressed streams of one content may unpack to, all told.
    static constexpr qint64 kMostUnpacked = qint64{64} << 20;

    explicit SecretMatcher(const std::vector<Secret>& secrets);
    bool Empty() const { return names_.empty(); }

    // One content read piece by piece.
    class Scan final {
    public:
        explicit Scan(const SecretMatcher& matcher, bool unpacks = true);
        ~Scan();
        Scan(const Scan&) = delete;
        Scan& operator=(const Scan&) = delete;
        void Feed(const char* data, qsizetype size);
        // The secret the content holds ("it holds the credential key, written out"); "" when
        // none.
        QString Finish();

    private:
        enum class Form { Bytes, Written, Compressed };
        // The last characters of a form searched only now and then, hashed when searched: the
        // run's characters, oldest first, as the bytes of two words (a run of kRawRun in the
        // first and the low half of the second).
        template <int Run>
        struct Ring {
            static_assert(Run == kRawRun || Run == kTextRun);
            std::uint64_t First = 0;
            std::uint64_t Second = 0;
            std::uint64_t Count = 0;   // characters pushed
            std::uint64_t Parted = 0;  // the count when the form last parted from the plain one
            void Push(unsigned char c) {
                First = First >> 8 | Second << 56;
                Second = Second >> 8 | std::uint64_t{c} << (8 * (Run - 9));
                ++Count;
            }
            // `size` characters pushed at once.
            void Push(const unsigned char* chars, qsizetype size);
            void Part() { Parted = Count; }
            // Its last characters made `chars`, as a form read alike so far, `count` pushed
            // all told; never parted.
            void Load(const unsigned char* chars, qsizetype size, std::uint64_t count) {
                Push(chars, size);
                Count = count;
                Parted = 0;
            }
            void Clear() { Count = Parted = 0; }
            // Whether a run that ends now or among the next characters may differ from the plain
            // form's (a form never parted reads as the plain one): also while fewer than a run
            // have been pushed, so that the runs still to come over the part are searched.
            bool Apart() const {
                return Parted != 0 && Count - Parted <= static_cast<std::uint64_t>(Run);
            }
            bool Whole() const { return Count >= static_cast<std::uint64_t>(Run); }
            // Apart() and Whole() at once: a run that ends now is whole and may differ from the
            // plain form's (Count - Run wraps past any count while fewer than a run are in).
            bool Searched() const {
                return Parted != 0 && Count - static_cast<std::uint64_t>(Run) <= Parted;
            }
            std::uint64_t Hash() const;
        };
        // Characters of a stream's head in base64 read without an inflater at the most (some
        // 64 bytes): a head still undecided then is zlib's.
        static constexpr std::uint64_t kMostProbedChars = 86;
        // A compressed stream being unpacked, and the scan of what it unpacks to: made (or made
        // new) only once the stream has given a run's bytes, held until then, as one that gives
        // fewer holds nothing (nearly every word that only opens like a stream is damaged within
        // a few bytes).
        struct Payload {
            StreamInflater Inflater;
            std::unique_ptr<Scan> Inner;
            bool Reading = false;  // Inner reads this stream
            std::array<char, kRawRun> Held{};
            qsizetype HeldBytes = 0;
        };
        // A stream written in base64: its characters' bits not yet a byte, and the bytes not yet
        // unpacked.
        struct Base64Stream {
            Payload Stream;
            bool Live = false;  // opened in the run being read, and not done
            // Its head read by StreamHead from the run's last characters, from the `From`th on,
            // before an inflater is set up; what it gave so far is counted against the budget
            // as zlib's would be.
            bool Probing = false;
            std::uint64_t From = 0;
            qsizetype Counted = 0;
            std::array<unsigned char, kMostProbedChars * 3 / 4 + 1> Head{};  // its bytes so far
            qsizetype HeadBytes = 0;
            StreamHead::Place Place;
            std::uint32_t Bits = 0;
            int BitCount = 0;
            std::string Bytes;
        };

        // The forms of one block of a piece, each read in a pass of its own: its bytes; the
        // numbers it lists and the compressed streams it opens; its text.
        void searchBytes(const unsigned char* piece, qsizetype from, qsizetype to);
        void listedNumbers(const unsigned char* piece, qsizetype from, qsizetype to);
        void streamHeads(const unsigned char* piece, qsizetype from, qsizetype to, qsizetype size);
        void readText(const unsigned char* piece, qsizetype from, qsizetype to);
        void searchText();
        // The byte `at` of the piece being read, or of the pieces before it when `at` < 0.
        unsigned char byteAt(const unsigned char* piece, qsizetype at) const {
            return at >= 0 ? piece[at] : tail_[static_cast<size_t>(at + kTail)];
        }
        // Whether the text is read as plain characters: no escape, tag, comment or parted form
        // under way but the texts without comments and without tags (given the stretch's
        // letters at its end).
        bool quiet() const { return quietBeside() && comment_ == Comment::None; }
        // The same for every form but the text without comments (in a comment).
        bool quietBeside() const {
            return escape_.Empty() && tag_ == Tag::Outside && !tagJoins_ && !decoded_.Apart();
        }
        qsizetype commentStretch(const unsigned char* piece, qsizetype at, qsizetype to);
        void plain(unsigned char c, unsigned char kind);
        qsizetype wholeEscape(const unsigned char* piece, qsizetype at, qsizetype to);
        void text(unsigned char c);
        void decoded(std::uint32_t code, bool escaped);
        void textChar(std::uint32_t code, bool escaped);
        void letter(unsigned char c);
        void bareLetter(unsigned char c);
        // Outside a comment, or after a "<" but for "<!", a character opens one only as its
        // first mark: "/" or "<".
        void commentChar(std::uint32_t character, bool escaped) {
            const std::uint32_t code = escaped ? 0 : character;
            if ((comment_ == Comment::None || comment_ == Comment::Angle) &&
                (code != '!' || comment_ == Comment::None)) [[likely]] {
                if (code == '/')
                    slashAfterColon_ = before_ == ':';
                comment_ = code == '/'   ? Comment::Slash
                           : code == '<' ? Comment::Angle
                                         : Comment::None;
                before_ = code;
                return;
            }
            commentMark(code);
        }
        void commentMark(std::uint32_t code);
        void commentOpened();
        void commentWasText();
        void uncommentedOn(const unsigned char* letters, const unsigned char* end);
        void bareOn(const unsigned char* letters, qsizetype count);
        bool listedWords(const unsigned char* piece, qsizetype at, qint64 length);
        void escapeFailed();
        void tagWasText();
        template <int Run>
        void search(const Ring<Run>& ring);
        void found(qint32 secret, Form form);

        // Compressed streams: at their headers among the bytes, and in base64 text. Each opened
        // is unpacked at once as far as the content goes, and the positions it took are passed
        // over in the search for the next.
        void byteHeader(unsigned char c, const unsigned char* piece, qsizetype at, qsizetype size);
        void base64Head(std::uint32_t head);
        qsizetype bytesOn(const unsigned char* data, qsizetype size);
        qsizetype base64On(const unsigned char* data, qsizetype size);
        bool startPayload(Payload& payload, bool inflate = true);
        void probe(Base64Stream& stream);
        void probeHeads(bool due);
        qsizetype unpack(Payload& payload, const char* data, qsizetype size);
        bool unpacked(Payload& payload, const char* data, qsizetype size);
        void judge(Payload& payload);
        void flushBase64(Base64Stream& stream);
        void flushBase64();
        void endBase64Run();

        const SecretMatcher& matcher_;
        const bool unpacks_;
        // The last bytes of the pieces fed before the one being read, and how many were fed.
        static constexpr qsizetype kTail = 16;
        std::array<unsigned char, kTail> tail_{};
        std::uint64_t fed_ = 0;
        // The text form: the last kTextRun - 1 characters already searched, then those read
        // since, searched a block at a time; its room is made at the first piece (or handed on
        // from the last stream's scan).
        std::unique_ptr<unsigned char[]> textForm_;
        qsizetype textEnd_ = 0;
        Ring<kTextRun> bare_;       // the text without markup tags
        Ring<kRawRun> decoded_;     // the bytes with escapes decoded
        Ring<kRawRun> numbers_;     // the numbers listed, one byte each
        Ring<kRawRun> octalWords_;  // a dump's words of six octal digits, two bytes each
        Ring<kRawRun> hexWords_;    // a dump's words of four hex digits, two bytes each
        // The text without comments: read as the text is until a comment opens, and made of the
        // text's last characters then; followed on its own while a comment is open or its runs
        // may differ from the text's (uncommentedApart_), and let go when they read alike.
        Ring<kTextRun> uncommented_;
        bool uncommentedApart_ = false;
        std::uint64_t textDropped_ = 0;  // characters of the text form searched and let go
        qint32 found_ = -1;
        Form form_ = Form::Bytes;
        // An escape being read: its bytes so far ("\u00", "&#3"); the reader ends every escape
        // before it is this long.
        struct Escape {
            std::array<char, 40> Bytes{};
            size_t Length = 0;
            bool Empty() const { return Length == 0; }
            void Push(char c) {
                if (Length < Bytes.size())
                    Bytes[Length++] = c;
            }
            std::string_view View() const { return {Bytes.data(), Length}; }
        };
        Escape escape_;
        // A markup tag being passed over: its letters and digits, given back to the text without
        // tags when it turns out none ("a<b" in a script).
        enum class Tag { Outside, Opened, Inside };
        Tag tag_ = Tag::Outside;
        std::string tagLetters_;
        bool joinable_ = false;  // a letter or digit since the text's last blank outside tags
        bool tagJoins_ = false;  // tags passed over since, with no blank before them
        // A comment of a script, a style sheet or a page ("/* */", "//" to the line's end,
        // "<!-- -->"), being opened, read or closed; its letters and digits, given back to the
        // text without comments when it turns out none (unclosed, or longer than any).
        enum class Comment {
            None,
            Slash,         // "/"
            Angle,         // "<"
            Bang,          // "<!"
            BangDash,      // "<!-"
            Block,         // inside "/*"
            BlockStar,     // inside "/*", after a "*"
            Line,          // inside "//"
            Markup,        // inside "<!--"
            MarkupDash,    // inside "<!--", after a "-"
            MarkupDashes,  // inside "<!--", after "--"
        };
        Comment comment_ = Comment::None;
        std::string commentLetters_;
        qsizetype commentLength_ = 0;   // characters since it opened
        std::uint32_t before_ = 0;      // the last character read one by one
        bool slashAfterColon_ = false;  // a "/" after ":", as a link's "://" has
        // The number being read.
        std::uint32_t number_ = 0;
        int numberDigits_ = 0;
        bool numberHex_ = false;
        bool numberNegative_ = false;
        bool numberWord_ = false;
        qint64 numberLength_ = 0;  // letters and digits since the last other character
        // Compressed streams.
        qint64 unpackBudget_ = kMostUnpacked;
        std::unique_ptr<Payload> bytePayload_;
        // The streams of the base64 run being read: each opened at the run's start or after a
        // blank or a line's end in it, and followed, each on its own, until it ends, turns out
        // damaged or the run ends. At most kMostBase64Streams at once (made once, used again).
        static constexpr size_t kMostBase64Streams = 4;
        std::vector<std::unique_ptr<Base64Stream>> base64Streams_;
        // Positions of the piece being read up to which a stream took the bytes, or the base64
        // characters.
        qsizetype bytesTaken_ = 0;
        qsizetype base64Taken_ = 0;
        bool base64Run_ = false;  // a run that opened with a stream is being read
        // The characters of the run since its last blank (up to five), and the bits of its first
        // four: a stream may open there.
        int base64SinceBlank_ = 0;
        std::uint32_t base64HeadBits_ = 0;
        // The values of the run's last characters, how many it has had, the count at which a
        // stream's head has been read long enough, and whether a stream is being inflated.
        static constexpr size_t kBase64Kept = 128;
        static_assert(kBase64Kept > kMostProbedChars);
        std::array<unsigned char, kBase64Kept> base64Values_{};
        std::uint64_t base64Count_ = 0;
        std::uint64_t base64Due_ = ~std::uint64_t{0};
        bool base64Inflating_ = false;
    };

private:
    // The runs of one form: their hashes (64-bit fingerprints of a run's characters, which stand
    // for the runs: a file that only shares a fingerprint with a secret is withheld, never one
    // that holds a secret served), sorted, with where each range of their first bits begins; and
    // a filter of two bits per hash in one word, that nearly every position of a file stops at.
    struct Runs {
        // The hashes added, and where each secret's begin: kept small, as the pages of a large
        // set cost more to fill than to hash.
        std::vector<std::uint64_t> Added;
        std::vector<std::pair<size_t, qint32>> AddedFrom;
        std::vector<std::uint64_t> Hashes;
        std::vector<qint32> Secrets;
        std::vector<quint32> Starts;  // by the first StartBits bits of a hash
        int StartBits = 0;
        std::vector<std::uint64_t> Words;
        int Shift = 64;
        void Add(std::uint64_t hash, qint32 secret) {
            if (AddedFrom.empty() || AddedFrom.back().second != secret)
                AddedFrom.emplace_back(Added.size(), secret);
            Added.push_back(hash);
        }
        void Seal();
        // Two bits of the word, from bits of the hash below those that choose the word.
        static std::uint64_t bitsOf(std::uint64_t hash) {
            return (std::uint64_t{1} << ((hash >> 28) & 63)) |
                   (std::uint64_t{1} << ((hash >> 34) & 63));
        }
        const std::uint64_t* WordOf(std::uint64_t hash) const { return &Words[hash >> Shift]; }
        bool MayHold(std::uint64_t hash) const {
            const std::uint64_t bits = bitsOf(hash);
            return (Words[hash >> Shift] & bits) == bits;
        }
        // The secret of a run of hash `hash`; -1 when none.
        qint32 Find(std::uint64_t hash) const;
    };
    void add(const std::string& form, bool textForm, qint32 secret);
    void addBase64(const QByteArray& bytes, qint32 secret);
    void addBase32(const QByteArray& bytes, qint32 secret);

    std::vector<QString> names_;
    Runs raw_;
    Runs text_;
};
