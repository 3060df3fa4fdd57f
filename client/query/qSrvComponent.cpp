/*
 * Presents a qSrv through the Components interfaces: the methods pass their arguments on and hand
 * back the server's result, and the work and the current query, browse and record set stay with
 * the server. What changes on the way is the type of some arguments. Browses and record sets go
 * out wrapped in handles and are unwrapped when a caller brings them back. Foreign sets of record
 * numbers are copied into a Bloom and checked first, while the server's own set is used directly.
 * Where a copy fails, the server method is not called and the caller gets that method's failure
 * value, -1 or true.
 */
#include "client/query/qSrvComponent.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "client/database/RecordTable.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/query/qSrv.h"
#include "client/query/qSrvInternal.h"
#include "platform/rtx/Bloom.h"

namespace {

// The handles of the Web members: what they stand for stays the program's.
struct BrowseHandle final : Components::QueryBrowse {
    // The handle shares ownership, so the browse object exists at least as long as the caller
    // keeps the handle, even if the server drops its own pointer.
    explicit BrowseHandle(std::shared_ptr<qlcBrowse> b) : browse(std::move(b)) {}
    std::shared_ptr<qlcBrowse> browse;
};
// This works like BrowseHandle, with a base type of its own so that the compiler keeps browses and
// record sets apart.
struct RecordHandle final : Components::QueryRecordSet {
    explicit RecordHandle(std::shared_ptr<qlcRecord> r) : record(std::move(r)) {}
    std::shared_ptr<qlcRecord> record;
};

// Gives null for a null handle and also for a QueryBrowse of some other class, since dynamic_cast
// yields null in both cases. The pointer returned owns nothing and is good only while the handle
// or another owner keeps the browse.
qlcBrowse* BrowseOf(Components::QueryBrowse* handle) {
    auto* own = dynamic_cast<BrowseHandle*>(handle);
    return own != nullptr ? own->browse.get() : nullptr;
}
// Follows the same rules as BrowseOf: a null or foreign handle becomes a null record set.
qlcRecord* RecordOf(Components::QueryRecordSet* handle) {
    auto* own = dynamic_cast<RecordHandle*>(handle);
    return own != nullptr ? own->record.get() : nullptr;
}

}  // namespace

// The server's own record numbers, read where they stand.
class qSrvComponent::Numbers final : public Components::RecordNumbers {
public:
    explicit Numbers(qSrv& server) : server_(server) {}
    // Each method asks the server for its filter again and keeps no copy, so the answers follow
    // the server's current set. A caller that needs a fixed set across queries must copy the
    // numbers itself.
    qint32 Size() const override { return server_.Filter().Size(); }
    qint32 Count() const override { return server_.Filter().Count(); }
    bool IsMember(qint32 n) const override { return server_.Filter().IsMember(n); }
    qint32 NextMember(qint32 n) const override { return server_.Filter().NextMember(n); }
    qint32 PreviousMember(qint32 n) const override { return server_.Filter().PreviousMember(n); }
    // This is not part of the interface; it lets RecordBloom hand over the whole set without
    // walking it.
    const KxRtxOle::Bloom& Set() const { return server_.Filter(); }

private:
    // The reference does not own the server. The component that holds this object is a child of
    // that same server.
    qSrv& server_;
};

