/*
 * Opens, filters and closes browse lists. BrowseOpen looks up the definitions through openByName,
 * which closes the list and hands over to openList for the files, the header, the two sets and the
 * filters, in that order. Each filter goes through BrowseFilter, which changes the key set and
 * empties the selection, so that Keys and SelectedItems keep matching BloSet and BloSelected.
 * Helpers return true on failure with the error recorded, and BrowseOpen then closes the list
 * again.
 */
#include "client/database/CatalogErrors.h"

#include <QCoreApplication>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseInternal.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

using namespace BrowseDetail;

const QString kBrowseOpen = QStringLiteral("qlcModule.BrowseOpen");
const QString kBrowseInfoLoad = QStringLiteral("qlcModule.BrowseInfoLoad");
const QString kBrowseFilter = QStringLiteral("qlcModule.BrowseFilter");
const QString kBrowseOpenFiles = QStringLiteral("qlcModule.BrowseOpenFiles");

// The one index style that openList accepts.
constexpr qint32 kStyleSimple = 1;

// The text up to the first ";" without its trailing blanks; `rest` keeps what follows the ";"
// without its leading blanks ("" after the last item).
QString nextFilterItem(QString& rest) {
    // From "A ; B" this returns A and leaves B in rest. A closing separator leaves rest empty and
    // so adds no item, but two separators in a row yield an empty item.
    const qsizetype at = rest.indexOf(u';');
    QString item = at < 0 ? rest : rest.left(at);
    rest = at < 0 ? QString() : rest.mid(at + 1);
    qsizetype end = item.size();
    while (end > 0 && item.at(end - 1) == u' ')
        --end;
    item.truncate(end);
    qsizetype start = 0;
    while (start < rest.size() && rest.at(start) == u' ')
        ++start;
    rest.remove(0, start);
    return item;
}

// Loads the set of filter file `path`, fetched first from the retrieval server when `remote`
// (the program's own "#" sets never are); true on failure, recorded under `source`.
bool loadFilterFile(const qlcContext& context, bool remote, QString path, KxRtxOle::Bloom& set,
                    const QString& source) {
    if (remote && !KxRtxOle::Utility::PathFileName(path).startsWith(u'#')) {
        // Without a download callback a served file is an error; its server path is never tried as
        // a local one.
        if (!context.FilterDownLoad) {
            return Fail(source, 20000,
                        QCoreApplication::translate("qlcModule",
                                                    "Il file dei filtri \"%1\" è sul server di "
                                                    "ricerca, e non è disponibile lo scaricamento.")
                            .arg(path));
        }
        // The callback overwrites path with that of the local copy, which is why path is taken by
        // value; LoadFile below then reads the copy.
        if (context.FilterDownLoad(path))
            return PassOn(source);
    }
    if (set.LoadFile(path)) {
        FailLibrary(source);
        return true;
    }
    return false;
}

// The steps of BrowseOpen after the list was closed; true on failure, recorded.
bool openList(const qlcContext& context, KxRegSvr::Registry& registry, KxRegSvr::Database& database,
              const std::shared_ptr<KxRegSvr::BrowseDef>& browseDef,
              const KxRegSvr::IndexDef& index, qint32 flags, qlcBrowse& browse,
              const QString& filterFiles, const QString& dbName, const QString& filterFiles2) {
    browse.SetRegistry(&registry);
    browse.BrowseRef = browseDef;
    // BrowseKeyLoad tests bit 1 of these flags to decide whether stored keys need the DOS code
    // page conversion.
    browse.BrowseFlags = index.Flags;
    if (index.Style != kStyleSimple) {
        return Fail(kBrowseOpen, 20024,
                    registry.MessageText(20024) + QStringLiteral("\r\nNot SimpleIndex"));
    }
    // DbName has to be set before the next steps: BrowseOpenFiles and BrowseFilter take the
    // database from the list, not from an argument.
    browse.DbName = dbName;
    browse.IndexName = DatabaseFilePath(database, QStringLiteral("_I.") + index.Code);
    if (BrowseOpenFiles(browse) != 0)
        return PassOn(kBrowseOpen);
    QString name = dbName;
    qint32 keys = 0;
    qint16 sortFlags = 0;
    // The header supplies the key count that sizes both sets, so it must be read before they are
    // made.
    if (browse.LoadHeader(&keys, &sortFlags, &name, &browse.SortTables))
        return PassOn(kBrowseOpen);

    browse.Keys = keys;
    // An index of 500 keys gives a key set of size 500 with all 500 in it, and a selection of size
    // 500 with none. The size stays the same through later filtering, and BrowseKeyLoad checks key
    // numbers against it.
    if (browse.BloSet.Dimension(keys) || browse.BloSet.Fill(keys) ||
        browse.BloSelected.Dimension(keys)) {
        return Fail(kBrowseOpen, 20025, registry.MessageText(20025));
    }
    browse.SelectedItems = 0;

    for (const QString* list : {&filterFiles, &filterFiles2}) {
        // Keys is read anew for each list because BrowseFilter updates it: if the first list
        // leaves 0 keys, the second is not loaded.
        if (!list->isEmpty() && browse.Keys > 0 &&
            BrowseFilter(context, browse, *list, flags) != 0) {
            return PassOn(kBrowseOpen);
        }
    }

    // There is one pre-filter file per list, and a further flush would replace it with an already
    // filtered state, so the state is saved just once, before the first filter that asks for it.
    bool stateSaved = false;
    for (const std::shared_ptr<KxRegSvr::FilterDef>& item : browseDef->Filters) {
        const QString filterName = item ? item->Name : QString();
        // The browse's entry supplies only the name; flags and expression come from the database's
        // own definition, and a name it lacks fails the whole open.
        const std::shared_ptr<KxRegSvr::FilterDef>* found = database.Filters.Find(filterName);
        if (found == nullptr || !*found)
            return Fail(kBrowseOpen, 20016, registry.MessageText(20016, filterName));
        const KxRegSvr::FilterDef& filter = **found;
        // Caller and definition add up: 0x1 from the caller and 0x4 from the filter give 0x5, a
        // filter applied at opening that widens the key set. A definition with FilterAtOpen
        // applies even when the caller passes 0.
        const qint32 filterFlags = flags | filter.Flags;
        if (browse.Keys <= 0 || !(filterFlags & FilterAtOpen))
            continue;
        if (!stateSaved && (filterFlags & FilterKeepState)) {
            // The sets and files stay in use because the opening goes on with them. The explicit
            // filter lists have already been applied, so the saved state includes their effect.
            if (BrowseFlush(context, browse, FlushKeepFiles | FlushPreFilter | FlushKeepSets) != 0)
                return PassOn(kBrowseOpen);
            stateSaved = true;
        }
        if (BrowseFilter(context, browse, filter.Expression, filterFlags) != 0)
            return PassOn(kBrowseOpen);
    }
    return false;
}

