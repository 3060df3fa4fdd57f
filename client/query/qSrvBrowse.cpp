// The browse cursors of the query server: the Web members keep their cursor in the browse
// passed to them, the plain members in the server, over its current browse.

#include <QCoreApplication>
#include <set>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/query/qSrv.h"
#include "client/query/qSrvInternal.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/OutsideNumber.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/StemDef.h"

using CatalogErrors::Fail;
using CatalogErrors::PassOn;
using qSrvInternal::member;
using qSrvInternal::Source;

namespace {

// Recorded both for a null browse pointer and for a browse that has no BrowseRef yet, so the two
// cases share a number and differ in their text.
constexpr qint32 kErrObjectNotSet = 91;
// Filter flags of an open: without one of them a filter given widens the key set.
constexpr qint32 kFilterModes = 0x2 | qlcModule::FilterWiden | qlcModule::FilterCombine;

// Records the missing browse and returns the failure value true. Boolean members can return it as
// it is; members with whole-number results drop it with a comma expression and give -1.
bool noBrowse(const QString& source) {
    return Fail(source, kErrObjectNotSet,
                QCoreApplication::translate(
                    "qSrvBrowse", "Variabile oggetto non impostata: nessuno scorrimento."));
}

}  // namespace

// Brings both forms a caller may pass to the same packed bytes. Text is read as one character per
// byte, so 8 characters become 8 bytes, which restrictKeys takes as two key numbers.
QByteArray qSrv::blockOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return TextToBytes(value.toString());
}

// --- The cursor, shared by both forms -----------------------------------------------------------

qSrv::BrowseCursor qSrv::webCursor(qlcBrowse& brw) {
    // The values follow the member order of BrowseCursor. The last two are both references to
    // bool, so swapping them would still compile and exchange the two ends. As the struct holds
    // references, a move writes straight into the browse.
    return {brw, brw.WebItemNo, brw.WebBOF, brw.WebEOF};
}

qSrv::BrowseCursor qSrv::plainCursor() {
    // The same shape over the server's own fields, which lets the static cursor routines serve
    // both forms. CurrentBrowse makes the browse when there is none, so the reference is valid
    // even before the first Browse.
    return {CurrentBrowse(), brwItemNo_, brwBOF_, brwEOF_};
}

// The object is made on first use and then reused: opening and closing work on this one instance
// instead of replacing it. Until an open fills it, its BrowseRef can be unset, which linkedTable
// and stemSeek test for.
qlcBrowse& qSrv::CurrentBrowse() {
    if (!currBrowse_) {
        currBrowse_ = std::make_shared<qlcBrowse>();
        currBrowse_->SetRegistry(Registry());
    }
    return *currBrowse_;
}

void qSrv::cursorFirst(const BrowseCursor& c) {
    // Key numbers start at 1, so asking for the member after 0 finds the lowest key in the set. A
    // result of 0 means the set is empty, and then both flags are set at once.
    const qint32 k = c.browse.NextItem(0);
    c.itemNo = k;
    c.bof = k == 0;
    c.eof = k == 0;
}

void qSrv::cursorPrevious(const BrowseCursor& c) {
    // With BOF set there is nothing before the cursor, so the set is not searched. After MoveNext
    // has run off the end the cursor is at Size + 1, and the search downward from there lands on
    // the last key: with keys 2 and 5 in a set of size 8, it goes from 9 to 5.
    const qint32 k = c.bof ? 0 : c.browse.PreviousItem(c.itemNo);
    if (k > 0) {
        c.itemNo = k;
        c.bof = false;
        c.eof = false;
        return;
    }
    // Running off the front parks the cursor at 0, from where cursorNext finds the first key
    // again. EOF is cleared here, so a cursor that had both flags set, as after a close, keeps
    // just BOF.
    c.itemNo = 0;
    c.bof = true;
    c.eof = false;
}

