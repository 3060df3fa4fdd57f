#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtPlugin>

class QObject;

namespace Components {

// The record cursor an export server is handed (ExportServer::Export's CurrSet, a QObject that
// implements this interface: qobject_cast<Components::RecordCursor*>). It walks the key set of
// the exported browse list, or its selection, reads each key and the record each position stands
// for, writes record pages, checks and unchecks keys, and writes the server's files; in
// single-record mode it stands for the one record exported. A position is both the key number in
// the list and the record number in the table. A plug-in calls the program only through it, for
// the length of the Export call.
//
// Members that move or read answer true on failure (FieldsCount 0, RecordCount -1), with the
// reason in LastError.
class RecordCursor {
public:
    virtual ~RecordCursor() = default;

    // --- The browse list's key ---------------------------------------------------------------

    // Reads key `ItemNo` of the browse list (0 or none: the current position, written back) in
    // the form `Flags` ask, with its occurrence count in `RetOccs`. Fails in single-record mode.
    virtual bool Key(QString& KeyValue, qint32* ItemNo = nullptr, qint32 Flags = 0,
                     qint32* RetOccs = nullptr) = 0;

    // --- The session ---------------------------------------------------------------------------

    // The base folder, ending with a separator.
    virtual QString LocalPath() const = 0;
    // The program's application object (its name, version and folder as properties).
    virtual QObject* Application() const = 0;
    // A read-only view of the session (its properties and invokable members), owned by the
    // cursor.
    virtual QObject* Registry() = 0;
    // The folder the session's configuration has files exported to; "" when it has none.
    virtual QString ExportFolder() const = 0;

    // --- The current record --------------------------------------------------------------------

    // Writes the current record as a page, as the record page writer does with the same
    // arguments; the page's name comes back in `FileName`.
    virtual bool RecordView(qint32 Flags, QString* FileName = nullptr, qint32* RecFormat = nullptr,
                            const QString& DbName = {}, QString* FrameFile = nullptr) = 0;
    // One record only: no moves, the record is current.
    virtual bool SingleRecord() const = 0;
    virtual void SetSingleRecord(bool value) = 0;
    // The current record's number of fields.
    virtual qint32 FieldsCount() = 0;
    // The field the selectors choose (position `Ordinal`, internal code `Tag`, ...), its text in
    // `Value` (null when none matches); the selectors given receive the position and code found.
    // `Flags` 1 gives the value as stored, with nothing escaped or cooked.
    virtual bool FieldValue(QVariant& Value, qint32* Ordinal = nullptr, qint32* Tag = nullptr,
                            QString* Name = nullptr, qint32* Alias = nullptr,
                            qint32* OccNum = nullptr, qint32* Flags = nullptr,
                            const QVariant& StartWith = {}, const QVariant& EndWith = {}) = 0;

    // --- Moves ---------------------------------------------------------------------------------

    // The number of members of the key set, or of the selection after a move with `Selected`.
    virtual qint32 RecordCount() = 0;
    // To record `RecNo`, which must be a member of the current set.
    virtual bool MoveTo(qint32 RecNo) = 0;
    // The position: a record number (0 before the first, past the last after the end).
    virtual qint32 AbsolutePosition() const = 0;
    // To the first, next and previous member of the key set or (`Selected`) the selection.
    virtual bool MoveFirst(bool Selected = false) = 0;
    virtual bool MoveNext(bool Selected = false) = 0;
    virtual bool MovePrevious(bool Selected = false) = 0;
    // Before the first member; past the last (true also when there is nothing to walk).
    virtual bool BOF() const = 0;
    virtual bool EOF_() = 0;

    // --- Selection marks -----------------------------------------------------------------------

    // Whether record `RecNo` (0 or none: the current position, written back) is checked in the
    // browse list; it must be in the key set. The reading answers false after a failure.
    virtual bool RecordSelected(qint32* RecNo = nullptr) = 0;
    // Checks or unchecks it in the browse list the reader sees; true on failure.
    virtual bool SetRecordSelected(bool value, qint32* RecNo = nullptr) = 0;
    // Whether the current set is the selection rather than the key set.
    virtual bool SelectionSet() const = 0;
    virtual void SetSelectionSet(bool value) = 0;

    // --- Output and failures -------------------------------------------------------------------

    // Writes files of the export folder through the program's one file writer, together: `Names`
    // (plain file names, no folder) get `Contents`, in the same order, and a reader sees all of
    // them or none. An earlier export is never overwritten: when a name is taken, every name gets
    // the first number that leaves them all free ("notizie-2.mrc" beside "notizie-2.xml"). A link
    // is never written through. The full names written go to `Written`, and the program tells
    // the reader where the files went. True on failure (LastError), and nothing is written.
    virtual bool WriteExportFiles(const QStringList& Names, const QList<QByteArray>& Contents,
                                  QStringList* Written = nullptr) = 0;
    // The last failure: number, source and description.
    virtual void LastError(QVariant* Number = nullptr, QVariant* Source = nullptr,
                           QVariant* Description = nullptr, QVariant* HelpFile = nullptr,
                           QVariant* HelpContext = nullptr,
                           QVariant* LastDLLError = nullptr) const = 0;
};

}  // namespace Components

#define Components_RecordCursor_iid "org.qrove.Components.RecordCursor/2"
Q_DECLARE_INTERFACE(Components::RecordCursor, Components_RecordCursor_iid)
