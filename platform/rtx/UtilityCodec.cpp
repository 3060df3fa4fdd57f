#include "platform/rtx/UtilityCodec.h"

#include "platform/rtx/ScriptRunsRomaniser.h"

#include <QHash>
#include <QList>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace KxRtxOle::Utility {
namespace {

// Windows-1252 bytes 0x80-0x9F; the five undefined ones map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code page 850 bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  //
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  //
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  //
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  //
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  //
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  //
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  //
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// The Windows-1252 byte of a character, or -1 when it has none.
int encodeOne(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    if (c < 0xA0)
        return (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) ? static_cast<int>(c)
                                                                               : -1;
    switch (c) {
        case 0x20AC:
            return 0x80;
        case 0x201A:
            return 0x82;
        case 0x0192:
            return 0x83;
        case 0x201E:
            return 0x84;
        case 0x2026:
            return 0x85;
        case 0x2020:
            return 0x86;
        case 0x2021:
            return 0x87;
        case 0x02C6:
            return 0x88;
        case 0x2030:
            return 0x89;
        case 0x0160:
            return 0x8A;
        case 0x2039:
            return 0x8B;
        case 0x0152:
            return 0x8C;
        case 0x017D:
            return 0x8E;
        case 0x2018:
            return 0x91;
        case 0x2019:
            return 0x92;
        case 0x201C:
            return 0x93;
        case 0x201D:
            return 0x94;
        case 0x2022:
            return 0x95;
        case 0x2013:
            return 0x96;
        case 0x2014:
            return 0x97;
        case 0x02DC:
            return 0x98;
        case 0x2122:
            return 0x99;
        case 0x0161:
            return 0x9A;
        case 0x203A:
            return 0x9B;
        case 0x0153:
            return 0x9C;
        case 0x017E:
            return 0x9E;
        case 0x0178:
            return 0x9F;
        default:
            return -1;
    }
}

// Letters that carry no decomposable accent and punctuation that Windows-1252 lacks: what a
// reader of the catalogue expects in their place. Others go through decomposition.
const char* replacement(char32_t c) {
    switch (c) {
        case 0x0110:
            return "D";  // Đ
        case 0x0111:
            return "d";
        case 0x0126:
            return "H";  // Ħ
        case 0x0127:
            return "h";
        case 0x0131:
            return "i";  // dotless i
        case 0x0141:
            return "L";  // Ł
        case 0x0142:
            return "l";
        case 0x014A:
            return "N";  // Ŋ
        case 0x014B:
            return "n";
        case 0x0166:
            return "T";  // Ŧ
        case 0x0167:
            return "t";
        case 0x02B9:
            return "'";
        case 0x02BB:
            return "'";
        case 0x02BC:
            return "'";
        case 0x02C8:
            return "'";
        case 0x2010:
            return "-";
        case 0x2011:
            return "-";
        case 0x2012:
            return "-";
        case 0x2015:
            return "\x97";  // horizontal bar as the em dash
        case 0x201B:
            return "'";
        case 0x201F:
            return "\"";
        case 0x2032:
            return "'";
        case 0x2033:
            return "\"";
        case 0x2035:
            return "`";
        case 0x2043:
            return "-";
        case 0x2044:
            return "/";
        case 0x2190:
            return "<-";
        case 0x2192:
            return "->";
        case 0x2212:
            return "-";
        case 0x2215:
            return "/";
        case 0x2217:
            return "*";
        case 0x2264:
            return "<=";
        case 0x2265:
            return ">=";
        default:
            return nullptr;
    }
}

bool isMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// What stands for a character that has no byte: its replacement, or its compatibility
// decomposition without the marks when every part has a byte, else '?'.
QByteArray substituteUncached(char32_t c) {
    if (const char* r = replacement(c))
        return QByteArray(r);
    const QString parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QByteArray out;
    for (const char32_t part : parts.toUcs4()) {
        if (isMark(part))
            continue;
        if (const int b = encodeOne(part); b >= 0)
            out.append(static_cast<char>(b));
        else if (const char* r = replacement(part))
            out.append(r);
        else
            return QByteArrayLiteral("?");
    }
    return out.isEmpty() ? QByteArrayLiteral("?") : out;
}

// Decomposing is slow, and a text in another alphabet repeats the same few letters.
const QByteArray& substitute(char32_t c) {
    thread_local QHash<char32_t, QByteArray> cache;
    if (const auto it = cache.constFind(c); it != cache.cend())
        return *it;
    if (cache.size() >= 4096)
        cache.clear();
    return *cache.insert(c, substituteUncached(c));
}

// The text with its long runs of marks cut (CappedMarks), and how many marks were cut.
QString capMarks(const QString& text, qint32& cut) {
    cut = 0;
    QString out;
    qsizetype run = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        // Marks begin at U+0300: a text without any is looked at once and handed back.
        run = code >= 0x300 && isMark(code) ? run + 1 : 0;
        if (run > MostMarksInARun) {
            if (cut++ == 0)
                out = text.left(i);
        } else if (cut > 0) {
            out += QStringView(text).mid(i, units);
        }
        i += units;
    }
    return cut > 0 ? out : text;
}

