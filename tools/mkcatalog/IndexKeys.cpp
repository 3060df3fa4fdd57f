/*
 * Derives the browse keys of one record from its field array and gathers keys into sorted index
 * entries. ExtractKeys makes one pass in field order, remembering the current field and subfield
 * letter, because a value entry means nothing without the entries before it; the title, heading
 * and year are held back and joined after the pass. The small key functions give each kind of
 * value its stored form. IndexBuilder works apart from that: it merges keys that compare equal,
 * takes record numbers in ascending order, and Finish empties it.
 */
#include "tools/mkcatalog/IndexKeys.h"

#include <algorithm>

#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"
#include "client/marclayout/FieldCodes.h"
#include "client/marclayout/FieldLayout.h"

namespace MkCatalog {
namespace {

namespace C = FieldCodes;

// The query runner cuts what the reader types with the same routine, so every word stored here
// is one that a reader can type.
void addWords(const QByteArray& text, std::vector<QByteArray>& out) {
    // The loop takes each word by value because SortKey rewrites it in place; what is stored is
    // that sort form, not the spelling in the record.
    for (QString word : KxRtxOle::Utility::IndexWords(KxRtxOle::Utility::FromCp1252(text))) {
        // SortKey returns true on failure, so a word without a sort form adds no key.
        if (KxRtxOle::Utility::SortKey(word, KxRtxOle::SortTable::Default()) || word.isEmpty())
            continue;
        out.push_back(KxRtxOle::Utility::ToCp1252(word));
    }
}

bool allDigits(const QByteArray& text) {
    // all_of is true for empty text, so without the first test a value too short to hold a date
    // would pass as a year.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first run of four digits.
QByteArray firstYear(const QByteArray& text) {
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        run = (text.at(i) >= '0' && text.at(i) <= '9') ? run + 1 : 0;
        // The run must be exactly four long: "c1998-" gives "1998" at i = 4, while "12345" gives
        // nothing, as a digit follows the fourth and the count then goes past 4.
        if (run == 4 && (i + 1 == text.size() || text.at(i + 1) < '0' || text.at(i + 1) > '9'))
            return text.mid(i - 3, 4);
    }
    return {};
}

QByteArray standardNumber(const QByteArray& value) {
    QByteArray out;
    for (const char c : value) {
        if (c >= '0' && c <= '9')
            out += c;
        else if (c == 'x' || c == 'X')
            out += 'X';
    }
    return out;
}

// In UNIMARC these tags link a record to its series, subseries, set and subset.
bool isSeriesLink(const QByteArray& tag) {
    return tag == "410" || tag == "411" || tag == "461" || tag == "462";
}

}  // namespace

// Two keys are the same index entry when these forms are equal. An empty result means that the key
// cannot be indexed.
QString ComparisonForm(const QByteArray& key) {
    QString form = KxRtxOle::Utility::FromCp1252(key);
    if (KxRtxOle::Utility::SortKey(form, KxRtxOle::SortTable::Default()))
        return {};
    return form;
}

// Hyphens and spaces go, so "2-07-036024-8" becomes "2070360248". A value of any other length
// keeps its own text, trimmed, rather than being lost.
QByteArray IsbnKey(const QByteArray& value) {
    const QByteArray digits = standardNumber(value);
    return digits.size() == 10 || digits.size() == 13 ? digits : value.trimmed();
}

// Eight characters get the hyphen back after the fourth: "0317847x" becomes "0317-847X".
QByteArray IssnKey(const QByteArray& value) {
    const QByteArray digits = standardNumber(value);
    return digits.size() == 8 ? digits.left(4) + '-' + digits.mid(4) : value.trimmed();
}

QByteArray RecordListKey(const QByteArray& text, const QByteArray& identifier, qint32 recNo) {
    namespace U = KxRtxOle::Utility;
    // Zeros pad the number to a fixed width so that text order is number order; unpadded, 10 would
    // come before 9.
    QByteArray key = char(U::SortOnlyOpen) +
                     QByteArray::number(recNo).rightJustified(kRecordListDigits, '0') + ' ' +
                     char(U::SortOnlyClose) + text;
    // The tab is wrapped in a QByteArray because a char plus a string literal would be pointer
    // arithmetic.
    if (!identifier.isEmpty())
        key += char(U::SortOnlyOpen) + QByteArray("\t") + identifier + char(U::SortOnlyClose);
    return key;
}

QByteArray WholeTitleKey(const QByteArray& title, const QByteArray& nonFiling) {
    namespace U = KxRtxOle::Utility;
    // The prefix is marked only when the title really begins with it and goes on after it;
    // otherwise the marks would enclose the wrong text or leave nothing outside them.
    if (nonFiling.isEmpty() || !title.startsWith(nonFiling) || title.size() == nonFiling.size())
        return title;
    return char(U::NonFilingOpen) + nonFiling + char(U::NonFilingClose) +
           title.mid(nonFiling.size());
}

QByteArray SubjectKey(const QByteArray& heading) {
    QByteArray key = heading;
    // The mark goes before each separator, which stays: "France - Histoire" becomes "France", the
    // mark, then " - Histoire".
    key.replace(" - ", char(KxRtxOle::Utility::SubdivisionMark) + QByteArray(" - "));
    return key;
}

void ExtractKeys(const FieldArray& fields, RecordKeys& keys) {
    // The caller reuses `keys` from record to record, so the last record's keys must go first.
    for (std::vector<QByteArray>& list : keys)
        list.clear();
    qint32 start = 0;
    int tag = 0;
    char letter = 0;
    QByteArray titleTag;
    QByteArray title;
    QByteArray nonFiling;
    QByteArray wholeTitle;  // the title proper with its number and name of part
    bool titleDone = false;
    QByteArray heading;
    QByteArray year100;
    QByteArray year210;
    bool titleSeen = false;
    // Entry 0 is not a field; fields count from 1.
    for (size_t i = 1; i < fields.size(); ++i) {
        const FieldEntry& e = fields[i];
        const qint32 code = e.Tag;
        // A field opens with its three-digit tag and two more characters. A subfield value can
        // also be five long, so the code must be the start code of that tag's group as well. Text
        // that is no number gives 0 and fails the test.
        if (e.Value.size() == 5 && code < C::GenericLetter) {
            const int t = e.Value.left(3).toInt();
            if (t >= 10 && GroupFor(t).Start == code) {
                start = code;
                tag = t;
                letter = 0;
                continue;
            }
        }
        // The letter holds for the values after it, until the next letter or field.
        if (start != 0 && code == GroupFor(tag).Letter) {
            letter = e.Value.isEmpty() ? 0 : e.Value.at(0);
            continue;
        }
        // Each `continue` here moves on to the next entry; only codes without a case reach the
        // generic test below the switch.
        switch (code) {
            case C::Identifier:
                if (const QByteArray id = e.Value.trimmed(); !id.isEmpty())
                    keys[Identifiers].push_back(id);
                continue;
            case C::GeneralProcessing:
                if (year100.isEmpty() && allDigits(e.Value.mid(9, 4)))
                    year100 = e.Value.mid(9, 4);
                continue;
            case C::TitleNonFiling:
                // It stands before the title field it belongs to.
                if (!titleSeen)
                    nonFiling = e.Value;
                continue;
            case C::TitleProper:
            case C::TitleOther:
                if (start != C::TitleStart)
                    continue;
                if (code == C::TitleProper && !titleSeen) {
                    title = e.Value.trimmed();
                    // `title` stays the title proper for the record list, while `wholeTitle`
                    // grows: "Faust" with $h "2" and $i "Helena" gives "Faust. 2, Helena", and
                    // without $h "Faust. Helena".
                    wholeTitle = title;
                    titleSeen = true;
                } else if (code == C::TitleProper) {
                    // Parts that follow a second title proper belong to that one and must not be
                    // joined to the first.
                    titleDone = true;
                } else if (titleSeen && !titleDone && (letter == 'h' || letter == 'i')) {
                    // ISBD: "Title. Number of part, Name of part".
                    if (const QByteArray part = e.Value.trimmed(); !part.isEmpty())
                        wholeTitle += (letter == 'i' && wholeTitle.size() > title.size() &&
                                               !wholeTitle.endsWith('.')
                                           ? ", "
                                           : ". ") +
                                      part;
                }
                // The statements of responsibility, $f and $g, give no title words.
                if (letter == 'a' || letter == 'c' || letter == 'd' || letter == 'e' ||
                    letter == 'h' || letter == 'i')
                    addWords(e.Value, keys[Titles]);
                continue;
            case C::PublicationOther:
                if (start == C::PublicationStart && letter == 'd' && year210.isEmpty())
                    year210 = firstYear(e.Value);
                continue;
            case C::SeriesValue:
                if (start == C::SeriesStart && letter == 'a' && !e.Value.trimmed().isEmpty())
                    keys[Series].push_back(e.Value.trimmed());
                continue;
            case C::LinkTitleTag:
                titleTag = e.Value;
                continue;
            case C::LinkTitle:
                // The tag entry precedes its title and alone tells a series from other links.
                if (isSeriesLink(titleTag))
                    keys[Series].push_back(e.Value);
                continue;
            case C::SubjectText:
                keys[Subjects].push_back(SubjectKey(e.Value));
                continue;
            case C::HeadingText:
                // The first heading also names the author in the record list.
                if (heading.isEmpty())
                    heading = e.Value;
                keys[Authors].push_back(e.Value);
                addWords(e.Value, keys[AuthorWords]);
                continue;
            default:
                break;
        }
        // Fields without codes of their own come here: ISBN in 010, ISSN in 011 and the related
        // titles in 5xx.
        if (code == C::GenericValueBase + tag && start == C::GenericBase + tag) {
            if (tag == 10 && letter == 'a' && !e.Value.trimmed().isEmpty())
                keys[StandardNumbers].push_back(IsbnKey(e.Value));
            else if (tag == 11 && letter == 'a' && !e.Value.trimmed().isEmpty())
                keys[StandardNumbers].push_back(IssnKey(e.Value));
            else if (tag >= 500 && tag <= 599 &&
                     (letter == 'a' || letter == 'e' || letter == 'h' || letter == 'i'))
                addWords(e.Value, keys[Titles]);
        }
    }
    // The coded date of field 100 wins over the year found in the text of 210.
    const QByteArray year = year100.isEmpty() ? year210 : year100;
    if (!year.isEmpty())
        keys[Years].push_back(year);
    if (!wholeTitle.isEmpty())
        keys[WholeTitles].push_back(WholeTitleKey(wholeTitle, nonFiling));
    QByteArray list = WholeTitleKey(title, nonFiling);
    if (!heading.isEmpty())
        list += " / " + heading;
    if (!year.isEmpty())
        list += " (" + year + ')';
    // Pushed even when empty, since CatalogBuilder takes the front of this list for every record.
    // A full one reads "Title / Heading (1998)".
    keys[RecordList].push_back(list);
}

bool IndexBuilder::Add(const QByteArray& key, qint32 recNo) {
    QString form = ComparisonForm(key);
    if (form.isEmpty())
        return false;
    const auto it = byForm_.constFind(form);
    if (it == byForm_.cend()) {
        // The position is taken before the entry is added, and the form is copied into the map
        // before it is moved from.
        byForm_.insert(form, static_cast<qsizetype>(entries_.size()));
        entries_.push_back(Entry{std::move(form), key, {recNo}});
        return true;
    }
    std::vector<qint32>& records = entries_[static_cast<size_t>(*it)].Records;
    // Only the last number is compared, which is enough while records come in ascending order: 7,
    // 7, 9 leaves 7, 9. The entry keeps the spelling of its first key.
    if (records.back() != recNo)
        records.push_back(recNo);
    return true;
}

void IndexBuilder::AddUnique(QByteArray key, qint32 recNo) {
    // A form that is empty or taken gets the record number until it is new: a second "Faust" in
    // record 12 becomes "Faust #12".
    for (QString form = ComparisonForm(key); form.isEmpty() || byForm_.contains(form);
         form = ComparisonForm(key))
        key += " #" + QByteArray::number(recNo);
    Add(key, recNo);
}

std::vector<CatalogWriter::IndexKey> IndexBuilder::Finish() {
    std::vector<size_t> order(entries_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Positions are sorted instead of entries. No two forms are equal, so the order is fully
    // determined.
    std::sort(order.begin(), order.end(),
              [this](size_t a, size_t b) { return entries_[a].Form < entries_[b].Form; });
    std::vector<CatalogWriter::IndexKey> keys;
    keys.reserve(entries_.size());
    for (const size_t i : order)
        keys.push_back(CatalogWriter::IndexKey::WithRecords(entries_[i].Text, entries_[i].Records));
    entries_.clear();
    byForm_.clear();
    return keys;
}

}  // namespace MkCatalog