namespace {

// A copy of `numbers` as a set of the program; true (recorded under `source`) when the set is
// larger than a catalogue can be or does not walk upwards.
bool CopySet(const Components::RecordNumbers& numbers, KxRtxOle::Bloom& out,
             const QString& source) {
    // The numbers may come from any implementation of the interface, so the size is checked before
    // memory is reserved for it. A size of 0 and one of exactly kMaxRecordSet are both accepted.
    const qint32 size = numbers.Size();
    if (size < 0 || size > kMaxRecordSet)
        return CatalogErrors::Fail(
            source, CatalogErrors::ErrInvalidCall,
            QCoreApplication::translate("qSrvComponent",
                                        "Un insieme di %1 notizie è fuori dall'intervallo.")
                .arg(size));
    // The only failure expected at this point is lack of memory, since the size has passed the
    // check above.
    if (out.Dimension(size))
        return CatalogErrors::Fail(
            source, qSrvInternal::ErrOutOfMemory,
            QCoreApplication::translate("qSrvComponent", "Memoria esaurita"));
    // Count limits the number of steps, so the loop ends even if NextMember never returns 0. If
    // the walk ends sooner than Count says, the members found so far are kept and this is no
    // error.
    const qint32 count = numbers.Count();
    qint32 n = 0;
    for (qint32 i = 0; i < count; ++i) {
        // The walk starts at 0, which is no record number. For a set of size 10 with members 2 and
        // 7, the calls NextMember(0) and NextMember(2) give 2 and 7, and the count of 2 then ends
        // the loop.
        const qint32 next = numbers.NextMember(n);
        if (next == 0)
            break;
        // After 2, a second 2 or a 1 is refused because the walk must climb, and with size 10 an
        // 11 is refused because it lies outside the set. On refusal `out` is partly filled, and
        // the callers drop it.
        if (next <= n || next > size)
            return CatalogErrors::Fail(
                source, CatalogErrors::ErrInvalidCall,
                QCoreApplication::translate("qSrvComponent",
                                            "Gli elementi dell'insieme non sono in ordine."));
        (void)out.SetMember(next, true);
        n = next;
    }
    return false;
}

}  // namespace

// As a QObject child of the server the component is deleted along with it, so server_ needs no
// ownership.
qSrvComponent::qSrvComponent(qSrv& server)
    : QObject(&server), server_(server), filter_(std::make_unique<Numbers>(server)) {}

// The destructor is defined here because Numbers is complete only in this file, and a unique_ptr
// to it can be deleted only where the type is complete.
qSrvComponent::~qSrvComponent() = default;

// Returns the same object each time. It belongs to the component and shows the server's set as it
// is at the moment of each call on it.
const Components::RecordNumbers& qSrvComponent::Filter() {
    return *filter_;
}
bool qSrvComponent::ShutDown() {
    return server_.ShutDown();
}
KxRegSvr::Registry* qSrvComponent::Registry() const {
    return server_.Registry();
}
void qSrvComponent::LastError(QVariant* Number, QVariant* Source, QVariant* Description,
                              QVariant* HelpFile, QVariant* HelpContext,
                              QVariant* LastDLLError) const {
    server_.LastError(Number, Source, Description, HelpFile, HelpContext, LastDLLError);
}
// The three ways to open a database differ in how many arguments they take. Each calls the server
// method of the same name, so the values for omitted arguments are decided there and not here.
bool qSrvComponent::OpenDatabaseExEx(const QVariant& IniSection, const QVariant& UserName,
                                     const QVariant& Password, const QVariant& Database,
                                     const QVariant& Flags, const QVariant& Sections,
                                     const QVariant& ExclFlags, const QVariant& ExclSect,
                                     const QVariant& DbrPath, const QVariant& DbrName,
                                     const QVariant& KxrFile) {
    return server_.OpenDatabaseExEx(IniSection, UserName, Password, Database, Flags, Sections,
                                    ExclFlags, ExclSect, DbrPath, DbrName, KxrFile);
}
bool qSrvComponent::OpenDatabaseEx(const QVariant& IniSection, const QVariant& UserName,
                                   const QVariant& Password, const QVariant& Database,
                                   const QVariant& Flags, const QVariant& Sections,
                                   const QVariant& ExclFlags, const QVariant& ExclSect,
                                   const QVariant& DbrPath, const QVariant& DbrName) {
    return server_.OpenDatabaseEx(IniSection, UserName, Password, Database, Flags, Sections,
                                  ExclFlags, ExclSect, DbrPath, DbrName);
}
bool qSrvComponent::OpenDatabase(const QVariant& IniSection, const QVariant& UserName,
                                 const QVariant& Password, const QVariant& Database) {
    return server_.OpenDatabase(IniSection, UserName, Password, Database);
}
bool qSrvComponent::CloseDatabase() {
    return server_.CloseDatabase();
}
bool qSrvComponent::CloseQuery() {
    return server_.CloseQuery();
}
qint32 qSrvComponent::TidsCount() {
    return server_.TidsCount();
}
qint32 qSrvComponent::RecordCount() {
    return server_.RecordCount();
}