void qSrv::cursorNext(const BrowseCursor& c) {
    // The EOF test keeps a cursor already past the end where it is, without searching beyond the
    // set's size. It also means that a cursor with both flags set goes to the end, not to a first
    // key.
    const qint32 k = c.eof ? 0 : c.browse.NextItem(c.itemNo);
    if (k > 0) {
        c.itemNo = k;
        c.bof = false;
        c.eof = false;
        return;
    }
    // One past the highest number the set can hold, not one past the last key: with keys 2 and 5
    // in a set of size 8 the cursor goes to 9. cursorPrevious relies on this to come back to the
    // last key.
    c.itemNo = c.browse.BloSet.Size() + 1;
    c.bof = false;
    c.eof = true;
}

void qSrv::cursorLast(const BrowseCursor& c) {
    // Starts one past the set's size so that the highest possible number is itself a candidate.
    // With no key in the set, the key number is 0 and EOF is set.
    const qint32 k = c.browse.PreviousItem(c.browse.BloSet.Size() + 1);
    c.itemNo = k;
    c.bof = false;
    c.eof = k <= 0;
}

bool qSrv::cursorMoveTo(const BrowseCursor& c, qint32 ItemNo, const QString& source) {
    // The item comes from a page: checked before the item before it is asked for.
    if (!OutsideNumber::Within(ItemNo, 1, c.browse.BloSet.Size()))
        return Fail(source, qSrvInternal::ErrGeneral,
                    QCoreApplication::translate("qSrvBrowse", "Item fuori range."));
    // Membership test: the first key after ItemNo - 1 is ItemNo exactly when ItemNo is in the set.
    // With keys 2 and 5, item 4 asks for the key after 3, gets 5 and is refused. The cursor is
    // written after both checks, so a refused item leaves it where it was.
    if (c.browse.NextItem(ItemNo - 1) != ItemNo)
        return Fail(source, qSrvInternal::ErrGeneral,
                    QCoreApplication::translate("qSrvBrowse", "Item non valido."));
    c.itemNo = ItemNo;
    c.bof = false;
    c.eof = false;
    return false;
}

// --- Moves ------------------------------------------------------------------------------------

template <typename Move>
bool qSrv::webMove(qlcBrowse* brw, const char* name, Move move) {
    // The name is used solely to build the error source, so it must match the public member that
    // calls this template.
    const QString source = Source(QLatin1String(name));
    // The second argument of member is the result for a trapped error, here true, the failure
    // value of the Boolean members.
    return member(source, true, [&] {
        if (brw == nullptr)
            return noBrowse(source);
        // The cursor is a temporary, but its references point into *brw, so the new position
        // outlives the call. Running off either end still returns false.
        move(webCursor(*brw));
        return false;
    });
}

bool qSrv::WebBrowseMoveFirst(qlcBrowse* brw) {
    return webMove(brw, "WebBrowseMoveFirst", cursorFirst);
}
bool qSrv::WebBrowseMovePrevious(qlcBrowse* brw) {
    return webMove(brw, "WebBrowseMovePrevious", cursorPrevious);
}
bool qSrv::WebBrowseMoveNext(qlcBrowse* brw) {
    return webMove(brw, "WebBrowseMoveNext", cursorNext);
}
bool qSrv::WebBrowseMoveLast(qlcBrowse* brw) {
    return webMove(brw, "WebBrowseMoveLast", cursorLast);
}

bool qSrv::BrowseMoveFirst() {
    return member(Source(QStringLiteral("BrowseMoveFirst")), true, [&] {
        cursorFirst(plainCursor());
        return false;
    });
}
bool qSrv::BrowseMovePrevious() {
    return member(Source(QStringLiteral("BrowseMovePrevious")), true, [&] {
        cursorPrevious(plainCursor());
        return false;
    });
}
bool qSrv::BrowseMoveNext() {
    return member(Source(QStringLiteral("BrowseMoveNext")), true, [&] {
        cursorNext(plainCursor());
        return false;
    });
}
bool qSrv::BrowseMoveLast() {
    return member(Source(QStringLiteral("BrowseMoveLast")), true, [&] {
        cursorLast(plainCursor());
        return false;
    });
}

bool qSrv::WebBrowseMoveTo(qlcBrowse* brw, qint32 ItemNo) {
    const QString source = Source(QStringLiteral("WebBrowseMoveTo"));
    return member(source, true, [&] {
        return brw == nullptr ? noBrowse(source) : cursorMoveTo(webCursor(*brw), ItemNo, source);
    });
}

