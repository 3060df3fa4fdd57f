#include "client/query/qlcModuleQueryStep.h"
#include "client/database/CatalogErrors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

#include "client/database/KeyOrder.h"
#include "client/database/KeyReference.h"
#include "client/database/RecordTable.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/query/QueryContext.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

const QString kQueryStep = QStringLiteral("qlcModule.QueryStep");

constexpr qint32 kActionRecords = KxRegSvr::BrowseDef::ActionRecords;
constexpr qint32 kErrSetDimension = 20025;

// Searches with their dialog up; see QuerySearchBusy.
std::atomic<int> searchesWithDialog{0};

class DialogSearch final {
public:
    DialogSearch() { ++searchesWithDialog; }
    ~DialogSearch() { --searchesWithDialog; }
    DialogSearch(const DialogSearch&) = delete;
    DialogSearch& operator=(const DialogSearch&) = delete;
};

// One call of QueryStep: its working state and the steps over the rows. Every step returns
// true when the call is to end (failure recorded, or cancelled_ set).
class StepRun final {
public:
    StepRun(const QueryContext& context, QueryArgs& args, KxRtxOle::Bloom& result,
            const QString& dbName)
        : context_(context),
          args_(args),
          result_(result),
          dbName_(dbName),
          search_(context.IndexCache.get()),
          lease_(context.IndexCache ? context.IndexCache->Sets().Take() : nullptr),
          term_(lease_ ? lease_->Term : own_.Term),
          group_(lease_ ? lease_->Group : own_.Group),
          other_(lease_ ? lease_->Other : own_.Other) {}
    ~StepRun() { cleanUp(); }
    StepRun(const StepRun&) = delete;
    StepRun& operator=(const StepRun&) = delete;

    bool cancelled() const { return cancelled_; }

    bool prepare(qint32 flags, qint32 combineOp, qint32& op);
    bool rows();
    bool combine(const KxRtxOle::Bloom* combineSet, qint32 op);

private:
    // Failures: an error raised here, a callee that recorded its own, a set operation.
    bool raise(qint32 number, const QString& text) const {
        Err::Raise(number, kQueryStep, text);
        DvRtxExtra::ErrorRecord(kQueryStep);
        return true;
    }
    static bool passOn() {
        DvRtxExtra::ErrorRecord(kQueryStep, 4);
        return true;
    }
    static bool library() { return CatalogErrors::FailLibrary(kQueryStep); }
    bool dimension(KxRtxOle::Bloom& set, qint32 size) const {
        if (set.Dimension(size))
            return raise(kErrSetDimension, registry_->MessageText(kErrSetDimension, {}));
        return false;
    }

    bool openBrowse(const QString& name, std::shared_ptr<qlcBrowse>& browse);
    static void closeBrowse(std::shared_ptr<qlcBrowse>& browse);
    bool cancelCheck();
    bool showDialog();
    bool definition(const QString& name, std::shared_ptr<KxRegSvr::BrowseDef>& def);
    // The definitions a chain of links has passed, compared by identity: one name, one definition.
    using Visited = QVarLengthArray<const KxRegSvr::BrowseDef*, 8>;
    bool visit(Visited& seen, const KxRegSvr::BrowseDef& def) const;
    bool extent(const KxRegSvr::BrowseDef& def, qint32& size);
    bool seek(const QString& value, qint32 trunc, qint32 mode, qint32& keyNo, qint32 flags = 0);
    bool lastEqual(const QString& value, qint32 trunc, qint32 first, qint32& last);
    bool lastEqualForm(const QString& sought, bool prefix, qint32 first, qint32& last);
    bool headingRange(const QString& value);
    bool subdivisionOf(qint32 keyNo, const QString& heading, bool& subdivision);
    bool keyRange(qint32 i, const QString& value);
    bool loadKey(qlcBrowse& browse, qint32 keyNo, KxRtxOle::Bloom& into);
    bool loadRange(qlcBrowse& browse, qint32 first, qint32 last, KxRtxOle::Bloom& into);
    bool chainWalk(const KxRegSvr::BrowseDef& rowDef);
    bool combineRow(qint32 i);
    bool closeGroup();
    void cleanUp();

