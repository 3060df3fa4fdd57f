#include "platform/rtx/UtilityText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle::Utility {
namespace {

constexpr char16_t kStyleMarker = 1;

bool isWordBreak(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

bool isControl(char16_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// The text without the parts between `open` and `close`; an opening mark without its closing
// one hides the rest of the text.
QString withoutParts(const QString& text, char16_t open, char16_t close) {
    if (!text.contains(QChar(open)))
        return text;
    QString out;
    out.reserve(text.size());
    bool inside = false;
    for (const QChar c : text) {
        if (c.unicode() == open)
            inside = true;
        else if (c.unicode() == close && inside)
            inside = false;
        else if (!inside)
            out += c;
    }
    return out;
}

}  // namespace

QString FilingText(const QString& text) {
    return withoutParts(text, NonFilingOpen, NonFilingClose);
}

QString WithoutSortOnly(const QString& text) {
    return withoutParts(text, SortOnlyOpen, SortOnlyClose);
}

bool SortKey(QString& text, const SortTables& tables) {
    if (tables.Count() == 0) {
        text = FilingText(text);
        SortTable::Default().Apply(text);
        return false;
    }
    for (const std::shared_ptr<SortTable>& table : tables) {
        if (!table) {
            ErrorArgs args;
            args.number = 20016;
            args.source = QStringLiteral("Utility.SortKey");
            args.description = QCoreApplication::translate(
                "UtilityText", "Manca una tabella di ordinamento della chiave.");
            ErrorPush(args);
            return true;
        }
    }
    text = FilingText(text);
    for (const std::shared_ptr<SortTable>& table : tables)
        table->Apply(text);
    return false;
}

bool SortKey(QString& text, const SortTable& table) {
    text = FilingText(text);
    table.Apply(text);
    return false;
}

void NormalizeText(QString& text) {
    text = Composed(text);
    text.remove(QChar(u'\0'));
}

QString NextWord(QString& text) {
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size && isWordBreak(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < size && !isWordBreak(text.at(end)))
        ++end;
    QString word = text.mid(start, end - start);
    while (end < size && isWordBreak(text.at(end)))
        ++end;
    text.remove(0, end);
    return word;
}

namespace {

// Whether the default sort form makes the character a blank, looked up once: the builder asks
// for every character of every title.
bool isIndexBreak(QChar c) {
    static const std::vector<bool> breaks = [] {
        const SortTable& table = SortTable::Default();
        std::vector<bool> out(0x10000);
        for (char32_t code = 0; code < 0x10000; ++code)
            out[code] = table.Codes(static_cast<char16_t>(code)) == u" ";
        return out;
    }();
    return breaks[c.unicode()];
}

QStringList storedWords(const QString& text) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool split = i == text.size() || isIndexBreak(text.at(i));
        if (!split) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0)
            words.push_back(text.mid(start, i - start));
        start = -1;
    }
    return words;
}

// The most stored forms of parts that the search for a text's words as written keeps.
constexpr qsizetype kMostStoredParts = 4096;

// A word's start and end in a stored text.
using WordSpan = std::pair<qsizetype, qsizetype>;

// Adds the words of text[from, end) to `spans`, the words of text[0, from): a word that reaches
// `from` goes on.
void addWordSpans(const QString& text, qsizetype from, std::vector<WordSpan>& spans) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isIndexBreak(text.at(i)))
            continue;
        if (!spans.empty() && spans.back().second == i)
            ++spans.back().second;
        else
            spans.emplace_back(i, i + 1);
    }
}

// The stored words of `written`'s parts [from, end) for `end` growing from `from`, in a text with
// nothing to romanise: its stored form is one conversion that only ever changes its last byte,
// so that each end costs its own characters, not the whole part again.
class PartScan final {
public:
    PartScan(const QString& written, qsizetype from) : written_(written), at_(from) {}

    // Takes the characters up to `end` (a whole character's end).
    void Extend(qsizetype end) {
        stream_.Append(QStringView(written_).mid(at_, end - at_));
        at_ = end;
        const QByteArray& bytes = stream_.Bytes();
        const qsizetype changed = std::min(stream_.ChangedFrom(), text_.size());
        text_.truncate(changed);
        text_ += FromCp1252(bytes.mid(changed));
        // Words that reach the change are cut back to it, then the rest is read again.
        while (!words_.empty() && words_.back().second > changed) {
            if (words_.back().first >= changed)
                words_.pop_back();
            else
                words_.back().second = changed;
        }
        addWordSpans(text_, changed, words_);
    }
    qsizetype Words() const { return static_cast<qsizetype>(words_.size()); }
    // Whether the part gives `word` alone.
    bool Only(const QString& word) const {
        return words_.size() == 1 && words_.front().second - words_.front().first == word.size() &&
               QStringView(text_).mid(words_.front().first, word.size()) == word;
    }

private:
    const QString& written_;
    qsizetype at_;
    Cp1252Stream stream_;
    QString text_;
    std::vector<WordSpan> words_;  // in text_
};

