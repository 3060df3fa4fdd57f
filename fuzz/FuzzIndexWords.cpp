// Feeds arbitrary text to the words splitter that the catalogue builder and the query runner
// share, as a reader may type it into a words row: what the search will seek (the stored words)
// and what the form given back shows (the words as written) must agree. The stored words are
// checked against an oracle of this target's own, which shares no code with what it checks (its
// invisible characters, its cap on runs of marks, its Windows-1252 and its splitting into words
// are its own): ICU's composition and romanisation called directly on the whole of a short text,
// and on each part between blanks of a longer text of real words (whose words are those of its
// parts one after another); a text that Windows-1252 holds whole is its own stored text; the
// stored words joined again give themselves. And, with no model of the romanisation at all: the
// words the builder stores for the text as a record's title are the words the search seeks for it,
// each word as written giving its own alone. Each word as written is either the part of the read
// text it was cut from, whole graphemes with every mark that goes with its letters, or its stored
// word when no part gives it; and no run of marks is kept past the cap that bounds the cost.
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "FuzzInput.h"
#include "client/database/SearchLimits.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"
#include "tools/mkcatalog/MarcText.h"

namespace {

namespace U = KxRtxOle::Utility;

// Says which oracle failed, for the input that libFuzzer leaves behind.
void check(bool condition, int line) {
    if (condition)
        return;
    std::fprintf(stderr, "FuzzIndexWords.cpp:%d: oracle failed\n", line);
    std::abort();
}

// What a byte stands for in the mapped mode: letters of the scripts that are romanised, marks,
// blanks and punctuation, and letters written as pairs of code units.
const char16_t* const kPieces[] = {
    u"a",          u"e",          u"Z",         u"\u00E0", u"\u0153", u"\u0142", u"\uFB01",
    u"\u0416",     u"\u0436",     u"\u044F",    u"\u0456", u"\u03B1", u"\u03C3", u"\u03C2",
    u"\u1F01",     u"\u1F05",     u"\u1FE5",    u"\u03AC", u"\uD55C", u"\uAD6D", u"\u1100",
    u"\u1161",     u"\u11A8",     u"\u0939",    u"\u093F", u"\u094D", u"\u0902", u"\u4E2D",
    u"\u6587",     u"\u0627",     u"\u0644",    u"\u064B", u"\u0651", u"\u05E2", u"\u05B4",
    u"\u05BC",     u"\u0E20",     u"\u0E32",    u"\u0E44", u"\u3042", u"\u30AB", u"\u30FD",
    u"\u10E5",     u"\u0540",     u"\u0300",    u"\u0301", u"\u0308", u"\u0327", u"\u0314",
    u"\u0313",     u"\u0342",     u"\u0345",    u"\u20DD", u"\u034F", u"\u200D", u"\u200C",
    u" ",          u"-",          u"'",         u".",      u"\u00AB", u"\u2019", u"\t",
    u"\U0001D504", u"\U00020000", u"\U0001D167"};
constexpr size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

// The input's text, at most `most` characters of it. First byte odd: the rest as UTF-8. Even:
// each byte a piece of kPieces, and 0xFF n repeats the text's last piece 8 * n times more (long
// runs of one letter or mark). Nothing past `most` is made: a few kilobytes of repeats would
// otherwise build a text of millions of characters for every input, only to cut it.
QString textOf(const uint8_t* data, size_t size, qsizetype most) {
    if (size == 0)
        return {};
    if ((data[0] & 1) != 0) {
        // No code unit takes more than three bytes: these give at least `most` of them.
        const size_t bytes = std::min(size - 1, static_cast<size_t>(4 * most));
        return QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                 static_cast<qsizetype>(bytes))
            .left(most);
    }
    QString text;
    QString last;
    for (size_t i = 1; i < size && text.size() < most; ++i) {
        if (data[i] == 0xFF && i + 1 < size) {
            const int times = 8 * data[++i];
            for (int k = 0; k < times && text.size() < most; ++k)
                text += last;
            continue;
        }
        last = QString::fromUtf16(kPieces[data[i] % kPieceCount]);
        text += last;
    }
    return text.left(most);
}

bool isMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The oracle's own statement of what the stored form keeps: nothing below comes from the code it
// checks. A run of marks keeps its first thirty (Unicode's stream-safe bound, the documented cap).
constexpr qsizetype kMarksKept = 30;

QString cappedMarks(const QString& text) {
    QString out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A half of a pair alone is a character of its own, kept as it is.
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                : char32_t{text.at(i).unicode()};
        run = isMark(c) ? run + 1 : 0;
        if (run <= kMarksKept)
            out += text.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
    }
    return out;
}

