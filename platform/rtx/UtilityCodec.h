#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

// Stored text is single-byte Windows-1252; these are the one pair of conversions between it and
// the program's text.
namespace KxRtxOle::Utility {

// Every byte gives one character; the five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) give the control characters of the same value, so that every byte comes
// back unchanged through ToCp1252.
QString FromCp1252(const QByteArray& bytes);

// Bytes of a single-byte encoding that reads as ISO-8859-1 but for the bytes from `first` on
// that `high` covers (at most up to 0xFF): byte b among them gives high[b - first]. FromCp1252
// reads Windows-1252 so, with its table from 0x80, as do the page encodings the system lacks.
QString FromByteTable(const QByteArray& bytes, unsigned char first, std::span<const char16_t> high);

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
// '?'. Runs of marks are first cut as CappedMarks says, then the text is composed (Composed), so
// that a text gives the same bytes whatever its normal form. Every character so replaced (or cut)
// is counted in `substituted` when given (a surrogate pair counts once), or by kind in `counts`
// (added to what it holds).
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

// The most combining marks a run of them keeps: Unicode's stream-safe text format holds no more
// in a row, and no real text needs more. ToCp1252 and IndexWords cut every longer run to its
// first MostMarksInARun marks before anything else, so that a letter followed by thousands of
// accents costs what a letter with thirty does.
inline constexpr qsizetype MostMarksInARun = 30;

// The text with every run of more than MostMarksInARun combining marks (non-spacing, spacing
// and enclosing) cut to its first MostMarksInARun; the text itself when it has none.
QString CappedMarks(const QString& text);

// The text in composed form (NFC) by ICU's tables, in one pass that costs its length: every
// composition of the program's texts (stored forms, index texts, the catalogue's values) is this
// one, so that a text's form never depends on where it stands or where it was cut.
QString Composed(const QString& text);

// Whether the character is a letter (or mark) of a script that ToCp1252 romanises: the text's
// count of them is its Romanised count.
bool RomanisedLetter(char32_t c);

// The text through ICU's romanisation, in composed form (NFC), whether or not it has letters to
// romanise: ToCp1252 of a text that has some converts this.
QString Romanised(const QString& text);
// The romanisation of text[from, end), reading text[0, from) as what goes before it (a
// romanisation reads its letters in their context): where the romanisation of the whole text
// reads nothing across `from`, the part of it that stands for text[from, end).
// ICU's rules cost more than the text's length for some long runs (a run of Greek vowels costs
// the square of it, and each letter rewritten moves the rest of the text): a long text is
// romanised in pieces, of about sixty letters over such runs and of about a thousand elsewhere,
// each reading the letters on either side of it as its context and cut where its two sides
// romanise apart (or after a blank that nothing is read across), so that it gives the bytes of the
// text romanised whole; a run that has no such place near a piece's end (no real text: Greek vowels
// whose rough breathings all move to the run's front) is cut after a bounded number of letters.
QString Romanised(const QString& text, qsizetype from);
// The places, after `from`, where Romanised cuts the text into pieces: where it romanises apart
// (RomanisesApart) but in a run that has no such place near a piece's end.
std::vector<qsizetype> RomanisedCuts(const QString& text, qsizetype from);
// The romanisation of text[from, end) in pieces cut at `cuts` (rising places after `from`), each
// reading RomanisedReach letters either side of it as its context and the first all that goes
// before it; no cuts romanise it whole. Romanised is this with its own cuts.
QString RomanisedInPieces(const QString& text, qsizetype from, std::span<const qsizetype> cuts);

// How far ICU's romanisation reads on either side of a letter, with room to spare: its rules read
// a few letters of context (Greek, Hangul and Han the most, three), and marks between them.
inline constexpr qsizetype RomanisedReach = 16;

// Whether `text` may be cut at `q` for its romanisation: the text RomanisedReach either side of q
// romanises as its two sides do, the second beginning with a plain (ASCII) letter, accented or
// not, that neither the composition nor the conversion joins to what goes before; neither
// character beside q is Thai (whose romanisation finds its words in a dictionary), and no run of
// more than three marks and apostrophes (which ICU's rules read in runs of any length) lies within
// RomanisedReach of q, so that every context read across q lies in the text looked at.
bool RomanisesApart(const QString& text, qsizetype q);

// The invisible format characters that stored text leaves out: the direction marks, zero-width
// spaces and joiners, the byte order mark and the like (Unicode's format characters), but the
// soft hyphen, which Windows-1252 has.
bool InvisibleFormat(char32_t c);
// The controls that part words where a reader types them: TAB, line feed, vertical tab, form
// feed and carriage return.
bool WordBreakControl(char32_t c);
// The text as stored text reads it, the builder's and the reader's alike: each WordBreakControl a
// blank, the InvisibleFormat characters left out; the text itself when it has none. `changed`
// counts the characters so changed.
QString ReadAsStored(const QString& text, qint32* changed = nullptr);

// The text as it reads once stored: FromCp1252(ToCp1252(ReadAsStored(text))), computed only when
// some character of the text is not in Windows-1252 (a TAB is then left as it is: it sorts as a
// blank). What a
// reader types becomes the stored form of the catalogue's texts through it, so that the keys it
// makes are the builder's.
QString StoredForm(const QString& text);

// The conversion of values and keys of old-layout files, which a DOS indexer wrote in code page
// 850: each byte becomes the Windows-1252 byte of the same character; bytes whose character
// Windows-1252 lacks (box drawing and the like) are kept as they are.
QByteArray ConvertStoredText(const QByteArray& text);

}  // namespace KxRtxOle::Utility