    const QueryContext& context_;
    QueryArgs& args_;
    KxRtxOle::Bloom& result_;
    const QString dbName_;
    KxRegSvr::Registry* registry_ = nullptr;
    KxRegSvr::Database* database_ = nullptr;
    bool remote_ = false;

    std::unique_ptr<QueryProgressDialog> dialog_;
    std::unique_ptr<DialogSearch> busy_;
    bool frameDisabled_ = false;
    QElapsedTimer sincePoll_;
    quint32 checks_ = 0;
    bool cancelled_ = false;

    std::shared_ptr<qlcBrowse> browse_;
    std::shared_ptr<qlcBrowse> chain_;
    QString lastIndex_;
    bool indexOpen_ = false;
    std::shared_ptr<KxRegSvr::BrowseDef> rowDef_;
    // The extents learnt, by definition: a search meets few, and a look-up by name would fold it.
    QVarLengthArray<std::pair<const KxRegSvr::BrowseDef*, qint32>, 4> extents_;

    // The sets the search works in: the cache's, kept between searches, when it has one free.
    QueryIndexCache::Search search_;
    QueryIndexCache::WorkSets own_;
    QueryIndexCache::WorkSets::Lease lease_;
    KxRtxOle::Bloom& term_;
    KxRtxOle::Bloom& group_;
    KxRtxOle::Bloom& other_;  // a NOT's complement, a link's conversion
    qint32 termDim_ = 0;
    qint32 start_ = 1;
    qint32 end_ = 0;
    // The key ranges of a whole heading before its last one (start_ to end_), which longer
    // headings stand between.
    std::vector<std::pair<qint32, qint32>> headingPieces_;
    qint32 groupFirst_ = 0;
    qint32 pairRow_ = 0;
    bool firstSeen_ = false;
};

// From the context's cache when there is one (local indexes), else opened for this search.
bool StepRun::openBrowse(const QString& name, std::shared_ptr<qlcBrowse>& browse) {
    closeBrowse(browse);
    if (context_.IndexCache && !remote_) {
        browse = context_.IndexCache->Browse(context_.Catalog, name, dbName_);
        return !browse && passOn();
    }
    browse = std::make_shared<qlcBrowse>();
    if (BrowseOpen(context_.Catalog, name, 0, *browse, {}, dbName_, {}) != 0) {
        browse.reset();
        return passOn();
    }
    return false;
}

// A browse of the cache stays open for the next search; one of this search's own is closed.
void StepRun::closeBrowse(std::shared_ptr<qlcBrowse>& browse) {
    if (browse && browse.use_count() == 1)
        (void)BrowseClose(*browse);
    browse.reset();
}

bool StepRun::cancelCheck() {
    // The clock is read at every 64th check: a check comes with each key a term reads.
    if (!context_.StopAt.isForever() && (++checks_ & 63) == 1 && context_.StopAt.hasExpired()) {
        cancelled_ = true;
        return true;
    }
    if (!dialog_)
        return false;
    // Each poll lets window events run: far dearer than a step of the search, so it is rationed.
    if (context_.CancelPollMs > 0 && sincePoll_.isValid() &&
        sincePoll_.elapsed() < context_.CancelPollMs) {
        return false;
    }
    sincePoll_.start();
    if (dialog_->Cancelled()) {
        cancelled_ = true;
        return true;
    }
    return false;
}

bool StepRun::showDialog() {
    if (!context_.NewProgressDialog)
        return false;
    dialog_ = context_.NewProgressDialog();
    if (!dialog_)
        return false;
    dialog_->Message =
        QCoreApplication::translate("qlcModule", "Ricerca in corso. ") +
        QCoreApplication::translate("qlcModule", "Per annullare l'operazione premere il pulsante.");
    dialog_->Style = 0;
    dialog_->Title = QCoreApplication::translate("qlcModule", "Ricerca");
    dialog_->Buttons = QStringLiteral("Interrompi");
    dialog_->AviFile =
        KxRtxOle::Utility::AddBackslash(context_.Catalog.TempDir) + QStringLiteral("Search.Avi");
    dialog_->Options = 36;
    // From here on window events may run inside the search.
    busy_ = std::make_unique<DialogSearch>();
    if (dialog_->Show()) {
        dialog_.reset();
        return library();
    }
    if (context_.FrameEnable) {
        context_.FrameEnable(false);
        frameDisabled_ = true;
    }
    return false;
}

