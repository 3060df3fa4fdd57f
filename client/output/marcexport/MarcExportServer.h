#pragma once

#include <QObject>
#include <QString>

#include "platform/components/ExportServer.h"

namespace Components {
class RecordCursor;
}

// The export server "QRove.MarcExport": writes the records it is handed as bibliographic records
// in two files of the configured export folder, ISO 2709 ("<name>.mrc") and MARCXML
// ("<name>.xml"), in UTF-8. Its argument text is the files' name ("" : "esportazione"); a name
// with a folder in it is refused. From a browse list it exports the selected records, or all
// when none is selected. With "<name>,CHIAVI" it exports instead the checked entries of an
// index list as text, one a line, in "<name>.txt". It reads the records and writes its files
// only through the cursor it is handed; an earlier export is kept (a new one takes a number).
class MarcExportServer final : public QObject, public Components::ExportServer {
    Q_OBJECT
    Q_INTERFACES(Components::ExportServer)
    Q_PROPERTY(QString LastError READ LastError)

public:
    static constexpr const char* kProgId = "QRove.MarcExport";

    qint32 Export(QObject* CurrSet, QString& Args) override;
    QString LastError() const override { return error_; }

private:
    // The checked entries of the list (every one when none is checked), one a line, in
    // "<name>.txt".
    qint32 exportKeys(Components::RecordCursor& cursor, const QString& name);
    qint32 fail(const QString& text);

    QString error_;
};