// BrowseOpen up to its failure exit; true on failure, recorded.
bool openByName(const qlcContext& context, const QString& browseName, qint32 flags,
                qlcBrowse& browse, const QString& filterFiles, const QString& dbName,
                const QString& filterFiles2) {
    KxRegSvr::Registry* registry = SessionOf(context, kBrowseOpen);
    if (registry == nullptr)
        return true;
    KxRegSvr::Database* database = DatabaseOf(*registry, dbName, kBrowseOpen);
    if (database == nullptr)
        return true;
    const std::shared_ptr<KxRegSvr::BrowseDef>* foundBrowse = database->Browses.Find(browseName);
    if (foundBrowse == nullptr || !*foundBrowse)
        return Fail(kBrowseOpen, 20016, registry->MessageText(20016, browseName));
    // Shared copies of the browse and index definitions keep both alive until openList is done.
    const std::shared_ptr<KxRegSvr::BrowseDef> browseDef = *foundBrowse;
    const std::shared_ptr<KxRegSvr::IndexDef>* foundIndex =
        database->Indexes.Find(browseDef->IndexName);
    if (foundIndex == nullptr || !*foundIndex)
        return Fail(kBrowseOpen, 20016, registry->MessageText(20016, browseDef->IndexName));
    const std::shared_ptr<KxRegSvr::IndexDef> index = *foundIndex;
    (void)BrowseClose(browse);
    // The folder is replaced only after the close, which still sees the one the list had before.
    // Flush and restore delete files only inside this folder.
    browse.SetTempFolder(context.TempDir);
    return openList(context, *registry, *database, browseDef, *index, flags, browse, filterFiles,
                    dbName, filterFiles2);
}

}  // namespace

qint16 BrowseOpen(const qlcContext& Context, const QString& BrowseName, qint32 Flags,
                  qlcBrowse& Browse, const QString& FilterFiles, const QString& DbName,
                  const QString& FilterFiles2) {
    // Copies: the caller may pass the list's own members, which closing the list changes.
    if (!openByName(Context, BrowseName, Flags, Browse, QString(FilterFiles), QString(DbName),
                    QString(FilterFiles2))) {
        return 0;
    }
    // Every failure ends here, a failed lookup before the first close included, so the list is
    // closed whichever step failed.
    KxRtxOle::Utility::ExitBlock block;
    (void)BrowseClose(Browse);
    return -1;
}

qint16 BrowseOpen(const qlcContext& Context, const QString& BrowseName, qint32 Flags,
                  std::shared_ptr<qlcBrowse>& Browse, const QString& FilterFiles,
                  const QString& DbName, const QString& FilterFiles2) {
    // A list created here stays in the caller's pointer when the open fails, but closed.
    if (!Browse)
        Browse = std::make_shared<qlcBrowse>();
    return BrowseOpen(Context, BrowseName, Flags, *Browse, FilterFiles, DbName, FilterFiles2);
}

