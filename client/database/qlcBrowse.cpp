/*
 * Answers questions about one browse list: it walks the key set and the selection in memory, and
 * reads keys, occurrences and the header from the index. Loads that accept a database name first
 * pass through resolve, which settles the database and whether it is remote. Local work then goes
 * to local_, remote work to a reader made by the installed factory or is refused where files are
 * needed. OpenFiles must come before local loads, and LoadKey or ProbeKey before LoadOccs, which
 * takes its key from LastAccessed. Terminate ends the list's use and also runs from the
 * destructor.
 */
#include "client/database/qlcBrowse.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "client/database/KeyReference.h"
#include "client/database/qlcContext.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"

namespace {

using CatalogErrors::Fail;
using CatalogErrors::FailLibrary;
using CatalogErrors::PassOn;

using namespace IndexReaderSources;
// An index read before its files are open: a fault of the caller, told in the session's language.
QString noFiles() {
    return QCoreApplication::translate("qlcBrowse",
                                       "I/O non valido: i file dell'indice non sono aperti.");
}

// Header flag bit: for a local index, LoadHeader has the session load sort tables even if the
// caller asked for none.
constexpr qint16 kSessionSortTables = 0x400;
// Header flag bit: a caller's collection is filled by the session's loader instead of from the
// database's own tables.
constexpr qint16 kLoaderSortTables = 0x800;

// One factory shared by all lists. The function-local static is built on first use, so installing
// a factory during static initialisation works whatever the order.
qlcBrowse::RemoteReaderFactory& remoteFactory() {
    static qlcBrowse::RemoteReaderFactory factory;
    return factory;
}

}  // namespace

qlcBrowse::~qlcBrowse() {
    Terminate();
}

void qlcBrowse::SetRemoteReaderFactory(RemoteReaderFactory factory) {
    remoteFactory() = std::move(factory);
}

// True means failure. A non-empty `currDbName` wins; otherwise the session's current name is taken
// and written back, so the caller learns which database was used. On success `database` is not
// null and a registry exists, which callers rely on when they fetch it again unchecked.
bool qlcBrowse::resolve(const QString& source, QString* currDbName, QString& name,
                        KxRegSvr::Database*& database, bool& remote) {
    KxRegSvr::Registry* registry = registry_ ? registry_ : KxRegSvr::Registry::Instance();
    if (registry == nullptr)
        return Fail(source, 20000,
                    QCoreApplication::translate("qlcBrowse", "Nessuna sessione è aperta."));
    name = currDbName && !currDbName->isEmpty() ? *currDbName : registry->CurrentDatabaseName();
    if (currDbName)
        *currDbName = name;
    database = qlcModule::DatabaseOf(*registry, name, source);
    if (database == nullptr)
        return true;
    // Both conditions count: a database marked Remote in a session without a remote server is
    // still read through the local files.
    remote = !registry->RemoteServer().isEmpty() && database->Remote;
    return false;
}

// Keeps one reader, for the last name asked for, compared without regard to case. Another name
// replaces it, so a returned pointer must not be held across calls. After a failed attempt remote_
// is null, and the next call tries the factory again.
IndexReader* qlcBrowse::remoteReader(const QString& source, const QString& name) {
    if (remote_ && remoteDb_.compare(name, Qt::CaseInsensitive) == 0)
        return remote_.get();
    KxRegSvr::Registry* registry = registry_ ? registry_ : KxRegSvr::Registry::Instance();
    remote_ = remoteFactory() && registry ? remoteFactory()(*registry, name, *this) : nullptr;
    remoteDb_ = name;
    if (!remote_) {
        Fail(source, 20000,
             QCoreApplication::translate(
                 "qlcBrowse",
                 "Il database \"%1\" è servito da remoto, e non è disponibile una ricerca remota.")
                 .arg(name));
    }
    return remote_.get();
}

bool qlcBrowse::LoadRangeOccs(KxRtxOle::Bloom& Bloom, qint32 StartKeyNo, qint32 EndKeyNo,
                              QString* CurrDbName) {
    QString name;
    KxRegSvr::Database* database = nullptr;
    bool remote = false;
    if (resolve(kLoadRangeOccs, CurrDbName, name, database, remote))
        return true;
    if (remote)
        return Fail(kLoadRangeOccs, 20000, noFiles());
    qlcContext context;
    context.Registry = registry_ ? registry_ : KxRegSvr::Registry::Instance();
    // The callback lets KeyReference::Follow adjust key number and count in database `name`. It
    // captures locals by reference, so it is valid only during this call.
    return local_.LoadRangeOccs(Bloom, StartKeyNo, EndKeyNo, [&](qint32& keyNo, qint32& occs) {
        return KeyReference::Follow(context, *this, name, kLoadRangeOccs, keyNo, occs);
    });
}

