#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "client/database/RemoteRequest.h"
#include "client/query/QueryContext.h"
#include "platform/rtx/Bloom.h"

class qlcBrowse;
class qlcRecord;

namespace KxRegSvr {
class Registry;
}

// The query server: the public class through which page scripts, loan servers and other clients
// run queries, open and walk record sets and move through the keys of an index. The program
// keeps one for each session (qlcGlobals::QueryServer) and hands it to every such client, so
// they share its record set, record cursor and current browse; the Web members keep their cursor
// in the browse or record set passed to them instead.
//
// Every member traps its own errors: a failure is recorded through the error recorder under
// "qSrv.<member>" (a few with "QRove." in front) and reported by the result (true for Boolean
// members, -1 for whole numbers, null for objects); LastError hands the details out. Set files
// that a caller names are accepted only inside the temp folder and the filters folder.
class qSrv final : public QObject {
    Q_OBJECT

public:
    // Bits of the query members' Flags.
    static constexpr qint32 QREF_PRESERVEBLOOM = 1;    // keep the hits in the BloomFile set file
    static constexpr qint32 QREF_DONTCREATEBLOOM = 2;  // no record set over the hits

    // Request codes of the remote retrieval server, as the type library lists them.
    using QRCommands = RemoteRequest::QRCommands;

    // `context` is the session's (registry, temp folder, format choice); `filterDir` is the
    // filters folder, the one place beside the temp folder where callers' set files may lie.
    explicit qSrv(QueryContext context = {}, QString filterDir = {}, QObject* parent = nullptr);
    ~qSrv() override;

    // --- State and errors -----------------------------------------------------------------

    // The record numbers of the current record set (the server's own set, not a copy).
    KxRtxOle::Bloom& Filter();
    // Calls CloseDatabase; false.
    bool ShutDown();
    // The session's registry, the one the whole program uses.
    KxRegSvr::Registry* Registry() const;
    // Fills each argument given with the number, source, description, help file, help context
    // and system error code of the last recorded failure.
    void LastError(QVariant* Number = nullptr, QVariant* Source = nullptr,
                   QVariant* Description = nullptr, QVariant* HelpFile = nullptr,
                   QVariant* HelpContext = nullptr, QVariant* LastDLLError = nullptr) const;

    // The database stubs: every database is opened by the session, so they do nothing. False.
    bool OpenDatabaseExEx(const QVariant& IniSection = {}, const QVariant& UserName = {},
                          const QVariant& Password = {}, const QVariant& Database = {},
                          const QVariant& Flags = {}, const QVariant& Sections = {},
                          const QVariant& ExclFlags = {}, const QVariant& ExclSect = {},
                          const QVariant& DbrPath = {}, const QVariant& DbrName = {},
                          const QVariant& KxrFile = {});
    bool OpenDatabaseEx(const QVariant& IniSection = {}, const QVariant& UserName = {},
                        const QVariant& Password = {}, const QVariant& Database = {},
                        const QVariant& Flags = {}, const QVariant& Sections = {},
                        const QVariant& ExclFlags = {}, const QVariant& ExclSect = {},
                        const QVariant& DbrPath = {}, const QVariant& DbrName = {});
    bool OpenDatabase(const QVariant& IniSection = {}, const QVariant& UserName = {},
                      const QVariant& Password = {}, const QVariant& Database = {});
    Q_INVOKABLE bool CloseDatabase();

    // Closes the current record set, empties the record numbers, puts the cursor at 0 and makes
    // the database current again that a query or record-set open switched away from. Never
    // fails: false.
    bool CloseQuery();
    // The size of the current record-number set (the highest number it can hold).
    qint32 TidsCount();
    // The number of records in the current record-number set.
    qint32 RecordCount();

    // --- Query expressions ------------------------------------------------------------------

    // Runs a query expression: lines separated by CR LF, each "connector TAB index TAB
    // comparison TAB value" (connector AND or OR; comparison <, <=, =, >=, > or <>; a final "*"
    // truncates the value). The hits, restricted to `Filter` when given, become the record
    // set of `Table` ("" = none) positioned on its first record. `Database` names the database
    // to run in ("" = the current one; it stays current until the next CloseQuery).
    // QREF_PRESERVEBLOOM writes the hits into the set file `BloomFile` (a new temporary one
    // when empty; the name comes back); QREF_DONTCREATEBLOOM opens no record set. QueryEx3
    // first loads `Filter` from `FilterFile` when one is named. Returns the hits of the
    // expression itself, -1 on failure.
    qint32 QueryEx3(const QString& Table, QString QueryExpr, const QString& Database = {},
                    QString* BloomFile = nullptr, qint32 Flags = 0,
                    KxRtxOle::Bloom* Filter = nullptr, const QString& FilterFile = {});
    qint32 QueryEx2(const QString& Table, QString QueryExpr, const QString& Database = {},
                    QString* BloomFile = nullptr, qint32 Flags = 0,
                    KxRtxOle::Bloom* Filter = nullptr);
    qint32 QueryEx(const QString& Table, QString QueryExpr, const QString& Database = {},
                   QString* BloomFile = nullptr, qint32 Flags = 0);
    // The same with the state of the call running (none outside one: the current database).
    qint32 Query(const QString& Table, QString QueryExpr);