bool StepRun::definition(const QString& name, std::shared_ptr<KxRegSvr::BrowseDef>& def) {
    const std::shared_ptr<KxRegSvr::BrowseDef>* found = database_->Browses.Find(name);
    if (found == nullptr || !*found)
        return raise(kErrUnknownDefinition, registry_->MessageText(kErrUnknownDefinition, name));
    def = *found;
    return false;
}

// Index links are configuration: a chain that comes back to an index it passed would be
// followed for ever.
bool StepRun::visit(Visited& seen, const KxRegSvr::BrowseDef& def) const {
    if (std::find(seen.cbegin(), seen.cend(), &def) != seen.cend()) {
        return raise(kErrGeneral, QCoreApplication::translate(
                                      "qlcModule",
                                      "I collegamenti dell'indice \"%1\" tornano a esso: le "
                                      "definizioni degli indici formano un ciclo.")
                                      .arg(def.Name));
    }
    seen.append(&def);
    return false;
}

// The numbers that an index's occurrence lists hold go from 1 to `size`: the records of the
// table that a record-level index points into, else the keys of the index it links to.
bool StepRun::extent(const KxRegSvr::BrowseDef& def, qint32& size) {
    for (const auto& [known, knownSize] : extents_) {
        if (known == &def) {
            size = knownSize;
            return false;
        }
    }
    const QString& target = def.ActionArg;
    bool known = false;
    if (def.Action == kActionRecords) {
        // A record-level index holds record numbers; the key count of the index itself may be
        // smaller than the number of records, and a set of that size would lose the rest.
        const std::shared_ptr<KxRegSvr::IndexDef>* table =
            !remote_ ? database_->Indexes.Find(target) : nullptr;
        if (table != nullptr && *table && (*table)->Style != 1) {
            const QString dbi =
                RecordTable::AddressFile(qlcModule::DatabaseFilePath(*database_, (*table)->Code));
            const bool failed = context_.IndexCache
                                    ? context_.IndexCache->RecordCount(dbi, kQueryStep, size)
                                    : RecordTable::RecordCount(dbi, kQueryStep, size);
            if (failed)
                return true;
            known = true;
        }
    }
    if (!known) {
        const QString& index = def.Action == kActionRecords ? def.Name : target;
        if (context_.IndexCache && !remote_) {
            const std::shared_ptr<qlcBrowse> browse =
                context_.IndexCache->Browse(context_.Catalog, index, dbName_);
            if (!browse)
                return passOn();
            size = browse->BloSet.Size();
        } else {
            qint16 sortFlags = 0;
            KxRtxOle::SortTables tables;
            if (BrowseInfoLoad(context_.Catalog, index, dbName_, size, sortFlags, tables) != 0)
                return passOn();
        }
    }
    extents_.append({&def, size});
    return false;
}

