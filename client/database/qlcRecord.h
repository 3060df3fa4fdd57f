#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "client/database/FieldEntry.h"
#include "client/database/RecordTable.h"
#include "client/database/qlcContext.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Collection.h"

namespace KxRegSvr {
class Database;
}

// One open record table seen as a record set: the record numbers a list, link or query selected
// in it (BloSet), the reader's selection among them (BloSelected), the current record decoded
// into the field array (entries 1..FieldsCount, entry 0 unused) and the files that record
// presentation writes for it. Public variables and members keep the order of the automation
// interface. Failure flags are true on failure, with the reason recorded under
// "qlcRecord.<member>".
//
// The file-name members are written by the program only: Terminate deletes a named file only
// when it lies inside the temp folder of the record set's context.
class qlcRecord final : public QObject {
    Q_OBJECT

public:
    explicit qlcRecord(qlcContext context = {}, QObject* parent = nullptr);
    // Runs Terminate.
    ~qlcRecord() override;

    KxRtxOle::Collection<QString> AttachedDocs;  // documents attached; Terminate deletes them
    QString BackupFile;                          // the two record-number sets of a flush
    qint32 CookField = 0;  // display field; 0 none; FieldsCount + 1: the format's server
    qint32 DbiHndl = 0;    // file number of the open address file, 0 when closed
    qint32 DbrHndl = 0;    // file number of the open record file, 0 when closed
    QString FieldsFile;    // the fields cache of a flush (Save, Load)
    QString FontName;
    qint32 Format = 0;  // display format number in the table definition's Formats
    QString FrameFile;
    bool HasFrame = false;
    QByteArray HtmlLoan;      // availability template of the table, as stored
    QByteArray HtmlTemplate;  // record template of the table, as stored
    QString LoanFile;
    bool LoanVisible = false;
    QString Name;             // the table's name in the database definition
    QByteArray RecordBuffer;  // the current record in stored form (Read with RemoteRequest)
    QString RecordFile;
    qint32 RecordCount = 0;    // rank of the current record within BloSet
    qint32 RecordNum = 0;      // record number of the current record
    qint32 Records = 0;        // members of BloSet when the set was opened
    qint32 SelectedItems = 0;  // members of BloSelected, kept by SetChecked
    qint32 TableFlags = 0;     // bit 1: old-layout values need the stored-text conversion
    QString TableName;         // path of the table's files without extension
    QString TidFile;           // the pair file the set was opened from; never deleted here
    KxRtxOle::Bloom BloSet;
    KxRtxOle::Bloom BloSelected;
    qint16 Version = 0;        // of the current record: 256, or its field 29999
    KxRtxOle::Bloom WebBloom;  // the records the scripting cursor moves over
    qint32 WebCurrRec = 0;
    bool WebBOF = false;
    bool WebEOF = false;

    // Copies Name, the field array, the field count and the code index of `rec`; nothing else.
    [[nodiscard]] bool CopyFrom(const qlcRecord& rec);
    // Sets CookField from the display format's cook tag (see RecordFormatCookTag).
    [[nodiscard]] bool CookFieldSet(const QString& DbName = {});
    // Reads record `RecNo` into the field array, from the table files or from the retrieval
    // server. `Flags` bit 1 takes old-layout values as stored. An empty `DbName` (the current
    // database) receives the name. With `RemoteRequest` the record is kept in RecordBuffer in
    // its stored form; `RetBuff` receives a new-layout record's stored buffer, `Bid` the
    // record's identifier (semantic code 14).
    [[nodiscard]] bool Read(qint32 RecNo, qint32 Flags, QString* DbName = nullptr,
                            bool RemoteRequest = false, QByteArray* RetBuff = nullptr,
                            QByteArray* Bid = nullptr);
    // Write and read the fields cache file FieldsFile (docs/formats.md, "Fields cache file").
    // Save refuses a value too long for the file's 2-byte length before writing anything.
    [[nodiscard]] bool Save();
    [[nodiscard]] bool Load();
    // The reader's check mark of record ItemNo (none: RecordNum); numbers outside 1..BloSet's
    // size read false and are never checked.
    bool Checked(std::optional<qint32> ItemNo = std::nullopt) const;
    void SetChecked(std::optional<qint32> ItemNo, bool value);
    // Neighbours within BloSet of ItemNo (none: RecordNum); 0 when there is none.
    [[nodiscard]] qint32 PreviousItem(std::optional<qint32> ItemNo = std::nullopt) const;
    [[nodiscard]] qint32 NextItem(std::optional<qint32> ItemNo = std::nullopt) const;
    // Closes the files, empties the sets, deletes the record set's temporary files (inside the
    // temp folder only) and the attached documents. Never fails; may run any number of times.
    void Terminate();

