#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Stored text is single-byte Windows-1252; these are the one pair of conversions between it and
// the program's text.
namespace KxRtxOle::Utility {

// Every byte gives one character; the five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) give the control characters of the same value, so that every byte comes
// back unchanged through ToCp1252.
QString FromCp1252(const QByteArray& bytes);

// What a conversion to Windows-1252 changed.
struct Cp1252Counts {
    qint32 Romanised = 0;       // letters of other scripts (Cyrillic, Greek …) given in Latin
    qint32 Transliterated = 0;  // other characters Windows-1252 lacks, replaced ("č" gives "c")
    qint32 LeftOut = 0;         // characters that became '?'
};

// One byte per character. Letters of a script other than Latin (Cyrillic, Greek, Armenian,
// Georgian, Hebrew, Arabic, Han …) are first romanised by ICU's standard transliteration
// ("Any-Latin": "філософія" gives "filosofíâ"); then each character that Windows-1252 lacks is
// transliterated (accents dropped, common punctuation replaced, ligatures split) or else becomes
// '?'. Every character so replaced is counted in `substituted` when given (a surrogate pair
// counts once), or by kind in `counts` (added to what it holds).
QByteArray ToCp1252(const QString& text, qint32* substituted = nullptr);
QByteArray ToCp1252(const QString& text, Cp1252Counts& counts);

// ToCp1252 of a text that has no letters to romanise, given in pieces: after each piece the
// bytes are those of the whole text so far. A piece ends at a whole character, never between the
// two halves of a pair. Only the last byte already written may change (an accent written apart
// joins the letter before it), so that a text given a character at a time costs what it costs
// whole; ChangedFrom says where the last piece began to change the bytes.
class Cp1252Stream final {
public:
    void Append(QStringView piece);
    const QByteArray& Bytes() const { return out_; }
    qsizetype ChangedFrom() const { return changedFrom_; }
    const Cp1252Counts& Counts() const { return counts_; }

private:
    QByteArray out_;
    qsizetype changedFrom_ = 0;
    bool lastExact_ = false;  // the last character gave exactly the last byte
    Cp1252Counts counts_;
};

// Whether the character is a letter (or mark) of a script that ToCp1252 romanises: the text's
// count of them is its Romanised count.
bool RomanisedLetter(char32_t c);

// The text through ICU's romanisation, in composed form (NFC), whether or not it has letters to
// romanise: ToCp1252 of a text that has some converts this.
QString Romanised(const QString& text);
// The romanisation of text[from, end), reading text[0, from) as what goes before it (a
// romanisation reads its letters in their context): where the romanisation of the whole text
// reads nothing across `from`, the part of it that stands for text[from, end).
QString Romanised(const QString& text, qsizetype from);

// The text as it reads once stored: FromCp1252(ToCp1252(text)), computed only when some
// character of the text is not in Windows-1252. What a reader types becomes the stored form of
// the catalogue's texts through it, so that the keys it makes are the builder's.
QString StoredForm(const QString& text);

// The conversion of values and keys of old-layout files, which a DOS indexer wrote in code page
// 850: each byte becomes the Windows-1252 byte of the same character; bytes whose character
// Windows-1252 lacks (box drawing and the like) are kept as they are.
QByteArray ConvertStoredText(const QByteArray& text);

}  // namespace KxRtxOle::Utility