bool StepRun::prepare(qint32 flags, qint32 combineOp, qint32& op) {
    registry_ = context_.Catalog.Registry;
    if (registry_ == nullptr)
        return raise(91, QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    database_ = DatabaseOf(*registry_, dbName_, kQueryStep);
    if (database_ == nullptr)
        return true;
    remote_ = !registry_->RemoteServer().isEmpty() && database_->Remote;
    if (QueryArgCount(args_) < 1)
        return raise(
            kErrSubscript,
            QCoreApplication::translate(
                "qlcModule", "Indice non compreso nell'intervallo: la ricerca non ha righe."));

    if (!(flags & QueryStepNoDialog) && showDialog())
        return true;

    // The record-level index that row 1 leads to sets the size of the result.
    std::shared_ptr<KxRegSvr::BrowseDef> def;
    Visited seen;
    QString current = args_[1].Indexes;
    for (;;) {
        if (cancelCheck() || definition(current, def) || visit(seen, *def))
            return true;
        if (def->Action == kActionRecords)
            break;
        current = def->ActionArg;
    }
    qint32 resultDim = 0;
    if (extent(*def, resultDim) || dimension(result_, resultDim))
        return true;
    op = combineOp != 0 ? combineOp : args_[1].Conj;
    return false;
}

bool StepRun::seek(const QString& value, qint32 trunc, qint32 mode, qint32& keyNo, qint32 flags) {
    // Exact positions in the whole index, 0 for none: the nearest-key adjustment that a browse
    // list wants for its cursor would put keys into a range that they are not in.
    flags |= (trunc != 0 ? SeekPrefix : 0) | SeekNoAdjust;
    QString sought = value;
    keyNo = BrowseSeek(context_.Catalog, *browse_, sought, flags, dbName_, mode, false);
    if (keyNo < 0)
        return passOn();
    return false;
}

// The last key equal to the value, from `first`, the first one: the equal keys are neighbours,
// so a search that doubles its step from `first` finds their end in about twice the logarithm
// of their number of reads, one or two for a whole word, where a halving search over the whole
// index would read some twenty. No key above the value: the equal keys run to the index's end.
bool StepRun::lastEqual(const QString& value, qint32 trunc, qint32 first, qint32& last) {
    QString sought = value;
    if (BrowseTranslDelimKey(*browse_, sought))
        return passOn();
    return lastEqualForm(sought, trunc != 0, first, last);
}

// lastEqual for a value in the index's comparison form already.
bool StepRun::lastEqualForm(const QString& sought, bool prefix, qint32 first, qint32& last) {
    const qint32 keys = browse_->BloSet.Size();
    KeyOrder order(context_.Catalog, *browse_, dbName_, !remote_);
    qint32 lo = first;     // equal
    qint32 hi = keys + 1;  // above: a key past the end stands above every value
    int sign = 0;
    for (qint64 step = 1; lo < keys; step *= 2) {
        const auto probe = static_cast<qint32>(std::min<qint64>(lo + step, keys));
        if (order.Compare(probe, sought, prefix, sign))
            return passOn();
        if (sign != 0) {
            hi = probe;
            break;
        }
        lo = probe;
    }
    while (hi - lo > 1) {
        const qint32 mid = lo + (hi - lo) / 2;
        if (order.Compare(mid, sought, prefix, sign))
            return passOn();
        (sign == 0 ? lo : hi) = mid;
    }
    last = lo;
    return false;
}

// The keys of a whole heading (QueryTruncHeading): the heading's own keys and those that go on
// from it at a subdivision mark. In the comparison form a word break is one blank, and a blank
// sorts before every other code: the keys that go on from the heading after a break stand
// together right after its own key. Among them a subdivision ("Roma - Storia") and a longer
// heading ("Roma antica") compare alike, so each is told apart by its stored mark.
bool StepRun::headingRange(const QString& value) {
    QString heading = value;
    if (BrowseTranslDelimKey(*browse_, heading))
        return passOn();
    start_ = 0;
    end_ = -1;
    if (heading.isEmpty())
        return false;
    qint32 own = 0;
    qint32 further = 0;
    const QString goingOn = heading + u' ';
    if (seek(heading, QueryTruncNone, SeekEqual, own, SeekNoTranslation) ||
        seek(goingOn, QueryTruncHeading, SeekEqual, further, SeekNoTranslation)) {
        return true;
    }
    if (own != 0) {
        start_ = own;
        if (lastEqualForm(heading, false, own, end_))
            return true;
    }
    if (further == 0)
        return false;
    qint32 last = 0;
    if (lastEqualForm(goingOn, true, further, last))
        return true;
    for (qint32 k = further; k <= last; ++k) {
        bool subdivision = false;
        if (cancelCheck() || subdivisionOf(k, heading, subdivision))
            return true;
        if (!subdivision)
            continue;
        if (start_ == 0)
            start_ = k;
        if (end_ + 1 == k || end_ == -1) {
            end_ = k;
        } else {
            // A longer heading stood between: the keys so far are one piece of the heading's.
            headingPieces_.push_back({start_, end_});
            start_ = k;
            end_ = k;
        }
    }
    return false;
}

// Whether key `keyNo` is heading `heading` (in comparison form) with subdivisions: the key's text
// up to one of its subdivision marks compares equal to the heading.
bool StepRun::subdivisionOf(qint32 keyNo, const QString& heading, bool& subdivision) {
    subdivision = false;
    qint32 k = keyNo;
    qint32 occs = 0;
    QString text;
    if (BrowseKeyLoad(context_.Catalog, *browse_, k, KeyRaw, text, occs, dbName_, nullptr) != 0)
        return passOn();
    const QChar mark(KxRtxOle::Utility::SubdivisionMark);
    for (qsizetype at = text.indexOf(mark); at > 0; at = text.indexOf(mark, at + 1)) {
        QString part = text.left(at);
        if (BrowseTranslDelimKey(*browse_, part))
            return passOn();
        if (part == heading) {
            subdivision = true;
            return false;
        }
    }
    return false;
}

bool StepRun::keyRange(qint32 i, const QString& value) {
    const QueryArgRecord& row = args_[static_cast<size_t>(i)];
    const qint32 keys = browse_->BloSet.Size();
    switch (row.Cmp) {
        case QueryCmpLess:
        case QueryCmpAtMost:
            start_ = 1;
            return seek(value, row.Trunc, row.Cmp == QueryCmpLess ? SeekLess : SeekAtMost, end_);
        case QueryCmpEqual:
        case QueryCmpNotEqual:
            if (row.Trunc == QueryTruncHeading)
                return headingRange(value);
            if (seek(value, row.Trunc, SeekEqual, start_))
                return true;
            if (start_ == 0) {
                end_ = -1;
                return false;
            }
            return lastEqual(value, row.Trunc, start_, end_);
        case QueryCmpAtLeast:
        case QueryCmpGreater:
            if (seek(value, row.Trunc, row.Cmp == QueryCmpAtLeast ? SeekAtLeast : SeekGreater,
                     start_)) {
                return true;
            }
            end_ = start_ == 0 ? -1 : keys;
            break;
        default:
            // No writer stores another comparison; the previous row's range stays.
            return false;
    }

    // A "<" or "<=" AND row next on the same index closes the range.
    pairRow_ = 0;
    const qint32 n = QueryArgCount(args_);
    for (qint32 j = i + 1; j <= n; ++j) {
        const QueryArgRecord& next = args_[static_cast<size_t>(j)];
        const QString nextValue = KxRtxOle::Utility::TextToNul(next.Value);
        if (nextValue.isEmpty())
            continue;
        const bool andRow = next.Conj == QueryConjAnd || next.Conj == QueryConjTo;
        if (andRow && (next.Cmp == QueryCmpLess || next.Cmp == QueryCmpAtMost) &&
            next.Indexes == lastIndex_) {
            pairRow_ = j;
            if (start_ != 0 && seek(nextValue, next.Trunc,
                                    next.Cmp == QueryCmpLess ? SeekLess : SeekAtMost, end_)) {
                return true;
            }
        }
        break;
    }
    return false;
}

// The occurrences of key `keyNo`, following a key that stands for another.
bool StepRun::loadKey(qlcBrowse& browse, qint32 keyNo, KxRtxOle::Bloom& into) {
    QString name = dbName_;
    QByteArray text;
    QByteArray block;
    qint32 occs = 0;
    qint32 key = keyNo;
    if (browse.LoadKey(key, text, occs, &name))
        return passOn();
    if (occs < 0 && KeyReference::Follow(context_.Catalog, browse, dbName_, kQueryStep, key, occs))
        return true;
    if (occs == 0)
        return false;
    if (browse.LoadOccs(block, occs, &name))
        return passOn();
    if (into.AddPacked(block, occs))
        return library();
    return false;
}

// Keys first..last: one sweep where the occurrence blocks lie back to back, else key by key.
bool StepRun::loadRange(qlcBrowse& browse, qint32 first, qint32 last, KxRtxOle::Bloom& into) {
    if (first < 1 || first > last)
        return false;
    if ((browse.IdxSortFlags & LocalIndexReader::kIndirectOccs) && !remote_) {
        QString name = dbName_;
        if (cancelCheck())
            return true;
        return browse.LoadRangeOccs(into, first, last, &name) && passOn();
    }
    for (qint32 k = first; k <= last; ++k) {
        if (cancelCheck() || loadKey(browse, k, into))
            return true;
    }
    return false;
}

// The term holds numbers of the index that the row's index links to: each link turns them into
// the occurrences of those keys, until the numbers are records.
bool StepRun::chainWalk(const KxRegSvr::BrowseDef& rowDef) {
    Visited seen;
    if (visit(seen, rowDef))
        return true;
    QString current = rowDef.ActionArg;
    for (;;) {
        std::shared_ptr<KxRegSvr::BrowseDef> def;
        if (cancelCheck() || definition(current, def) || visit(seen, *def))
            return true;
        if (openBrowse(current, chain_))
            return true;
        qint32 size = 0;
        KxRtxOle::Bloom& conversion = other_;
        if (extent(*def, size) || dimension(conversion, size))
            return true;
        // Runs of neighbouring keys go in one sweep where the index allows it.
        qint32 runFirst = 0;
        qint32 runLast = 0;
        const bool stopped = term_.ForEachMember([&](qint32 k) {
            if (runFirst > 0 && k == runLast + 1) {
                runLast = k;
                return false;
            }
            if (runFirst > 0 && loadRange(*chain_, runFirst, runLast, conversion))
                return true;
            runFirst = runLast = k;
            return false;
        });
        if (stopped || (runFirst > 0 && loadRange(*chain_, runFirst, runLast, conversion)))
            return true;
        std::swap(term_, conversion);
        closeBrowse(chain_);
        if (def->Action == kActionRecords)
            return false;
        current = def->ActionArg;
    }
}

bool StepRun::combineRow(qint32 i) {
    QueryArgRecord& row = args_[static_cast<size_t>(i)];
    row.Hits = term_.Count();
    const bool orRow = row.Conj == QueryConjOr || row.Conj == QueryConjOrFrom;
    bool failed = false;
    if (orRow)
        failed = (groupFirst_ != 0 ? group_ : result_).Or(term_);
    else if (groupFirst_ != 0)
        failed = row.Chained == 0 ? group_.Or(term_) : group_.And(term_);
    else
        failed = result_.And(term_);
    if (failed)
        return library();
    if (pairRow_ != 0) {
        QueryArgRecord& pair = args_[static_cast<size_t>(pairRow_)];
        row.Conj = orRow ? QueryConjOrFrom : QueryConjAndFrom;
        pair.Conj = QueryConjTo;
        pair.Hits = row.Hits;
        row.Hits = -1;
    }
    return false;
}

bool StepRun::closeGroup() {
    const qint32 conj = args_[static_cast<size_t>(groupFirst_)].Conj;
    const bool orGroup = conj == QueryConjOr || conj == QueryConjOrFrom;
    if (orGroup ? result_.Or(group_) : result_.And(group_))
        return library();
    groupFirst_ = 0;
    return dimension(group_, 1);
}

bool StepRun::rows() {
    const qint32 n = QueryArgCount(args_);
    for (qint32 i = 1; i <= n; ++i) {
        if (cancelCheck())
            return true;
        const QString value = KxRtxOle::Utility::TextToNul(args_[static_cast<size_t>(i)].Value);
        if (value.isEmpty()) {
            if (groupFirst_ != 0 && closeGroup())
                return true;
        } else if (pairRow_ != 0) {
            // The second row of a range pair: the first row's range took its value.
            pairRow_ = 0;
        } else {
            QueryArgRecord& row = args_[static_cast<size_t>(i)];
            if (!firstSeen_) {
                row.Conj = QueryConjOr;
                firstSeen_ = true;
            }
            // An AND row on an empty result still counts its own hits, and later OR rows may
            // still add records: the evaluation goes on.
            if (!indexOpen_ || row.Indexes != lastIndex_) {
                indexOpen_ = false;
                if (openBrowse(row.Indexes, browse_))
                    return true;
                rowDef_ = browse_->BrowseRef;
                if (!rowDef_ && definition(row.Indexes, rowDef_))
                    return true;
                if (extent(*rowDef_, termDim_))
                    return true;
                lastIndex_ = row.Indexes;
                indexOpen_ = true;
            }
            if (keyRange(i, value) || dimension(term_, termDim_))
                return true;
            if (i < n && row.Chained == 0 && args_[static_cast<size_t>(i) + 1].Chained == 1) {
                if (groupFirst_ != 0 && closeGroup())
                    return true;
                if (dimension(group_, result_.Size()))
                    return true;
                groupFirst_ = i;
            } else if (groupFirst_ != 0 && row.Chained == 0 && closeGroup()) {
                return true;
            }
            for (const auto& [first, last] : headingPieces_) {
                if (loadRange(*browse_, first, last, term_))
                    return true;
            }
            headingPieces_.clear();
            if (loadRange(*browse_, start_, end_, term_))
                return true;
            if (row.Cmp == QueryCmpNotEqual) {
                KxRtxOle::Bloom& complement = other_;
                if (dimension(complement, termDim_))
                    return true;
                if (complement.Fill(termDim_) || complement.Xor(term_))
                    return library();
                std::swap(term_, complement);
            }
            if (rowDef_->Action != kActionRecords && chainWalk(*rowDef_))
                return true;
            if (combineRow(i))
                return true;
        }
        QueryArgRecord& row = args_[static_cast<size_t>(i)];
        row.Total = groupFirst_ != 0 ? group_.Count() : result_.Count();
    }
    if (groupFirst_ != 0 && closeGroup())
        return true;
    return false;
}

bool StepRun::combine(const KxRtxOle::Bloom* combineSet, qint32 op) {
    return QueryCombine(result_, combineSet, op) && library();
}

void StepRun::cleanUp() {
    KxRtxOle::Utility::ExitBlock block;
    closeBrowse(browse_);
    closeBrowse(chain_);
    // The sets keep their storage for the next search; one of this search's own goes with it.
    if (dialog_) {
        dialog_->Close();
        dialog_.reset();
    }
    if (frameDisabled_ && context_.FrameEnable)
        context_.FrameEnable(true);
    frameDisabled_ = false;
    busy_.reset();
}

}  // namespace