    // --- Fuzzy query and link chains --------------------------------------------------------

    // Runs every line of `QueryExpr` as a query of its own. `Result[k]` counts the lines that
    // hit record k (up to 255; element 0 is unused), `TopMost` receives the record with the
    // highest count (the first to reach it; 0 when nothing was hit). The records that any line
    // hit become the current record numbers and, unless QREF_DONTCREATEBLOOM, the record set
    // of `Table` (when named). Returns their count, -1 on failure.
    qint32 FuzzyQuery(const QString& Table, QString QueryExpr, QByteArray& Result,
                      qint32* TopMost = nullptr, const QString& Database = {}, qint32 Flags = 0);
    // Runs `QueryExpr` into the set file `BloomFile` (or starts from that file when the
    // expression is empty), then adds the records that the hits link to by "461" and "463"
    // links, found through the identifier index `BidBrowse`, pass after pass until no record
    // is added. The closed set is saved into `BloomFile` and, when `Table` is named, becomes
    // the current record set. Every database step runs in `Database` ("" = the current one).
    // `Flags` receives QREF_PRESERVEBLOOM when a query runs. True on failure.
    bool Chain(const QString& Table, QString QueryExpr, QString& BloomFile,
               const QString& BidBrowse, const QString& Database = {}, qint32* Flags = nullptr);

    // --- Record cursor ----------------------------------------------------------------------

    // Flags of the cursor: before the first record, after the last (EOF_: "EOF" is the C
    // library's macro; scripts see the member as EOF).
    bool BOF() const { return recBOF_; }
    bool EOF_() const { return recEOF_; }
    // The record number under the cursor (0 before the first, the set's size + 1 after the
    // last).
    qint32 AbsolutePosition() const { return recPos_; }
    // Moves to the first, last, next or previous record of the current record numbers and
    // loads it; running off either end is no failure. True when the load fails.
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    // Moves to record `RecNo`, which must be one of the record numbers. True on failure.
    bool MoveTo(qint32 RecNo);

    // --- Converters ---------------------------------------------------------------------------

    // A record-number block as text (one character per byte, Windows-1252) and as bytes.
    static QByteArray TextToBytes(const QString& text);
    static QString BytesToText(const QByteArray& bytes);

    // The current record set (never null).
    qlcRecord& CurrentRecord();

private:
    qint32 QueryExec(const QString& Table, QString QueryExpr, const KxRtxOle::Bloom* Filter);
    bool ChainRecords(const KxRtxOle::Bloom& Known, const KxRtxOle::Bloom& Pass,
                      KxRtxOle::Bloom& Found, qlcBrowse& IdBrowse, qlcRecord& WorkRecord,
                      const QString& DbName);
    qint32 queryMember(const QString& source, const QString& Table, QString QueryExpr,
                       const QString& Database, QString* BloomFile, qint32 Flags,
                       const KxRtxOle::Bloom* Filter);
    // Opens `Table` as the current record set over the pair file `tidFile` and moves to its
    // first record; true on failure (recorded by the routines called).
    bool openCurrent(const QString& Table, const QString& tidFile, const QString& DbName = {});
    // Whether a caller's set file lies inside the temp or the filters folder; records the
    // refusal under `source` when it does not.
    bool setFileRefused(const QString& file, const QString& source) const;
    // Loads record `recNo` into `record`; true on failure (recorded by the load routine).
    bool loadRecord(qlcRecord& record, qint32 recNo);

    QueryContext context_;
    QString filterDir_;

    KxRtxOle::Bloom tidSet_;
    qint32 recPos_ = 0;
    bool recBOF_ = false;
    bool recEOF_ = false;
    std::shared_ptr<qlcRecord> currRecord_;
    std::shared_ptr<qlcBrowse> currBrowse_;
    bool brwBOF_ = false;
    bool brwEOF_ = false;
    qint32 brwItemNo_ = 0;
    qint32 queryFlags_ = 0;
    QString queryTable_;
    QString queryDatabase_;
    QString savedDatabase_;
};