// The stored form of text[from, end) of a text that has letters to romanise, reading
// text[0, from) as what goes before it.
QString storedRomanised(const QString& text, qsizetype from) {
    Cp1252Stream stream;
    stream.Append(Romanised(text, from));
    return FromCp1252(stream.Bytes());
}

// How far a part to romanise may run past its last cut: further on, no cut is looked for and the
// part's words as written are given up (a word no real text has, as a run of Greek vowels whose
// rough breathings all move to its front), so that each end costs at most this many letters.
constexpr qsizetype kMostUncut = 128;
// Past twice RomanisedReach from the last cut, a place in so many is looked at for a cut.
constexpr qsizetype kSparseCuts = 4;
// The most letters that one written character gives once romanised and stored, with room to
// spare (a Han syllable and the blank after it give seven).
constexpr qsizetype kMostGrowth = 12;

// The stored words of `written`'s parts [from, end) for `end` growing from `from`, in a text with
// letters to romanise. A part's stored form is its romanisation made whole, which reads each
// letter in its context; it is built instead from the stored forms of the pieces between cuts,
// each romanised with the RomanisedReach characters before it as its context. A cut is a place
// where the text romanises apart (RomanisesApart); it holds for every part that reaches
// RomanisedReach past it, so each end costs the characters since the last cut, not the part. A
// part that runs kMostUncut past its last cut is given up (Lost). Until the part has a letter to
// romanise its stored form is the plain conversion (PartScan).
class RomanisedScan final {
public:
    // `cuts` holds, for each position of `written`, whether it is a cut (1, 0, or -1 unknown):
    // the scans of one text share it.
    RomanisedScan(const QString& written, qsizetype from, std::vector<qint8>& cuts)
        : written_(written),
          from_(from),
          at_(from),
          cut_(from),
          checked_(from),
          cuts_(cuts),
          plain_(written, from) {}

    // Takes the characters up to `end` (a whole character's end).
    void Extend(qsizetype end) {
        if (!romanised_) {
            for (qsizetype i = at_; i < end && !romanised_; ++i) {
                const QChar c = written_.at(i);
                char32_t code = c.unicode();
                if (c.isHighSurrogate() && i + 1 < end && written_.at(i + 1).isLowSurrogate())
                    code = QChar::surrogateToUcs4(c, written_.at(++i));
                romanised_ = RomanisedLetter(code);
            }
            if (!romanised_) {
                plain_.Extend(end);
                at_ = end;
                return;
            }
        }
        at_ = end;
        settled_ = false;
        for (qsizetype q = std::max({checked_ + 1, cut_ + RomanisedReach, from_ + RomanisedReach});
             q + RomanisedReach <= at_; ++q) {
            checked_ = q;
            // Far from the last cut (a run that reads its letters back and forth), every
            // kSparseCuts-th place is looked at: each look romanises the text around it.
            if (q - cut_ > 2 * RomanisedReach && (q - cut_) % kSparseCuts != 0)
                continue;
            if (!cutAt(q))
                continue;
            const qsizetype was = stable_.size();
            stable_ += storedPiece(cut_, q);
            addWordSpans(stable_, was, stableWords_);
            cut_ = q;
            q = cut_ + RomanisedReach - 1;
        }
        lost_ = at_ - cut_ > kMostUncut;
    }

    // Whether the part ran too far past its last cut for its words to be known.
    bool Lost() const { return lost_; }

    // Whether the part is too short to give `word` alone: its one stable word, with the most that
    // its letters since the last cut can give, is shorter than the word. The part's words are not
    // put together then (a long word costs its last letters, not every end).
    bool Short(const QString& word) const {
        if (!romanised_ || stableWords_.size() > 1)
            return false;
        const qsizetype stable =
            stableWords_.empty() ? 0 : stableWords_.front().second - stableWords_.front().first;
        return stable + kMostGrowth * (at_ - cut_) < word.size();
    }

