#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "client/database/RemoteRequest.h"
#include "client/database/SetFilePlaces.h"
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
    // filters folder, where callers' set files may lie beside the temp and export folders.
    explicit qSrv(QueryContext context = {}, QString filterDir = {}, QObject* parent = nullptr);
    ~qSrv();

    // --- State and errors -----------------------------------------------------------------

    // The record numbers of the current record set (the server's own set, not a copy).
    KxRtxOle::Bloom& Filter();
    // Calls CloseDatabase; false.
    bool ShutDown();
    // The session's registry, the one the whole program uses.
    KxRegSvr::Registry* Registry() const;
    // Where the set files that callers name may lie: the temp, filters and export folders of the
    // session, never its saved-sets database or settings file.
    SetFilePlaces SetFiles() const;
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

    // --- Browse cursors ----------------------------------------------------------------------
    //
    // The Web members keep their cursor in the browse passed to them (WebItemNo, WebBOF,
    // WebEOF), so a caller can hold any number of browses; the plain members work on the
    // server's current browse, opened by Browse, with the server's own cursor. A cursor stands
    // before the first key (key number 0, BOF), on a key, or after the last (EOF; key number
    // Size + 1 after MoveNext). Running off either end is no failure.

    // Opens browse `BrwName` of the current database on its first key. `Filter` is a list of
    // set files (";" between them) combined with the key set as `Flags` say; a filter without
    // one of the flags 2, 4 and 8 widens the key set (`Flags` receives 4). WebBrowseOpen: the
    // new browse, the caller's own; null on failure. Browse: into the current browse; true on
    // failure.
    std::shared_ptr<qlcBrowse> WebBrowseOpen(const QString& BrwName, qint32* Flags = nullptr,
                                             const QVariant* Filter = nullptr);
    bool Browse(const QString& BrwName, qint32* Flags = nullptr, const QVariant* Filter = nullptr);
    bool WebBrowseMoveFirst(qlcBrowse* brw);
    bool BrowseMoveFirst();
    bool WebBrowseMovePrevious(qlcBrowse* brw);
    bool BrowseMovePrevious();
    bool WebBrowseMoveNext(qlcBrowse* brw);
    bool BrowseMoveNext();
    bool WebBrowseMoveLast(qlcBrowse* brw);
    bool BrowseMoveLast();
    // To key `ItemNo`, which must be in the key set ("Item fuori range.", "Item non valido.").
    bool WebBrowseMoveTo(qlcBrowse* brw, qint32 ItemNo);
    bool BrowseMoveTo(qint32 ItemNo);
    // To the key of rank `Ordinal` in the key set.
    bool WebBrowseGoto(qlcBrowse* brw, qint32 Ordinal);
    bool BrowseGoto(qint32 Ordinal);
    // The key number under the cursor; the index's key count (Keys). -1 on failure.
    qint32 WebBrowseAbsolutePosition(qlcBrowse* brw);
    qint32 BrowseAbsolutePosition();
    qint32 WebBrowseCount(qlcBrowse* brw);
    qint32 BrowseCount();
    // The cursor's flags (true for a missing browse, the failure recorded).
    bool WbBrowseBOF(qlcBrowse* brw);
    bool BrowseBOF();
    bool WebBrowseEOF(qlcBrowse* brw);
    bool BrowseEOF();
    // What the browse's keys point to: `LinkType` 4 a record table, else another browse.
    bool WebBrowseLinkedTable(qlcBrowse* brw, QString& TableName, qint32& LinkType);
    bool BrowseLinkedTable(QString& TableName, qint32& LinkType);
    // Reads the key under the cursor (its text in the form `Flags` ask, its occurrence count)
    // and, when given, its record numbers into `Tids` (an array of bytes when `Tids` holds one,
    // else text) and its key number into `AbsPos`. The cursor does not move. 0, or -1 on
    // failure with `KeyValue` and `Occs` unchanged.
    qint32 WebBrowseKeyRead(qlcBrowse* brw, qint32 Flags, QString& KeyValue, qint32& Occs,
                            QVariant* Tids = nullptr, QVariant* AbsPos = nullptr);
    qint32 BrowseKeyReadEx(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids = nullptr,
                           QVariant* AbsPos = nullptr);
    qint32 BrowseKeyRead(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids = nullptr);
    // The stem seek of the browse's find box: 1 found (the cursor on it), 2 several words (the
    // cursor at 0, neither flag set), 0 nothing to seek, -1 not found or failure.
    qint32 WebBrowseSeek(qlcBrowse* brw, QString& KeyVal, bool Words = false,
                         bool ExactMatch = false);
    qint32 BrowseSeekEx(QString& KeyVal, bool Words = false, bool ExactMatch = false);
    // The key equal to `KeyVal` (a prefix with flag 0x80) in the current browse: its number, 0
    // when none, below 0 on failure.
    qint32 BrowseSeek(QString& KeyVal, qint32 Flags = 0);
    // Opens the browse that this one links to, restricted to the key numbers of the block
    // `Filter` (an array of bytes or text, 4 bytes a number), on its first key. The Web form
    // keeps it in brw->WebBrowse. True on failure.
    bool WebBrowseNavigate(qlcBrowse* brw, const QVariant& Filter, qint32 Flags = 0);
    bool BrowseNavigateEx(const QVariant& Filter, qint32 Flags = 0);
    bool BrowseNavigate(const QString& Filter, qint32 Flags = 0);
    // Closes the browse and the chain of browses navigated from it (each once); the cursors go
    // to key number 0 with both flags set. Never fails: false.
    bool WebBrowseClose(qlcBrowse* brw);
    bool CloseBrowse();

    // --- Record sets --------------------------------------------------------------------------

    // Opens the record table that the current browse (or `brw`) points to, directly or through
    // one other browse, over the single record `RecTid`. BrowseRecordOpen makes it the current
    // record set; WebBrowseRecordOpen returns a record set of the caller's own with its own
    // cursor (null on failure) and leaves the server as it was.
    bool BrowseRecordOpen(qint32 RecTid);
    std::shared_ptr<qlcRecord> WebBrowseRecordOpen(qlcBrowse* brw, qint32 RecTid);
    // Opens `Table` as the current record set over a copy of `nBloom` (RecordBloom2: its text
    // form). True on failure.
    bool RecordBloom(const KxRtxOle::Bloom& nBloom, const QString& Table);
    bool RecordBloom2(const QString& nBloom, const QString& Table);
    // Opens `Profile` as the current record set over the key numbers of browse `BrwName` (""
    // = what the current browse links to; the name comes back) after `Filter`, restricted to
    // the numbers of the block `Tids` (an array of bytes or text; "" and " " restrict nothing),
    // in `Database` ("" = the current one; it stays current until the next CloseQuery).
    bool OpenRecordSetExEx(QString& BrwName, const QString& Profile, const QString& Database = {},
                           const QString& Filter = {}, qint32 Flags = 0,
                           const QVariant* Tids = nullptr);
    bool OpenRecordSetEx(QString& BrwName, const QString& Profile, const QString& Database = {},
                         const QString& Filter = {}, qint32 Flags = 0,
                         const QString& Tids = QStringLiteral(" "));
    bool OpenRecordSet(QString& BrwName, const QString& Profile, const QString& Database = {},
                       const QString& Filter = {}, qint32 Flags = 0);
    // Moves the caller's record set `rec` to the first record of its WebBloom and loads it.
    bool WebMoveFirst(qlcRecord* rec);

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

    // --- Record fields, formats, export and set files ------------------------------------------
    //
    // The members below work on the record under the record cursor; with none (BOF or EOF) they
    // fail with 20000 "Nessun record corrente.".

    // The current record's stored buffer as the record table holds it; "" on failure.
    QByteArray RecordBuffer();
    // The current record's number of fields; -1 on failure.
    qint32 FieldsCount();
    // Puts into `FValue` the field chosen as the field getter allows (by ordinal, internal code,
    // name or semantic code `Alias`, its occurrence `OccNum` within StartWith..EndWith) as
    // "code TAB position TAB value", or a null value when no field matches. `Flags` counts only
    // with `Alias`, and then always with FieldNoEscape. Alias 19 gives the main responsibility;
    // 30 the accompanying material of the physical description (215 $e) as "0 TAB 0 TAB text";
    // 17, of a packed record, the publication dates in their display form. True on failure.
    bool FieldValue(QVariant& FValue, const QVariant& Ordinal = {}, const QVariant& Tag = {},
                    const QVariant& Name = {}, const QVariant& Alias = {},
                    const QVariant& OccNum = {}, const QVariant& Flags = {},
                    const QVariant& StartWith = {}, const QVariant& EndWith = {});
    // Puts into `buff` the copies of the current record, one TAB-separated line each. `Flags`,
    // when given, is a filter text: lines separated by CR, a number (the flags) first, then
    // "INV=", "SEG=" and "LIB=" lines whose TAB-separated lists keep only the copies named.
    bool OwnFields(QString& buff, const QVariant& Flags = {});
    // Chooses display format `RecFormat` (0: the table's default) and output type of the current
    // record set. `DbName` is accepted and not used: the record set's own database counts.
    bool RecordFormatSet(qint32 RecFormat, qint32 OutputType = 1, const QString& DbName = {});
    // Writes the current record as a page in format `RecFormat` (0: the current one) with the
    // page-writing `Flags`. `RetBuffer`, when given, receives the page's bytes. `FileName`, when
    // given, receives the path of the page, which then stays: a new page in the temp folder when
    // it comes in empty, else the path it names, which must lie in the temp folder and not exist
    // yet. Without `FileName` no page is left behind. `DbName` is not used.
    bool RecordExport(qint32 Flags = 0, QString* FileName = nullptr, qint32 RecFormat = 0,
                      const QString& DbName = {}, QByteArray* RetBuffer = nullptr);
    // `KeyValue` in the sort form an index stores it, with the sort tables of browse
    // `BrowseName` ("#NAME": the browse that INI key "#NAME" of the logon's section names), else
    // of sort definition `TableName`, else those that `SortTables` lists (";" between names), in
    // `Database` ("" = the current one); none given: the default form. The names worked out
    // come back in the arguments given. "" on failure (an unknown name: 20016).
    QString KeySort(QString KeyValue, const QString& Database = {}, QString* BrowseName = nullptr,
                    QString* TableName = nullptr, QString* SortTables = nullptr);
    // Reads the record-number set file `FileName` into `Filter` as text. True on failure.
    bool BloomLoad(QString& Filter, const QString& FileName);
    // Saves the set whose text is `Filter` into `FileName` (a new ".TMP" file of the temp folder
    // when empty, whose name comes back). True on failure.
    bool BloomSave(const QString& Filter, QString& FileName);

    // --- Converters ---------------------------------------------------------------------------

    // A record-number block as text (one character per byte, Windows-1252) and as bytes.
    static QByteArray TextToBytes(const QString& text);
    static QString BytesToText(const QByteArray& bytes);

    // The server as components (loan servers) reach it: an object of its own that implements
    // Components::QueryServer over this server, living as long as it.
    QObject* Component();

    // What the server was made with: the session's context (its search-running flag among
    // others).
    const QueryContext& Context() const { return context_; }

    // The current record set and the current browse (never null).
    qlcRecord& CurrentRecord();
    qlcBrowse& CurrentBrowse();

