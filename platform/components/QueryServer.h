#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtPlugin>
#include <memory>

namespace KxRegSvr {
class Registry;
}

namespace Components {

// A set of record numbers 1..Size() as the query server hands it out (its current record set's
// numbers, live) or takes it in. Read-only: the server's own set changes only through its members.
class RecordNumbers {
public:
    virtual ~RecordNumbers() = default;
    // The highest number the set can hold, and how many it holds.
    virtual qint32 Size() const = 0;
    virtual qint32 Count() const = 0;
    virtual bool IsMember(qint32 n) const = 0;
    // The nearest member above (below) n, 0 when none; 0 gives the first (last) member.
    virtual qint32 NextMember(qint32 n) const = 0;
    virtual qint32 PreviousMember(qint32 n) const = 0;
};

// A browse (an index's keys) or a record set of the caller's own, with a cursor of its own: the
// Web members make and take them. Only the server that made one can use it; another object in
// its place is refused.
class QueryBrowse {
public:
    virtual ~QueryBrowse() = default;
};
class QueryRecordSet {
public:
    virtual ~QueryRecordSet() = default;
};

// The program's query server as a loan server or another component reaches it (the QObject
// LoanServer::SetQObj hands over implements it: qobject_cast<Components::QueryServer*>): queries,
// record sets and their cursor, the browse cursors, the fields of the current record, formats,
// export and set files. It is the one server of the session, shared with the pages: its own
// cursors may be moved by them between two calls; the Web members keep a cursor of the caller's.
// Members answer true on failure (whole numbers -1, texts "", handles null), with the reason in
// LastError; the flags BOF, EOF and the browse ones answer the flag itself.
class QueryServer {
public:
    // Bits of the query members' Flags.
    static constexpr qint32 QREF_PRESERVEBLOOM = 1;
    static constexpr qint32 QREF_DONTCREATEBLOOM = 2;

    virtual ~QueryServer() = default;

    // --- State -------------------------------------------------------------------------------

    // The record numbers of the current record set (the server's own, not a copy).
    virtual const RecordNumbers& Filter() = 0;
    virtual bool ShutDown() = 0;
    // The session's registry, the one the whole program uses.
    virtual KxRegSvr::Registry* Registry() const = 0;
    // The last failure: number, source, description, help file and context, system code.
    virtual void LastError(QVariant* Number = nullptr, QVariant* Source = nullptr,
                           QVariant* Description = nullptr, QVariant* HelpFile = nullptr,
                           QVariant* HelpContext = nullptr,
                           QVariant* LastDLLError = nullptr) const = 0;
    // Every database is opened by the session: these do nothing and answer false.
    virtual bool OpenDatabaseExEx(const QVariant& IniSection = {}, const QVariant& UserName = {},
                                  const QVariant& Password = {}, const QVariant& Database = {},
                                  const QVariant& Flags = {}, const QVariant& Sections = {},
                                  const QVariant& ExclFlags = {}, const QVariant& ExclSect = {},
                                  const QVariant& DbrPath = {}, const QVariant& DbrName = {},
                                  const QVariant& KxrFile = {}) = 0;
    virtual bool OpenDatabaseEx(const QVariant& IniSection = {}, const QVariant& UserName = {},
                                const QVariant& Password = {}, const QVariant& Database = {},
                                const QVariant& Flags = {}, const QVariant& Sections = {},
                                const QVariant& ExclFlags = {}, const QVariant& ExclSect = {},
                                const QVariant& DbrPath = {}, const QVariant& DbrName = {}) = 0;
    virtual bool OpenDatabase(const QVariant& IniSection = {}, const QVariant& UserName = {},
                              const QVariant& Password = {}, const QVariant& Database = {}) = 0;
    virtual bool CloseDatabase() = 0;
    // Closes the current record set and switches back the database a query switched to.
    virtual bool CloseQuery() = 0;
    virtual qint32 TidsCount() = 0;
    virtual qint32 RecordCount() = 0;