    // Field accessors. An index outside the array (0..its upper bound) raises error 9 for the
    // caller's trap: getters then give 0 or "", setters true.
    qint32 FieldTag(qint32 Index) const;
    qint32 FieldFlags(qint32 Index) const;
    QByteArray FieldValue(qint32 Index) const;
    [[nodiscard]] bool SetFieldFlags(qint32 Index, qint32 value);
    [[nodiscard]] bool SetFieldTag(qint32 Index, qint32 value);
    [[nodiscard]] bool SetFieldValue(qint32 Index, const QByteArray& value);

    // Packs entries 1..FieldsCount (Uni2TagInc::BuildFieldPackEx).
    [[nodiscard]] bool PackFields(QByteArray& sBuff, qint32* Flags = nullptr) const;
    // Unpacks into the field array with the code index (FPF_CODEINDEX is added to `Flags`);
    // FieldsCount becomes the count, -1 after a failure.
    [[nodiscard]] bool UnpackFields(QByteArray& sBuff, qint32* Flags = nullptr,
                                    qint32* SignalTag = nullptr);

    // The most fields a record can hold: the stored layouts count and code fields in 16 bits.
    static constexpr qint32 kMaxFields = 32767;
    qint32 FieldsCount() const { return count_; }
    // Sets the count and re-creates the array empty with entries 0..n; an n that is negative or
    // over kMaxFields raises error 9 and changes nothing.
    [[nodiscard]] bool SetFieldsCount(qint32 n);
    // Sets the given parts of entry Index; never grows the array.
    [[nodiscard]] bool FieldFill(qint32 Index, std::optional<qint32> Tag = std::nullopt,
                                 std::optional<QByteArray> Value = std::nullopt,
                                 std::optional<qint32> Ordinal = std::nullopt,
                                 std::optional<qint32> Flags = std::nullopt);
    void CloseFiles();
    // Opens the table files of a local database (nothing for a remote one). An empty
    // `CurrentDb` stands for the current database and receives its name.
    [[nodiscard]] bool OpenFiles(QString* CurrentDb = nullptr);

    // The current record's raw field text: the code of each field 1..FieldsCount as two bytes
    // (Utility::IntegerToBytes), in field order, which the field search (Utility::FindField)
    // walks; records of either layout have it.
    QByteArray RawRecordText() const;

    // Inside the program only.
    const QByteArray& FieldCodeIndex() const { return codeIndex_; }
    FieldArray FieldArrayCopy() const { return fields_; }
    const FieldArray& Fields() const { return fields_; }

    // The session and temp folder the record set works with.
    const qlcContext& Context() const { return context_; }
    void SetContext(const qlcContext& context) { context_ = context; }
    // The database the set was opened in ("" when not opened by RecordOpen): opening the files
    // again concerns it, whatever database is current by then.
    const QString& DatabaseName() const { return dbName_; }
    void SetDatabaseName(const QString& name) { dbName_ = name; }
    // True from a flush until the restore that brings the set back.
    bool Flushed() const { return flushed_; }
    void SetFlushed(bool flushed) { flushed_ = flushed; }
    // Deletes `file` when it lies inside the context's temp folder (and is no pattern), then
    // clears the name; leaves the pending error as it is.
    void DropTempFile(QString& file) const;

private:
    bool validIndex(qint32 index, const char* member) const;
    // The body of Read once the database is known; `remote`: it is read from the server.
    bool readRecord(const KxRegSvr::Database& database, bool remote, qint32 recNo, qint32 flags,
                    const QString& dbName, bool remoteRequest, QByteArray* retBuff,
                    QByteArray* bid);

    qlcContext context_;
    QString dbName_;
    bool flushed_ = false;
    FieldArray fields_{1};
    qint32 count_ = 0;
    QByteArray codeIndex_;
    RecordTable table_;
};