bool qSrv::BrowseMoveTo(qint32 ItemNo) {
    const QString source = Source(QStringLiteral("BrowseMoveTo"));
    return member(source, true, [&] { return cursorMoveTo(plainCursor(), ItemNo, source); });
}

bool qSrv::WebBrowseGoto(qlcBrowse* brw, qint32 Ordinal) {
    const QString source = Source(QStringLiteral("WebBrowseGoto"));
    return member(source, true, [&] {
        if (brw == nullptr)
            return noBrowse(source);
        // Turns a rank among the keys in the set into a key number. A negative result is a failure
        // and is passed on under this member's name; a 0 would get past this test and be refused
        // by the range check of WebBrowseMoveTo.
        const qint32 m = brw->BloSet.MemberAt(Ordinal);
        if (m < 0)
            return PassOn(source);
        return WebBrowseMoveTo(brw, m);
    });
}

bool qSrv::BrowseGoto(qint32 Ordinal) {
    const QString source = Source(QStringLiteral("BrowseGoto"));
    return member(source, true, [&] {
        // Same steps as WebBrowseGoto. The ranks count the keys left in BloSet, so after a
        // navigation the same ordinal can mean another key.
        const qint32 m = CurrentBrowse().BloSet.MemberAt(Ordinal);
        if (m < 0)
            return PassOn(source);
        return BrowseMoveTo(m);
    });
}

// --- Position, count, flags, link -----------------------------------------------------------

qint32 qSrv::WebBrowseAbsolutePosition(qlcBrowse* brw) {
    const QString source = Source(QStringLiteral("WebBrowseAbsolutePosition"));
    return member(source, -1,
                  [&] { return brw == nullptr ? (noBrowse(source), -1) : brw->WebItemNo; });
}

qint32 qSrv::BrowseAbsolutePosition() {
    return brwItemNo_;
}

qint32 qSrv::WebBrowseCount(qlcBrowse* brw) {
    const QString source = Source(QStringLiteral("WebBrowseCount"));
    // Keys is the index's own count. restrictKeys narrows BloSet and leaves Keys alone, so this
    // can be larger than the number of keys the cursor can visit.
    return member(source, -1, [&] { return brw == nullptr ? (noBrowse(source), -1) : brw->Keys; });
}

qint32 qSrv::BrowseCount() {
    return member(Source(QStringLiteral("BrowseCount")), -1, [&] { return CurrentBrowse().Keys; });
}

bool qSrv::WbBrowseBOF(qlcBrowse* brw) {
    // A missing browse reads as true, so a caller looping until the flag is set ends instead of
    // running on.
    return brw == nullptr ? noBrowse(Source(QStringLiteral("WbBrowseBOF"))) : brw->WebBOF;
}

bool qSrv::BrowseBOF() {
    return brwBOF_;
}

bool qSrv::WebBrowseEOF(qlcBrowse* brw) {
    return brw == nullptr ? noBrowse(Source(QStringLiteral("WebBrowseEOF"))) : brw->WebEOF;
}

bool qSrv::BrowseEOF() {
    return brwEOF_;
}

bool qSrv::linkedTable(qlcBrowse& brw, QString& TableName, qint32& LinkType,
                       const QString& source) {
    if (!brw.BrowseRef)
        return Fail(
            source, kErrObjectNotSet,
            QCoreApplication::translate(
                "qSrvBrowse", "Variabile oggetto non impostata: lo scorrimento non è aperto."));
    // Both values come from the definition of the open browse: ActionArg names the target and
    // Action tells its kind. They are written after the check, so a failure leaves the caller's
    // variables unchanged.
    TableName = brw.BrowseRef->ActionArg;
    LinkType = brw.BrowseRef->Action;
    return false;
}

bool qSrv::WebBrowseLinkedTable(qlcBrowse* brw, QString& TableName, qint32& LinkType) {
    const QString source = Source(QStringLiteral("WebBrowseLinkedTable"));
    return member(source, true, [&] {
        return brw == nullptr ? noBrowse(source) : linkedTable(*brw, TableName, LinkType, source);
    });
}

