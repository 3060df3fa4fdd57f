#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>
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
// the cost is linear in the content's size, whatever it holds.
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
        struct Rolling {
            std::string Window;  // the last run's characters, as a ring
            size_t At = 0;
            std::uint64_t Hash = 0;
            size_t Filled = 0;
        };
        void raw(unsigned char c);
        void text(unsigned char c);
        void textChar(std::uint32_t code);
        void escapeFailed();
        void roll(Rolling& rolling, unsigned char c, int run, bool textForm);

        const SecretMatcher& matcher_;
        Rolling raw_;
        Rolling text_;
        qint32 found_ = -1;
        bool textFound_ = false;
        // An escape being read: its bytes so far ("\u00", "&#3").
        std::string escape_;
    };

private:
    static std::uint64_t hashOf(const char* data, size_t size);
    void add(const std::string& form, bool textForm, qint32 secret);
    void addBytes(const QByteArray& bytes, qint32 secret);
    void addBase64(const QByteArray& bytes, qint32 secret);
    // The secret one of whose runs is `run` (of hash `hash`); -1 when none.
    qint32 lookup(const std::string& run, std::uint64_t hash, bool textForm) const;

    struct Entry {
        std::string Run;
        qint32 Secret = 0;
    };
    std::vector<QString> names_;
    std::unordered_map<std::uint64_t, std::vector<Entry>> raw_;
    std::unordered_map<std::uint64_t, std::vector<Entry>> text_;
    // One bit per hash value's low bits: most positions miss here, before any map.
    std::vector<std::uint64_t> rawBits_;
    std::vector<std::uint64_t> textBits_;
    std::uint64_t rawTop_ = 1;  // the base to the power of the run less one
    std::uint64_t textTop_ = 1;
};
