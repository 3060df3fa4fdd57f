#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtPlugin>

namespace Components {

// The program's query server as a loan server or another component reaches it (the QObject
// LoanServer::SetQObj hands over implements it: qobject_cast<Components::QueryServer*>): the
// current record of its record set, read field by field, as a buffer or as a page. Members answer
// true on failure (FieldsCount -1, RecordBuffer ""), with the reason in LastError.
class QueryServer {
public:
    virtual ~QueryServer() = default;

    // Runs query `Expr` over table `Table`; the hits become the current record set, its first
    // record current. The number of hits, -1 on failure.
    virtual qint32 Query(const QString& Table, QString Expr) = 0;
    virtual bool MoveFirst() = 0;
    virtual bool MoveNext() = 0;
    virtual bool EOF_() const = 0;
    // The current record's stored buffer and number of fields.
    virtual QByteArray RecordBuffer() = 0;
    virtual qint32 FieldsCount() = 0;
    // "code TAB position TAB value" of the field the selectors choose (position, internal code,
    // name, semantic code `Alias`, occurrence), or null when none matches.
    virtual bool FieldValue(QVariant& FValue, const QVariant& Ordinal = {},
                            const QVariant& Tag = {}, const QVariant& Name = {},
                            const QVariant& Alias = {}, const QVariant& OccNum = {},
                            const QVariant& Flags = {}, const QVariant& StartWith = {},
                            const QVariant& EndWith = {}) = 0;
    // The copies of the current record, one TAB-separated line each.
    virtual bool OwnFields(QString& buff, const QVariant& Flags = {}) = 0;
    // The current record as a page in format `RecFormat` (0: the current one); `RetBuffer`
    // receives its bytes, `FileName` its path (then the page stays).
    virtual bool RecordExport(qint32 Flags = 0, QString* FileName = nullptr, qint32 RecFormat = 0,
                              const QString& DbName = {}, QByteArray* RetBuffer = nullptr) = 0;
    // The last failure: number, source and description.
    virtual void LastError(QVariant* Number = nullptr, QVariant* Source = nullptr,
                           QVariant* Description = nullptr, QVariant* HelpFile = nullptr,
                           QVariant* HelpContext = nullptr,
                           QVariant* LastDLLError = nullptr) const = 0;
};

}  // namespace Components

#define Components_QueryServer_iid "org.qrove.Components.QueryServer/1"
Q_DECLARE_INTERFACE(Components::QueryServer, Components_QueryServer_iid)