    // Puts the part's words together: before Words and Only.
    void Settle() {
        if (!romanised_ || settled_)
            return;
        tail_ = storedPiece(cut_, at_);
        tailWords_.clear();
        addWordSpans(tail_, 0, tailWords_);
        settled_ = true;
    }

    qsizetype Words() const {
        if (!romanised_)
            return plain_.Words();
        return static_cast<qsizetype>(stableWords_.size() + tailWords_.size()) - (joined() ? 1 : 0);
    }

    // Whether the part gives `word` alone.
    bool Only(const QString& word) const {
        if (!romanised_)
            return plain_.Only(word);
        if (Words() != 1)
            return false;
        // The one word: the stable text's, the tail's, or the first going on in the second.
        QStringView head;
        QStringView rest;
        if (!stableWords_.empty()) {
            const WordSpan& w = stableWords_.front();
            head = QStringView(stable_).mid(w.first, w.second - w.first);
        }
        if (!tailWords_.empty()) {
            const WordSpan& w = tailWords_.front();
            rest = QStringView(tail_).mid(w.first, w.second - w.first);
        }
        return head.size() + rest.size() == word.size() &&
               QStringView(word).left(head.size()) == head &&
               QStringView(word).mid(head.size()) == rest;
    }

private:
    // The stored form of the piece [from, to) beginning at the start of the part or at a cut,
    // with what goes before the cut as its context.
    QString storedPiece(qsizetype from, qsizetype to) const {
        const qsizetype context = std::max(from_, contextStart(from));
        return storedRomanised(written_.mid(context, to - context), from - context);
    }
    qsizetype contextStart(qsizetype at) const {
        qsizetype start = at - RomanisedReach;
        if (start > 0 && start < written_.size() && written_.at(start).isLowSurrogate())
            --start;
        return start;
    }

    bool joined() const {
        return !stableWords_.empty() && !tailWords_.empty() &&
               stableWords_.back().second == stable_.size() && tailWords_.front().first == 0;
    }

    // Whether `q` is a cut, looked at once for the text.
    bool cutAt(qsizetype q) {
        qint8& known = cuts_[static_cast<size_t>(q)];
        if (known < 0)
            known = RomanisesApart(written_, q) ? 1 : 0;
        return known > 0;
    }

    const QString& written_;
    qsizetype from_;
    qsizetype at_;
    qsizetype cut_;      // the last cut: stable_ is the stored form of [from_, cut_)
    qsizetype checked_;  // the last position looked at for a cut
    std::vector<qint8>& cuts_;
    bool romanised_ = false;
    bool lost_ = false;
    bool settled_ = false;
    PartScan plain_;
    QString stable_;
    std::vector<WordSpan> stableWords_;
    QString tail_;  // the stored form of [cut_, at_)
    std::vector<WordSpan> tailWords_;
};