// A null Filter is passed on as null and not as an empty set, so that the server can tell no
// filter from a filter without members. Any other Filter is copied first; if that fails the result
// is -1 and no query is run.
qint32 qSrvComponent::QueryEx3(const QString& Table, QString QueryExpr, const QString& Database,
                               QString* BloomFile, qint32 Flags,
                               const Components::RecordNumbers* Filter, const QString& FilterFile) {
    if (Filter == nullptr)
        return server_.QueryEx3(Table, std::move(QueryExpr), Database, BloomFile, Flags, nullptr,
                                FilterFile);
    KxRtxOle::Bloom set;
    if (CopySet(*Filter, set, qSrvInternal::ExeSource(QStringLiteral("QueryEx3"))))
        return -1;
    // The server receives a pointer to a local set, which is valid only until this call returns.
    return server_.QueryEx3(Table, std::move(QueryExpr), Database, BloomFile, Flags, &set,
                            FilterFile);
}
// Handles Filter as QueryEx3 does, but has no filter file to pass on.
qint32 qSrvComponent::QueryEx2(const QString& Table, QString QueryExpr, const QString& Database,
                               QString* BloomFile, qint32 Flags,
                               const Components::RecordNumbers* Filter) {
    if (Filter == nullptr)
        return server_.QueryEx2(Table, std::move(QueryExpr), Database, BloomFile, Flags, nullptr);
    KxRtxOle::Bloom set;
    if (CopySet(*Filter, set, qSrvInternal::Source(QStringLiteral("QueryEx2"))))
        return -1;
    return server_.QueryEx2(Table, std::move(QueryExpr), Database, BloomFile, Flags, &set);
}
qint32 qSrvComponent::QueryEx(const QString& Table, QString QueryExpr, const QString& Database,
                              QString* BloomFile, qint32 Flags) {
    return server_.QueryEx(Table, std::move(QueryExpr), Database, BloomFile, Flags);
}
qint32 qSrvComponent::Query(const QString& Table, QString Expr) {
    return server_.Query(Table, std::move(Expr));
}
// Result and TopMost are written by the server straight into the caller's variables. The return
// value is the number of different records hit by at least one line, or -1.
qint32 qSrvComponent::FuzzyQuery(const QString& Table, QString QueryExpr, QByteArray& Result,
                                 qint32* TopMost, const QString& Database, qint32 Flags) {
    return server_.FuzzyQuery(Table, std::move(QueryExpr), Result, TopMost, Database, Flags);
}
// True means failure. With a query expression, Flags comes back with QREF_PRESERVEBLOOM added;
// without one, BloomFile must name the set to start from.
bool qSrvComponent::Chain(const QString& Table, QString QueryExpr, QString& BloomFile,
                          const QString& BidBrowse, const QString& Database, qint32* Flags) {
    return server_.Chain(Table, std::move(QueryExpr), BloomFile, BidBrowse, Database, Flags);
}