// The number of characters of other scripts; 0 for most texts, found by one look at each.
qint32 otherScriptCount(const QString& text) {
    qint32 count = 0;
    for (const char32_t c : text.toUcs4())
        count += RomanisedLetter(c) ? 1 : 0;
    return count;
}

}  // namespace

QString CappedMarks(const QString& text) {
    qint32 cut = 0;
    return capMarks(text, cut);
}

// A letter (or mark) of a script that Windows-1252 has no letters of.
bool RomanisedLetter(char32_t c) {
    if (c < 0x370)
        return false;
    const QChar::Script script = QChar::script(c);
    return script != QChar::Script_Latin && script != QChar::Script_Common &&
           script != QChar::Script_Inherited && script != QChar::Script_Unknown;
}

namespace {

// ICU's composed form (NFC) of the text, in one pass over it: the text itself when it is composed
// already. Qt's composition misses a join right after a letter written as a pair of code units, so
// that its form of a text depended on where the text was cut; every composition here is ICU's.
QString icuComposed(QStringView text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr)
        return text.toString();
    // A read-only alias: nothing is copied to look at the text.
    const icu::UnicodeString in(false, reinterpret_cast<const UChar*>(text.utf16()),
                                static_cast<int32_t>(text.size()));
    const int32_t composed = nfc->spanQuickCheckYes(in, status);
    if (U_FAILURE(status) || composed == in.length())
        return text.toString();
    icu::UnicodeString out(in, 0, composed);
    const icu::UnicodeString rest(in, composed);
    nfc->normalizeSecondAndAppend(out, rest, status);
    if (U_FAILURE(status))
        return text.toString();
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

// ICU's romanisation, made once for each thread (a transliterator is not for two at once).
// Only the letters of other scripts are handed to it: Latin text keeps what Windows-1252 has.
icu::Transliterator* romaniser() {
    thread_local std::unique_ptr<icu::Transliterator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto filter = std::make_unique<icu::UnicodeSet>(
            icu::UnicodeString(u"[^[:Latin:][:Common:][:Inherited:]]"), status);
        if (U_FAILURE(status))
            return std::unique_ptr<icu::Transliterator>();
        auto t = std::make_unique<ScriptRunsRomaniser>();
        t->adoptFilter(filter.release());
        return std::unique_ptr<icu::Transliterator>(std::move(t));
    }();
    return made.get();
}

// The romanisation of text[start, limit), reading text[contextStart, start) and
// text[limit, contextLimit) as its context, not composed.
QString romanisedPiece(const QString& text, qsizetype contextStart, qsizetype start,
                       qsizetype limit, qsizetype contextLimit) {
    icu::Transliterator* t = romaniser();
    if (t == nullptr)
        return text.mid(start, limit - start);
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()) + contextStart,
                         static_cast<int32_t>(contextLimit - contextStart));
    const auto from = static_cast<int32_t>(start - contextStart);
    UTransPosition at{0, u.length(), from, static_cast<int32_t>(limit - contextStart)};
    if (from == 0 && at.limit == u.length()) {
        t->transliterate(u);
        at.limit = u.length();
    } else {
        t->finishTransliteration(u, at);
    }
    return QString(reinterpret_cast<const QChar*>(u.getBuffer() + from), at.limit - from);
}

