/*
 * Declares the object through which components use a qSrv they don't own: callers hold the
 * Components::QueryServer interface, and the calls go on to the server kept by reference. QObject
 * comes first among the bases because Qt's moc demands it, and Q_INTERFACES lets qobject_cast find
 * the interface from a plain QObject pointer. A session runs from opening a database, through a
 * query or a browse, to the record members that work on the current record. Members without a
 * handle share the server's own browse and record position, while the Web members name theirs in
 * the first argument.
 */
#pragma once

#include <QObject>

#include "platform/components/QueryServer.h"

// A forward declaration is enough because the class holds just a reference, so users of this
// header don't need the server's own headers.
class qSrv;

// The query server as components reach it: a loan server gets this object (qSrv::Component)
// and reads through Components::QueryServer, whose members forward to the one server of the
// session. The browses and record sets of the Web members cross as handles this object made;
// a handle of another maker, or none, is refused as a missing browse or record set. Record-number
// sets that a component brings are copied, within the size a catalogue can have.
class qSrvComponent final : public QObject, public Components::QueryServer {
    Q_OBJECT
    Q_INTERFACES(Components::QueryServer)

public:
    // The reference is kept for the object's whole life, so the server must outlive this
    // component.
    explicit qSrvComponent(qSrv& server);
    // Declared here so that it can be defined where Numbers is a complete type; a destructor
    // generated in this header could not delete filter_.
    ~qSrvComponent() override;

    // The result is a reference: a caller that wants the numbers beyond later calls should take
    // its own copy.
    const Components::RecordNumbers& Filter() override;
    bool ShutDown() override;
    // Can be null: KeySort takes a null registry to mean that no session is open, so test the
    // pointer before using it.
    KxRegSvr::Registry* Registry() const override;
    void LastError(QVariant* Number, QVariant* Source, QVariant* Description, QVariant* HelpFile,
                   QVariant* HelpContext, QVariant* LastDLLError) const override;
    // The widest of the three forms: OpenDatabaseEx has the same arguments without KxrFile, and
    // OpenDatabase keeps the first four.
    bool OpenDatabaseExEx(const QVariant& IniSection, const QVariant& UserName,
                          const QVariant& Password, const QVariant& Database, const QVariant& Flags,
                          const QVariant& Sections, const QVariant& ExclFlags,
                          const QVariant& ExclSect, const QVariant& DbrPath,
                          const QVariant& DbrName, const QVariant& KxrFile) override;
    bool OpenDatabaseEx(const QVariant& IniSection, const QVariant& UserName,
                        const QVariant& Password, const QVariant& Database, const QVariant& Flags,
                        const QVariant& Sections, const QVariant& ExclFlags,
                        const QVariant& ExclSect, const QVariant& DbrPath,
                        const QVariant& DbrName) override;
    bool OpenDatabase(const QVariant& IniSection, const QVariant& UserName,
                      const QVariant& Password, const QVariant& Database) override;
    bool CloseDatabase() override;
    bool CloseQuery() override;
    qint32 TidsCount() override;
    qint32 RecordCount() override;

    // Each shorter form drops arguments from the end: QueryEx2 has no FilterFile, and QueryEx has
    // no Filter either. QueryExpr comes by value, so changes made to it during the call don't
    // reach the caller.
    qint32 QueryEx3(const QString& Table, QString QueryExpr, const QString& Database,
                    QString* BloomFile, qint32 Flags, const Components::RecordNumbers* Filter,
                    const QString& FilterFile) override;
    qint32 QueryEx2(const QString& Table, QString QueryExpr, const QString& Database,
                    QString* BloomFile, qint32 Flags,
                    const Components::RecordNumbers* Filter) override;
    qint32 QueryEx(const QString& Table, QString QueryExpr, const QString& Database,
                   QString* BloomFile, qint32 Flags) override;
    qint32 Query(const QString& Table, QString Expr) override;
    qint32 FuzzyQuery(const QString& Table, QString QueryExpr, QByteArray& Result, qint32* TopMost,
                      const QString& Database, qint32 Flags) override;
    bool Chain(const QString& Table, QString QueryExpr, QString& BloomFile,
               const QString& BidBrowse, const QString& Database, qint32* Flags) override;