void qlcBrowse::Terminate() {
    CloseFiles();
    CurrKey = 0;
    Keys = 0;
    SelectedItems = 0;
    BloSet.Free();
    BloSelected.Free();
    // Clearing the names keeps a second run from deleting a file created since under the same
    // name. tempFolder_ itself is kept.
    for (QString* file : {&BackupFile, &SecFilterFile, &TidFile}) {
        KxRtxOle::Utility::FileDeleteInside(*file, tempFolder_);
        file->clear();
    }
    SortTables.Clear();
    local_.ClearWindow();
    BrowseRef.reset();
    SetTargetExtent({}, {}, -1);
    flushed_ = false;
}

qint32 qlcBrowse::NextItem(qint32 ItemNo) const {
    return BloSet.NextMember(ItemNo);
}

// Counts members, not numbers: with 3, 7 and 9 in the set, SkipItem(3, 5) steps to 7 and 9, finds
// no more and returns 9. With Items 0, or no neighbour at all, ItemNo comes back unchanged, even
// if it is not a member.
qint32 qlcBrowse::SkipItem(qint32 ItemNo, qint32 Items) const {
    const bool backwards = Items < 0;
    // Widened before negating, because the negative of the smallest qint32 does not fit in 32
    // bits.
    qint64 steps = backwards ? -qint64{Items} : Items;
    qint32 current = ItemNo;
    while (steps-- > 0) {
        const qint32 next = backwards ? BloSet.PreviousMember(current) : BloSet.NextMember(current);
        if (next <= 0)
            break;
        current = next;
    }
    return current;
}

qint32 qlcBrowse::PreviousItem(qint32 ItemNo) const {
    return BloSet.PreviousMember(ItemNo);
}

qint32 qlcBrowse::PreviousSelectedItem(qint32 ItemNo) const {
    return BloSelected.PreviousMember(ItemNo);
}

qint32 qlcBrowse::NextSelectedItem(qint32 ItemNo) const {
    return BloSelected.NextMember(ItemNo);
}

// The range is the key set's capacity, not its membership: a number within it need not be in
// BloSet.
bool qlcBrowse::Checked(qint32 KeyNo) const {
    return KeyNo >= 1 && KeyNo <= BloSet.Size() && BloSelected.IsMember(KeyNo);
}

bool qlcBrowse::SetChecked(qint32 KeyNo, bool value) {
    if (KeyNo < 1 || KeyNo > BloSet.Size())
        return false;
    // The state before the write decides whether SelectedItems moves; setting a key to the state
    // it already has returns early and is not counted twice.
    const bool selected = BloSelected.IsMember(KeyNo);
    if (selected == value)
        return false;
    if (BloSelected.SetMember(KeyNo, value))
        return true;
    // The selection may be smaller than the key set: only a change that took counts.
    if (BloSelected.IsMember(KeyNo) != selected)
        SelectedItems += value ? 1 : -1;
    return false;
}

qint32 qlcBrowse::KeyAddress(qint32 ItemNo, QString* CurrDbName) {
    // The files are the list's: whether they may be read depends on the list's database, which
    // need not be the current one.
    QString own = DbName;
    // Pointing at a local copy of DbName stops resolve from falling back to the current database,
    // and its write-back leaves the member alone. The current one is used only if DbName is empty
    // too.
    if (CurrDbName == nullptr)
        CurrDbName = &own;
    else if (CurrDbName->isEmpty())
        *CurrDbName = DbName;
    QString name;
    KxRegSvr::Database* database = nullptr;
    bool remote = false;
    if (resolve(kKeyAddress, CurrDbName, name, database, remote))
        return -1;
    if (remote) {
        // Failure here is -1, so the bool from Fail is not returned: it would turn into a number
        // that looks like an address.
        Fail(kKeyAddress, 20000, noFiles());
        return -1;
    }
    return local_.KeyAddress(ItemNo);
}

// There is no key argument: the block belongs to LastAccessed, which LoadKey and ProbeKey set even
// when their load then fails.
bool qlcBrowse::LoadOccs(QByteArray& Block, qint32& Occs, QString* CurrDbName) {
    QString name;
    KxRegSvr::Database* database = nullptr;
    bool remote = false;
    if (resolve(kLoadOccs, CurrDbName, name, database, remote))
        return true;
    if (remote) {
        IndexReader* reader = remoteReader(kLoadOccs, name);
        return reader == nullptr || reader->LoadOccs(LastAccessed, Block, Occs);
    }
    return local_.LoadOccs(LastAccessed, Block, Occs);
}

// `Cache` is handed only to a remote reader. LastAccessed keeps the number asked for, even if the
// reader changes ItemNo.
bool qlcBrowse::LoadKey(qint32& ItemNo, QByteArray& Value, qint32& Occs, QString* CurrDbName,
                        qlcBrowseCache* Cache) {
    LastAccessed = ItemNo;
    QString name;
    KxRegSvr::Database* database = nullptr;
    bool remote = false;
    if (resolve(kLoadKey, CurrDbName, name, database, remote))
        return true;
    if (remote) {
        IndexReader* reader = remoteReader(kLoadKey, name);
        return reader == nullptr || reader->LoadKey(ItemNo, Value, Occs, Cache);
    }
    // The remote test follows the database asked for, not the current one: a local list stays
    // readable while the current database is remote.
    return local_.LoadKey(ItemNo, Value, Occs, nullptr);
}