// A romanised text is romanised in pieces, each reading RomanisedReach letters either side as
// its context, cut where its two sides romanise apart: the pieces give the bytes of the whole.
// Each look for such a place romanises the letters around it, and each call of ICU's rules has a
// cost of its own, so a piece is long (kLongPiece) where ICU's cost keeps to the length. It does
// not for a run of Greek vowels, each of which looks along the run for a rough breathing to move
// to its front, whose pieces end about kPieceLetters on. Where none of the
// places looked at near a piece's end romanises apart (a run that no real text has, as Greek
// vowels whose rough breathings all move to the run's front, or letters stacked with more marks
// than a place to cut may have near it), the text goes on in short pieces, cut where they come
// until one ends where its sides romanise apart: such a run romanised whole costs the cube of its
// length. A piece of Thai, whose romanisation finds its words in a dictionary and has no place to
// cut, runs to kThaiPieceMost.
constexpr qsizetype kLongPiece = 1024;
constexpr qsizetype kPieceLetters = 64;
constexpr qsizetype kThaiPieceMost = 256;
// The places near a piece's target end looked at before the piece is cut where it comes.
constexpr qint32 kPieceEndTries = 3;
// The most marks in a row that a place to cut may have within RomanisedReach of it: ICU's rules
// read runs of marks (and apostrophes) of any length.
constexpr qsizetype kRomanisedMarks = 3;

// A Greek vowel, with or without accents and breathings: the rough breathing's rules read runs of
// them (U+1F00 to U+1FFF are letters with accents, all vowels but the rho with breathings).
bool greekVowel(char16_t c) {
    // Most letters looked at are of no Greek block at all.
    if (c < 0x0386 || (c > 0x03CE && c < 0x1F00) || c > 0x1FFF)
        return false;
    static constexpr std::u16string_view kVowels =
        u"\u03B1\u03B5\u03B7\u03B9\u03BF\u03C5\u03C9\u0391\u0395\u0397\u0399\u039F\u03A5\u03A9";
    if (kVowels.find(c) != std::u16string_view::npos)
        return true;
    if (c >= 0x1F00 && c <= 0x1FFF)
        return QChar::isLetter(c) && c != 0x1FE4 && c != 0x1FE5 && c != 0x1FEC;
    if (c >= 0x0386 && c <= 0x03CE) {
        const QString parts = QChar::decomposition(c);
        return !parts.isEmpty() && kVowels.find(parts.at(0).unicode()) != std::u16string_view::npos;
    }
    return false;
}

// Whether ICU's cost for text[start, end) keeps to its length: no run of Greek vowels longer than
// its context. A text that fails fails at the first such run.
bool longPieceFits(const QString& text, qsizetype start, qsizetype end) {
    qsizetype vowels = 0;
    for (qsizetype i = start; i < end; ++i) {
        vowels = greekVowel(text.at(i).unicode()) ? vowels + 1 : 0;
        if (vowels > RomanisedReach)
            return false;
    }
    return true;
}

char32_t codeAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 1), c);
    return char32_t{c.unicode()};
}

// Whether a piece may end at `q`: not inside a pair, nor before a mark that belongs to the letter
// before it.
bool pieceBoundary(const QString& text, qsizetype q) {
    return q >= text.size() || (!text.at(q).isLowSurrogate() && !isMark(codeAt(text, q)));
}

// Whether a piece may end at `q`, just after a blank, without a look at how its sides romanise:
// the romanisation reads no letter's context across a blank, but in Thai (whose dictionary reads
// phrases) and in runs of marks (which its rules read at any length) within its reach.
bool blankCut(const QString& text, qsizetype q) {
    const qsizetype n = text.size();
    if (q <= 0 || q >= n || text.at(q - 1) != u' ' || !pieceBoundary(text, q))
        return false;
    qsizetype run = 0;
    for (qsizetype i = std::max<qsizetype>(0, q - RomanisedReach);
         i < std::min(n, q + RomanisedReach); ++i) {
        const char32_t c = codeAt(text, i);
        if (QChar::script(c) == QChar::Script_Thai)
            return false;
        run = isMark(c) ? run + 1 : 0;
        if (run > kRomanisedMarks)
            return false;
    }
    return true;
}

// Where a piece of about `letters` that begins at `start` ends where its sides romanise apart
// (or after a blank that nothing is read across), after a blank first, nearest that length
// first; -1 when none of the places looked at does.
qsizetype apartEnd(const QString& text, qsizetype start, qsizetype letters) {
    const qsizetype target = start + letters;
    const qsizetype low = start + letters / 2;
    qint32 tries = 0;
    for (const bool afterBlank : {true, false}) {
        for (qsizetype q = target; q > low && tries < kPieceEndTries; --q) {
            if (text.at(q - 1).isSpace() != afterBlank || !pieceBoundary(text, q))
                continue;
            // A blank that nothing is read across needs no look.
            if (afterBlank && blankCut(text, q))
                return q;
            ++tries;
            if (RomanisesApart(text, q))
                return q;
        }
    }
    return -1;
}