std::shared_ptr<Components::QueryBrowse> qSrvComponent::WebBrowseOpen(const QString& BrwName,
                                                                      qint32* Flags,
                                                                      const QVariant* Filter) {
    // A null browse is returned as a null handle, so a caller can test the handle itself and never
    // gets one that wraps nothing.
    std::shared_ptr<qlcBrowse> browse = server_.WebBrowseOpen(BrwName, Flags, Filter);
    if (!browse)
        return nullptr;
    return std::make_shared<BrowseHandle>(std::move(browse));
}
// No handle comes back. The browse methods without a handle parameter rely on what the server
// keeps itself.
bool qSrvComponent::Browse(const QString& BrwName, qint32* Flags, const QVariant* Filter) {
    return server_.Browse(BrwName, Flags, Filter);
}
// The Web methods unwrap the handle and do not check the outcome: a null or foreign handle reaches
// the server as a null browse, and the server decides the result.
bool qSrvComponent::WebBrowseMoveFirst(Components::QueryBrowse* brw) {
    return server_.WebBrowseMoveFirst(BrowseOf(brw));
}
bool qSrvComponent::BrowseMoveFirst() {
    return server_.BrowseMoveFirst();
}
bool qSrvComponent::WebBrowseMovePrevious(Components::QueryBrowse* brw) {
    return server_.WebBrowseMovePrevious(BrowseOf(brw));
}
bool qSrvComponent::BrowseMovePrevious() {
    return server_.BrowseMovePrevious();
}
bool qSrvComponent::WebBrowseMoveNext(Components::QueryBrowse* brw) {
    return server_.WebBrowseMoveNext(BrowseOf(brw));
}
bool qSrvComponent::BrowseMoveNext() {
    return server_.BrowseMoveNext();
}
bool qSrvComponent::WebBrowseMoveLast(Components::QueryBrowse* brw) {
    return server_.WebBrowseMoveLast(BrowseOf(brw));
}
bool qSrvComponent::BrowseMoveLast() {
    return server_.BrowseMoveLast();
}
// ItemNo is not checked against the number of items here; the same holds for the ordinal in
// WebBrowseGoto.
bool qSrvComponent::WebBrowseMoveTo(Components::QueryBrowse* brw, qint32 ItemNo) {
    return server_.WebBrowseMoveTo(BrowseOf(brw), ItemNo);
}
bool qSrvComponent::BrowseMoveTo(qint32 ItemNo) {
    return server_.BrowseMoveTo(ItemNo);
}
bool qSrvComponent::WebBrowseGoto(Components::QueryBrowse* brw, qint32 Ordinal) {
    return server_.WebBrowseGoto(BrowseOf(brw), Ordinal);
}
bool qSrvComponent::BrowseGoto(qint32 Ordinal) {
    return server_.BrowseGoto(Ordinal);
}
qint32 qSrvComponent::WebBrowseAbsolutePosition(Components::QueryBrowse* brw) {
    return server_.WebBrowseAbsolutePosition(BrowseOf(brw));
}
qint32 qSrvComponent::BrowseAbsolutePosition() {
    return server_.BrowseAbsolutePosition();
}
qint32 qSrvComponent::WebBrowseCount(Components::QueryBrowse* brw) {
    return server_.WebBrowseCount(BrowseOf(brw));
}
qint32 qSrvComponent::BrowseCount() {
    return server_.BrowseCount();
}
// The server method is spelled the same way, so a change of name has to cover both.
bool qSrvComponent::WbBrowseBOF(Components::QueryBrowse* brw) {
    return server_.WbBrowseBOF(BrowseOf(brw));
}
bool qSrvComponent::BrowseBOF() {
    return server_.BrowseBOF();
}
bool qSrvComponent::WebBrowseEOF(Components::QueryBrowse* brw) {
    return server_.WebBrowseEOF(BrowseOf(brw));
}
bool qSrvComponent::BrowseEOF() {
    return server_.BrowseEOF();
}
bool qSrvComponent::WebBrowseLinkedTable(Components::QueryBrowse* brw, QString& TableName,
                                         qint32& LinkType) {
    return server_.WebBrowseLinkedTable(BrowseOf(brw), TableName, LinkType);
}
bool qSrvComponent::BrowseLinkedTable(QString& TableName, qint32& LinkType) {
    return server_.BrowseLinkedTable(TableName, LinkType);
}
// KeyValue and Occs are references and must exist, while Tids and AbsPos are pointers that are
// passed on unchanged, null included.
qint32 qSrvComponent::WebBrowseKeyRead(Components::QueryBrowse* brw, qint32 Flags,
                                       QString& KeyValue, qint32& Occs, QVariant* Tids,
                                       QVariant* AbsPos) {
    return server_.WebBrowseKeyRead(BrowseOf(brw), Flags, KeyValue, Occs, Tids, AbsPos);
}
qint32 qSrvComponent::BrowseKeyReadEx(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids,
                                      QVariant* AbsPos) {
    return server_.BrowseKeyReadEx(Flags, KeyValue, Occs, Tids, AbsPos);
}
qint32 qSrvComponent::BrowseKeyRead(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids) {
    return server_.BrowseKeyRead(Flags, KeyValue, Occs, Tids);
}
// KeyVal is a reference that is not const, so whatever the server writes to it is seen by the
// caller. A caller that needs the original search text must keep a copy.
qint32 qSrvComponent::WebBrowseSeek(Components::QueryBrowse* brw, QString& KeyVal, bool Words,
                                    bool ExactMatch) {
    return server_.WebBrowseSeek(BrowseOf(brw), KeyVal, Words, ExactMatch);
}
qint32 qSrvComponent::BrowseSeekEx(QString& KeyVal, bool Words, bool ExactMatch) {
    return server_.BrowseSeekEx(KeyVal, Words, ExactMatch);
}
// Takes a flag word where BrowseSeekEx takes two switches. Neither is converted into the other
// here.
qint32 qSrvComponent::BrowseSeek(QString& KeyVal, qint32 Flags) {
    return server_.BrowseSeek(KeyVal, Flags);
}
bool qSrvComponent::WebBrowseNavigate(Components::QueryBrowse* brw, const QVariant& Filter,
                                      qint32 Flags) {
    return server_.WebBrowseNavigate(BrowseOf(brw), Filter, Flags);
}
bool qSrvComponent::BrowseNavigateEx(const QVariant& Filter, qint32 Flags) {
    return server_.BrowseNavigateEx(Filter, Flags);
}
bool qSrvComponent::BrowseNavigate(const QString& Filter, qint32 Flags) {
    return server_.BrowseNavigate(Filter, Flags);
}
// The handle keeps its pointer after this call. The browse object itself goes away only when the
// last owner releases it, so closing and releasing are separate steps.
bool qSrvComponent::WebBrowseClose(Components::QueryBrowse* brw) {
    return server_.WebBrowseClose(BrowseOf(brw));
}
bool qSrvComponent::CloseBrowse() {
    return server_.CloseBrowse();
}