    // The other Web members take the plain pointer, so the caller keeps this shared pointer for as
    // long as it uses the browse.
    std::shared_ptr<Components::QueryBrowse> WebBrowseOpen(const QString& BrwName, qint32* Flags,
                                                           const QVariant* Filter) override;
    bool Browse(const QString& BrwName, qint32* Flags, const QVariant* Filter) override;
    bool WebBrowseMoveFirst(Components::QueryBrowse* brw) override;
    bool BrowseMoveFirst() override;
    bool WebBrowseMovePrevious(Components::QueryBrowse* brw) override;
    bool BrowseMovePrevious() override;
    bool WebBrowseMoveNext(Components::QueryBrowse* brw) override;
    bool BrowseMoveNext() override;
    bool WebBrowseMoveLast(Components::QueryBrowse* brw) override;
    bool BrowseMoveLast() override;
    bool WebBrowseMoveTo(Components::QueryBrowse* brw, qint32 ItemNo) override;
    bool BrowseMoveTo(qint32 ItemNo) override;
    bool WebBrowseGoto(Components::QueryBrowse* brw, qint32 Ordinal) override;
    bool BrowseGoto(qint32 Ordinal) override;
    qint32 WebBrowseAbsolutePosition(Components::QueryBrowse* brw) override;
    qint32 BrowseAbsolutePosition() override;
    qint32 WebBrowseCount(Components::QueryBrowse* brw) override;
    qint32 BrowseCount() override;
    // The spelling has to match the interface, or override would not compile.
    bool WbBrowseBOF(Components::QueryBrowse* brw) override;
    bool BrowseBOF() override;
    bool WebBrowseEOF(Components::QueryBrowse* brw) override;
    bool BrowseEOF() override;
    bool WebBrowseLinkedTable(Components::QueryBrowse* brw, QString& TableName,
                              qint32& LinkType) override;
    bool BrowseLinkedTable(QString& TableName, qint32& LinkType) override;
    qint32 WebBrowseKeyRead(Components::QueryBrowse* brw, qint32 Flags, QString& KeyValue,
                            qint32& Occs, QVariant* Tids, QVariant* AbsPos) override;
    qint32 BrowseKeyReadEx(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids,
                           QVariant* AbsPos) override;
    qint32 BrowseKeyRead(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids) override;
    // KeyVal is a non-const reference here and in the two forms below, so the caller must pass a
    // variable whose text may change.
    qint32 WebBrowseSeek(Components::QueryBrowse* brw, QString& KeyVal, bool Words,
                         bool ExactMatch) override;
    qint32 BrowseSeekEx(QString& KeyVal, bool Words, bool ExactMatch) override;
    qint32 BrowseSeek(QString& KeyVal, qint32 Flags) override;
    bool WebBrowseNavigate(Components::QueryBrowse* brw, const QVariant& Filter,
                           qint32 Flags) override;
    bool BrowseNavigateEx(const QVariant& Filter, qint32 Flags) override;
    bool BrowseNavigate(const QString& Filter, qint32 Flags) override;
    bool WebBrowseClose(Components::QueryBrowse* brw) override;
    bool CloseBrowse() override;

    std::shared_ptr<Components::QueryRecordSet> WebBrowseRecordOpen(Components::QueryBrowse* brw,
                                                                    qint32 RecTid) override;
    bool BrowseRecordOpen(qint32 RecTid) override;
    bool RecordBloom(const Components::RecordNumbers& nBloom, const QString& Table) override;
    bool RecordBloom2(const QString& nBloom, const QString& Table) override;
    bool OpenRecordSetExEx(QString& BrwName, const QString& Profile, const QString& Database,
                           const QString& Filter, qint32 Flags, const QVariant* Tids) override;
    bool OpenRecordSetEx(QString& BrwName, const QString& Profile, const QString& Database,
                         const QString& Filter, qint32 Flags, const QString& Tids) override;
    bool OpenRecordSet(QString& BrwName, const QString& Profile, const QString& Database,
                       const QString& Filter, qint32 Flags) override;
    bool WebMoveFirst(Components::QueryRecordSet* rec) override;
    bool BOF() const override;
    // The underscore keeps the name clear of the EOF macro of <cstdio>.
    bool EOF_() const override;
    qint32 AbsolutePosition() const override;
    bool MoveFirst() override;
    bool MoveLast() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    bool MoveTo(qint32 RecNo) override;

    // An empty array is the answer on failure, for example when no record is current.
    QByteArray RecordBuffer() override;
    qint32 FieldsCount() override;
    // True means failure here, as in OwnFields, RecordFormatSet, RecordExport, BloomLoad and
    // BloomSave. A field that isn't found is no failure: the result is false and FValue is null.
    bool FieldValue(QVariant& FValue, const QVariant& Ordinal, const QVariant& Tag,
                    const QVariant& Name, const QVariant& Alias, const QVariant& OccNum,
                    const QVariant& Flags, const QVariant& StartWith,
                    const QVariant& EndWith) override;
    bool OwnFields(QString& buff, const QVariant& Flags) override;
    bool RecordFormatSet(qint32 RecFormat, qint32 OutputType, const QString& DbName) override;
    // A null FileName means that the caller doesn't want the page file, which is then deleted; an
    // empty string asks for a name to be chosen and returned.
    bool RecordExport(qint32 Flags, QString* FileName, qint32 RecFormat, const QString& DbName,
                      QByteArray* RetBuffer) override;
    // The three pointers are read and, once the names are resolved, written back; each may be
    // null.
    QString KeySort(QString KeyValue, const QString& Database, QString* BrowseName,
                    QString* TableName, QString* SortTables) override;
    // Filter is the output and FileName the input; BloomSave works the other way and fills in an
    // empty FileName.
    bool BloomLoad(QString& Filter, const QString& FileName) override;
    bool BloomSave(const QString& Filter, QString& FileName) override;

private:
    // Stays incomplete in this header, so its layout can change without recompiling the users of
    // the component.
    class Numbers;
    qSrv& server_;
    std::unique_ptr<Numbers> filter_;
};
