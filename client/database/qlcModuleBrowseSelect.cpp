/*
 * Turns the ticked or shown keys of a browse into a set of the numbers they stand for, and
 * maintains the ticks. Collecting learns how large those numbers can be, sizes a set to fit, then
 * adds or combines the occurrences of one key after another into the caller's set or a file. The
 * selection calls change BloSelected and recount SelectedItems from it; merging and extracting
 * read that same set.
 */
#include <algorithm>

#include <QCoreApplication>
#include <limits>
#include <memory>

#include "client/database/KeyReference.h"
#include "client/database/RecordTable.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseInternal.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

using namespace BrowseDetail;

const QString kBrowseTidsLoad = QStringLiteral("qlcModule.BrowseTidsLoad");
const QString kBrowseMergeTids = QStringLiteral("qlcModule.BrowseMergeTids");
const QString kBrowseRangeSelect = QStringLiteral("qlcModule.BrowseRangeSelect");
const QString kBrowseSelectAll = QStringLiteral("qlcModule.BrowseSelectAll");
const QString kBrowseExtract = QStringLiteral("qlcModule.BrowseExtract");

constexpr qint32 kActionRecords = KxRegSvr::BrowseDef::ActionRecords;
constexpr qint32 kMergeLastKey = 1000000000;

// BrowseSelectAll has no context to ask, so the text comes from the browse's session; without one,
// the fixed sentence is used whatever the number.
QString setText(const qlcBrowse& browse, qint32 number) {
    return browse.Session()
               ? browse.Session()->MessageText(number)
               : QCoreApplication::translate(
                     "qlcModule", "Impossibile dimensionare un insieme di numeri di record.");
}

// The numbers that a list's occurrences stand for: keys of the browse that ActionArg names
// or, for a browse that points into a record table without a browse of that name, the records
// of that table. Learnt once while the list is open.
bool targetExtent(const qlcContext& context, KxRegSvr::Registry& registry,
                  KxRegSvr::Database& database, const QString& dbName, qlcBrowse& browse,
                  const KxRegSvr::BrowseDef& own, qint32& extent) {
    const QString& target = own.ActionArg;
    // A negative extent means not learnt yet, so zero counts as an answer. It is asked for and
    // stored under both the database and the target name.
    extent = browse.TargetExtent(database.Name, target);
    if (extent >= 0)
        return false;
    const std::shared_ptr<KxRegSvr::IndexDef>* table = own.Action == kActionRecords &&
                                                               !database.Browses.Exists(target) &&
                                                               !IsRemote(registry, database)
                                                           ? database.Indexes.Find(target)
                                                           : nullptr;
    // A table of Style 1 gets its extent from BrowseInfoLoad, like a target for which no table was
    // looked up.
    if (table != nullptr && *table && (*table)->Style != 1) {
        const QString dbi = RecordTable::AddressFile(DatabaseFilePath(database, (*table)->Code));
        if (RecordTable::RecordCount(dbi, kBrowseTidsLoad, extent))
            return true;
    } else {
        qint16 sortFlags = 0;
        KxRegSvr::SortTables tables;
        if (BrowseInfoLoad(context, target, dbName, extent, sortFlags, tables) != 0)
            return PassOn(kBrowseTidsLoad);
    }
    browse.SetTargetExtent(database.Name, target, extent);
    return false;
}

// Adds the occurrences of key `keyNo` to `into`; a key that stands for another adds that key's.
// A local list is read straight from its files (the database was looked up once for the call),
// its numbers added where they lie.
bool addOccurrences(const qlcContext& context, qlcBrowse& browse, bool local, qint32 keyNo,
                    const QString& dbName, KxRtxOle::Bloom& into) {
    qint32 occs = 0;
    if (local) {
        browse.LastAccessed = keyNo;
        // PassOn answers true, so && runs both calls and the result still reads as failure.
        if (browse.LocalReader().LoadCount(keyNo, occs))
            return PassOn(kBrowseKeyLoad) && PassOn(kBrowseTidsLoad);
    } else {
        QString text;
        if (BrowseKeyLoad(context, browse, keyNo, KeyRaw, text, occs, dbName, nullptr) != 0)
            return PassOn(kBrowseTidsLoad);
    }
    // A negative count marks a key that refers to another; Follow puts the other key's count in
    // its place, which the next test must see.
    if (occs < 0 && KeyReference::Follow(context, browse, dbName, kBrowseTidsLoad, keyNo, occs))
        return true;
    if (occs <= 0)
        return false;
    // Neither way of reading the occurrences is told a key number: both rely on the key loaded
    // last, so no other key may be loaded between its count and this point.
    if (local)
        return browse.LocalReader().AddOccs(into, occs) && PassOn(kBrowseTidsLoad);
    QByteArray block;
    QString name = dbName;
    if (browse.LoadOccs(block, occs, &name))
        return PassOn(kBrowseTidsLoad);
    return into.AddPacked(block, occs) && FailLibrary(kBrowseTidsLoad);
}

