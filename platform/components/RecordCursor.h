#pragma once

#include <QString>
#include <QVariant>
#include <QtPlugin>

namespace Components {

// The record cursor an export server is handed (ExportServer::Export's CurrSet, a QObject that
// implements this interface: qobject_cast<Components::RecordCursor*>). It walks the key set of
// the exported browse list, or its selection, and reads the record each position stands for; in
// single-record mode it stands for the one record exported. A plug-in calls the program only
// through it, for the length of the Export call.
//
// Members that move or read answer true on failure (FieldsCount 0, RecordCount -1), with the
// reason in LastError.
class RecordCursor {
public:
    virtual ~RecordCursor() = default;

    // One record only: no moves, the record is current.
    virtual bool SingleRecord() const = 0;
    // The number of members of the key set, or of the selection after a move with `Selected`.
    virtual qint32 RecordCount() = 0;
    // To the first member, and to the next one, of the key set or (`Selected`) the selection.
    virtual bool MoveFirst(bool Selected = false) = 0;
    virtual bool MoveNext(bool Selected = false) = 0;
    // Past the last member (true also when there is nothing to walk).
    virtual bool EOF_() = 0;
    // The current record's number of fields.
    virtual qint32 FieldsCount() = 0;
    // The field the selectors choose (position `Ordinal`, internal code `Tag`, ...), its text in
    // `Value` (null when none matches); the selectors given receive the position and code found.
    // `Flags` 1 gives the value as stored, with nothing escaped or cooked.
    virtual bool FieldValue(QVariant& Value, qint32* Ordinal = nullptr, qint32* Tag = nullptr,
                            QString* Name = nullptr, qint32* Alias = nullptr,
                            qint32* OccNum = nullptr, qint32* Flags = nullptr,
                            const QVariant& StartWith = {}, const QVariant& EndWith = {}) = 0;
    // The folder the session's configuration has files exported to; "" when it has none.
    virtual QString ExportFolder() const = 0;
    // The last failure: number, source and description.
    virtual void LastError(QVariant* Number = nullptr, QVariant* Source = nullptr,
                           QVariant* Description = nullptr, QVariant* HelpFile = nullptr,
                           QVariant* HelpContext = nullptr,
                           QVariant* LastDLLError = nullptr) const = 0;
};

}  // namespace Components

#define Components_RecordCursor_iid "org.qrove.Components.RecordCursor/1"
Q_DECLARE_INTERFACE(Components::RecordCursor, Components_RecordCursor_iid)
