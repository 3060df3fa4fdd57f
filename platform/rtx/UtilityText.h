#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include "platform/rtx/SortTable.h"

// Text helpers: sort forms of keys, words and tokens, message placeholders, display clean-up.
// Positions are 1-based where the callers count that way.
namespace KxRtxOle::Utility {

// Marks of a stored key text. A non-filing part (a title's leading article: "I promessi
// sposi" files under P) is shown but left out of the sort form; a sort-only part (the record
// list's record number, which orders its keys) is in the sort form but never shown. Each part
// runs from its opening mark to its closing one; the marks themselves are neither sorted nor
// shown.
inline constexpr char16_t NonFilingOpen = 0x0E;
inline constexpr char16_t NonFilingClose = 0x0F;
inline constexpr char16_t SortOnlyOpen = 0x1C;
inline constexpr char16_t SortOnlyClose = 0x1D;
// Stands in a subject key where the heading ends and a subdivision begins ("Roma", the mark,
// " - Storia"). Neither sorted nor shown, it lets the search for a whole heading take the
// heading's subdivisions and leave a longer heading that only begins with its words ("Roma
// antica").
inline constexpr char16_t SubdivisionMark = 0x1F;

// The text without its non-filing parts: what a key sorts by.
[[nodiscard]] QString FilingText(const QString& text);

// Replaces the text by its sort form under the tables, applied in order, after leaving out its
// non-filing parts; no tables means the default table (SortTable::Default). True on failure: a
// table that is missing (a null entry), and then the text is left as it was.
[[nodiscard]] bool SortKey(QString& text, const SortTables& tables = {});
[[nodiscard]] bool SortKey(QString& text, const SortTable& table);

// Display normalisation of a field or key text in place: composed accents (NFC) and no NUL.
void NormalizeText(QString& text);

// Takes the first word off the text: words are separated by blanks, TABs and line ends;
// punctuation belongs to the word. The text keeps the rest without its leading blanks, so it is
// empty once the last word is taken.
[[nodiscard]] QString NextWord(QString& text);

// The index words of a words field (titles and other free text), in order and as written: the
// text is split at every character whose default sort form is a blank (blanks, punctuation,
// symbols, line ends), so "l'Etat" gives "l" and "Etat" and "Etats-Unis" gives "Etats" and
// "Unis". The catalogue builder cuts a field into keys with it and the query runner cuts what
// the reader typed with it, so both sides always agree on what a word is; text in a script that
// Windows-1252 lacks is cut in its stored, romanised form (StoredForm). When `asWritten` is given
// it receives the same words as the text writes them: each is the part of the text whose stored
// form is that word alone ("Філософія серця" gives "Filosofíâ" and "sercâ", as written
// "Філософія" and "серця"; a script without blanks gives a word for each syllable that its
// romanisation makes one). A word keeps the marks written apart after its last letter ("citta"
// and a grave accent gives "città", as written the same five letters and the accent). Runs of
// more marks than MostMarksInARun are cut first, as the stored form cuts them, after the invisible
// format characters are left out and before the text is composed: the words as written are parts
// of that text, which may differ from the one typed by its normal form. A word that no
// part of the text gives alone (a word no real text has, as a run of dozens of Greek vowels whose
// rough breathings all move to its front) comes back stored, and so do the words after it: each
// end tried costs at most a few dozen letters of romanisation, so the text costs a bounded
// amount for each of its letters.
[[nodiscard]] QStringList IndexWords(const QString& text, QStringList* asWritten = nullptr);
// The same, giving up once `stopAt` has passed: true then, with the lists incomplete. The words
// as written are looked for only when the text gives at most `writtenMost` words (any number for
// -1), else they come back stored: a row of more words is refused for their count, and finding
// them costs more than cutting the text.
[[nodiscard]] bool IndexWords(const QString& text, QStringList& words, QStringList* asWritten,
                              const QDeadlineTimer& stopAt, qsizetype writtenMost = -1);

// Entry `position` (from 1) of the text split at `separator`; "" when there is no such entry.
// An empty separator leaves the text whole as entry 1.
[[nodiscard]] QString Token(const QString& text, qint32 position, const QString& separator);

// Fills the "%%" placeholders of a message in order. `arguments` holds the values joined by
// "%%". A placeholder without a value becomes empty; values without a placeholder are dropped.
// Values are not searched for placeholders again.
[[nodiscard]] QString FormatMessage(const QString& text, const QString& arguments);
[[nodiscard]] QString FormatMessage(const QString& text, const QStringList& arguments);

// The number in decimal with leading zeros up to `width` characters, the sign included
// (ZeroPad(7, 2) gives "07"); a longer number is not cut.
[[nodiscard]] QString ZeroPad(qint64 value, qint32 width);

// The number a text begins with, as the language's Val reads it: blanks and TABs skipped, a
// sign, digits, a fraction and an exponent ("E" or "D"); 0 when there is none.
[[nodiscard]] double LeadingNumber(const QString& text);

// The text without the blanks (spaces only, not TABs or line ends) at either end.
[[nodiscard]] QString TrimBlanks(const QString& text);
// The same at one end only: the start (Left) or the end (Right).
[[nodiscard]] QString TrimBlanksLeft(const QString& text);
[[nodiscard]] QString TrimBlanksRight(const QString& text);

// The entries of a "|"-separated list of pairs "shown|value|shown|value|" (devices, folders):
// shown texts and values. A text without "|" is one entry whose value is itself; a trailing "|"
// ends the list.
void SplitPairs(const QString& pairList, QStringList& shown, QStringList& values);

// The text without one trailing `suffix` (a character or several), when it ends with it.
[[nodiscard]] QString TrimTrailing(const QString& text, const QString& suffix);

// The text up to its first NUL character.
[[nodiscard]] QString TextToNul(const QString& text);
[[nodiscard]] QByteArray TextToNul(const QByteArray& text);

// WordWrap flags.
inline constexpr qint32 WrapHardCut = 1;  // cut at the width even where a blank lies before it

// Takes the first row of at most `width` characters off the text and returns it. The row ends
// at the last blank that fits (the blanks at the break belong to no row); a word longer than
// the row is cut at the width. A style code (character 1 and the character after it) is never
// split. `indent` positions of the row are taken already (0 for a row of its own). A width
// below 1 gives the whole text as one row.
[[nodiscard]] QString WordWrap(QString& text, qint32 flags, qint32 indent, qint16 width);

// A field value made fit for plain data (loan requests, exports): style codes dropped, TABs,
// line ends and other control characters become blanks, blanks collapsed and trimmed.
[[nodiscard]] QString TextClean(const QString& text);

// A stored key text in place made ready to be shown: sort-only parts are left out, line ends
// become TABs (the row breaks of the list), control characters other than TAB and style codes
// are removed.
void DisplayText(QString& text);

// The text without its sort-only parts (their marks included); the other marks stay.
[[nodiscard]] QString WithoutSortOnly(const QString& text);

// Searches a code index (one 2-byte field code per field, in field order) for `code` (its two
// bytes) from the 1-based byte `position` on. Returns the number (from 1) of the field found,
// 0 when none and -1 on failure (a code that is not two bytes). `position` moves to the next
// field of that code, or becomes 0 when no further one follows, so a loop on it visits every
// occurrence once; a position of 0 or below finds nothing.
[[nodiscard]] qint32 FindField(const QByteArray& codeIndex, const QByteArray& code,
                               qint32& position);

// The first of two 1-based positions where 0 means not found: the smaller positive one, or 0.
[[nodiscard]] qsizetype FirstPosition(qsizetype first, qsizetype second);

// Removes every trailing `ch` from the text in place.
void DropLastChar(QString& text, QChar ch);

// Finishes an escaped field value for a page in place: line ends become "<br>", style codes
// and control characters other than TAB are removed.
void HtmlTextFinish(QString& text);

// A name made usable as one folder name: separators, characters that some file systems refuse
// and control characters become "_", blanks and dots are trimmed at the end; an empty result,
// "." and ".." become "_".
[[nodiscard]] QString SafeFolderName(const QString& name);

}  // namespace KxRtxOle::Utility