// Folds a later key into the result. Exclude needs no test, since the caller comes here only with
// one of the three flags set. With {1,2,5} so far and {2,5,9} next, And leaves {2,5}, Xor {1,9}
// and Exclude {1}.
bool combine(KxRtxOle::Bloom& result, const KxRtxOle::Bloom& other, qint32 flags) {
    if (flags & CollectAnd)
        return result.And(other);
    if (flags & CollectXor)
        return result.Xor(other);
    return result.Exclude(other);
}

// The body of BrowseTidsLoad; true on failure, recorded.
bool collect(const qlcContext& context, qlcBrowse& browse, qint32 firstKey, qint32 lastKey,
             qint32 flags, const QString& dbName, KxRtxOle::Bloom& result) {
    KxRegSvr::Registry* registry = SessionOf(context, kBrowseTidsLoad);
    if (registry == nullptr)
        return true;
    KxRegSvr::Database* database =
        DatabaseOf(*registry, dbName, kBrowseTidsLoad, &browse.DatabaseHint());
    if (database == nullptr)
        return true;
    if (!browse.BrowseRef)
        return Fail(
            kBrowseTidsLoad, 91,
            QCoreApplication::translate("qlcModule", "L'elenco di scorrimento non è aperto."));
    const QString& ownName = browse.BrowseRef->Name;
    const std::shared_ptr<KxRegSvr::BrowseDef>* found =
        database->Browses.Find(ownName, browse.OwnBrowseHint());
    if (found == nullptr || !*found)
        return Fail(kBrowseTidsLoad, 20016, registry->MessageText(20016, ownName));
    const KxRegSvr::BrowseDef& own = **found;

    qint32 extent = 0;
    if (targetExtent(context, *registry, *database, dbName, browse, own, extent))
        return true;
    const bool combining = flags & (CollectAnd | CollectXor | CollectExclude);
    // Made only when keys are combined: a set object is a few hundred bytes to clear, more than
    // a lone key's numbers cost to add.
    const std::unique_ptr<KxRtxOle::Bloom> second =
        combining ? std::make_unique<KxRtxOle::Bloom>() : nullptr;
    // Dimension also empties a set, so whatever the caller's set held before is lost.
    if (result.Dimension(extent) || (combining && second->Dimension(extent)))
        return Fail(kBrowseTidsLoad, 20025, registry->MessageText(20025));

    const KxRtxOle::Bloom& source = (flags & CollectSelection) ? browse.BloSelected : browse.BloSet;
    const bool local = !IsRemote(*registry, *database);
    bool first = true;
    return source.ForEachMember(
        [&](qint32 keyNo) {
            // The first key goes straight into the result, because And against a still empty set
            // would leave nothing. Without a combining flag all keys take this path, which gives
            // their union.
            if (first || !combining) {
                if (addOccurrences(context, browse, local, keyNo, dbName, result))
                    return true;
            } else {
                if (addOccurrences(context, browse, local, keyNo, dbName, *second))
                    return true;
                if (combine(result, *second, flags))
                    return FailLibrary(kBrowseTidsLoad);
                // Emptied for the next key, or this key's numbers would be taken for that one's
                // too.
                if (second->Dimension(extent))
                    return Fail(kBrowseTidsLoad, 20025, registry->MessageText(20025));
            }
            first = false;
            return false;
        },
        firstKey, lastKey);
}

}  // namespace