bool qSrv::BrowseLinkedTable(QString& TableName, qint32& LinkType) {
    const QString source = Source(QStringLiteral("BrowseLinkedTable"));
    return member(source, true,
                  [&] { return linkedTable(CurrentBrowse(), TableName, LinkType, source); });
}

// --- Key read and seeks -------------------------------------------------------------------------

qint32 qSrv::keyRead(qlcBrowse& brw, qint32& keyNo, qint32 Flags, QString& KeyValue, qint32& Occs,
                     QVariant* Tids, QVariant* AbsPos) {
    // Read into locals first, so a failed key load leaves the caller's key text and count as they
    // were.
    QString key;
    qint32 occs = 0;
    if (qlcModule::BrowseKeyLoad(context_.Catalog, brw, keyNo, Flags, key, occs, {}, nullptr) != 0)
        return -1;
    KeyValue = key;
    Occs = occs;
    if (Tids != nullptr) {
        QByteArray block;
        // Starts from the occurrence count just loaded. LoadOccs gets no key number, so it has to
        // follow BrowseKeyLoad on the same browse.
        qint32 count = occs;
        if (brw.LoadOccs(block, count))
            return -1;
        // The caller chooses the form by what the Variant holds on entry: an array of bytes gets
        // bytes back, anything else, an empty Variant included, gets text.
        if (Tids->typeId() == QMetaType::QByteArray)
            *Tids = block;
        else
            *Tids = BytesToText(block);
    }
    if (AbsPos != nullptr)
        *AbsPos = keyNo;
    return 0;
}

qint32 qSrv::WebBrowseKeyRead(qlcBrowse* brw, qint32 Flags, QString& KeyValue, qint32& Occs,
                              QVariant* Tids, QVariant* AbsPos) {
    const QString source = Source(QStringLiteral("WebBrowseKeyRead"));
    return member(source, -1, [&] {
        if (brw == nullptr)
            return (noBrowse(source), -1);
        // A copy, because keyRead takes the key number by reference: nothing done to it there can
        // move the cursor kept in the browse.
        qint32 keyNo = brw->WebItemNo;
        return keyRead(*brw, keyNo, Flags, KeyValue, Occs, Tids, AbsPos);
    });
}

qint32 qSrv::BrowseKeyReadEx(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids,
                             QVariant* AbsPos) {
    return member(Source(QStringLiteral("BrowseKeyReadEx")), -1, [&] {
        return keyRead(CurrentBrowse(), brwItemNo_, Flags, KeyValue, Occs, Tids, AbsPos);
    });
}

qint32 qSrv::BrowseKeyRead(qint32 Flags, QString& KeyValue, qint32& Occs, QVariant* Tids) {
    return BrowseKeyReadEx(Flags, KeyValue, Occs, Tids, nullptr);
}

qint32 qSrv::stemSeek(const BrowseCursor& c, QString& KeyVal, bool Words, bool ExactMatch) {
    // Stays null when there is no registry, no current database, no open browse or no stem of that
    // name. The seek is still made, with a null stem.
    const KxRegSvr::StemDef* stem = nullptr;
    if (KxRegSvr::Registry* registry = Registry(); registry != nullptr && c.browse.BrowseRef) {
        if (KxRegSvr::Database* database = registry->CurrentDatabase()) {
            const QString& name = c.browse.BrowseRef->StemName;
            if (database->Stems.Exists(name))
                stem = database->Stems.Item(name)->get();
        }
    }
    qint32 keyNo = 0;
    const qint32 r = qlcModule::BrowseStemFind(context_.Catalog, c.browse, stem, KeyVal, keyNo,
                                               !Words, true, false, ExactMatch, {});
    // Covers both positive results. For 1 the cursor goes to the key found; for 2, several words,
    // it takes the 0 left in keyNo with both flags cleared. At 0 or below, the cursor does not
    // move.
    if (r > 0) {
        c.itemNo = keyNo;
        c.bof = false;
        c.eof = false;
    }
    return r;
}

