#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <vector>

#include "client/database/CatalogWriter.h"
#include "client/database/FieldEntry.h"

// The browse indexes of a catalogue and the keys each record gives them (docs/fields.md,
// "Indexes"). Keys are read from the record's field array, so that the same rules hold for a
// record being built and for one read back from the catalogue.
namespace MkCatalog {

enum IndexId {
    Titles,
    Authors,
    Subjects,
    StandardNumbers,
    Years,
    Identifiers,
    Series,
    RecordList,
    WholeTitles,
    AuthorWords
};
inline constexpr int kIndexCount = 10;

struct IndexSpec {
    const char* Code;  // extension of the index files
    const char* Name;  // the index definition's name in the demo configuration
};
inline constexpr std::array<IndexSpec, kIndexCount> kIndexes = {{
    {"TIT", "TITLES"},
    {"AUT", "AUTHORS"},
    {"SOG", "SUBJECTS"},
    {"ISN", "ISBN"},
    {"ANN", "YEARS"},
    {"IDN", "IDENTIFIERS"},
    {"COL", "SERIES"},
    {"LST", "RECORDLIST"},
    {"TTL", "WHOLETITLES"},
    {"AUW", "AUTHORWORDS"},
}};

// The keys of one record, index by index, as stored texts (Windows-1252); a key may come more
// than once. The record list gets its text without the identifier (RecordListKey adds it).
using RecordKeys = std::array<std::vector<QByteArray>, kIndexCount>;
void ExtractKeys(const FieldArray& fields, RecordKeys& keys);

// The record list's key n is record n: a key starts with its record number in a fixed width, so
// that the keys' ascending order is the records' order. Catalogues are refused past the width.
inline constexpr int kRecordListDigits = 7;
inline constexpr qint32 kMaxRecords = 9'999'999;

// The record list's key of record `recNo`: the number in kRecordListDigits digits and a blank,
// then its text, then a TAB and the identifier when it has one. The number and the identifier
// are sort-only parts (KxRtxOle::Utility::SortOnlyOpen): they order the keys but a reader sees
// the text alone.
QByteArray RecordListKey(const QByteArray& text, const QByteArray& identifier, qint32 recNo);

// The title index's key of a title proper (`title`, its stored text) with its non-filing part
// `nonFiling` (a leading article, "" when none): the title as the reader reads it, the article
// marked so that the key files without it.
QByteArray WholeTitleKey(const QByteArray& title, const QByteArray& nonFiling);

// The subject index's key of a subject heading as the record shows it ("Roma - Storia"): each
// subdivision's " - " preceded by KxRtxOle::Utility::SubdivisionMark, so that a search for the
// whole heading stops where the heading ends.
QByteArray SubjectKey(const QByteArray& heading);

// ISBN and ISSN as keys: the digits and X, an ISSN with its hyphen; a value that is no
// standard number stays as it is.
QByteArray IsbnKey(const QByteArray& value);
QByteArray IssnKey(const QByteArray& value);

// The comparison form of a stored key under the default sort table: keys are stored in its
// ascending order, and keys with the same form are one key.
QString ComparisonForm(const QByteArray& key);

// Gathers the keys of one index and hands them over sorted.
class IndexBuilder final {
public:
    // Adds record `recNo` (records come in ascending order) to the key; a key whose comparison
    // form is empty is left out (false).
    bool Add(const QByteArray& key, qint32 recNo);
    // Adds a key that must be the record's alone: when its form is taken, " #" and the record
    // number are appended until it is not.
    void AddUnique(QByteArray key, qint32 recNo);

    qint32 Keys() const { return static_cast<qint32>(entries_.size()); }
    // The keys in ascending comparison form, each with its records; the builder is emptied.
    std::vector<CatalogWriter::IndexKey> Finish();

private:
    struct Entry {
        QString Form;
        QByteArray Text;
        std::vector<qint32> Records;
    };
    QHash<QString, qsizetype> byForm_;
    std::vector<Entry> entries_;
};

}  // namespace MkCatalog