qint16 BrowseInfoLoad(const qlcContext& Context, const QString& BrowseName, const QString& DbName,
                      qint32& Keys, qint16& SortFlags, KxRtxOle::SortTables& SortTables) {
    KxRegSvr::Registry* registry = SessionOf(Context, kBrowseInfoLoad);
    // The database itself is not used; the lookup makes a wrong name fail under this procedure's
    // source before a list is opened.
    if (registry == nullptr || DatabaseOf(*registry, DbName, kBrowseInfoLoad) == nullptr)
        return -1;
    qlcBrowse browse;
    if (BrowseOpen(Context, BrowseName, 0, browse, {}, DbName, {}) != 0) {
        PassOn(kBrowseInfoLoad);
        return -1;
    }
    QString name = DbName;
    // The header is read a second time because configured filters may have lowered the list's
    // Keys: an index of 500 keys filtered to 120 still reports 500. The caller's tables are
    // cleared first so that entries from an earlier index do not stay behind.
    SortTables.Clear();
    if (browse.LoadHeader(&Keys, &SortFlags, &name, &SortTables)) {
        PassOn(kBrowseInfoLoad);
        KxRtxOle::Utility::ExitBlock block;
        (void)BrowseClose(browse);
        return -1;
    }
    (void)BrowseClose(browse);
    return 0;
}

qint16 BrowseFilter(const qlcContext& Context, qlcBrowse& Browse, QString FilterFiles,
                    qint32 Flags) {
    KxRtxOle::Bloom union_;
    // The union starts empty and with the extent of the key set, so that the two can be combined.
    if (union_.Dimension(Browse.BloSet.Size())) {
        FailLibrary(kBrowseFilter);
        return -1;
    }
    KxRegSvr::Registry* registry = SessionOf(Context, kBrowseFilter);
    if (registry == nullptr)
        return -1;
    // The filter files belong to the list's database: a local list keeps its own files while
    // the current database is remote, and the other way round.
    KxRegSvr::Database* database = DatabaseOf(*registry, Browse.DbName, kBrowseFilter);
    if (database == nullptr)
        return -1;
    const bool remote = IsRemote(*registry, *database);

    QString rest = std::move(FilterFiles);
    // With an empty list of files the union stays empty: restricting then removes every key, while
    // widening changes nothing.
    while (!rest.isEmpty()) {
        KxRtxOle::Bloom file;
        // nextFilterItem shortens rest, which is what ends the loop. The key set is not touched
        // until all files are loaded, so one that fails leaves the list as it was.
        if (loadFilterFile(Context, remote, nextFilterItem(rest), file, kBrowseFilter))
            return -1;
        if (union_.Or(file)) {
            FailLibrary(kBrowseFilter);
            return -1;
        }
    }

    // With keys 1, 2, 3 in the list and 3, 4 in the union, widening gives 1, 2, 3, 4 and the
    // default restriction gives 3. FilterWiden wins when FilterCombine is set too.
    if (Flags & FilterWiden) {
        if (Browse.BloSet.Or(union_)) {
            FailLibrary(kBrowseFilter);
            return -1;
        }
    } else if (Flags & FilterCombine) {
        if (Browse.BloSet.Combine(union_)) {
            Fail(kBrowseFilter, 20025, registry->MessageText(20025));
            return -1;
        }
    } else if (Browse.BloSet.And(union_)) {
        FailLibrary(kBrowseFilter);
        return -1;
    }
    Browse.Keys = Browse.BloSet.Count();
    // Dimensioning the selection to its own size empties it and keeps its extent; otherwise it
    // could hold keys that the filter has just removed.
    if (Browse.BloSelected.Dimension(Browse.BloSelected.Size())) {
        Fail(kBrowseFilter, 20025, registry->MessageText(20025));
        return -1;
    }
    Browse.SelectedItems = 0;
    return 0;
}

qint16 FilterFileLoad(const qlcContext& Context, const QString& DbName, const QString& Path,
                      KxRtxOle::Bloom& Set) {
    const QString source = QStringLiteral("qlcModule.FilterFileLoad");
    KxRegSvr::Registry* registry = SessionOf(Context, source);
    if (registry == nullptr)
        return -1;
    KxRegSvr::Database* database = DatabaseOf(*registry, DbName, source);
    if (database == nullptr)
        return -1;
    // The helper's failure flag becomes 0 or -1 here. No list takes part, so the caller combines
    // the set itself.
    return loadFilterFile(Context, IsRemote(*registry, *database), Path, Set, source) ? -1 : 0;
}

qint16 BrowseClose(qlcBrowse& Browse) {
    // Terminate reports nothing back, so the result is always 0 and the callers here discard it.
    Browse.Terminate();
    return 0;
}

// BrowseRestore also comes through here, so the list's database and index names must already be
// set.
qint16 BrowseOpenFiles(qlcBrowse& Browse) {
    // A copy: an empty name must stay "the current database" in the list.
    QString name = Browse.DbName;
    if (Browse.OpenFiles(&name)) {
        PassOn(kBrowseOpenFiles);
        return -1;
    }
    return 0;
}

}  // namespace qlcModule