    // --- Queries -------------------------------------------------------------------------------

    // Runs query `QueryExpr` ("connector TAB index TAB comparison TAB value" lines) over table
    // `Table`, within `Filter` when given; the hits become the current record set on its first
    // record. The number of hits, -1 on failure.
    virtual qint32 QueryEx3(const QString& Table, QString QueryExpr, const QString& Database = {},
                            QString* BloomFile = nullptr, qint32 Flags = 0,
                            const RecordNumbers* Filter = nullptr,
                            const QString& FilterFile = {}) = 0;
    virtual qint32 QueryEx2(const QString& Table, QString QueryExpr, const QString& Database = {},
                            QString* BloomFile = nullptr, qint32 Flags = 0,
                            const RecordNumbers* Filter = nullptr) = 0;
    virtual qint32 QueryEx(const QString& Table, QString QueryExpr, const QString& Database = {},
                           QString* BloomFile = nullptr, qint32 Flags = 0) = 0;
    virtual qint32 Query(const QString& Table, QString Expr) = 0;
    virtual qint32 FuzzyQuery(const QString& Table, QString QueryExpr, QByteArray& Result,
                              qint32* TopMost = nullptr, const QString& Database = {},
                              qint32 Flags = 0) = 0;
    virtual bool Chain(const QString& Table, QString QueryExpr, QString& BloomFile,
                       const QString& BidBrowse, const QString& Database = {},
                       qint32* Flags = nullptr) = 0;

    // --- Browse cursors ----------------------------------------------------------------------

    virtual std::shared_ptr<QueryBrowse> WebBrowseOpen(const QString& BrwName,
                                                       qint32* Flags = nullptr,
                                                       const QVariant* Filter = nullptr) = 0;
    virtual bool Browse(const QString& BrwName, qint32* Flags = nullptr,
                        const QVariant* Filter = nullptr) = 0;
    virtual bool WebBrowseMoveFirst(QueryBrowse* brw) = 0;
    virtual bool BrowseMoveFirst() = 0;
    virtual bool WebBrowseMovePrevious(QueryBrowse* brw) = 0;
    virtual bool BrowseMovePrevious() = 0;
    virtual bool WebBrowseMoveNext(QueryBrowse* brw) = 0;
    virtual bool BrowseMoveNext() = 0;
    virtual bool WebBrowseMoveLast(QueryBrowse* brw) = 0;
    virtual bool BrowseMoveLast() = 0;
    virtual bool WebBrowseMoveTo(QueryBrowse* brw, qint32 ItemNo) = 0;
    virtual bool BrowseMoveTo(qint32 ItemNo) = 0;
    virtual bool WebBrowseGoto(QueryBrowse* brw, qint32 Ordinal) = 0;
    virtual bool BrowseGoto(qint32 Ordinal) = 0;
    virtual qint32 WebBrowseAbsolutePosition(QueryBrowse* brw) = 0;
    virtual qint32 BrowseAbsolutePosition() = 0;
    virtual qint32 WebBrowseCount(QueryBrowse* brw) = 0;
    virtual qint32 BrowseCount() = 0;
    virtual bool WbBrowseBOF(QueryBrowse* brw) = 0;
    virtual bool BrowseBOF() = 0;
    virtual bool WebBrowseEOF(QueryBrowse* brw) = 0;
    virtual bool BrowseEOF() = 0;
    virtual bool WebBrowseLinkedTable(QueryBrowse* brw, QString& TableName, qint32& LinkType) = 0;
    virtual bool BrowseLinkedTable(QString& TableName, qint32& LinkType) = 0;
    // The key under the cursor, its occurrences and, when asked, its record numbers and number.
    virtual qint32 WebBrowseKeyRead(QueryBrowse* brw, qint32 Flags, QString& KeyValue, qint32& Occs,
                                    QVariant* Tids = nullptr, QVariant* AbsPos = nullptr) = 0;
    virtual qint32 BrowseKeyReadEx(qint32 Flags, QString& KeyValue, qint32& Occs,
                                   QVariant* Tids = nullptr, QVariant* AbsPos = nullptr) = 0;
    virtual qint32 BrowseKeyRead(qint32 Flags, QString& KeyValue, qint32& Occs,
                                 QVariant* Tids = nullptr) = 0;
    virtual qint32 WebBrowseSeek(QueryBrowse* brw, QString& KeyVal, bool Words = false,
                                 bool ExactMatch = false) = 0;
    virtual qint32 BrowseSeekEx(QString& KeyVal, bool Words = false, bool ExactMatch = false) = 0;
    virtual qint32 BrowseSeek(QString& KeyVal, qint32 Flags = 0) = 0;
    virtual bool WebBrowseNavigate(QueryBrowse* brw, const QVariant& Filter, qint32 Flags = 0) = 0;
    virtual bool BrowseNavigateEx(const QVariant& Filter, qint32 Flags = 0) = 0;
    virtual bool BrowseNavigate(const QString& Filter, qint32 Flags = 0) = 0;
    virtual bool WebBrowseClose(QueryBrowse* brw) = 0;
    virtual bool CloseBrowse() = 0;