qint32 qSrv::WebBrowseSeek(qlcBrowse* brw, QString& KeyVal, bool Words, bool ExactMatch) {
    const QString source = Source(QStringLiteral("WebBrowseSeek"));
    return member(source, -1, [&] {
        return brw == nullptr ? (noBrowse(source), -1)
                              : stemSeek(webCursor(*brw), KeyVal, Words, ExactMatch);
    });
}

qint32 qSrv::BrowseSeekEx(QString& KeyVal, bool Words, bool ExactMatch) {
    return member(Source(QStringLiteral("BrowseSeekEx")), -1,
                  [&] { return stemSeek(plainCursor(), KeyVal, Words, ExactMatch); });
}

qint32 qSrv::BrowseSeek(QString& KeyVal, qint32 Flags) {
    return member(Source(QStringLiteral("BrowseSeek")), -1, [&] {
        const qint32 k = qlcModule::BrowseSeek(context_.Catalog, CurrentBrowse(), KeyVal, Flags, {},
                                               qlcModule::SeekEqual);
        // The error value is turned into the -1 that callers expect before the sign is tested. A
        // result of 0, no such key, is returned as it is and leaves the cursor in place.
        if (k == KxRtxOle::Constants::ErrorValue)
            return -1;
        if (k > 0) {
            brwItemNo_ = k;
            brwBOF_ = false;
            brwEOF_ = false;
        }
        return k;
    });
}

// --- Navigation ---------------------------------------------------------------------------------

bool qSrv::restrictKeys(qlcBrowse& linked, const QByteArray& block, const QString& source) {
    // The selection holds key numbers of the whole index: dimensioned to the key set's size, no
    // number of the block is lost however few keys the set holds.
    if (linked.BloSelected.Dimension(linked.BloSet.Size()) ||
        linked.BloSelected.AddPacked(block, qint32(block.size() / 4)) ||
        linked.BloSet.And(linked.BloSelected))
        return PassOn(source);
    // BloSet now holds the keys present in both sets: keys 1, 2 and 5 with 2 and 3 selected leave
    // just 2. The count given to AddPacked is a whole division, so a block of 10 bytes counts as 2
    // numbers and the last 2 bytes are ignored.
    return false;
}

bool qSrv::WebBrowseNavigate(qlcBrowse* brw, const QVariant& Filter, qint32 Flags) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("WebBrowseNavigate"), 5);
    const bool failed = member(source, true, [&] {
        if (brw == nullptr)
            return noBrowse(source);
        QString table;
        qint32 linkType = 0;
        if (WebBrowseLinkedTable(brw, table, linkType))
            return true;
        // Filter is not passed on, since here it is a block of key numbers and not a list of set
        // files. The assignment drops this browse's hold on the one from an earlier navigation, so
        // a caller that still needs that one must own it.
        brw->WebBrowse = WebBrowseOpen(table, &Flags);
        if (!brw->WebBrowse)
            return true;
        if (restrictKeys(*brw->WebBrowse, blockOf(Filter), source))
            return true;
        // WebBrowseOpen already moved to the first key, but of the unrestricted set; that key may
        // be gone now, so the move is repeated. A restriction that leaves no key is no failure:
        // the cursor goes to 0 with both flags set.
        const KxRtxOle::Utility::ExitBlock block;
        (void)WebBrowseMoveFirst(brw->WebBrowse.get());
        return false;
    });
    // Closes the linked browse when a step failed, for instance when it opened but could not be
    // restricted. brw->WebBrowse keeps pointing to the closed object, so callers must go by the
    // result and not by the pointer.
    if (failed && brw != nullptr && brw->WebBrowse) {
        const KxRtxOle::Utility::ExitBlock block;
        (void)qlcModule::BrowseClose(*brw->WebBrowse);
    }
    return failed;
}

bool qSrv::BrowseNavigateEx(const QVariant& Filter, qint32 Flags) {
    const QString source = Source(QStringLiteral("BrowseNavigateEx"));
    return member(source, true, [&] {
        // The link has to be read before Browse is called, because Browse closes the current
        // browse and opens the target in the same object.
        QString table;
        qint32 linkType = 0;
        if (BrowseLinkedTable(table, linkType))
            return true;
        if (Browse(table, &Flags))
            return true;
        // By now the former browse is closed, so a failure from here on does not bring it back.
        if (restrictKeys(CurrentBrowse(), blockOf(Filter), source))
            return true;
        const KxRtxOle::Utility::ExitBlock block;
        (void)BrowseMoveFirst();
        return false;
    });
}

