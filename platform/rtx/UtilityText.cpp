#include "platform/rtx/UtilityText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <algorithm>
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
    text = text.normalized(QString::NormalizationForm_C);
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

// The stored words of `written`'s part [from, to).
QStringList partWords(const QString& written, qsizetype from, qsizetype to) {
    return storedWords(StoredForm(written.mid(from, to - from)));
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
        for (qsizetype i = changed; i < text_.size(); ++i) {
            if (isIndexBreak(text_.at(i)))
                continue;
            if (!words_.empty() && words_.back().second == i)
                ++words_.back().second;
            else
                words_.emplace_back(i, i + 1);
        }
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
    std::vector<std::pair<qsizetype, qsizetype>> words_;  // [start, end) in text_
};

// The written parts of the stored words `words` of `written`: for each word the longest next
// part that gives it alone, without the characters at its ends that give no word. With
// `romanised` each part's stored form is made anew (a romanisation reads its letters in their
// context), and the clock is read as it goes: true once `stopAt` has passed.
bool writtenWords(const QString& written, const QStringList& words, bool romanised,
                  const QDeadlineTimer& stopAt, QStringList& out) {
    const auto boundary = [&written](qsizetype at) {
        return at >= written.size() || !written.at(at).isLowSurrogate();
    };
    const auto empty = [&written](qsizetype from, qsizetype to) {
        return partWords(written, from, to).isEmpty();
    };
    const bool clocked = !stopAt.isForever();
    qint32 made = 0;
    out.clear();
    qsizetype from = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        qsizetype to = -1;
        PartScan scan(written, from);
        for (qsizetype end = from + 1; end <= written.size(); ++end) {
            if (!boundary(end))
                continue;
            bool gives = false;
            qsizetype count = 0;
            if (romanised) {
                if (clocked && (++made & 15) == 0 && stopAt.hasExpired())
                    return true;
                const QStringList part = partWords(written, from, end);
                count = part.size();
                gives = count == 1 && part.front() == words.at(k);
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
        qsizetype first = from;
        while (first < to) {
            qsizetype next = first + 1;
            while (!boundary(next))
                ++next;
            if (!empty(first, next))
                break;
            first = next;
        }
        qsizetype last = to;
        while (last > first) {
            qsizetype previous = last - 1;
            while (previous > first && !boundary(previous))
                --previous;
            if (!empty(previous, last))
                break;
            last = previous;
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

bool IndexWords(const QString& written, QStringList& words, QStringList* asWritten,
                const QDeadlineTimer& stopAt) {
    // Words typed in another script are cut as the builder cut their stored (romanised) form.
    const QString text = StoredForm(written);
    words = storedWords(text);
    if (asWritten == nullptr)
        return false;
    if (text == written) {
        *asWritten = words;
        return false;
    }
    Cp1252Counts counts;
    (void)ToCp1252(written, counts);
    return writtenWords(written, words, counts.Romanised > 0, stopAt, *asWritten);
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
