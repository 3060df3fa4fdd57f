/*
 * Holds one catalogue record as an array of fields and moves it between the local table or remote
 * server, the packed form and a cache file on disk. Fields are numbered from 1 and entry 0 is a
 * spare, so the array is kept one entry longer than count_. OpenFiles has to come before a local
 * Read, since it opens the table that Read uses; Terminate closes it again and drops the temporary
 * files. The bool methods return true on failure, except Checked and validIndex, which answer a
 * question. The same object also tracks which records of a set are selected.
 */
#include "client/database/qlcRecord.h"

#include <QCoreApplication>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/database/RemoteRequest.h"
#include "client/database/Uni2TagIncPack.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleRecordInternal.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/OutsideNumber.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"

namespace {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

const QString kCopyFrom = QStringLiteral("qlcRecord.CopyFrom");
const QString kCookFieldSet = QStringLiteral("qlcRecord.CookFieldSet");
const QString kRecordOpenFiles = QStringLiteral("qlcRecord.OpenFiles");
const QString kSave = QStringLiteral("qlcRecord.Save");
const QString kLoad = QStringLiteral("qlcRecord.Load");
const QString kRead = QStringLiteral("qlcRecord.Read");
const QString kPackFields = QStringLiteral("qlcRecord.PackFields");

constexpr qint32 kIdentifierAlias = 14;
constexpr qint32 kAsStored = 1;
// Tag, length, flags, ordinal, stamp and level of one entry of the fields cache.
constexpr qint64 kCacheEntryBytes = 4 + 2 + 4 + 4 + 4 + 4;

using qlcModule::FailLibrary;
using qlcModule::NoSession;

// Callers name T explicitly because it fixes the width in the cache file, and Load reads back the
// same widths. The byte order is little-endian whatever the machine.
template <typename T>
void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

}  // namespace