// Where a short piece that begins at `start` ends after a blank (blankCut), the nearest its length
// below it first, then up to twice its length above it; -1 when no blank is there. A piece cut
// where it comes inside a word may part letters that read each other (a Greek vowel before one
// with a rough breathing, whose "h" goes before both).
qsizetype blankEnd(const QString& text, qsizetype start) {
    const qsizetype target = start + kPieceLetters;
    for (qsizetype q = target; q > start + kPieceLetters / 2; --q) {
        if (blankCut(text, q))
            return q;
    }
    const qsizetype most = std::min(text.size() - 1, target + 2 * kPieceLetters);
    for (qsizetype q = target + 1; q <= most; ++q) {
        if (blankCut(text, q))
            return q;
    }
    return -1;
}

// Where the short piece of `text` that begins at `start` ends: where its sides romanise apart
// (`apart` set) or after a blank near its length, else where it comes.
qsizetype shortPieceEnd(const QString& text, qsizetype start, bool& apart) {
    const qsizetype n = text.size();
    qsizetype found = apartEnd(text, start, kPieceLetters);
    if (found < 0)
        found = blankEnd(text, start);
    apart = found >= 0;
    if (apart)
        return found;
    const qsizetype target = start + kPieceLetters;
    const qsizetype most =
        QChar::script(codeAt(text, target)) == QChar::Script_Thai ? start + kThaiPieceMost : target;
    qsizetype q = target;
    while (q < most && q < n && QChar::script(codeAt(text, q)) == QChar::Script_Thai)
        ++q;
    while (q < n && !pieceBoundary(text, q))
        ++q;
    return q;
}

}  // namespace

QString Romanised(const QString& text) {
    return Romanised(text, 0);
}

QString Romanised(const QString& text, qsizetype from) {
    return RomanisedInPieces(text, from, RomanisedCuts(text, from));
}

std::vector<qsizetype> RomanisedCuts(const QString& text, qsizetype from) {
    const qsizetype n = text.size();
    std::vector<qsizetype> cuts;
    // Short pieces go on until one ends where its sides romanise apart.
    bool shortPieces = false;
    for (qsizetype start = std::clamp<qsizetype>(from, 0, n); start < n;) {
        // A rest of at most two pieces is romanised whole.
        const bool longRest = n - start <= 2 * kLongPiece;
        const bool longPiece =
            !shortPieces &&
            longPieceFits(text, start, longRest ? n : start + kLongPiece + RomanisedReach);
        if (n - start <= 2 * (longPiece ? kLongPiece : kPieceLetters))
            break;
        qsizetype end = longPiece ? apartEnd(text, start, kLongPiece) : -1;
        if (end < 0) {
            bool apart = true;
            end = shortPieceEnd(text, start, apart);
            shortPieces = !apart;
        }
        if (end >= n)
            break;
        cuts.push_back(end);
        start = end;
    }
    return cuts;
}

QString Composed(const QString& text) {
    return icuComposed(text);
}

QString RomanisedInPieces(const QString& text, qsizetype from, std::span<const qsizetype> cuts) {
    const qsizetype n = text.size();
    from = std::clamp<qsizetype>(from, 0, n);
    QString out;
    qsizetype start = from;
    for (size_t k = 0; start < n; ++k) {
        const qsizetype end = k < cuts.size() ? std::clamp(cuts[k], start, n) : n;
        if (end == start)
            continue;
        // The first piece reads all that goes before it, as a text romanised whole does.
        qsizetype contextStart = start == from ? 0 : start - RomanisedReach;
        if (contextStart > 0 && text.at(contextStart).isLowSurrogate())
            --contextStart;
        qsizetype contextEnd = std::min(n, end + RomanisedReach);
        if (contextEnd < n && text.at(contextEnd).isLowSurrogate())
            ++contextEnd;
        out += romanisedPiece(text, contextStart, start, end, contextEnd);
        start = end;
    }
    return Composed(out);
}