// Whether each place of the text (0 to its size) lies between two of its graphemes: a part of
// it never ends inside a letter's pair of code units, nor between a letter and the marks that
// go with it.
std::vector<bool> graphemeBoundaries(const QString& text) {
    std::vector<bool> out(static_cast<size_t>(text.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Qt's finder also stops between the two halves of a pair.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        out[static_cast<size_t>(at)] = at >= text.size() || !text.at(at).isLowSurrogate();
    out.back() = true;
    return out;
}

// The written parts of the stored words `words` of `written`: for each word the longest next
// part that gives it alone, without the graphemes at its ends that give no word (a mark goes
// with its letter, so a word keeps the accents written apart after its last letter) as long as
// what is left gives the word alone. With
// `romanised` each part's stored form is put together as RomanisedScan says, and the clock is read
// at every end: true once `stopAt` has passed. A word whose part cannot be found, and all after
// it, come back stored.
bool writtenWords(const QString& written, const QStringList& words, bool romanised,
                  const QDeadlineTimer& stopAt, QStringList& out) {
    const std::vector<bool> graphemes = graphemeBoundaries(written);
    const auto boundary = [&graphemes](qsizetype at) { return graphemes[static_cast<size_t>(at)]; };
    // The stored forms of the parts looked at alone, kept for the text: each is romanised by a
    // call of ICU's of its own, and a text repeats its graphemes and often its words.
    QHash<QString, QString> storedParts;
    const auto storedPart = [&written, &storedParts](qsizetype from, qsizetype to) {
        const QString part = written.mid(from, to - from);
        if (const auto it = storedParts.constFind(part); it != storedParts.cend())
            return *it;
        if (storedParts.size() >= kMostStoredParts)
            storedParts.clear();
        return *storedParts.insert(part, StoredForm(part));
    };
    // The stored form of a grapheme left out at an end, which gives no word: it may still give
    // the characters that part words ("?" for a letter Windows-1252 lacks), or nothing at all.
    const auto alone = [&storedPart](qsizetype from, qsizetype to) { return storedPart(from, to); };
    const bool clocked = !stopAt.isForever();
    std::vector<qint8> cuts(romanised ? static_cast<size_t>(written.size()) + 1 : 0, -1);
    out.clear();
    qsizetype from = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        qsizetype to = -1;
        PartScan scan(written, from);
        std::optional<RomanisedScan> romanisedScan;
        if (romanised)
            romanisedScan.emplace(written, from, cuts);
        for (qsizetype end = from + 1; end <= written.size(); ++end) {
            if (!boundary(end))
                continue;
            bool gives = false;
            qsizetype count = 0;
            if (romanised) {
                if (clocked && stopAt.hasExpired())
                    return true;
                romanisedScan->Extend(end);
                // A part found before is kept: the words after it are looked for from its end.
                if (romanisedScan->Lost())
                    break;
                if (to < 0 && romanisedScan->Short(words.at(k)))
                    continue;
                romanisedScan->Settle();
                count = romanisedScan->Words();
                gives = romanisedScan->Only(words.at(k));
            } else {
                scan.Extend(end);
                count = scan.Words();
                gives = scan.Only(words.at(k));
            }
            if (gives)
                to = end;
            else if (to >= 0 || count > 1)
                break;
        }
        if (to < 0) {
            out += words.mid(k);
            return false;
        }
        // Whether a grapheme left out at an end is no blank or punctuation and either gives
        // nothing alone or has a letter to romanise: beside others it may give something, and a
        // romanised letter beside the word may change how the word's own letters read (a Greek
        // capital gives its breathing's "H" and the vowel after it in capitals when no small
        // letter follows it).
        bool leftLetters = false;
        const auto breaks = [&written](qsizetype a, qsizetype b) {
            for (qsizetype i = a; i < b; ++i) {
                if (!isIndexBreak(written.at(i)))
                    return false;
            }
            return true;
        };
        const auto reads = [&written, &breaks](qsizetype a, qsizetype b, const QString& stored) {
            if (breaks(a, b))
                return false;
            if (stored.isEmpty())
                return true;
            const QList<uint> codes = QStringView(written).mid(a, b - a).toUcs4();
            return std::any_of(codes.cbegin(), codes.cend(),
                               [](uint c) { return RomanisedLetter(c); });
        };
        qsizetype first = from;
        while (first < to) {
            qsizetype next = first + 1;
            while (!boundary(next))
                ++next;
            const QString stored = alone(first, next);
            if (!storedWords(stored).isEmpty())
                break;
            leftLetters = leftLetters || reads(first, next, stored);
            first = next;
        }
        qsizetype last = to;
        while (last > first) {
            qsizetype previous = last - 1;
            while (previous > first && !boundary(previous))
                --previous;
            const QString stored = alone(previous, last);
            if (!storedWords(stored).isEmpty())
                break;
            leftLetters = leftLetters || reads(previous, last, stored);
            last = previous;
        }
        // A romanised grapheme that gives nothing alone may count beside others (a kana repeat
        // mark repeats the syllable before it), and a long part was put together from pieces
        // where the text's own romanisation may cut a run that no real text has: the part given
        // back must give the word alone, its ends going back out until it does.
        if (romanised && (leftLetters || to - from > 2 * RomanisedReach)) {
            // The whole text's words are in hand already.
            const auto gives = [&](qsizetype a, qsizetype b) {
                const QStringList part =
                    a == 0 && b == written.size() ? words : storedWords(storedPart(a, b));
                return part == QStringList{words.at(k)};
            };
            while (last < to && !gives(first, last)) {
                ++last;
                while (!boundary(last))
                    ++last;
            }
            while (first > from && !gives(first, last)) {
                --first;
                while (first > from && !boundary(first))
                    --first;
            }
            if (!gives(first, last)) {
                out += words.mid(k);
                return false;
            }
        }
        out.push_back(written.mid(first, last - first));
        from = to;
    }
    return false;
}

}  // namespace