// Windows-1252's characters: Latin-1 but for 0x80-0x9F, where it has these and keeps its five
// undefined bytes as the controls of the same value.
bool inCp1252(char32_t c) {
    static constexpr std::u16string_view kHigh =
        u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D\u2018"
        u"\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178"
        u"\u0081\u008D\u008F\u0090\u009D";
    return c < 0x80 || (c >= 0xA0 && c <= 0xFF) ||
           (c <= 0xFFFF && kHigh.find(static_cast<char16_t>(c)) != std::u16string_view::npos);
}

bool inCp1252(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.cbegin(), codes.cend(), [](uint c) { return inCp1252(char32_t{c}); });
}

// What a reader of the catalogue expects for the letters and signs that Windows-1252 lacks and
// that decompose to nothing it has: pairs of the character and its stand-in.
const char16_t* const kStandIns[] = {
    u"\u0110D", u"\u0111d",  u"\u0126H", u"\u0127h",  u"\u0131i",      u"\u0141L",  u"\u0142l",
    u"\u014AN", u"\u014Bn",  u"\u0166T", u"\u0167t",  u"\u02B9'",      u"\u02BB'",  u"\u02BC'",
    u"\u02C8'", u"\u2010-",  u"\u2011-", u"\u2012-",  u"\u2015\u2014", u"\u201B'",  u"\u201F\"",
    u"\u2032'", u"\u2033\"", u"\u2035`", u"\u2043-",  u"\u2044/",      u"\u2190<-", u"\u2192->",
    u"\u2212-", u"\u2215/",  u"\u2217*", u"\u2264<=", u"\u2265>="};

bool standIn(char32_t c, QString& out) {
    for (const char16_t* pair : kStandIns) {
        if (char32_t{pair[0]} == c) {
            out += QString::fromUtf16(pair + 1);
            return true;
        }
    }
    return false;
}

const icu::Normalizer2& icuForm(bool compatibility) {
    static const icu::Normalizer2* const forms[2] = {
        [] {
            UErrorCode status = U_ZERO_ERROR;
            return icu::Normalizer2::getNFCInstance(status);
        }(),
        [] {
            UErrorCode status = U_ZERO_ERROR;
            return icu::Normalizer2::getNFKDInstance(status);
        }()};
    check(forms[compatibility ? 1 : 0] != nullptr, __LINE__);
    return *forms[compatibility ? 1 : 0];
}

QString icuNormalized(const QString& text, bool compatibility) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()),
                               static_cast<int32_t>(text.size()));
    const icu::UnicodeString out = icuForm(compatibility).normalize(u, status);
    check(U_SUCCESS(status), __LINE__);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

// The text as the stored form reads it, by the oracle's own steps: a blank for each control that
// parts words (TAB to carriage return), without the invisible format characters (Unicode's format
// category, but the soft hyphen), its runs of marks capped, then composed by ICU.
QString readText(const QString& text) {
    QString visible;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                : char32_t{text.at(i).unicode()};
        if (c >= 0x09 && c <= 0x0D)
            visible += u' ';
        else if (c == 0xAD || QChar::category(c) != QChar::Other_Format)
            visible += text.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
    }
    return icuNormalized(cappedMarks(visible), false);
}

// A word as keys are compared: without case and accents (its compatibility decomposition by ICU
// without the marks, case folded).
QString compared(const QString& word) {
    QString out;
    for (const char32_t c : icuNormalized(word, true).toUcs4()) {
        if (!isMark(c))
            out += QString::fromUcs4(&c, 1);
    }
    return out.toCaseFolded();
}