// The record set gets a handle of its own, which does not keep the browse handle alive. As in
// WebBrowseOpen, a null result stays null.
std::shared_ptr<Components::QueryRecordSet> qSrvComponent::WebBrowseRecordOpen(
    Components::QueryBrowse* brw, qint32 RecTid) {
    std::shared_ptr<qlcRecord> record = server_.WebBrowseRecordOpen(BrowseOf(brw), RecTid);
    if (!record)
        return nullptr;
    return std::make_shared<RecordHandle>(std::move(record));
}
bool qSrvComponent::BrowseRecordOpen(qint32 RecTid) {
    return server_.BrowseRecordOpen(RecTid);
}
// Accepts any implementation of RecordNumbers; true means failure. The object returned by Filter
// is recognised by its class, and other sets go through CopySet, whose refusal ends the call
// before the server is reached.
bool qSrvComponent::RecordBloom(const Components::RecordNumbers& nBloom, const QString& Table) {
    // The server's own numbers need no walk.
    if (const auto* own = dynamic_cast<const Numbers*>(&nBloom))
        return server_.RecordBloom(own->Set(), Table);
    KxRtxOle::Bloom set;
    if (CopySet(nBloom, set, qSrvInternal::ExeSource(QStringLiteral("RecordBloom"))))
        return true;
    return server_.RecordBloom(set, Table);
}
bool qSrvComponent::RecordBloom2(const QString& nBloom, const QString& Table) {
    return server_.RecordBloom2(nBloom, Table);
}
// BrwName can be changed by the server in all three forms. They differ in Tids: an optional
// QVariant here, a string in OpenRecordSetEx and absent in OpenRecordSet.
bool qSrvComponent::OpenRecordSetExEx(QString& BrwName, const QString& Profile,
                                      const QString& Database, const QString& Filter, qint32 Flags,
                                      const QVariant* Tids) {
    return server_.OpenRecordSetExEx(BrwName, Profile, Database, Filter, Flags, Tids);
}
bool qSrvComponent::OpenRecordSetEx(QString& BrwName, const QString& Profile,
                                    const QString& Database, const QString& Filter, qint32 Flags,
                                    const QString& Tids) {
    return server_.OpenRecordSetEx(BrwName, Profile, Database, Filter, Flags, Tids);
}
bool qSrvComponent::OpenRecordSet(QString& BrwName, const QString& Profile, const QString& Database,
                                  const QString& Filter, qint32 Flags) {
    return server_.OpenRecordSet(BrwName, Profile, Database, Filter, Flags);
}
// This is the one method here that takes a record set handle; the moves below act on the server's
// own record set.
bool qSrvComponent::WebMoveFirst(Components::QueryRecordSet* rec) {
    return server_.WebMoveFirst(RecordOf(rec));
}
bool qSrvComponent::BOF() const {
    return server_.BOF();
}
// The underscore is needed because EOF is a macro in the standard C header stdio.h.
bool qSrvComponent::EOF_() const {
    return server_.EOF_();
}
qint32 qSrvComponent::AbsolutePosition() const {
    return server_.AbsolutePosition();
}
bool qSrvComponent::MoveFirst() {
    return server_.MoveFirst();
}
bool qSrvComponent::MoveLast() {
    return server_.MoveLast();
}
bool qSrvComponent::MoveNext() {
    return server_.MoveNext();
}
bool qSrvComponent::MovePrevious() {
    return server_.MovePrevious();
}
bool qSrvComponent::MoveTo(qint32 RecNo) {
    return server_.MoveTo(RecNo);
}