qlcRecord::qlcRecord(qlcContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {}

qlcRecord::~qlcRecord() {
    Terminate();
}

// Takes over only the name, the fields, their count and the code index. Version, Format,
// CookField, the file names and the selection of the target stay as they were.
bool qlcRecord::CopyFrom(const qlcRecord& rec) {
    if (&rec == this)
        return false;
    Name = rec.Name;
    fields_ = rec.FieldArrayCopy();
    count_ = rec.FieldsCount();
    codeIndex_ = rec.FieldCodeIndex();
    return false;
}

QByteArray qlcRecord::RawRecordText() const {
    // Built from the array: old-layout records come without a stored code index.
    QByteArray text;
    // count_ is negative after a failed unpack, so it is raised to 0 before it sizes the buffer.
    // Each field adds two bytes: 3 fields give 6.
    text.reserve(2 * std::max(count_, 0));
    for (qint32 i = 1; i <= count_ && i < static_cast<qint32>(fields_.size()); ++i)
        text += KxRtxOle::Utility::IntegerToBytes(
            static_cast<qint16>(fields_[static_cast<size_t>(i)].Tag));
    return text;
}

// Looks up the cook tag of the record's format and stores the position of the first field that
// carries it. When the format has no cook tag, CookField keeps its earlier value.
bool qlcRecord::CookFieldSet(const QString& DbName) {
    KxRegSvr::Database* database = nullptr;
    if (qlcModule::ResolveDatabase(context_, kCookFieldSet, DbName, database))
        return true;
    const auto* table = database->Tables.Item(Name);
    // Item may give no entry at all or an entry that holds nothing, so both levels are tested
    // before use.
    if (table == nullptr || !*table)
        return FailLibrary(kCookFieldSet);
    const auto* format = (*table)->Formats.Item(Format);
    if (format == nullptr || !*format)
        return FailLibrary(kCookFieldSet);
    const qint32 cookTag = qlcModule::RecordFormatCookTag(context_, **format);
    if (cookTag == 0)
        return false;
    const qint32 last = std::min<qint32>(count_, static_cast<qint32>(fields_.size()) - 1);
    for (qint32 i = 1; i <= last; ++i) {
        if (fields_[static_cast<size_t>(i)].Tag == cookTag) {
            CookField = i;
            return false;
        }
    }
    // With a server specification the cooked field may be absent from the array, and CookField
    // then points one past the last field: 13 for a record of 12 fields. Such a position must be
    // checked before it is used as an index.
    if (!(*format)->ServerSpec.isEmpty())
        CookField = count_ + 1;
    return false;
}

bool qlcRecord::Read(qint32 RecNo, qint32 Flags, QString* DbName, bool RemoteRequest,
                     QByteArray* RetBuff, QByteArray* Bid) {
    KxRegSvr::Registry* registry = context_.Registry;
    if (registry == nullptr)
        return NoSession(kRead);
    QString name = DbName != nullptr ? *DbName : QString();
    if (name.isEmpty())
        name = registry->CurrentDatabaseName();
    // The resolved name is written back before the database is looked up, so the caller sees which
    // one was meant even when the lookup fails.
    if (DbName != nullptr)
        *DbName = name;
    KxRegSvr::Database* database = nullptr;
    if (qlcModule::ResolveDatabase(context_, kRead, name, database))
        return true;
    // Both conditions are needed: a database marked remote is still read locally while no remote
    // server is set.
    const bool remote = !registry->RemoteServer().isEmpty() && database->Remote;
    return readRecord(*database, remote, RecNo, Flags, name, RemoteRequest, RetBuff, Bid);
}

// Chooses one of three results. For a remote request on an old layout, RecordBuffer gets the
// re-encoded record; for a remote request on a local new layout, it gets the stored bytes
// unchanged. In the other cases the record is decoded into the field array.
bool qlcRecord::readRecord(const KxRegSvr::Database& database, bool remote, qint32 recNo,
                           qint32 flags, const QString& dbName, bool remoteRequest,
                           QByteArray* retBuff, QByteArray* bid) {
    const RecordLayout layout{database.Version, database.RecordsCompressed,
                              database.RecordsTransformed, TableFlags};

    // A remote record comes as stored; a local one is read from the table when it is needed
    // as stored, and otherwise read and decoded by the table in one step.
    QByteArray stored;
    if (remote) {
        QByteArray packet;
        if (RemoteRequest::Append(packet, {dbName, TableName, QVariant::fromValue<qint32>(recNo)},
                                  kRead) ||
            RemoteRequest::Exchange(*context_.Registry, RemoteRequest::QRC_RECORDREAD, packet,
                                    kRead))
            return true;
        RemoteRequest::Reply reply(packet, RemoteRequest::QRC_RECORDREAD, kRead);
        if (reply.Bytes(stored))
            return true;
    } else if (remoteRequest && table_.ReadStored(recNo, layout, stored)) {
        return true;
    }

    const bool newLayout = layout.IsNewLayout();
    if (remoteRequest && !newLayout) {
        // The stored form, rebuilt field by field as the reply to a remote read carries it; the
        // field array is left with empty entries.
        RecordImage scratch;
        // The decoding goes to a scratch image with no cook tag, so the member fields are
        // untouched if it or the encoding after it fails.
        if (RecordTable::Decode(stored, layout, kAsStored, 0, scratch))
            return true;
        if (RecordTable::EncodeOld(scratch.Fields, scratch.FieldsCount, RecordBuffer))
            return PassOn(kRead);
        // 256 is the highest version that the field lookups treat as old, so the record is read by
        // semantic code from here on.
        Version = 256;
        // One entry more than the count keeps positions 1 to FieldsCount valid although the
        // entries are empty.
        fields_.assign(static_cast<size_t>(scratch.FieldsCount) + 1, FieldEntry{});
        count_ = scratch.FieldsCount;
        CookField = 0;
    } else if (remoteRequest && !remote) {
        RecordBuffer = stored;
    } else {
        // A cook tag of 0 is passed on for a remote request, so the format is looked up only when
        // the record is read for use here.
        qint32 cookTag = 0;
        if (!remoteRequest) {
            const auto* table = database.Tables.Item(Name);
            if (table == nullptr || !*table)
                return FailLibrary(kRead);
            const auto* format = (*table)->Formats.Item(Format);
            if (format == nullptr || !*format)
                return FailLibrary(kRead);
            cookTag = qlcModule::RecordFormatCookTag(context_, **format);
        }
        // The arrays are moved into the image rather than copied, which leaves the members hollow
        // until they are moved back below.
        RecordImage image{std::move(fields_), count_, std::move(codeIndex_), CookField, Version};
        bool failed = false;
        if (remote) {
            if (retBuff != nullptr && newLayout)
                *retBuff = stored;
            failed = RecordTable::Decode(stored, layout, flags, cookTag, image);
        } else {
            failed = table_.Read(recNo, layout, flags, cookTag, image, retBuff);
        }
        // Everything is moved back before the failure is tested; returning earlier would lose the
        // arrays.
        fields_ = std::move(image.Fields);
        // Entry 0 must exist even when no field was decoded, since other methods count on an array
        // of at least one entry.
        if (fields_.empty())
            fields_.resize(1);
        count_ = image.FieldsCount;
        codeIndex_ = std::move(image.FieldCodeIndex);
        CookField = image.CookField;
        Version = image.Version;
        // A remote record that does not decode is the server's reply at fault, not the catalogue.
        if (failed)
            return remote ? RemoteRequest::FailReplyContent(kRead) : true;
    }

    // The lookup works on the members just set, so it has to follow the decoding. Only a negative
    // result is an error; a record without an identifier still reads successfully.
    if (bid != nullptr) {
        QByteArray identifier;
        if (qlcModule::RecordFieldLoad(*this, identifier, nullptr, nullptr, nullptr,
                                       kIdentifierAlias, std::nullopt, qlcModule::FieldRaw,
                                       std::nullopt, std::nullopt, dbName) < 0)
            return PassOn(kRead);
        *bid = identifier;
    }
    return false;
}

// Writes the count, then entries 0 to count, then the length and bytes of the code index. With
// count 2, an empty entry 0 and values of 3 and 5 bytes, the entries take 22, 25 and 27 bytes, so
// the file is 82 bytes plus the index.
bool qlcRecord::Save() {
    const QString path = FieldsFile;
    const qint32 count = count_;
    // A count of -1 passes and writes no entries, which Load accepts in turn. The sum is done in
    // 64 bits so that the largest count cannot overflow.
    if (count < -1 || static_cast<qint64>(count) + 1 > static_cast<qint64>(fields_.size()))
        return Fail(kSave, CatalogErrors::ErrSubscript,
                    QCoreApplication::translate("qlcRecord",
                                                "Indice non compreso nell'intervallo: il numero di "
                                                "campi %1 non corrisponde all'elenco dei campi.")
                        .arg(count));
    // The whole file is built first, so a value that the format cannot hold leaves no file
    // with a wrong length in it.
    QByteArray out;
    put<qint32>(out, count);
    for (qint32 i = 0; i <= count; ++i) {
        const FieldEntry& entry = fields_[static_cast<size_t>(i)];
        // The length is stored as a signed 16-bit number, so a longer value would come back from
        // Load as negative or cut short.
        if (entry.Value.size() > std::numeric_limits<qint16>::max())
            return Fail(
                kSave, CatalogErrors::ErrOverflow,
                QCoreApplication::translate("qlcRecord",
                                            "Overflow: il campo %1 ha %2 byte, più di quanti ne "
                                            "possa tenere la memoria dei campi (32767).")
                    .arg(i)
                    .arg(entry.Value.size()));
        put<qint32>(out, entry.Tag);
        put<qint16>(out, static_cast<qint16>(entry.Value.size()));
        out.append(entry.Value);
        put<qint32>(out, entry.Flags);
        put<qint32>(out, entry.Ordinal);
        put<qint32>(out, entry.Stamp);
        put<qint32>(out, entry.Level);
    }
    put<qint32>(out, static_cast<qint32>(codeIndex_.size()));
    out.append(codeIndex_);

    using namespace DvRtxExtra;
    qint32 number = 0;
    const qint32 error =
        FileOpen(path, FileModeBinary | FileModeReadWrite | FileModeCreate | FileModeEmpty,
                 FileLockReadWrite, 0, number);
    if (error != 0)
        return Fail(kSave, error, FileErrorText(error) + QStringLiteral(": ") + path);
    // The flush is tried only after a successful write, and the file is closed on either outcome
    // before the error is recorded.
    const bool failed = FileWrite(number, out) || FileFlush(number);
    FileClose(number);
    if (failed) {
        DvRtxExtra::ErrorRecord(kSave);
        return true;
    }
    return false;
}

// Reads back what Save wrote. Parsing fills local variables, so a damaged file leaves the fields,
// count and index already in memory unchanged.
bool qlcRecord::Load() {
    const QString path = FieldsFile;
    using namespace DvRtxExtra;
    qint32 number = 0;
    const qint32 error = FileOpen(path, FileModeBinary | FileModeRead, FileLockWrite, 0, number);
    if (error != 0)
        return Fail(kLoad, error, FileErrorText(error) + QStringLiteral(": ") + path);
    QByteArray bytes;
    // The whole file is read and closed before parsing starts, so the many early returns below
    // have no handle to release.
    const qint64 length = FileLength(number);
    const bool failed = length < 0 || FileRead(number, length, bytes);
    FileClose(number);
    if (failed) {
        DvRtxExtra::ErrorRecord(kLoad);
        return true;
    }

    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    auto damaged = [&](qint64 at, const QString& what) {
        return CatalogErrors::FailDamaged(kLoad, path, at, what);
    };
    if (size < 4)
        return damaged(0, QCoreApplication::translate("qlcRecord", "il numero di campi è tronco"));
    const qint32 count = qFromLittleEndian<qint32>(data);
    // Every entry takes at least its fixed bytes, so no count can ask for more entries than
    // the file could hold.
    qint64 entryBytes = 0;
    // A file of 74 bytes has 70 after the count, room for three entries of 22 bytes. A count of 3
    // would need four entries, 88 bytes, and is refused before anything is allocated.
    if (count < -1 || !OutsideNumber::Bytes(static_cast<qint64>(count) + 1, kCacheEntryBytes,
                                            size - 4, entryBytes))
        return damaged(
            0, QCoreApplication::translate("qlcRecord", "il numero di campi %1 non sta nel file")
                   .arg(count));
    // A count of -1 (a failed unpack before the flush) still keeps the unused entry 0.
    FieldArray fields(static_cast<size_t>(std::max(count, 0)) + 1);
    qint64 at = 4;
    for (qint32 i = 0; i <= count; ++i) {
        // The tag and the length take 6 bytes, which must be present before either is read.
        if (size - at < 6)
            return damaged(at,
                           QCoreApplication::translate("qlcRecord", "la voce %1 è tronca").arg(i));
        FieldEntry& entry = fields[static_cast<size_t>(i)];
        entry.Tag = qFromLittleEndian<qint32>(data + at);
        const qint16 valueLength = qFromLittleEndian<qint16>(data + at + 4);
        at += 6;
        // The 16 bytes are the four numbers that follow the value. Testing them together with the
        // value lets the reads below go ahead without further checks.
        if (valueLength < 0 || size - at < valueLength + 16)
            return damaged(at - 2,
                           QCoreApplication::translate(
                               "qlcRecord", "la voce %1 è tronca o ha una lunghezza negativa")
                               .arg(i));
        // This constructor copies the bytes, so the entry stays valid after the file buffer is
        // gone.
        entry.Value = QByteArray(data + at, valueLength);
        at += valueLength;
        entry.Flags = qFromLittleEndian<qint32>(data + at);
        entry.Ordinal = qFromLittleEndian<qint32>(data + at + 4);
        entry.Stamp = qFromLittleEndian<qint32>(data + at + 8);
        entry.Level = qFromLittleEndian<qint32>(data + at + 12);
        at += 16;
    }
    if (size - at < 4)
        return damaged(at, QCoreApplication::translate(
                               "qlcRecord", "la lunghezza dell'indice dei codici è tronca"));
    const qint32 indexLength = qFromLittleEndian<qint32>(data + at);
    at += 4;
    if (indexLength < 0 || size - at < indexLength)
        return damaged(at - 4, QCoreApplication::translate(
                                   "qlcRecord", "l'indice dei codici di %1 byte è tronco")
                                   .arg(indexLength));
    // The members change only here, once the last check has passed, so the index, array and count
    // always come from the same file.
    codeIndex_ = QByteArray(data + at, indexLength);
    fields_ = std::move(fields);
    count_ = count;
    return false;
}

// Without an item number the current RecordNum is meant. Numbers outside 1 to the size of the set
// count as not selected.
bool qlcRecord::Checked(std::optional<qint32> ItemNo) const {
    const qint32 n = ItemNo.value_or(RecordNum);
    return n >= 1 && n <= BloSet.Size() && BloSelected.IsMember(n);
}

void qlcRecord::SetChecked(std::optional<qint32> ItemNo, bool value) {
    const qint32 n = ItemNo.value_or(RecordNum);
    if (n < 1 || n > BloSet.Size())
        return;
    const bool selected = BloSelected.IsMember(n);
    // Setting an item to the state it already has must not touch SelectedItems; checking item 5
    // twice adds one, not two.
    if (selected == value)
        return;
    // SetMember returns true on failure, and the counter is then left alone.
    if (BloSelected.SetMember(n, value))
        return;
    // The selection may be smaller than the set: only a change that took counts.
    if (BloSelected.IsMember(n) != selected)
        SelectedItems += value ? 1 : -1;
}

// Steps through the whole set and not the selection, so unselected records are visited too;
// NextItem does the same in the other direction.
qint32 qlcRecord::PreviousItem(std::optional<qint32> ItemNo) const {
    return BloSet.PreviousMember(ItemNo.value_or(RecordNum));
}

qint32 qlcRecord::NextItem(std::optional<qint32> ItemNo) const {
    return BloSet.NextMember(ItemNo.value_or(RecordNum));
}

// The name is cleared whether or not the deletion worked, so a later call does not try the same
// file again.
void qlcRecord::DropTempFile(QString& file) const {
    {
        KxRtxOle::Utility::ExitBlock block;
        KxRtxOle::Utility::FileDeleteInside(file, context_.TempDir);
    }
    file.clear();
}

// Returns the record to its closed state, and also runs from the destructor. The field array, its
// count and the code index are not reset here.
void qlcRecord::Terminate() {
    KxRtxOle::Utility::ExitBlock block;
    CloseFiles();
    Records = 0;
    SelectedItems = 0;
    BloSet.Free();
    BloSelected.Free();
    // The loop goes over pointers so that DropTempFile clears the members themselves.
    for (QString* file : {&BackupFile, &FieldsFile, &RecordFile, &LoanFile, &FrameFile})
        DropTempFile(*file);
    // Each name is a copy, because DropTempFile empties its argument; the list itself is emptied
    // afterwards in one step.
    for (QString document : AttachedDocs)
        DropTempFile(document);
    AttachedDocs.Clear();
    LoanVisible = false;
    flushed_ = false;
}

// The limit is the array and not count_, and entry 0 is allowed: 13 entries accept 0 to 12. An
// empty array accepts nothing. A bad index raises an error that names the member, and the caller
// then returns its own fallback.
bool qlcRecord::validIndex(qint32 index, const char* member) const {
    if (OutsideNumber::Within(static_cast<qint64>(index), 0,
                              static_cast<qint64>(fields_.size()) - 1))
        return true;
    Err::Raise(CatalogErrors::ErrSubscript, QStringLiteral("qlcRecord.") + QLatin1String(member),
               QCoreApplication::translate("qlcRecord",
                                           "Indice non compreso nell'intervallo: campo %1 di %2.")
                   .arg(index)
                   .arg(static_cast<qint64>(fields_.size()) - 1));
    return false;
}

// A bad index gives 0, so the raised error is what tells it apart from a real 0. FieldFlags
// behaves alike, and FieldValue gives an empty value.
qint32 qlcRecord::FieldTag(qint32 Index) const {
    return validIndex(Index, "FieldTag") ? fields_[static_cast<size_t>(Index)].Tag : 0;
}

qint32 qlcRecord::FieldFlags(qint32 Index) const {
    return validIndex(Index, "FieldFlags") ? fields_[static_cast<size_t>(Index)].Flags : 0;
}

QByteArray qlcRecord::FieldValue(qint32 Index) const {
    return validIndex(Index, "FieldValue") ? fields_[static_cast<size_t>(Index)].Value
                                           : QByteArray();
}

bool qlcRecord::SetFieldFlags(qint32 Index, qint32 value) {
    if (!validIndex(Index, "FieldFlags"))
        return true;
    fields_[static_cast<size_t>(Index)].Flags = value;
    return false;
}

// Only the array entry changes. codeIndex_ keeps its earlier codes, while RawRecordText takes the
// tags from the array.
bool qlcRecord::SetFieldTag(qint32 Index, qint32 value) {
    if (!validIndex(Index, "FieldTag"))
        return true;
    fields_[static_cast<size_t>(Index)].Tag = value;
    return false;
}

bool qlcRecord::SetFieldValue(qint32 Index, const QByteArray& value) {
    if (!validIndex(Index, "FieldValue"))
        return true;
    fields_[static_cast<size_t>(Index)].Value = value;
    return false;
}

bool qlcRecord::PackFields(QByteArray& sBuff, qint32* Flags) const {
    // Entry 0 takes a place in the array, so the count must be smaller than the size. A count of
    // -1 is refused here, although Save accepts it.
    if (count_ < 0 || static_cast<size_t>(count_) >= fields_.size())
        return Fail(
            kPackFields, CatalogErrors::ErrSubscript,
            QCoreApplication::translate(
                "qlcRecord",
                "Indice non compreso nell'intervallo: il record non ha campi da comprimere."));
    // The options are worked on in a local, so Flags may be null; the final value is handed back
    // even when packing fails.
    qint32 options = Flags != nullptr ? *Flags : 0;
    QByteArray codes;
    QByteArray positions;
    const qint32 written =
        Uni2TagInc::BuildFieldPackEx(fields_, count_, sBuff, options, codes, positions);
    if (Flags != nullptr)
        *Flags = options;
    return written < 0;
}

bool qlcRecord::UnpackFields(QByteArray& sBuff, qint32* Flags, qint32* SignalTag) {
    // The code index is requested whatever the caller's flags say, because codeIndex_ has to match
    // the new fields.
    qint32 options = (Flags != nullptr ? *Flags : 0) | Uni2TagInc::FPF_CODEINDEX;
    qint32 signal = SignalTag != nullptr ? *SignalTag : 0;
    QByteArray positions;
    QByteArray stamps;
    // A negative result stays in count_ as the mark of a failed unpack, and the loops over the
    // fields then do nothing.
    count_ = Uni2TagInc::BuildFieldUnpackEx(sBuff, fields_, options, signal, codeIndex_, positions,
                                            nullptr, stamps, nullptr);
    if (fields_.empty())
        fields_.resize(1);
    if (Flags != nullptr)
        *Flags = options;
    if (SignalTag != nullptr)
        *SignalTag = signal;
    return count_ < 0;
}

// Starts a fresh array: earlier values are lost even when the count stays the same. A count of 5
// gives entries 0 to 5. An invalid count changes nothing.
bool qlcRecord::SetFieldsCount(qint32 n) {
    if (!OutsideNumber::Within(n, 0, kMaxFields)) {
        Err::Raise(
            CatalogErrors::ErrSubscript, QStringLiteral("qlcRecord.FieldsCount"),
            QCoreApplication::translate(
                "qlcRecord", "Indice non compreso nell'intervallo: un numero di campi di %1.")
                .arg(n));
        return true;
    }
    fields_.assign(static_cast<size_t>(n) + 1, FieldEntry{});
    count_ = n;
    return false;
}

// Changes only the parts that are supplied. An empty Value that is passed does clear the text,
// while std::nullopt keeps it; Stamp and Level are not touched.
bool qlcRecord::FieldFill(qint32 Index, std::optional<qint32> Tag, std::optional<QByteArray> Value,
                          std::optional<qint32> Ordinal, std::optional<qint32> Flags) {
    if (!validIndex(Index, "FieldFill"))
        return true;
    FieldEntry& entry = fields_[static_cast<size_t>(Index)];
    if (Tag)
        entry.Tag = *Tag;
    if (Value)
        entry.Value = *Value;
    if (Ordinal)
        entry.Ordinal = *Ordinal;
    if (Flags)
        entry.Flags = *Flags;
    return false;
}

// The two handles are only copies of the table's file numbers, so they are zeroed along with the
// close to avoid naming files that are no longer open.
void qlcRecord::CloseFiles() {
    table_.Close();
    DbiHndl = 0;
    DbrHndl = 0;
}

// Opens the table of a local database and publishes its two file numbers. An empty name stands for
// the current database and is written back through CurrentDb.
bool qlcRecord::OpenFiles(QString* CurrentDb) {
    KxRegSvr::Registry* registry = context_.Registry;
    if (registry == nullptr)
        return NoSession(kRecordOpenFiles);
    QString name = CurrentDb != nullptr ? *CurrentDb : QString();
    if (name.isEmpty())
        name = registry->CurrentDatabaseName();
    if (CurrentDb != nullptr)
        *CurrentDb = name;
    const KxRegSvr::Database* database = qlcModule::DatabaseOf(*registry, name, kRecordOpenFiles);
    if (database == nullptr)
        return true;
    const qint32 state = registry->DatabaseState(name);
    // State 1 gets its own message; any other state except 0 also fails, but no error is added
    // here.
    if (state == 1)
        return Fail(kRecordOpenFiles, 20000, registry->MessageText(20033, name));
    if (state != 0)
        return true;
    // A remote database has no local files to open, so this succeeds with the handles unchanged,
    // and Read then asks the server for each record.
    if (!registry->RemoteServer().isEmpty() && database->Remote)
        return false;
    if (table_.Open(TableName))
        return true;
    DbiHndl = table_.AddressFileNumber();
    DbrHndl = table_.RecordFileNumber();
    return false;
}