bool RomanisesApart(const QString& text, qsizetype q) {
    const qsizetype n = text.size();
    if (q <= 0 || q >= n || text.at(q).isLowSurrogate())
        return false;
    const auto read = [](char32_t c) { return c == u'\'' || isMark(c); };
    if (QChar::script(codeAt(text, q - 1)) == QChar::Script_Thai ||
        QChar::script(codeAt(text, q)) == QChar::Script_Thai)
        return false;
    qsizetype run = 0;
    for (qsizetype i = std::max<qsizetype>(0, q - RomanisedReach);
         i < std::min(n, q + RomanisedReach); ++i) {
        run = read(codeAt(text, i)) ? run + 1 : 0;
        if (run > kRomanisedMarks)
            return false;
    }
    qsizetype low = std::max<qsizetype>(0, q - RomanisedReach);
    if (low > 0 && text.at(low).isLowSurrogate())
        --low;
    qsizetype high = std::min(n, q + RomanisedReach);
    if (high < n && text.at(high).isLowSurrogate())
        ++high;
    const QString both = text.mid(low, high - low);
    const QString second = Romanised(both, q - low);
    if (second.isEmpty() ||
        QString(second.at(0)).normalized(QString::NormalizationForm_D).at(0).unicode() >= 0x80)
        return false;
    const QString first = Romanised(text.mid(low, q - low));
    const QString all = Romanised(both);
    return all.size() == first.size() + second.size() && all.startsWith(first) &&
           all.endsWith(second);
}

namespace {

QByteArray toCp1252(const QString& text, Cp1252Counts& counts);

std::array<char, 256> makeCp850To1252() {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const int mapped = b < 0x80 ? b : encodeOne(kCp850High[static_cast<size_t>(b - 0x80)]);
        table[static_cast<size_t>(b)] = static_cast<char>(mapped >= 0 ? mapped : b);
    }
    return table;
}

}  // namespace

QString FromCp1252(const QByteArray& bytes) {
    return FromByteTable(bytes, 0x80, kCp1252High);
}

QString FromByteTable(const QByteArray& bytes, unsigned char first,
                      std::span<const char16_t> high) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* w = out.data();
    const auto* r = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto one = [first, high](unsigned char byte) {
        // Bytes below `first` wrap round to beyond the table.
        const size_t at = static_cast<unsigned char>(byte - first);
        return QChar(at < high.size() ? high[at] : char16_t{byte});
    };
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Text is mostly ASCII, which a table from 0x80 on leaves as it is: eight bytes at a time
    // without their top bits are widened as they are, four to a word.
    constexpr quint64 kTopBits = 0x8080808080808080ULL;
    const auto widen = [](quint64 four) {
        four = (four | four << 16) & 0x0000FFFF0000FFFFULL;
        return (four | four << 8) & 0x00FF00FF00FF00FFULL;
    };
    for (; i + 8 <= n; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, r + i, sizeof word);
        if (std::endian::native == std::endian::little && first >= 0x80 && (word & kTopBits) == 0) {
            const quint64 low = widen(word & 0xFFFFFFFFULL);
            const quint64 upper = widen(word >> 32);
            std::memcpy(static_cast<void*>(w + i), &low, sizeof low);
            std::memcpy(static_cast<void*>(w + i + 4), &upper, sizeof upper);
        } else {
            for (qsizetype k = 0; k < 8; ++k)
                w[i + k] = one(r[i + k]);
        }
    }
    for (; i < n; ++i)
        w[i] = one(r[i]);
    return out;
}

QByteArray ToCp1252(const QString& text, qint32* substituted) {
    Cp1252Counts counts;
    QByteArray out = ToCp1252(text, counts);
    if (substituted != nullptr)
        *substituted = counts.Romanised + counts.Transliterated + counts.LeftOut;
    return out;
}

QByteArray ToCp1252(const QString& written, Cp1252Counts& counts) {
    bool plain = true;
    for (const QChar c : written) {
        if (c.unicode() >= 0x300) {
            plain = false;
            break;
        }
    }
    if (plain)
        return toCp1252(written, counts);
    qint32 cut = 0;
    // Composed after the cut, so that a run of marks costs no more than thirty do, and whatever
    // form the text came in: the romanisation reads a breathing or an accent written apart as a
    // mark of no script, and one composed with its letter as that letter's.
    const QString text = icuComposed(capMarks(written, cut));
    counts.Transliterated += cut;
    const qint32 others = otherScriptCount(text);
    if (others == 0)
        return toCp1252(text, counts);
    counts.Romanised += others;
    return toCp1252(Romanised(text), counts);
}