QByteArray qSrvComponent::RecordBuffer() {
    return server_.RecordBuffer();
}
qint32 qSrvComponent::FieldsCount() {
    return server_.FieldsCount();
}
// The ways to select a field are passed on together without being weighed against each other, so
// which one wins is up to the server. The value comes back in FValue.
bool qSrvComponent::FieldValue(QVariant& FValue, const QVariant& Ordinal, const QVariant& Tag,
                               const QVariant& Name, const QVariant& Alias, const QVariant& OccNum,
                               const QVariant& Flags, const QVariant& StartWith,
                               const QVariant& EndWith) {
    return server_.FieldValue(FValue, Ordinal, Tag, Name, Alias, OccNum, Flags, StartWith, EndWith);
}
bool qSrvComponent::OwnFields(QString& buff, const QVariant& Flags) {
    return server_.OwnFields(buff, Flags);
}
bool qSrvComponent::RecordFormatSet(qint32 RecFormat, qint32 OutputType, const QString& DbName) {
    return server_.RecordFormatSet(RecFormat, OutputType, DbName);
}
// FileName and RetBuffer go to the server as they are, null included.
bool qSrvComponent::RecordExport(qint32 Flags, QString* FileName, qint32 RecFormat,
                                 const QString& DbName, QByteArray* RetBuffer) {
    return server_.RecordExport(Flags, FileName, RecFormat, DbName, RetBuffer);
}
QString qSrvComponent::KeySort(QString KeyValue, const QString& Database, QString* BrowseName,
                               QString* TableName, QString* SortTables) {
    return server_.KeySort(std::move(KeyValue), Database, BrowseName, TableName, SortTables);
}
// The two methods mirror each other in what they may change: Filter is the writable argument here,
// FileName is the one in BloomSave.
bool qSrvComponent::BloomLoad(QString& Filter, const QString& FileName) {
    return server_.BloomLoad(Filter, FileName);
}
bool qSrvComponent::BloomSave(const QString& Filter, QString& FileName) {
    return server_.BloomSave(Filter, FileName);
}