bool qSrv::BrowseNavigate(const QString& Filter, qint32 Flags) {
    return BrowseNavigateEx(QVariant(Filter), Flags);
}

// --- Open and close -------------------------------------------------------------------------

bool qSrv::openBrowse(qlcBrowse& brw, const QString& BrwName, qint32* Flags, const QVariant* Filter,
                      const QString& source) {
    QString filter;
    // Works on a copy, so a caller that passes no Flags still gets the default filter mode.
    qint32 flags = Flags != nullptr ? *Flags : 0;
    // An invalid Variant counts as no filter. A valid one holding empty text still goes through
    // the checks below and gets a filter mode.
    if (Filter != nullptr && Filter->isValid()) {
        filter = Filter->toString();
        // The filter files come from the caller: only the program's own folders are read.
        if (SetFiles().ListRefused(filter, source))
            return true;
        // Other bits are kept: Flags 0 comes back as 4 and Flags 1 as 5, while a value that
        // already has 2, 4 or 8 is left alone.
        if (!(flags & kFilterModes)) {
            flags |= qlcModule::FilterWiden;
            if (Flags != nullptr)
                *Flags = flags;
        }
    }
    brw.SetRegistry(Registry());
    return qlcModule::BrowseOpen(context_.Catalog, BrwName, flags, brw, filter, {}, {}) != 0;
}

std::shared_ptr<qlcBrowse> qSrv::WebBrowseOpen(const QString& BrwName, qint32* Flags,
                                               const QVariant* Filter) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("WebBrowseOpen"), 3);
    return member(source, std::shared_ptr<qlcBrowse>(), [&] {
        // Handed out as a shared pointer and not stored in the server, so the current browse and
        // its cursor are untouched. On failure the new object is dropped and the caller gets null.
        auto brw = std::make_shared<qlcBrowse>();
        if (openBrowse(*brw, BrwName, Flags, Filter, source))
            return std::shared_ptr<qlcBrowse>();
        (void)WebBrowseMoveFirst(brw.get());
        return brw;
    });
}

bool qSrv::Browse(const QString& BrwName, qint32* Flags, const QVariant* Filter) {
    const QString source = Source(QStringLiteral("Browse"));
    // The old browse is closed before the new one is tried. If the open fails, the cursor
    // therefore stays at 0 with both flags set and does not return to its former key.
    return member(source, true, [&] {
        (void)CloseBrowse();
        if (openBrowse(CurrentBrowse(), BrwName, Flags, Filter, source))
            return true;
        (void)BrowseMoveFirst();
        return false;
    });
}

bool qSrv::WebBrowseClose(qlcBrowse* brw) {
    const KxRtxOle::Utility::ExitBlock block;
    // The chain of browses opened by navigation, each closed once: a chain that a caller made
    // circular ends where it comes back.
    std::set<const qlcBrowse*> closed;
    // insert reports false for a browse already in the set, which ends the loop on a circular
    // chain; a null pointer ends an ordinary one.
    while (brw != nullptr && closed.insert(brw).second) {
        (void)qlcModule::BrowseClose(*brw);
        brw->WebItemNo = 0;
        brw->WebBOF = true;
        brw->WebEOF = true;
        // The link is followed but not cleared, so each browse stays owned by the one before it
        // while the loop works on it.
        brw = brw->WebBrowse.get();
    }
    return false;
}

bool qSrv::CloseBrowse() {
    const KxRtxOle::Utility::ExitBlock block;
    (void)qlcModule::BrowseClose(CurrentBrowse());
    // With both flags set, a following move searches nothing: previous stays at 0 and next goes
    // past the end. There is no chain to follow here, as plain navigation reuses the current
    // browse.
    brwItemNo_ = 0;
    brwBOF_ = true;
    brwEOF_ = true;
    return false;
}