bool InvisibleFormat(char32_t c) {
    return c != 0x00AD && QChar::category(c) == QChar::Other_Format;
}

bool WordBreakControl(char32_t c) {
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

QString ReadAsStored(const QString& text, qint32* changed) {
    QString out;
    qint32 count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype units =
            text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const char16_t u = text.at(i).unicode();
        // Format characters lie in a few blocks (Arabic and Syriac, the general punctuation's
        // U+200B-U+206F, specials, the planes past the first): other letters and marks are passed
        // without a look at their category.
        const bool blank = u < 0x20 && WordBreakControl(u);
        const bool maybe =
            u >= 0x600 && (u <= 0x8E2 || u == 0x180E || (u >= 0x200B && u <= 0x206F) ||
                           u >= 0xFEFF || QChar::isHighSurrogate(u));
        const bool drop = maybe && InvisibleFormat(codeAt(text, i));
        if ((blank || drop) && count++ == 0)
            out = text.left(i);
        if (blank)
            out += u' ';
        else if (!drop && count > 0)
            out += QStringView(text).mid(i, units);
        i += units;
    }
    if (changed != nullptr)
        *changed = count;
    return count > 0 ? out : text;
}

QString StoredForm(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && (u < 0xA0 || u > 0xFF) && encodeOne(u) < 0)
            return FromCp1252(ToCp1252(ReadAsStored(text)));
    }
    return text;
}

void Cp1252Stream::Append(QStringView piece) {
    const qsizetype n = piece.size();
    const char16_t* r = piece.utf16();
    qsizetype o = out_.size();
    changedFrom_ = o;
    out_.resize(o + n);
    char* w = out_.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = r[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            w[o++] = static_cast<char>(c);
            lastExact_ = true;
            continue;
        }
        if (const int b = encodeOne(c); b >= 0) {
            w[o++] = static_cast<char>(b);
            lastExact_ = true;
            continue;
        }

        char32_t cp = c;
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(r[i + 1])) {
            cp = QChar::surrogateToUcs4(c, r[i + 1]);
            units = 2;
        }
        if (isMark(cp)) {
            // A decomposed accent: join it to its letter when that gives a character we have,
            // else drop it (counted) as the decomposition of a composed letter would.
            if (lastExact_ && o > 0) {
                // The letter's character and the accent, put together without allocating: a text
                // of stacked accents has one at almost every character.
                const auto byte = static_cast<unsigned char>(w[o - 1]);
                std::array<char16_t, 3> pair{byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80]
                                                                         : char16_t{byte}};
                qsizetype length = 1;
                if (QChar::requiresSurrogates(cp)) {
                    pair[length++] = QChar::highSurrogate(cp);
                    pair[length++] = QChar::lowSurrogate(cp);
                } else {
                    pair[length++] = static_cast<char16_t>(cp);
                }
                const QString joined = icuComposed(QStringView(pair.data(), length));
                if (joined.size() == 1) {
                    if (const int b = encodeOne(joined.at(0).unicode()); b >= 0) {
                        w[o - 1] = static_cast<char>(b);
                        changedFrom_ = std::min(changedFrom_, o - 1);
                        continue;
                    }
                }
            }
            ++counts_.Transliterated;
            i += units - 1;
            continue;
        }

        const QByteArray& s = substitute(cp);
        ++(s == "?" ? counts_.LeftOut : counts_.Transliterated);
        if (s.size() > units) {
            out_.resize(out_.size() + s.size() - units);
            w = out_.data();
        }
        for (const char ch : s)
            w[o++] = ch;
        lastExact_ = false;
        i += units - 1;
    }
    out_.truncate(o);
}

namespace {

QByteArray toCp1252(const QString& text, Cp1252Counts& counts) {
    Cp1252Stream stream;
    stream.Append(text);
    const Cp1252Counts& added = stream.Counts();
    counts.Romanised += added.Romanised;
    counts.Transliterated += added.Transliterated;
    counts.LeftOut += added.LeftOut;
    return stream.Bytes();
}

}  // namespace

QByteArray ConvertStoredText(const QByteArray& text) {
    static const std::array<char, 256> table = makeCp850To1252();
    QByteArray out(text.size(), Qt::Uninitialized);
    char* w = out.data();
    const auto* r = reinterpret_cast<const unsigned char*>(text.constData());
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        w[i] = table[r[i]];
    return out;
}

}  // namespace KxRtxOle::Utility