// The characters that stand for one that Windows-1252 lacks: its stand-in, else its compatibility
// decomposition without the marks when Windows-1252 has every part (or a stand-in for it), else
// "?".
QString cp1252For(char32_t c) {
    QString out;
    if (standIn(c, out))
        return out;
    for (const char32_t part : icuNormalized(QString::fromUcs4(&c, 1), true).toUcs4()) {
        if (isMark(part))
            continue;
        if (inCp1252(part))
            out += QString::fromUcs4(&part, 1);
        else if (!standIn(part, out))
            return QStringLiteral("?");
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

// The text in Windows-1252, read back: a mark joins the character before it where that gives one
// that Windows-1252 has and the character was kept as written, else it is left out.
QString inCp1252Read(const QString& text) {
    QString out;
    bool lastKept = false;
    for (const char32_t c : text.toUcs4()) {
        if (inCp1252(c)) {
            out += QString::fromUcs4(&c, 1);
            lastKept = true;
        } else if (isMark(c)) {
            if (!lastKept)
                continue;
            const QString joined = icuNormalized(out.right(1) + QString::fromUcs4(&c, 1), false);
            if (joined.size() == 1 && inCp1252(char32_t{joined.at(0).unicode()}))
                out.back() = joined.at(0);
        } else {
            out += cp1252For(c);
            lastKept = false;
        }
    }
    return out;
}

// Whether a character of stored text parts words, as the default sort form makes it a blank:
// blanks, line ends, punctuation and symbols, and numbers other than digits (a fraction, not a
// superscript digit).
bool partsWords(QChar c) {
    if (c.unicode() >= 0x09 && c.unicode() <= 0x0D)
        return true;
    switch (c.category()) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        case QChar::Number_Other:
            return c.digitValue() < 0;
        default:
            return false;
    }
}

// The words of a stored text: its runs of characters that part no words.
QStringList wordsOf(const QString& stored) {
    QStringList words;
    QString word;
    for (const QChar c : stored) {
        if (!partsWords(c)) {
            word += c;
            continue;
        }
        if (!word.isEmpty())
            words.push_back(word);
        word.clear();
    }
    if (!word.isEmpty())
        words.push_back(word);
    return words;
}

// The letters that ICU's romanisation takes (its own filter), less those of no script.
bool toRomanise(char32_t c) {
    static const icu::UnicodeSet letters = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet set(
            icu::UnicodeString::fromUTF8("[^[:Latin:][:Common:][:Inherited:][:Unknown:]]"), status);
        check(U_SUCCESS(status), __LINE__);
        set.freeze();
        return set;
    }();
    return letters.contains(static_cast<UChar32>(c));
}

bool hasLettersToRomanise(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    return std::any_of(codes.cbegin(), codes.cend(), [](uint c) { return toRomanise(c); });
}

// ICU's romanisation of the whole text at once, composed by ICU: what the romaniser, however it
// cuts the text, must give.
QString romanisedWhole(const QString& text) {
    static const std::unique_ptr<icu::Transliterator> romaniser = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("[^[:Latin:][:Common:][:Inherited:]] Any-Latin"),
            UTRANS_FORWARD, status));
        check(U_SUCCESS(status) && made != nullptr, __LINE__);
        return made;
    }();
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()),
                         static_cast<int32_t>(text.size()));
    romaniser->transliterate(u);
    return icuNormalized(QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length()), false);
}

// The stored words of a text that Windows-1252 holds whole or that ICU romanises whole: the
// characters of its romanisation as Windows-1252 keeps them. A text is romanised, and so composed,
// only when the whole text it stands in (`romanise`) has letters to romanise; else it is read as
// it is.
QStringList wordsRomanisedWhole(const QString& text, bool romanise) {
    if (inCp1252(text))
        return wordsOf(text);
    return wordsOf(inCp1252Read(romanise ? romanisedWhole(text) : text));
}

// The longest text that the romaniser must give as ICU whole does, whatever its letters: a couple
// of lines, which it romanises whole. A longer run that has no place where its sides romanise apart
// (Greek vowels whose rough breathings all move to the run's front, letters with stacks of marks)
// is no real text, and is cut where it comes.
constexpr qsizetype kWholeMost = 128;
// The longest run of Greek letters that real text has: a long word's, a letter's context and more.
constexpr qsizetype kGreekRunMost = 16;