QStringList IndexWords(const QString& written, QStringList* asWritten) {
    QStringList words;
    QStringList parts;
    (void)IndexWords(written, words, asWritten != nullptr ? &parts : nullptr,
                     QDeadlineTimer(QDeadlineTimer::Forever));
    if (asWritten != nullptr)
        *asWritten = std::move(parts);
    return words;
}

bool IndexWords(const QString& text, QStringList& words, QStringList* asWritten,
                const QDeadlineTimer& stopAt, qsizetype writtenMost) {
    // The words as written are parts of the text that the stored form is made of, as the builder
    // makes it of a field: read as stored text (a blank for a TAB, no invisible format
    // characters), its runs of marks cut and composed. A breathing typed apart from its letter is
    // then read with it, and a long text is romanised in the same pieces, as in the field.
    const QString written = Composed(CappedMarks(ReadAsStored(text)));
    // Words typed in another script are cut as the builder cut their stored (romanised) form.
    const QString stored = StoredForm(written);
    words = storedWords(stored);
    if (asWritten == nullptr)
        return false;
    if (stored == written || (writtenMost >= 0 && words.size() > writtenMost)) {
        *asWritten = words;
        return false;
    }
    const QList<uint> codes = written.toUcs4();
    const bool romanised =
        std::any_of(codes.cbegin(), codes.cend(), [](uint c) { return RomanisedLetter(c); });
    return writtenWords(written, words, romanised, stopAt, *asWritten);
}

QString Token(const QString& text, qint32 position, const QString& separator) {
    if (position < 1)
        return {};
    if (separator.isEmpty())
        return position == 1 ? text : QString();
    qsizetype start = 0;
    for (qint32 n = 1; n < position; ++n) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            return {};
        start = next + separator.size();
    }
    const qsizetype end = text.indexOf(separator, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString FormatMessage(const QString& text, const QString& arguments) {
    return FormatMessage(text, arguments.split(QStringLiteral("%%")));
}

QString FormatMessage(const QString& text, const QStringList& arguments) {
    static const QString placeholder = QStringLiteral("%%");
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    qsizetype used = 0;
    for (;;) {
        const qsizetype at = text.indexOf(placeholder, from);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        if (used < arguments.size())
            out += arguments.at(used);
        ++used;
        from = at + placeholder.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

double LeadingNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eEdD][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    QString digits = m.captured(1);
    digits.replace(u'd', u'e').replace(u'D', u'e');
    return digits.toDouble();
}

QString ZeroPad(qint64 value, qint32 width) {
    const bool negative = value < 0;
    const quint64 magnitude =
        negative ? static_cast<quint64>(-(value + 1)) + 1 : static_cast<quint64>(value);
    const QString digits = QString::number(magnitude);
    const qsizetype fill = width - digits.size() - (negative ? 1 : 0);
    QString out;
    if (negative)
        out += u'-';
    if (fill > 0)
        out += QString(fill, u'0');
    return out + digits;
}

QString TrimBlanks(const QString& text) {
    return TrimBlanksLeft(TrimBlanksRight(text));
}

QString TrimBlanksLeft(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == u' ')
        ++first;
    return text.mid(first);
}

QString TrimBlanksRight(const QString& text) {
    qsizetype last = text.size();
    while (last > 0 && text.at(last - 1) == u' ')
        --last;
    return text.left(last);
}

void SplitPairs(const QString& pairList, QStringList& shown, QStringList& values) {
    shown.clear();
    values.clear();
    if (pairList.isEmpty())
        return;
    // A configured single folder or printer without the pair form stands for itself.
    if (!pairList.contains(u'|')) {
        shown.append(pairList);
        values.append(pairList);
        return;
    }
    const QStringList items = pairList.split(u'|');
    for (qsizetype i = 0; i < items.size(); i += 2) {
        // A trailing "|" leaves an empty last item, which is no entry.
        if (i == items.size() - 1 && items.at(i).isEmpty())
            break;
        shown.append(items.at(i));
        values.append(items.value(i + 1));
    }
}

QString TrimTrailing(const QString& text, const QString& suffix) {
    if (suffix.isEmpty() || !text.endsWith(suffix))
        return text;
    return text.left(text.size() - suffix.size());
}

QString TextToNul(const QString& text) {
    const qsizetype at = text.indexOf(QChar(u'\0'));
    return at < 0 ? text : text.left(at);
}

QByteArray TextToNul(const QByteArray& text) {
    const qsizetype at = text.indexOf('\0');
    return at < 0 ? text : text.left(at);
}

QString WordWrap(QString& text, qint32 flags, qint32 indent, qint16 width) {
    const qsizetype size = text.size();
    const qsizetype room = std::max<qsizetype>(qsizetype{width} - std::max(indent, 0), 1);
    if (width < 1 || size <= room) {
        QString row = text;
        text.clear();
        return row;
    }

    // One walk over the row's room: style codes are stepped over as pairs, so neither a blank
    // search nor a cut can land between a marker and its code.
    qsizetype lastBlank = -1;
    bool cutSplitsCode = false;
    for (qsizetype i = 0; i <= room && i < size;) {
        if (text.at(i).unicode() == kStyleMarker) {
            if (i + 1 == room)
                cutSplitsCode = true;
            i += 2;
            continue;
        }
        if (text.at(i) == u' ' && i > 0)
            lastBlank = i;
        ++i;
    }

    qsizetype rowEnd = 0;
    if (!(flags & WrapHardCut) && lastBlank > 0) {
        rowEnd = lastBlank;
        while (rowEnd > 0 && text.at(rowEnd - 1) == u' ')
            --rowEnd;
    }
    qsizetype restStart = rowEnd;
    if (rowEnd == 0) {
        rowEnd = room - (cutSplitsCode ? 1 : 0);
        if (rowEnd < 1)
            rowEnd = std::min<qsizetype>(2, size);  // a lone code wider than the row goes whole
        restStart = rowEnd;
    }
    while (restStart < size && text.at(restStart) == u' ')
        ++restStart;

    QString row = text.left(rowEnd);
    text.remove(0, restStart);
    return row;
}

QString TextClean(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == kStyleMarker) {
            ++i;
            continue;
        }
        if (isControl(c.unicode()) || c.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank) {
            out += u' ';
            blank = false;
        }
        out += c;
    }
    return out;
}

