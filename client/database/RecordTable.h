#pragma once

#include <QByteArray>
#include <QString>

#include "client/database/CatalogFile.h"
#include "client/database/FieldEntry.h"

// The largest record-number set that a peer or a component may bring: far above any
// catalogue's record count, and small enough (8 MB) that a wrong size cannot exhaust the program.
inline constexpr qint32 kMaxRecordSet = qint32(1) << 26;

// How a database stores its records: the definition's version chooses the layout (below 799
// the old one, from 799 on the packed field buffer), and two flags the buffer's layers.
struct RecordLayout {
    static constexpr qint32 kNewLayoutVersion = 799;

    qint32 Version = 800;
    bool Compressed = false;   // RecordsCompressed
    bool Transformed = false;  // RecordsTransformed
    qint32 TableFlags = 0;     // bit value 1: old-layout values need the stored-text conversion

    bool IsNewLayout() const { return Version >= kNewLayoutVersion; }
};

// What a record read fills: the record set's field array (entries 0..FieldsCount, 0 unused),
// its code index, display field and record version.
struct RecordImage {
    FieldArray Fields;
    qint32 FieldsCount = 0;
    QByteArray FieldCodeIndex;
    qint32 CookField = 0;
    qint16 Version = 256;
};

// One record table on disk: the address file (".DBI") and the record file (".DBR") of
// `TableName` (docs/formats.md, "Catalogue files"). It takes plain values, so it works without
// a session; its reads are the local branch of `qlcRecord.Read` and record their errors under
// that name. A damaged file fails the read that meets the damage.
class RecordTable final {
public:
    // The address file and the record file of the table `tableName`: tableName + ".DBI" and
    // tableName + ".DBR".
    static QString AddressFile(const QString& tableName);
    static QString RecordFile(const QString& tableName);

    // Opens TableName + ".DBI" and TableName + ".DBR".
    [[nodiscard]] bool Open(const QString& tableName);
    void Close();
    bool IsOpen() const { return dbi_.IsOpen() && dbr_.IsOpen(); }
    // The files' numbers in the program's file table; 0 while closed.
    qint32 AddressFileNumber() const { return dbi_.FileNumber(); }
    qint32 RecordFileNumber() const { return dbr_.FileNumber(); }

    // Record `recNo` in its stored form: for the old layout the bytes from its field count to
    // its last value, for the new layout the packed buffer without the length before it.
    [[nodiscard]] bool ReadStored(qint32 recNo, const RecordLayout& layout, QByteArray& stored);

    // Decodes a stored record, from the files or from a remote reply, into `record`. `flags`
    // bit 1 takes old-layout values as stored; a non-zero `cookTag` makes CookField the field
    // that carries it (new layout: the first such field, old layout: the last).
    [[nodiscard]] static bool Decode(const QByteArray& stored, const RecordLayout& layout,
                                     qint32 flags, qint32 cookTag, RecordImage& record);

    // A record in the old layout: field count, then code, length and value of entries
    // 1..count. True (recorded) when a code, a length or the count does not fit 16 bits.
    [[nodiscard]] static bool EncodeOld(const FieldArray& fields, qint32 count, QByteArray& record);

    // ReadStored, then Decode; `retBuff`, when given, receives a new-layout record's stored
    // buffer before it is unpacked.
    [[nodiscard]] bool Read(qint32 recNo, const RecordLayout& layout, qint32 flags, qint32 cookTag,
                            RecordImage& record, QByteArray* retBuff = nullptr);

    // The number of records of the table whose address file is `dbiPath`: the file holds the
    // address of record n at byte 4n, with no header and no count. True (error 53 recorded
    // under `source`) when the file is missing.
    [[nodiscard]] static bool RecordCount(const QString& dbiPath, const QString& source,
                                          qint32& count);

    // The value of a version field: the number the text starts with, rounded to a 16-bit
    // integer as the run time did (0 without a number); false on overflow.
    [[nodiscard]] static bool VersionValue(const QByteArray& text, qint16& version);

private:
    CatalogFile dbi_;
    CatalogFile dbr_;
};