// Moves LastAccessed as LoadKey does, so a LoadOccs after a search reads the key probed last.
bool qlcBrowse::ProbeKey(qint32& ItemNo, QByteArray& Value, qint32& Occs) {
    LastAccessed = ItemNo;
    return local_.ProbeKey(ItemNo, Value, Occs);
}

// The remote reader is closed but kept, so a later load for the same database uses it again.
void qlcBrowse::CloseFiles() {
    local_.Close();
    if (remote_)
        remote_->Close();
    IdxHndl = 0;
    LstHndl = 0;
}

bool qlcBrowse::OpenFiles(QString* CurrDbName) {
    // The index name is part of the error source, so a recorded failure tells which index was
    // being opened.
    const QString source = kOpenFiles + IndexName;
    QString name;
    KxRegSvr::Database* database = nullptr;
    bool remote = false;
    if (resolve(source, CurrDbName, name, database, remote))
        return true;
    KxRegSvr::Registry* registry = registry_ ? registry_ : KxRegSvr::Registry::Instance();
    // Only state 1 gets its message here; another non-zero state fails without recording one.
    const qint32 state = registry->DatabaseState(name);
    if (state == 1)
        return Fail(source, 20000, registry->MessageText(20033, name));
    if (state != 0)
        return true;
    if (!remote) {
        if (local_.Open(IndexName, database->Version))
            return true;
        IdxHndl = local_.IndexFileNumber();
        LstHndl = local_.ListFileNumber();
    }
    qint32 keys = 0;
    qint16 flags = 0;
    // `name` is already resolved, so the header is read from the same database as the files. The
    // key count is dropped: the member Keys is not updated here.
    if (LoadHeader(&keys, &flags, &name, nullptr))
        return true;
    IdxSortFlags = flags;
    return false;
}

// The parameters Keys and SortTables hide the members of the same names; this method changes
// neither member.
bool qlcBrowse::LoadHeader(qint32* Keys, qint16* SortFlags, QString* CurrDbName,
                           KxRegSvr::SortTables* SortTables) {
    QString name;
    KxRegSvr::Database* database = nullptr;
    bool remote = false;
    if (resolve(kLoadHeader, CurrDbName, name, database, remote))
        return true;
    qint32 keys = 0;
    qint16 flags = 0;
    if (remote) {
        IndexReader* reader = remoteReader(kLoadHeader, name);
        if (reader == nullptr || reader->LoadHeader(keys, flags))
            return true;
    } else if (local_.LoadHeader(keys, flags)) {
        return true;
    }
    // Written before the sort tables are handled, so a call that fails further down may already
    // have filled these.
    if (Keys)
        *Keys = keys;
    if (SortFlags)
        *SortFlags = flags;

    // A remote index with flags 0x400 and no `SortTables` stops here and needs no BrowseRef; a
    // local one with the same flags goes on.
    const bool needIndex = (!remote && (flags & kSessionSortTables)) || SortTables != nullptr;
    if (!needIndex)
        return false;
    if (!BrowseRef)
        return Fail(kLoadHeader, 91,
                    QCoreApplication::translate("qlcBrowse",
                                                "L'elenco di scorrimento non ha una definizione."));
    const std::shared_ptr<KxRegSvr::IndexDef>* found = database->Indexes.Item(BrowseRef->IndexName);
    if (found == nullptr || !*found)
        return FailLibrary(kLoadHeader);
    const KxRegSvr::IndexDef& index = **found;
    KxRegSvr::Registry* registry = registry_ ? registry_ : KxRegSvr::Registry::Instance();

    if (!remote && (flags & kSessionSortTables)) {
        // The loader takes the count by reference; a copy keeps `keys` as the header gave it.
        qint32 loaderKeys = keys;
        if (registry->LoadSortTables(*database, index, loaderKeys, 0, nullptr) != 0)
            return PassOn(kLoadHeader);
    }
    if (SortTables == nullptr)
        return false;
    // With flags 0xC00 on a local index and a collection given, both loader calls run: the one
    // above for the session, this one for the caller.
    if (flags & kLoaderSortTables) {
        qint32 none = 0;
        if (registry->LoadSortTables(*database, index, none, 0, SortTables) != 0)
            return PassOn(kLoadHeader);
        return false;
    }
    // Follows the order of index.Sort and adds to whatever the collection already holds. A failure
    // midway leaves the tables added so far.
    for (const std::shared_ptr<KxRegSvr::RefItem>& item : index.Sort) {
        const QString tableName = item ? item->Text : QString();
        // Checked first so that the result of Item can be dereferenced below, and so that the
        // error names the absent table.
        if (!database->SortTables.Exists(tableName))
            return Fail(kLoadHeader, 20016, registry->MessageText(20016, tableName));
        if (SortTables->Add(*database->SortTables.Item(tableName)))
            return FailLibrary(kLoadHeader);
    }
    return false;
}