    // --- Record sets and the record cursor ----------------------------------------------------

    virtual std::shared_ptr<QueryRecordSet> WebBrowseRecordOpen(QueryBrowse* brw,
                                                                qint32 RecTid) = 0;
    virtual bool BrowseRecordOpen(qint32 RecTid) = 0;
    virtual bool RecordBloom(const RecordNumbers& nBloom, const QString& Table) = 0;
    virtual bool RecordBloom2(const QString& nBloom, const QString& Table) = 0;
    virtual bool OpenRecordSetExEx(QString& BrwName, const QString& Profile,
                                   const QString& Database = {}, const QString& Filter = {},
                                   qint32 Flags = 0, const QVariant* Tids = nullptr) = 0;
    virtual bool OpenRecordSetEx(QString& BrwName, const QString& Profile,
                                 const QString& Database = {}, const QString& Filter = {},
                                 qint32 Flags = 0, const QString& Tids = QStringLiteral(" ")) = 0;
    virtual bool OpenRecordSet(QString& BrwName, const QString& Profile,
                               const QString& Database = {}, const QString& Filter = {},
                               qint32 Flags = 0) = 0;
    virtual bool WebMoveFirst(QueryRecordSet* rec) = 0;
    virtual bool BOF() const = 0;
    virtual bool EOF_() const = 0;
    virtual qint32 AbsolutePosition() const = 0;
    virtual bool MoveFirst() = 0;
    virtual bool MoveLast() = 0;
    virtual bool MoveNext() = 0;
    virtual bool MovePrevious() = 0;
    virtual bool MoveTo(qint32 RecNo) = 0;

    // --- Fields, formats, export and set files --------------------------------------------------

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
    virtual bool RecordFormatSet(qint32 RecFormat, qint32 OutputType = 1,
                                 const QString& DbName = {}) = 0;
    // The current record as a page in format `RecFormat` (0: the current one); `RetBuffer`
    // receives its bytes, `FileName` its path (then the page stays).
    virtual bool RecordExport(qint32 Flags = 0, QString* FileName = nullptr, qint32 RecFormat = 0,
                              const QString& DbName = {}, QByteArray* RetBuffer = nullptr) = 0;
    virtual QString KeySort(QString KeyValue, const QString& Database = {},
                            QString* BrowseName = nullptr, QString* TableName = nullptr,
                            QString* SortTables = nullptr) = 0;
    virtual bool BloomLoad(QString& Filter, const QString& FileName) = 0;
    virtual bool BloomSave(const QString& Filter, QString& FileName) = 0;
};

}  // namespace Components

#define Components_QueryServer_iid "org.qrove.Components.QueryServer/2"
Q_DECLARE_INTERFACE(Components::QueryServer, Components_QueryServer_iid)
