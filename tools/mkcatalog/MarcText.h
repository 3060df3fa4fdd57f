#pragma once

#include <QByteArray>
#include <QString>

#include "tools/mkcatalog/MarcRecord.h"

// The text of a record: which character set its bytes are in, and the stored form they become.
namespace MkCatalog {

enum class TextCharset { Ascii, Utf8, Iso5426 };

// What the stored-text conversion changed, over a whole run.
struct TextCounts {
    qint64 Transliterated = 0;  // characters Windows-1252 lacks, replaced
    qint64 Dropped = 0;         // control and format characters, left out
};

// The stored form of a text: composed (NFC); control characters and invisible format
// characters (such as the left-to-right mark) left out; then Windows-1252, each character it
// lacks transliterated ("č" gives "c") or else "?". Both kinds of change are counted.
QByteArray StoredText(const QString& text, TextCounts& counts);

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

    // `raw` with every text decoded and in stored form. Returns "" or why the record cannot be
    // read; `stored` is then incomplete.
    QString ToStored(const MarcRecord& raw, MarcRecord& stored, TextCounts& counts);

private:
    void* iso5426_ = nullptr;  // the YAZ converter, opened when first needed
};

}  // namespace MkCatalog
