/*
 * Writes the two kinds of catalogue files: an index with its key list, and a record table with its
 * address file. WriteIndex builds a small index in memory, while IndexWriter streams a large one
 * through two working files that Finish joins; RecordTableWriter appends records one by one, and
 * WriteRecords drives it. Numbers are stored little-endian and the finished addresses count bytes
 * from 1. The writers return true on failure, with the error already recorded, and their calls
 * must come in order: Open, then the keys or records, then Finish.
 */
#include "client/database/CatalogWriter.h"

#include <QtEndian>
#include <algorithm>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogOutputFile.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/Uni2TagIncPack.h"

namespace CatalogWriter {
namespace {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

const QString kWriteIndex = QStringLiteral("CatalogWriter.WriteIndex");
const QString kWriteRecords = QStringLiteral("CatalogWriter.WriteRecords");
const QString kTableWriter = QStringLiteral("CatalogWriter.RecordTableWriter");
const QString kIndexWriter = QStringLiteral("CatalogWriter.IndexWriter");

template <typename T>
void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

// Overwrites bytes that are there already; it does not extend the array.
template <typename T>
void putAt(QByteArray& out, qsizetype offset, T value) {
    qToLittleEndian<T>(value, out.data() + offset);
}

bool writeFile(const QString& source, const QString& path, const QByteArray& bytes) {
    CatalogOutputFile file(path);
    // Closed here, not by the destructor: a failed last write must be told.
    if (file.Open() || file.Write(bytes) || file.Close())
        return file.Fail(source);
    return false;
}

bool checkPosition(const QString& source, qsizetype size) {
    // The limit itself is refused because an address is the position plus 1: 2147483646 still
    // gives 2147483647, the largest that fits.
    if (size >= std::numeric_limits<qint32>::max())
        return Fail(source, CatalogErrors::ErrOverflow,
                    QStringLiteral("Overflow: the file passes 2 GB."));
    return false;
}

// Fails (recorded) when a key of `size` bytes cannot be stored: lengths are 16 bits below
// version 799.
bool checkKeyLength(const QString& source, bool longKeys, qsizetype size) {
    if (!longKeys && size > std::numeric_limits<qint16>::max())
        return Fail(source, CatalogErrors::ErrOverflow,
                    QStringLiteral("Overflow: a key passes 32767 bytes."));
    return false;
}

// Appends the head of a key record (checkKeyLength passed): the text's length (16 or 32 bits),
// the text and the occurrence count.
void putKeyRecord(QByteArray& out, bool longKeys, QByteArrayView text, qint32 count) {
    // The text "ABC" takes 2 + 3 + 4 = 9 bytes with a short length and 11 with a long one.
    if (longKeys)
        put<qint32>(out, static_cast<qint32>(text.size()));
    else
        put<qint16>(out, static_cast<qint16>(text.size()));
    out.append(text.data(), text.size());
    put<qint32>(out, count);
}

}  // namespace

IndexKey IndexKey::WithRecords(const QByteArray& text, const std::vector<qint32>& records) {
    // A count of zero or more says how many 4-byte record numbers the block holds; the reference
    // forms below use negative counts instead.
    IndexKey key{text, static_cast<qint32>(records.size()), {}};
    key.Block.reserve(static_cast<qsizetype>(records.size()) * 4);
    for (const qint32 record : records)
        put<qint32>(key.Block, record);
    return key;
}

IndexKey IndexKey::ReferenceByNumber(const QByteArray& text, qint32 keyNo) {
    // The smallest 32-bit number marks a block that holds a key number. It cannot be mistaken for
    // a reference by text, whose count is minus a number of 4-byte units.
    IndexKey key{text, std::numeric_limits<qint32>::min(), {}};
    put<qint32>(key.Block, keyNo);
    return key;
}

IndexKey IndexKey::ReferenceByText(const QByteArray& text, const QByteArray& target) {
    // Rounded up to whole units: a target of 5 bytes gives (5 + 3) / 4 = 2 units, so the count is
    // -2 and 3 zero bytes fill the block to 8.
    const qint32 units = static_cast<qint32>((target.size() + 3) / 4);
    IndexKey key{text, -units, target};
    key.Block.append(QByteArray(units * 4 - target.size(), '\0'));
    return key;
}

bool WriteIndex(const QString& indexPath, const std::vector<IndexKey>& keys, qint32 version,
                qint16 sortFlags) {
    const QString listPath = LocalIndexReader::KeyListName(indexPath);
    if (listPath.isEmpty())
        return Fail(kWriteIndex, 52,
                    QStringLiteral("No \"_I.\" in the file name: %1").arg(indexPath));
    const bool longKeys = version >= 799;
    const bool indirect = sortFlags & LocalIndexReader::kIndirectOccs;

    QByteArray index;
    // The header is 6 bytes, the key count and the sort flags; one 4-byte address per key follows.
    index.reserve(6 + static_cast<qsizetype>(keys.size()) * 4);
    put<qint32>(index, static_cast<qint32>(keys.size()));
    put<qint16>(index, sortFlags);

    QByteArray list;
    std::vector<qsizetype> pointerAt;
    for (const IndexKey& key : keys) {
        if (checkKeyLength(kWriteIndex, longKeys, key.Text.size()))
            return true;
        // Taken before the record is appended, so it names the record's first byte. With short
        // lengths and direct blocks, a first key "AB" with one record takes 2 + 2 + 4 + 4 = 12
        // bytes, and the second key gets address 13.
        put<qint32>(index, static_cast<qint32>(list.size() + 1));
        putKeyRecord(list, longKeys, key.Text, key.Count);
        if (indirect) {
            // Where the block will lie is known only when all key records are in place, so a zero
            // keeps the room for its pointer.
            pointerAt.push_back(list.size());
            put<qint32>(list, 0);
        } else {
            list.append(key.Block);
        }
    }
    if (indirect) {
        for (size_t i = 0; i < keys.size(); ++i) {
            putAt<qint32>(list, pointerAt[i], static_cast<qint32>(list.size() + 1));
            list.append(keys[i].Block);
        }
    }
    // Nothing has gone to disk yet, so addresses that were cut to 32 bits above never reach a
    // file. The check on the whole list covers every address in it.
    if (checkPosition(kWriteIndex, list.size()))
        return true;
    return writeFile(kWriteIndex, indexPath, index) || writeFile(kWriteIndex, listPath, list);
}

// The index and the list are the results; the records and blocks are working files beside the
// list, which Finish reads back and removes.
struct IndexWriter::Files {
    Files(const QString& indexPath, const QString& listPath)
        : index(indexPath),
          list(listPath),
          records(listPath + QStringLiteral(".keys")),
          blocks(listPath + QStringLiteral(".blocks")) {}
    // Each one keeps the reason of its own failure: a failure names its own file, whatever the
    // clean-up after it does to the others.
    CatalogOutputFile index;
    // Opened only by Finish, so an earlier list stays as it was while the keys are being added.
    CatalogOutputFile list;
    CatalogOutputFile
        records;  // the key records, their block pointers counted from the first block
    CatalogOutputFile blocks;
};

IndexWriter::IndexWriter() = default;
IndexWriter::~IndexWriter() {
    // Clears the working files of a writer given up before Finish, which otherwise takes the files
    // away and leaves this null.
    if (files_) {
        files_->records.Remove();
        files_->blocks.Remove();
    }
}

bool IndexWriter::Open(const QString& indexPath, qint32 version) {
    const QString listPath = LocalIndexReader::KeyListName(indexPath);
    if (listPath.isEmpty())
        return Fail(kIndexWriter, 52,
                    QStringLiteral("No \"_I.\" in the file name: %1").arg(indexPath));
    files_ = std::make_unique<Files>(indexPath, listPath);
    longKeys_ = version >= 799;
    keys_ = 0;
    recordBytes_ = 0;
    blockBytes_ = 0;
    inKey_ = false;
    QByteArray header;
    // The key count is not known yet; Finish writes it over this zero.
    put<qint32>(header, 0);
    // The flag is fixed, because every key record that EndKey writes ends with a block pointer.
    put<qint16>(header, LocalIndexReader::kIndirectOccs);
    for (CatalogOutputFile* file : {&files_->index, &files_->records, &files_->blocks}) {
        if (file->Open())
            return file->Fail(kIndexWriter);
    }
    if (files_->index.Write(header))
        return files_->index.Fail(kIndexWriter);
    return false;
}

bool IndexWriter::StartKey(QByteArrayView text) {
    if (!files_ || inKey_)
        return Fail(kIndexWriter, 91, QStringLiteral("No key can start here."));
    if (checkKeyLength(kIndexWriter, longKeys_, text.size()))
        return true;
    if (keys_ == std::numeric_limits<qint32>::max())
        return Fail(kIndexWriter, CatalogErrors::ErrOverflow,
                    QStringLiteral("Overflow: too many keys."));
    // The text is copied, since the caller's view need not last until EndKey, which writes the key
    // record once the count is known.
    keyText_ = text.toByteArray();
    keyBlock_ = blockBytes_;
    inKey_ = true;
    return false;
}

bool IndexWriter::AddOccurrences(QByteArrayView numbers) {
    // The bytes are stored as given, so they must be whole 4-byte numbers in little-endian order
    // already. An empty view adds nothing.
    if (!files_ || !inKey_ || numbers.size() % 4 != 0)
        return Fail(kIndexWriter, 91, QStringLiteral("No occurrences can be added here."));
    if (files_->blocks.Write(numbers))
        return files_->blocks.Fail(kIndexWriter);
    blockBytes_ += numbers.size();
    return false;
}

bool IndexWriter::EndKey() {
    if (!files_ || !inKey_)
        return Fail(kIndexWriter, 91, QStringLiteral("No key is open."));
    inKey_ = false;
    // The count comes from the bytes added since StartKey: 12 bytes make 3 occurrences, and a key
    // without any gets 0.
    const qint64 count = (blockBytes_ - keyBlock_) / 4;
    // Both positions are kept in 64 bits and must be checked before they are narrowed below.
    if (checkPosition(kIndexWriter, recordBytes_) || checkPosition(kIndexWriter, keyBlock_) ||
        count >= std::numeric_limits<qint32>::max())
        return Fail(kIndexWriter, CatalogErrors::ErrOverflow,
                    QStringLiteral("Overflow: the file passes 2 GB."));
    QByteArray address;
    // Final already: the key records open the finished list, so their places do not change.
    put<qint32>(address, static_cast<qint32>(recordBytes_ + 1));
    QByteArray record;
    putKeyRecord(record, longKeys_, keyText_, static_cast<qint32>(count));
    // Counted from 0 at the first block, because the length of the key records before the blocks
    // is still growing. Finish makes it an address in the list.
    put<qint32>(record, static_cast<qint32>(keyBlock_));
    if (files_->index.Write(address))
        return files_->index.Fail(kIndexWriter);
    if (files_->records.Write(record))
        return files_->records.Fail(kIndexWriter);
    recordBytes_ += record.size();
    ++keys_;
    return false;
}

bool IndexWriter::Finish() {
    if (!files_ || inKey_)
        return Fail(kIndexWriter, 91, QStringLiteral("The index is not open."));
    // Taken out of the writer, so that it is closed whatever happens next: another Finish, or a
    // new key, fails with error 91.
    const std::unique_ptr<Files> files = std::move(files_);
    // The reason is told before the clean-up, which frees space and closes files.
    const auto failed = [&](CatalogOutputFile& file) {
        file.Fail(kIndexWriter);
        files->records.Remove();
        files->blocks.Remove();
        return true;
    };
    // The sum is the size of the finished list. EndKey checked the positions apart, which does not
    // bound the two together.
    if (checkPosition(kIndexWriter, recordBytes_ + blockBytes_)) {
        files->records.Remove();
        files->blocks.Remove();
        return true;
    }
    // Every key record ends with its block pointer, and the index holds where each one starts:
    // the key records are copied in pieces that end at a key, each pointer moved past them all.
    QByteArray header;
    put<qint32>(header, keys_);
    // Only the first 4 bytes are replaced, which leaves the flags alone. Reading then starts at
    // byte 10, after the 6 header bytes and the address of key 1, which is known to start the
    // list.
    if (files->index.Seek(0) || files->index.Write(header) || files->index.Seek(10))
        return failed(files->index);
    // Seek also flushes, so that what is still buffered can be read back.
    if (files->records.Seek(0))
        return failed(files->records);
    if (files->blocks.Seek(0))
        return failed(files->blocks);
    if (files->list.Open())
        return failed(files->list);
    constexpr qint64 kPiece = 1 << 20;
    constexpr qint64 kAddressPiece = 4096;
    // With 30 bytes of key records the shift is 31: a block at 8 gets the pointer 39, the ninth
    // byte after the records. The size check above ensures that the sum fits in 32 bits.
    const qint32 shift = static_cast<qint32>(recordBytes_ + 1);
    QByteArray addresses;
    QByteArray piece;
    qint64 pieceStart = 0;
    // The addresses of keys 2, 3, … that are still to be read.
    qint64 addressesLeft = keys_ > 0 ? qint64{keys_ - 1} * 4 : 0;
    std::vector<qint64> ends;
    for (qint32 key = 0; key < keys_;) {
        // The ends of the keys in the next piece: the start of the key after each, or the end.
        ends.clear();
        qint64 end = pieceStart;
        // Takes whole keys until the piece reaches kPiece, so the last one may carry it past that
        // size, but no key record or pointer is split between two pieces.
        while (key < keys_ && end - pieceStart < kPiece) {
            ++key;
            if (key == keys_) {
                end = recordBytes_;
            } else {
                if (addresses.size() < 4) {
                    // Both sizes are multiples of 4, so no address is split and the array is empty
                    // at each refill. A refill brings up to 1024 addresses.
                    const qint64 size = std::min(addressesLeft, kAddressPiece);
                    if (size < 4 || files->index.Read(size, addresses))
                        return failed(files->index);
                    addressesLeft -= size;
                }
                // Key n + 1 starts where key n ends.
                end = qFromLittleEndian<qint32>(addresses.constData()) - 1;
                addresses.remove(0, 4);
            }
            ends.push_back(end);
        }
        // The ends come from a file, so they are checked against the records before they decide
        // how much is read.
        if (end < pieceStart || end > recordBytes_ || files->records.Read(end - pieceStart, piece))
            return failed(files->records);
        for (const qint64 e : ends) {
            // The pointer is the last 4 bytes of its record: for a piece that starts at 0 and a
            // key that ends at 12, it lies at 8.
            const qsizetype at = static_cast<qsizetype>(e - pieceStart - 4);
            putAt<qint32>(piece, at, qFromLittleEndian<qint32>(piece.constData() + at) + shift);
        }
        if (files->list.Write(piece))
            return failed(files->list);
        pieceStart = end;
    }
    // The blocks are copied unchanged, since only the pointers to them depend on where they lie.
    for (qint64 left = blockBytes_; left > 0;) {
        const qint64 size = std::min(left, kPiece);
        if (files->blocks.Read(size, piece))
            return failed(files->blocks);
        if (files->list.Write(piece))
            return failed(files->list);
        left -= size;
    }
    // Closed here, not by the destructors: a failed last write must be told.
    if (files->index.Close())
        return failed(files->index);
    if (files->list.Close())
        return failed(files->list);
    // The working files go only once both results are closed without an error.
    files->records.Remove();
    files->blocks.Remove();
    return false;
}

bool OldLayoutRecord(const FieldArray& fields, qint32 count, QByteArray& record) {
    return RecordTable::EncodeOld(fields, count, record);
}

bool WriteRecords(const QString& tableName, const std::vector<FieldArray>& records,
                  const RecordLayout& layout, qint32 extraOptions) {
    RecordTableWriter writer;
    if (writer.Open(tableName, layout, extraOptions))
        return PassOn(kWriteRecords);
    for (const FieldArray& fields : records) {
        // Element 0 of a field array is not a field, so an array of 4 elements has a count of 3.
        // An empty array is written as a record without fields.
        const qint32 count = fields.empty() ? 0 : static_cast<qint32>(fields.size() - 1);
        if (writer.Append(fields, count))
            return PassOn(kWriteRecords);
    }
    // Finish returns true on failure, so PassOn runs only then; after a success the result is
    // false.
    return writer.Finish() && PassOn(kWriteRecords);
}

// Both files are written under temporary names, so the old table stays whole until Finish puts the
// new files in place.
struct RecordTableWriter::Files {
    explicit Files(const QString& tableName)
        : dbi(RecordTable::AddressFile(tableName), CatalogOutputFile::Mode::Replacing),
          dbr(RecordTable::RecordFile(tableName), CatalogOutputFile::Mode::Replacing) {}
    CatalogOutputFile dbi;
    CatalogOutputFile dbr;
};

RecordTableWriter::RecordTableWriter() = default;
RecordTableWriter::~RecordTableWriter() = default;

bool RecordTableWriter::Open(const QString& tableName, const RecordLayout& layout,
                             qint32 extraOptions) {
    files_ = std::make_unique<Files>(tableName);
    layout_ = layout;
    options_ = extraOptions;
    count_ = 0;
    dbrSize_ = 0;
    // The address file grows beside the record file: its 4 unused bytes first.
    for (CatalogOutputFile* file : {&files_->dbr, &files_->dbi}) {
        // With the 4 bytes in front, the address of record n lies at byte 4 * n of the address
        // file: 4 for the first record, 12 for the third.
        if (file->Open() || (file == &files_->dbi && file->Write(QByteArray(4, '\0')))) {
            file->Fail(kTableWriter);
            // Dropping the files discards the temporary ones and makes a later Append or Finish
            // fail with error 91.
            files_.reset();
            return true;
        }
    }
    return false;
}

bool RecordTableWriter::Append(const FieldArray& fields, qint32 count) {
    using namespace Uni2TagInc;
    if (!files_)
        return Fail(kTableWriter, 91, QStringLiteral("The record table is not open."));
    // Stays empty for the old layout, whose records are stored without a length in front; the
    // sizes and writes below then need no case of their own.
    QByteArray length;
    if (layout_.IsNewLayout()) {
        qint32 options = FPF_NOFIELDFLAGS | options_;
        if (layout_.Transformed)
            options |= FPF_TRANSFORM;
        if (layout_.Compressed)
            options |= FPF_COMPRESS;
        QByteArray codes;
        QByteArray positions;
        if (BuildFieldPackEx(fields, count, stored_, options, codes, positions) < 0)
            return PassOn(kTableWriter);
        put<qint32>(length, static_cast<qint32>(stored_.size()));
    } else if (OldLayoutRecord(fields, count, stored_)) {
        return PassOn(kTableWriter);
    }
    const qint64 end = dbrSize_ + length.size() + stored_.size();
    // Checked before anything is written, so a record that is too large leaves both files ending
    // at the record before.
    if (checkPosition(kTableWriter, end))
        return true;
    if (files_->dbr.Write(length) || files_->dbr.Write(stored_))
        return files_->dbr.Fail(kTableWriter);
    QByteArray address;
    // Points at the length where there is one: after a first record of 10 stored bytes in the new
    // layout, the second gets address 4 + 10 + 1 = 15.
    put<qint32>(address, static_cast<qint32>(dbrSize_ + 1));
    if (files_->dbi.Write(address))
        return files_->dbi.Fail(kTableWriter);
    // Moved on only after both files took their part, so the next address follows a complete
    // record.
    dbrSize_ = end;
    ++count_;
    return false;
}

bool RecordTableWriter::Finish() {
    if (!files_)
        return Fail(kTableWriter, 91, QStringLiteral("The record table is not open."));
    // Owned here from now on: if a close fails, leaving the function discards whatever has not yet
    // taken its final name.
    const std::unique_ptr<Files> files = std::move(files_);
    // The record file first, so that a new address file never stands beside an old record file.
    if (files->dbr.Close())
        return files->dbr.Fail(kTableWriter);
    if (files->dbi.Close())
        return files->dbi.Fail(kTableWriter);
    return false;
}

FieldArray Fields(std::initializer_list<std::pair<qint32, QByteArray>> fields) {
    // Starts with the blank element 0 that WriteRecords leaves out of its count, so the first
    // field gets index 1.
    FieldArray out(1);
    for (const auto& [code, value] : fields)
        out.push_back(FieldEntry{code, value, 0, static_cast<qint32>(out.size()), 0, 0});
    return out;
}

}  // namespace CatalogWriter
