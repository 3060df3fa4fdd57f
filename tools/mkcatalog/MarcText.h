#pragma once

#include <QByteArray>
#include <QString>

#include "client/marclayout/MarcRecord.h"

// The text of a record: which character set its bytes are in, and the stored form they become.
namespace MkCatalog {

enum class TextCharset { Ascii, Utf8, Iso5426 };

// What the stored-text conversion changed, over a record or a whole run.
struct TextCounts {
    qint64 Romanised = 0;       // letters of other scripts given in Latin ("Ф" gives "F")
    qint64 Transliterated = 0;  // other characters Windows-1252 lacks, replaced ("č" gives "c")
    qint64 LeftOut = 0;         // characters that became "?"
    qint64 Dropped = 0;         // control and invisible format characters, left out

    void Add(const TextCounts& other) {
        Romanised += other.Romanised;
        Transliterated += other.Transliterated;
        LeftOut += other.LeftOut;
        Dropped += other.Dropped;
    }
};

// The stored form of a text: composed (NFC); control characters and invisible format
// characters (such as the left-to-right mark) left out; then Windows-1252: letters of other
// scripts romanised (ICU's standard transliteration: "Война" gives "Vojna"), each other
// character it lacks transliterated ("č" gives "c") or else "?". Every kind of change is
// counted.
QByteArray StoredText(const QString& text, TextCounts& counts);

// The non-filing part that a text opens with: the text between a non-sorting begin and end mark
// (NSB U+0088 and NSE U+0089, or U+0098 and U+009C) when nothing but blanks comes before it, in
// stored form; "" when there is none. "\u0088I \u0089promessi sposi" gives "I ".
QByteArray NonFilingPart(const QString& text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsValidUtf8(const QByteArray& bytes);

// Decodes the records of a run into stored form.
class TextDecoder final {
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // The character set of a record as read: plain ASCII needs none; text that is valid UTF-8 is
    // taken as UTF-8 whatever 100 $a says (files label UTF-8 as ISO 5426); otherwise the sets
    // that 100 $a/26-29 declare: "50" UTF-8, "03" ISO 5426. Returns "" or why the text cannot
    // be read.
    QString Choose(const MarcRecord& raw, TextCharset& charset) const;

    // One value in that set; false when its bytes do not decode.
    bool Decode(const QByteArray& raw, TextCharset charset, QString& text);

    // `raw` with every text decoded and in stored form, the title proper's non-filing part
    // beside its value. Returns "" or why the record cannot be read; `stored` is then
    // incomplete.
    QString ToStored(const MarcRecord& raw, MarcRecord& stored, TextCounts& counts);

private:
    void* iso5426_ = nullptr;  // the YAZ converter, opened when first needed
};

}  // namespace MkCatalog
