#pragma once

#include <QString>
#include <QtPlugin>

class QObject;

namespace Components {

// An export server: does an export itself over a cursor of the records to export, which the
// program hands it for the length of one call. Objects implement it beside QObject
// (Q_INTERFACES) and should expose LastError as a Q_PROPERTY too, so that the utility library's
// ShowObjectError finds it.
class ExportServer {
public:
    // Results of Export.
    static constexpr qint32 Failed = -1;          // the server failed: its LastError says why
    static constexpr qint32 Done = 0;             // the server did the export
    static constexpr qint32 ContinueBuiltIn = 1;  // go on with the built-in export named in Args
    // Any other value: the server ended without an export.

    virtual ~ExportServer() = default;

    // `CurrSet` is the record cursor, valid only during the call: it implements RecordCursor
    // (qobject_cast<Components::RecordCursor*>), through which a plug-in reads the records.
    // `Args` is the server's argument text, which it may replace.
    virtual qint32 Export(QObject* CurrSet, QString& Args) = 0;
    // The text of the server's last failure.
    virtual QString LastError() const = 0;
};

}  // namespace Components

#define Components_ExportServer_iid "org.qrove.Components.ExportServer/1"
Q_DECLARE_INTERFACE(Components::ExportServer, Components_ExportServer_iid)
