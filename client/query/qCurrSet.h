#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "client/database/qlcContext.h"
#include "platform/components/RecordCursor.h"
#include "platform/session/RegistryView.h"

class qlcBrowse;
class qlcRecord;

namespace KxRtxOle {
class Bloom;
}

// The record cursor that the program hands to an export server: it moves over the key set of a
// browse list (or over its selection) and reads the record each position stands for in the
// table the browse points to, or it stands for one record set (single-record mode). A position
// is both the key number in the list and the record number in the table.
//
// The export command sets it up with BrowseAttach, RecordAttach and PositionSet(0), in that
// order, and releases it when the server's Export returns. BrowseAttach keeps a copy of the
// list's sets in a temporary file (TempCopy), from which every record access opens the table;
// the object deletes it when it ends.
//
// Members that move or read trap their errors: they record them under "qCurrSet.<member>" and
// answer true (FieldsCount 0); LastError hands the details out. Members that only read state
// report a missing browse list the same way, with the value given for each.
class qCurrSet final : public QObject, public Components::RecordCursor {
    Q_OBJECT
    Q_INTERFACES(Components::RecordCursor)

public:
    // `catalog` is the session's (registry, temp folder, page writer); `localPath` the base
    // folder.
    explicit qCurrSet(qlcContext catalog = {}, QString localPath = {}, QObject* parent = nullptr);
    ~qCurrSet() override;

    // Reads key `ItemNo` of the browse list (0 or none: the current position, written back) in
    // the form `Flags` ask, with its occurrence count in `RetOccs`. Fails in single-record mode.
    bool Key(QString& KeyValue, qint32* ItemNo = nullptr, qint32 Flags = 0,
             qint32* RetOccs = nullptr) override;
    // The base folder, ending with a separator.
    QString LocalPath() const override;
    // The first folder the configuration exports files to; "" when none is configured.
    QString ExportFolder() const override;
    bool WriteExportFiles(const QStringList& Names, const QList<QByteArray>& Contents,
                          QStringList* Written = nullptr) override;
    // Every file WriteExportFiles wrote, in order.
    const QStringList& WrittenFiles() const { return written_; }
    // The program's application object, whose properties "Title", "Version", "Path" (its
    // folder) and "EXEName" describe the running program.
    QObject* Application() const override;
    // A read-only view of the session, owned by this object.
    KxRegSvr::RegistryView* Registry() override;
    // Writes the current record as a page, as the record page writer does with the same
    // arguments.
    bool RecordView(qint32 Flags, QString* FileName = nullptr, qint32* RecFormat = nullptr,
                    const QString& DbName = {}, QString* FrameFile = nullptr) override;
    bool SingleRecord() const override { return singleMode_; }
    void SetSingleRecord(bool value) override { singleMode_ = value; }
    // The number of members of the current set; -1 without a browse list.
    qint32 RecordCount() override;
    // To record `RecNo`, which must be a member of the current set.
    bool MoveTo(qint32 RecNo) override;
    qint32 AbsolutePosition() const override { return setPos_; }
    // Whether record `RecNo` (0 or none: the current position, written back) is selected; it
    // must be in the key set. The reading answers false after a failure.
    bool RecordSelected(qint32* RecNo = nullptr) override;
    // Selects or deselects it; true on failure.
    bool SetRecordSelected(bool value, qint32* RecNo = nullptr) override;
    // Whether the current set is the selection rather than the key set.
    bool SelectionSet() const override { return selMode_; }
    void SetSelectionSet(bool value) override { selMode_ = value; }
    void LastError(QVariant* Number = nullptr, QVariant* Source = nullptr,
                   QVariant* Description = nullptr, QVariant* HelpFile = nullptr,
                   QVariant* HelpContext = nullptr,
                   QVariant* LastDLLError = nullptr) const override;
    // The current record's number of fields; 0 on failure.
    qint32 FieldsCount() override;
    // Puts the text of the field that the field getter chooses into `Value` (null when none,
    // and `Ordinal` 0). The selectors given receive the position, code and name found.
    bool FieldValue(QVariant& Value, qint32* Ordinal = nullptr, qint32* Tag = nullptr,
                    QString* Name = nullptr, qint32* Alias = nullptr, qint32* OccNum = nullptr,
                    qint32* Flags = nullptr, const QVariant& StartWith = {},
                    const QVariant& EndWith = {}) override;
    // Before the first record; after the last (true also without a browse list, recorded).
    bool BOF() const override { return setPos_ <= 0; }
    bool EOF_() override;
    // Moves over the key set, or over the selection with `Selected`.
    bool MovePrevious(bool Selected = false) override;
    bool MoveFirst(bool Selected = false) override;
    bool MoveNext(bool Selected = false) override;

    // --- Set-up by the program ---------------------------------------------------------------

    void PositionSet(qint32 n) { setPos_ = n; }
    qint32 Position() const { return setPos_; }
    // Attaches a record set (single-record mode) or none.
    void RecordAttach(std::shared_ptr<qlcRecord> record);
    std::shared_ptr<qlcRecord> AttachedRecord() const { return setRecord_; }
    // Attaches the browse list being exported (none: single-record mode) and keeps a copy of
    // its sets in TempCopy. True on failure (recorded).
    bool BrowseAttach(std::shared_ptr<qlcBrowse> list);
    std::shared_ptr<qlcBrowse> AttachedBrowse() const { return setBrowse_; }
    // The file that holds the list's sets as they were at set-up; "" when none.
    QString TempCopy() const { return tempCopy_; }

private:
    // The key set or the selection, as selMode_ says; null without a browse list.
    const KxRtxOle::Bloom* currentSet() const;
    bool endOfSet(const QString& source, bool& eof);
    // Records "Superata la fine della lista." when the position is past the current set's end;
    // true then, or when there is no set (recorded too).
    bool atEnd(const QString& source);
    // Makes sure there is a current record; true on failure (recorded).
    bool recordReady(const QString& source);
    bool OpenRecord();

    qlcContext catalog_;
    QString localPath_;
    std::shared_ptr<qlcBrowse> setBrowse_;
    qint32 setPos_ = 0;
    std::shared_ptr<qlcRecord> setRecord_;
    bool recordStale_ = true;
    bool ownRecord_ = false;  // setRecord_ was opened here, not attached
    QString tempCopy_;
    bool singleMode_ = false;
    bool selMode_ = false;
    KxRegSvr::RegistryView* registryView_ = nullptr;  // child
    QStringList written_;
};