// The parts of a text between its blanks (the blanks with the part before them), which the
// romanisation reads apart: a letter's context never reaches across a blank.
QStringList partsAtBlanks(const QString& text) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u' ') {
            parts.push_back(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        parts.push_back(text.mid(start));
    return parts;
}

qsizetype longestMarkRun(const QString& text) {
    qsizetype most = 0;
    qsizetype run = 0;
    for (const char32_t c : text.toUcs4()) {
        run = isMark(c) ? run + 1 : 0;
        most = std::max(most, run);
    }
    return most;
}

// Whether the text has a run that no real text has, which the romaniser may cut where it comes:
// more than three marks in a row, a run of Greek letters longer than a letter's context, or Thai,
// whose romanisation finds its words in a dictionary.
bool unreal(const QString& text) {
    if (longestMarkRun(text) > 3)
        return true;
    qsizetype greek = 0;
    for (const char32_t c : text.toUcs4()) {
        greek = QChar::script(c) == QChar::Script_Greek ? greek + 1 : 0;
        if (greek > kGreekRunMost || QChar::script(c) == QChar::Script_Thai)
            return true;
    }
    return false;
}

// The stored words the oracle knows for the text: by ICU whole, for a text of a couple of lines
// or for each part between blanks of real text; false for any other text.
bool expectedWords(const QString& text, QStringList& words) {
    words.clear();
    const bool romanise = hasLettersToRomanise(text);
    if (text.size() <= kWholeMost) {
        words = wordsRomanisedWhole(text, romanise);
        return true;
    }
    if (unreal(text))
        return false;
    for (const QString& part : partsAtBlanks(text)) {
        if (part.size() > kWholeMost)
            return false;
        words += wordsRomanisedWhole(part, romanise);
    }
    return true;
}

// A row holds no more than SearchLimits::CharsMost characters (the server refuses a longer one
// unread). The text is cut shorter still, well past the lengths where the romanisation cuts a text
// into pieces of both kinds, so that an input costs milliseconds rather than a second: what the
// longest rows cost is the benchmark's to time.
constexpr qsizetype kMostLetters = 600;
static_assert(kMostLetters <= SearchLimits::CharsMost);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = textOf(data, size, kMostLetters);
    check(U::CappedMarks(text) == cappedMarks(text), __LINE__);
    // What the words as written are parts of, and what the oracle romanises.
    const QString capped = readText(text);

    // As the query runner asks: the words as written only for a row it does not refuse for their
    // count.
    QStringList words;
    QStringList written;
    check(!U::IndexWords(text, words, &written, QDeadlineTimer(QDeadlineTimer::Forever),
                         SearchLimits::WordsMost),
          __LINE__);
    // ICU whole gives the same, for a short text and for the parts of real text between blanks.
    if (capped.size() <= kWholeMost)
        check(U::Romanised(capped) == romanisedWhole(capped), __LINE__);
    QStringList expected;
    if (expectedWords(capped, expected))
        check(words == expected, __LINE__);
    check(U::IndexWords(text) == words, __LINE__);
    // The builder's words of the text as a record's title, alone and after a word of its own, are
    // the search's. A control character other than a TAB or a line end, which the builder leaves
    // out of a record and a reader does not type, is not looked at.
    const QList<uint> codes = text.toUcs4();
    const bool controls = std::any_of(codes.cbegin(), codes.cend(), [](uint c) {
        return QChar::category(char32_t{c}) == QChar::Other_Control && !(c >= 0x09 && c <= 0x0D);
    });
    if (!controls) {
        MkCatalog::TextCounts counts;
        check(wordsOf(U::FromCp1252(MkCatalog::StoredText(text, counts))) == words, __LINE__);
        if (!unreal(capped))
            check(wordsOf(U::FromCp1252(
                      MkCatalog::StoredText(QStringLiteral("Titolo ") + text, counts))) ==
                      QStringList{QStringLiteral("Titolo")} + words,
                  __LINE__);
    }
    // The stored words are stored text already: their own words once joined again.
    check(U::IndexWords(words.join(u' ')) == words, __LINE__);
    check(written.size() == words.size(), __LINE__);
    if (words.size() > SearchLimits::WordsMost) {
        check(written == words, __LINE__);
        return 0;
    }

    std::vector<bool> graphemes(static_cast<size_t>(capped.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, capped);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        graphemes[static_cast<size_t>(at)] = at >= capped.size() || !capped.at(at).isLowSurrogate();
    graphemes.back() = true;

    // Only a text with letters to romanise may give a word back stored.
    const bool romanised = hasLettersToRomanise(capped);
    qsizetype from = 0;
    bool stored = false;
    for (qsizetype k = 0; k < words.size(); ++k) {
        const QString& word = words.at(k);
        const QString& asWritten = written.at(k);
        check(!word.isEmpty() && !asWritten.isEmpty(), __LINE__);
        // A stored word is a word of its own, and so is each word as written: the search seeks
        // the one the other stands for.
        check(wordsOf(word) == QStringList{word}, __LINE__);
        QStringList alone;
        check(!expectedWords(asWritten, alone) || alone == QStringList{word}, __LINE__);
        // The search's key of the word as written: its stored form, which is the word alone, but
        // for case and accents, which keys are compared without.
        const QStringList key = wordsOf(U::StoredForm(asWritten));
        check(key.size() == 1 && compared(key.front()) == compared(word), __LINE__);
        check(longestMarkRun(asWritten) <= kMarksKept, __LINE__);
        qsizetype at = stored ? -1 : capped.indexOf(asWritten, from);
        // A stored word given back may also stand in the text, inside a grapheme.
        if (at >= 0 && romanised && asWritten == word &&
            (!graphemes[static_cast<size_t>(at)] ||
             !graphemes[static_cast<size_t>(at + asWritten.size())]))
            at = -1;
        if (at < 0) {
            // Not a part of the text: its stored word, and so are the words after it.
            check(romanised && asWritten == word, __LINE__);
            stored = true;
            continue;
        }
        // Whole graphemes: no mark of its last letter left behind, none of another taken.
        check(graphemes[static_cast<size_t>(at)], __LINE__);
        check(graphemes[static_cast<size_t>(at + asWritten.size())], __LINE__);
        from = at + asWritten.size();
    }
    return 0;
}