void DisplayText(QString& text) {
    text = WithoutSortOnly(text);
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            if (i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            out += u'\t';
        } else if (c == u'\n') {
            out += u'\t';
        } else if (c == kStyleMarker) {
            out += text.mid(i, 2);
            ++i;
        } else if (c == u'\t' || !(c < 0x20 || c == 0x7F)) {
            out += QChar(c);
        }
    }
    text = std::move(out);
}

qint32 FindField(const QByteArray& codeIndex, const QByteArray& code, qint32& position) {
    if (code.size() != 2) {
        ErrorArgs args;
        args.number = 5;
        args.source = QStringLiteral("Utility.FindField");
        args.description = QCoreApplication::translate(
                               "UtilityText", "Un codice di campo deve essere di due byte, non %1.")
                               .arg(code.size());
        ErrorPush(args);
        return -1;
    }
    if (position <= 0) {
        position = 0;
        return 0;
    }
    const qsizetype fields = codeIndex.size() / 2;
    const char* data = codeIndex.constData();
    auto find = [&](qsizetype from) -> qsizetype {
        for (qsizetype i = from; i < fields; ++i) {
            if (data[2 * i] == code[0] && data[2 * i + 1] == code[1])
                return i;
        }
        return -1;
    };
    // Entry i holds the bytes 2i + 1 and 2i + 2; a position inside an entry starts the search
    // at the next whole one.
    const qsizetype found = find(qsizetype{position} / 2);
    if (found < 0) {
        position = 0;
        return 0;
    }
    const qsizetype next = find(found + 1);
    position = next < 0 ? 0 : static_cast<qint32>(2 * next + 1);
    return static_cast<qint32>(found + 1);
}

qsizetype FirstPosition(qsizetype first, qsizetype second) {
    if (first <= 0)
        return std::max<qsizetype>(second, 0);
    if (second <= 0)
        return first;
    return std::min(first, second);
}

void DropLastChar(QString& text, QChar ch) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == ch)
        --end;
    text.truncate(end);
}

void HtmlTextFinish(QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            if (i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            out += QStringLiteral("<br>");
        } else if (c == u'\n') {
            out += QStringLiteral("<br>");
        } else if (c == kStyleMarker) {
            ++i;
        } else if (c == u'\t' || !(c < 0x20 || c == 0x7F)) {
            out += QChar(c);
        }
    }
    text = std::move(out);
}

QString SafeFolderName(const QString& name) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        out += (isControl(c.unicode()) || refused.contains(c)) ? QChar(u'_') : c;
    out = out.trimmed();
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace()))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("_") : out;
}

}  // namespace KxRtxOle::Utility
