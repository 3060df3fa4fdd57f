#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "client/database/FieldEntry.h"
#include "client/database/RecordTable.h"

// Writes index, key-list and record files in the layouts that the readers read
// (docs/formats.md, "Catalogue files"): tests, fuzz seeds and benchmarks build their catalogues
// with it. Keys and records are written in the order given; sorting is the caller's business.
namespace CatalogWriter {

// One key of an index as it is stored: its text, its occurrence count and its occurrence block.
struct IndexKey {
    QByteArray Text;
    qint32 Count = 0;
    QByteArray Block;

    // A key that occurs in `records` (count = their number).
    static IndexKey WithRecords(const QByteArray& text, const std::vector<qint32>& records);
    // A key whose occurrences are those of key `keyNo` (count -2147483648, one number).
    static IndexKey ReferenceByNumber(const QByteArray& text, qint32 keyNo);
    // A key whose occurrences are those of the key `target` (count -n, the text in 4n bytes,
    // padded with NULs).
    static IndexKey ReferenceByText(const QByteArray& text, const QByteArray& target);
};

// Writes `indexPath` (which must contain "_I." in its file name) and its key-list file. Keys
// get 16-bit lengths below version 799, 32-bit ones from 799 on; with sort flag 0x200 the key
// records hold block pointers and the blocks follow all records, back to back in key order.
// True on failure.
[[nodiscard]] bool WriteIndex(const QString& indexPath, const std::vector<IndexKey>& keys,
                              qint32 version, qint16 sortFlags);

// The same files written one key at a time, for indexes too large to hold in memory, always with
// sort flag 0x200: the key records and the occurrence blocks grow in two files and are joined by
// Finish, which also gives the index file its key count. The files are written in place: a
// caller that must keep an old index builds in a folder of its own.
class IndexWriter final {
public:
    IndexWriter();
    ~IndexWriter();
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    // Starts `indexPath` and its key-list file. True on failure.
    [[nodiscard]] bool Open(const QString& indexPath, qint32 version);
    // Starts the next key (keys come in ascending order), adds occurrences to it (record numbers,
    // 4 little-endian bytes each), and ends it. True on failure.
    [[nodiscard]] bool StartKey(QByteArrayView text);
    [[nodiscard]] bool AddOccurrences(QByteArrayView numbers);
    [[nodiscard]] bool EndKey();
    // Joins the key records and the blocks and writes the key count. True on failure.
    [[nodiscard]] bool Finish();

    qint32 Keys() const { return keys_; }

private:
    struct Files;
    std::unique_ptr<Files> files_;
    bool longKeys_ = true;
    qint32 keys_ = 0;
    qint64 recordBytes_ = 0;  // of the key records so far
    qint64 blockBytes_ = 0;   // of the blocks so far
    qint64 keyBlock_ = 0;     // where the open key's block starts
    QByteArray keyText_;
    bool inKey_ = false;
};

// A record in the old layout (RecordTable::EncodeOld).
[[nodiscard]] bool OldLayoutRecord(const FieldArray& fields, qint32 count, QByteArray& record);

// Writes TableName.DBI and TableName.DBR with `records` as records 1, 2, … in the layout that
// `layout` chooses (new-layout buffers written with FPF_NOFIELDFLAGS, the layout's transform and
// compression, and `extraOptions`). True on failure.
[[nodiscard]] bool WriteRecords(const QString& tableName, const std::vector<FieldArray>& records,
                                const RecordLayout& layout, qint32 extraOptions = 0);

// The same files written one record at a time, for catalogues too large to hold in memory: the
// record file grows on disk under a temporary name, and both files take their names only when
// Finish succeeds, so a failed or abandoned run leaves the old table (or none) in place.
class RecordTableWriter final {
public:
    RecordTableWriter();
    ~RecordTableWriter();
    RecordTableWriter(const RecordTableWriter&) = delete;
    RecordTableWriter& operator=(const RecordTableWriter&) = delete;

    // Starts TableName.DBI and TableName.DBR. True on failure.
    [[nodiscard]] bool Open(const QString& tableName, const RecordLayout& layout,
                            qint32 extraOptions = 0);
    // Writes entries 1..count of `fields` as the next record (number Count() afterwards).
    [[nodiscard]] bool Append(const FieldArray& fields, qint32 count);
    // Writes the address file and gives both files their names. True on failure.
    [[nodiscard]] bool Finish();

    qint32 Count() const { return count_; }
    // Bytes of the record file so far.
    qint64 RecordBytes() const { return dbrSize_; }

private:
    struct Files;
    std::unique_ptr<Files> files_;
    RecordLayout layout_;
    qint32 options_ = 0;
    qint32 count_ = 0;
    qint64 dbrSize_ = 0;
    QByteArray stored_;
};

// Fields 1..n from (code, value) pairs, entry 0 unused.
FieldArray Fields(std::initializer_list<std::pair<qint32, QByteArray>> fields);

}  // namespace CatalogWriter