// With Tids given, the numbers stay in that set and FileName is neither read nor changed.
// Otherwise they are written to FileName, and an empty FileName receives a new temporary name for
// the caller.
qint16 BrowseTidsLoad(const qlcContext& Context, qlcBrowse& Browse, qint32 FirstKey, qint32 LastKey,
                      qint32 Flags, QString& FileName, const QString& DbName,
                      KxRtxOle::Bloom* Tids) {
    if (Tids != nullptr)
        return collect(Context, Browse, FirstKey, LastKey, Flags, DbName, *Tids) ? -1 : 0;
    KxRtxOle::Bloom owned;
    if (collect(Context, Browse, FirstKey, LastKey, Flags, DbName, owned))
        return -1;
    if (FileName.isEmpty()) {
        const QString name = NewTempName(Context, kBrowseTidsLoad);
        if (name.isEmpty())
            return -1;
        FileName = name;
    }
    if (owned.SaveFile(FileName)) {
        FailLibrary(kBrowseTidsLoad);
        return -1;
    }
    return 0;
}

// Works on the ticked keys and leaves the result in a file, as no set is passed on. A Mode other
// than the three listed adds no flag and so gives the union.
qint16 BrowseMergeTids(const qlcContext& Context, qlcBrowse& Browse, qint32 Mode, QString& FileName,
                       const QString& DbName) {
    qint32 flags = CollectSelection;
    switch (Mode) {
        case MergeAnd:
            flags |= CollectAnd;
            break;
        case MergeXor:
            flags |= CollectXor;
            break;
        case MergeExclude:
            flags |= CollectExclude;
            break;
        default:
            break;
    }
    if (BrowseTidsLoad(Context, Browse, 1, kMergeLastKey, flags, FileName, DbName, nullptr) != 0) {
        PassOn(kBrowseMergeTids);
        return -1;
    }
    return 0;
}

// Ticking takes its keys from BloSet, so a key that the list does not show is left out. Unticking
// walks BloSelected itself and so also reaches ticked keys outside BloSet.
qint16 BrowseRangeSelect(qlcBrowse& Browse, qint32 FirstKey, qint32 LastKey, qint32 Check) {
    // NextMember looks beyond the number given, hence one less: FirstKey 5 gives start 4, from
    // which 5 can be found. Raising FirstKey to 1 beforehand keeps start from falling below 0.
    const qint32 start = std::max(FirstKey, 1) - 1;
    if (Check != 0) {
        if (Browse.BloSet.ForEachMember(
                [&Browse](qint32 key) { return Browse.BloSelected.SetMember(key, true); },
                start + 1, LastKey)) {
            FailLibrary(kBrowseRangeSelect);
            return -1;
        }
    } else {
        // Clearing a key does not upset the walk, as the next one is sought above its number.
        for (qint32 key = Browse.BloSelected.NextMember(start); key > 0 && key <= LastKey;
             key = Browse.BloSelected.NextMember(key)) {
            if (Browse.BloSelected.SetMember(key, false)) {
                FailLibrary(kBrowseRangeSelect);
                return -1;
            }
        }
    }
    // Counted afresh because keys of the range may have been ticked already: with 2 and 3 ticked,
    // ticking 3 to 5 makes four, not five.
    Browse.SelectedItems = Browse.BloSelected.Count();
    return 0;
}

// Ticking all adds the shown keys to those already ticked. Unticking sizes the set anew to its
// present size, which empties it but keeps its range.
qint16 BrowseSelectAll(qlcBrowse& Browse, qint16 All) {
    if (All != 0) {
        if (Browse.BloSelected.Or(Browse.BloSet)) {
            FailLibrary(kBrowseSelectAll);
            return -1;
        }
    } else if (Browse.BloSelected.Dimension(Browse.BloSelected.Size())) {
        Fail(kBrowseSelectAll, 20025, setText(Browse, 20025));
        return -1;
    }
    Browse.SelectedItems = Browse.BloSelected.Count();
    return 0;
}

// Saves the numbers of the ticked keys themselves, where BrowseTidsLoad saves the numbers they
// stand for, so no occurrences are read here.
qint16 BrowseExtract(const qlcContext& Context, qlcBrowse& Browse, QString& FileName) {
    if (FileName.isEmpty()) {
        const QString name = NewTempName(Context, kBrowseExtract);
        if (name.isEmpty())
            return -1;
        FileName = name;
    }
    if (Browse.BloSelected.SaveFile(FileName)) {
        FailLibrary(kBrowseExtract);
        return -1;
    }
    return 0;
}

}  // namespace qlcModule