private:
    // A browse cursor: where the Web form keeps it (the browse) or the plain form's (the server).
    struct BrowseCursor {
        qlcBrowse& browse;
        qint32& itemNo;
        bool& bof;
        bool& eof;
    };
    BrowseCursor webCursor(qlcBrowse& brw);
    BrowseCursor plainCursor();
    static void cursorFirst(const BrowseCursor& c);
    static void cursorPrevious(const BrowseCursor& c);
    static void cursorNext(const BrowseCursor& c);
    static void cursorLast(const BrowseCursor& c);
    static bool cursorMoveTo(const BrowseCursor& c, qint32 ItemNo, const QString& source);
    template <typename Move>
    bool webMove(qlcBrowse* brw, const char* name, Move move);
    bool linkedTable(qlcBrowse& brw, QString& TableName, qint32& LinkType, const QString& source);
    qint32 keyRead(qlcBrowse& brw, qint32& keyNo, qint32 Flags, QString& KeyValue, qint32& Occs,
                   QVariant* Tids, QVariant* AbsPos);
    qint32 stemSeek(const BrowseCursor& c, QString& KeyVal, bool Words, bool ExactMatch);
    // Keeps in the key set of `brw` only the key numbers of `block` (4 bytes a number); the
    // selection keeps the block's numbers.
    bool restrictKeys(qlcBrowse& brw, const QByteArray& block, const QString& source);
    // A record-number block from a Variant: an array of bytes as it is, anything else as text.
    static QByteArray blockOf(const QVariant& value);
    // Opens `brw` for Browse and WebBrowseOpen; a refused filter file is recorded under `source`.
    bool openBrowse(qlcBrowse& brw, const QString& BrwName, qint32* Flags, const QVariant* Filter,
                    const QString& source);
    // The record table that `brw` points to, through at most one other browse.
    bool recordTableOf(const qlcBrowse& brw, QString& table, const QString& source);
    // Opens `Table` as the current record set over `TidSet` (no file) and moves to its first
    // record.
    bool recordSetOpen(const QString& Table, const QString& source);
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
    // Records 20000 "Nessun record corrente." under `source` when the cursor is on no record.
    bool noCurrentRecord(const QString& source) const;
    // Loads record `recNo` into `record`; true on failure (recorded by the load routine).
    bool loadRecord(qlcRecord& record, qint32 recNo);

    QueryContext context_;
    QString filterDir_;
    QObject* component_ = nullptr;  // a child, made on first use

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
