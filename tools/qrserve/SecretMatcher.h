#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Finds the server's secrets in a file's content, in the forms a copy of them takes: their bytes,
// hex (either case, any separators), base64 and base64url (at any offset of a longer encoding),
// each also escaped in JSON, JavaScript, CSS, HTML or a URL and split across lines, strings or
// comments, and their hex or base64 encoded once more in base64 (a copy of a file encoded whole).
// Only secrets of random bytes are given (a key, a hash and its salt, an enciphered credential):
// what is searched for is any run of kRawRun of their bytes, or of kTextRun letters and digits of
// their hex or base64, which no ordinary file holds by chance.
//
// The content is read in two forms at once, each once: its bytes as they are, and its text
// with escapes decoded, every character but ASCII letters and digits dropped and letters made
// small. Both are searched with one rolling hash over a set of every run of the secrets' forms:
// the cost is linear in the content's size, whatever it holds, and barely grows with the number
// of secrets.
class SecretMatcher final {
public:
    struct Secret {
        QByteArray Bytes;  // at least kLeastBytes
        QString What;      // for the operator's log, never the secret itself
    };
    static constexpr qsizetype kLeastBytes = 12;
    static constexpr int kRawRun = 12;
    static constexpr int kTextRun = 16;

    explicit SecretMatcher(const std::vector<Secret>& secrets);
    bool Empty() const { return names_.empty(); }

    // One content read piece by piece.
    class Scan final {
    public:
        explicit Scan(const SecretMatcher& matcher) : matcher_(matcher) {}
        void Feed(const char* data, qsizetype size);
        // The secret the content holds ("it holds the credential key, written out"); "" when
        // none.
        QString Finish();

    private:
        // The last run's characters as a ring, and their hash.
        struct Rolling {
            std::array<unsigned char, kTextRun> Window{};
            int At = 0;
            int Filled = 0;
            std::uint64_t Hash = 0;
        };
        void text(unsigned char c);
        void textChar(std::uint32_t code);
        void escapeFailed();
        template <int Run>
        void roll(Rolling& rolling, unsigned char c, bool textForm);

        const SecretMatcher& matcher_;
        Rolling raw_;
        Rolling text_;
        qint32 found_ = -1;
        bool textFound_ = false;
        // An escape being read: its bytes so far ("\u00", "&#3").
        std::string escape_;
    };

private:
    // The runs of one form: their hashes (64-bit fingerprints, which stand for the runs: a file
    // that only shares a fingerprint with a secret is withheld, never one that holds a secret
    // served), sorted, and a filter of one bit per hash that most positions stop at.
    struct Runs {
        std::vector<std::pair<std::uint64_t, qint32>> Hashes;
        std::vector<std::uint64_t> Bits;
        int Shift = 64;
        void Add(std::uint64_t hash, qint32 secret) { Hashes.emplace_back(hash, secret); }
        void Seal();
        bool MayHold(std::uint64_t hash) const {
            const std::uint64_t slot = (hash * 0x9E3779B97F4A7C15ULL) >> Shift;
            return (Bits[slot >> 6] & (std::uint64_t{1} << (slot & 63))) != 0;
        }
        // The secret of a run of hash `hash`; -1 when none.
        qint32 Find(std::uint64_t hash) const;
    };
    static std::uint64_t hashOf(const char* data, size_t size);
    void add(const std::string& form, bool textForm, qint32 secret);
    void addBase64(const QByteArray& bytes, qint32 secret);

    std::vector<QString> names_;
    Runs raw_;
    Runs text_;
    std::uint64_t rawTop_ = 1;  // the base to the power of the run less one
    std::uint64_t textTop_ = 1;
};