qint32 QueryStep(const QueryContext& Context, QueryArgs& Args, KxRtxOle::Bloom& Result,
                 qint32 Flags, const QString& DbName, const KxRtxOle::Bloom* CombineSet,
                 qint32 CombineOp) {
    if (Context.Debugging()) {
        Context.DebugLine(QStringLiteral("QSTP:") + DbName + QStringLiteral("::") +
                          QString::number(CombineOp));
    }
    if (QuerySearchBusy()) {
        Err::Raise(kErrGeneral, kQueryStep,
                   QCoreApplication::translate(
                       "qlcModule",
                       "È in corso una ricerca: se ne può avviare una nuova quando sarà finita."));
        DvRtxExtra::ErrorRecord(kQueryStep);
        Context.DebugLine(QStringLiteral("QSTP:ERR"));
        return -1;
    }
    qint32 op = 0;
    bool stopped = false;
    bool cancelled = false;
    {
        StepRun run(Context, Args, Result, DbName);
        stopped = run.prepare(Flags, CombineOp, op) || run.rows() || run.combine(CombineSet, op);
        cancelled = run.cancelled();
    }
    if (cancelled) {
        Context.DebugLine(QStringLiteral("QSTP:USRQUIT"));
        return QueryCancelled;
    }
    if (stopped) {
        Context.DebugLine(QStringLiteral("QSTP:ERR"));
        return -1;
    }
    return Result.Count();
}

bool QueryCombine(KxRtxOle::Bloom& Result, const KxRtxOle::Bloom* CombineSet, qint32 CombineOp) {
    if (CombineSet == nullptr)
        return false;
    switch (CombineOp) {
        case QueryCombineAnd:
            return Result.And(*CombineSet);
        case QueryCombineOr:
            return Result.Or(*CombineSet);
        case QueryCombineXor:
            return Result.Xor(*CombineSet);
        case QueryCombineExclude:
            return Result.Exclude(*CombineSet);
        default:
            return false;
    }
}

bool QuerySearchBusy() {
    return searchesWithDialog.load() > 0;
}

}  // namespace qlcModule
