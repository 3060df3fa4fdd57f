#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "client/database/IndexReader.h"
#include "client/database/LocalIndexReader.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Collection.h"
#include "platform/session/Database.h"

class cBrowseKey;
class qlcBrowseCache;

namespace KxRegSvr {
class BrowseDef;
class Registry;
}  // namespace KxRegSvr

// One open browse list: the keys of one simple index of one database, the keys the list
// contains (BloSet) and the reader's selection among them (BloSelected), the reader of the index
// files, and the state the main window's list keeps for it. Public variables and members keep
// the order of the automation interface. Failure flags are true on failure, with the reason
// recorded; `CurrDbName` arguments, when given and empty, receive the current database's name.
class qlcBrowse final {
public:
    // Makes the reader of a remotely served index; the remote retrieval layer installs it.
    using RemoteReaderFactory = std::function<std::unique_ptr<IndexReader>(
        KxRegSvr::Registry& registry, const QString& dbName, const qlcBrowse& browse)>;

    qlcBrowse() = default;
    ~qlcBrowse();
    qlcBrowse(const qlcBrowse&) = delete;
    qlcBrowse& operator=(const qlcBrowse&) = delete;

    QString BackupFile;
    QString SecFilterFile;
    std::shared_ptr<KxRegSvr::BrowseDef> BrowseRef;
    qint32 BrowseFlags = 0;
    QString DbName;
    qint32 EndSel = 0;
    QString IndexName;
    qint32 IdxHndl = 0;
    qint16 IdxSortFlags = 0;
    qint32 Keys = 0;
    qint32 LastAccessed = 0;
    qint32 LstHndl = 0;
    QString Name;
    qint32 SelectedItems = 0;
    qint16 SelType = 0;
    KxRegSvr::SortTables SortTables;
    qint32 StartSel = 0;
    qint16 CharWidth = 0;
    qint16 CharHeight = 0;
    qint16 CurrCurs = 0;
    qint32 CurrKey = 0;
    qint16 CurrRow = 0;
    qint32 DisplayFlags = 0;
    KxRtxOle::Collection<std::shared_ptr<cBrowseKey>> KeyList;
    qint16 ListCols = 0;
    qint16 ListRows = 0;
    qint16 RowLeftMargin = 0;
    QString TidFile;
    bool IsTop = false;
    bool IsBottom = false;
    float ScrollFact = 0;
    qint16 ScrollMax = 0;
    qint16 ScrollValue = 0;
    KxRtxOle::Bloom BloSet;
    KxRtxOle::Bloom BloSelected;
    qint32 WebItemNo = 0;
    bool WebEOF = false;
    bool WebBOF = false;
    std::shared_ptr<qlcBrowse> WebBrowse;

    // Adds the record numbers of keys StartKeyNo..EndKeyNo to `Bloom` in one sweep; for a local
    // index with sort flag 0x200.
    [[nodiscard]] bool LoadRangeOccs(KxRtxOle::Bloom& Bloom, qint32 StartKeyNo, qint32 EndKeyNo,
                                     QString* CurrDbName = nullptr);
    // Closes the files, empties the sets, deletes the list's temporary files; never fails and
    // may run twice. Only files inside the temp folder are deleted: page scripts may set the
    // names.
    void Terminate();
    // Neighbours in the key set (BloSet) or the selection (BloSelected): 0 when none.
    [[nodiscard]] qint32 NextItem(qint32 ItemNo) const;
    // The key number `Items` members away from ItemNo (backwards when negative), stopping at
    // the last member reached.
    [[nodiscard]] qint32 SkipItem(qint32 ItemNo, qint32 Items) const;
    [[nodiscard]] qint32 PreviousItem(qint32 ItemNo) const;
    [[nodiscard]] qint32 PreviousSelectedItem(qint32 ItemNo) const;
    [[nodiscard]] qint32 NextSelectedItem(qint32 ItemNo) const;
    // Whether KeyNo is selected (false outside 1..Size()); writing keeps SelectedItems in step
    // and answers true when the selection set failed (its error pending in the utility library).
    bool Checked(qint32 KeyNo) const;
    bool SetChecked(qint32 KeyNo, bool value);

    // Bounds of the row rectangles (check box, cursor icon, fold icon) in row coordinates.
    qint16 CursRectLeft() const { return bound(cursRect_.Left); }
    qint16 CheckRectLeft() const { return bound(checkRect_.Left); }
    qint16 FoldRectLeft() const { return bound(foldRect_.Left); }
    qint16 CursRectRight() const { return bound(cursRect_.Right); }
    qint16 CheckRectRight() const { return bound(checkRect_.Right); }
    qint16 FoldRectRight() const { return bound(foldRect_.Right); }
    qint16 CursRectTop() const { return bound(cursRect_.Top); }
    qint16 CheckRectTop() const { return bound(checkRect_.Top); }
    qint16 FoldRectTop() const { return bound(foldRect_.Top); }
    qint16 CursRectBottom() const { return bound(cursRect_.Bottom); }
    qint16 CheckRectBottom() const { return bound(checkRect_.Bottom); }
    qint16 FoldRectBottom() const { return bound(foldRect_.Bottom); }
    void SetCursRectLeft(qint16 value) { cursRect_.Left = value; }
    void SetCheckRectLeft(qint16 value) { checkRect_.Left = value; }
    void SetFoldRectLeft(qint16 value) { foldRect_.Left = value; }
    void SetCursRectBottom(qint16 value) { cursRect_.Bottom = value; }
    void SetCheckRectBottom(qint16 value) { checkRect_.Bottom = value; }
    void SetFoldRectBottom(qint16 value) { foldRect_.Bottom = value; }
    void SetCursRectRight(qint16 value) { cursRect_.Right = value; }
    void SetCheckRectRight(qint16 value) { checkRect_.Right = value; }
    void SetFoldRectRight(qint16 value) { foldRect_.Right = value; }
    void SetCursRectTop(qint16 value) { cursRect_.Top = value; }
    void SetCheckRectTop(qint16 value) { checkRect_.Top = value; }
    void SetFoldRectTop(qint16 value) { foldRect_.Top = value; }

    // Capacities of the key set and of the selection set.
    qint32 Size() const { return BloSet.Size(); }
    qint32 SizeSelected() const { return BloSelected.Size(); }

    // Address of key ItemNo in the key-list file through the 1024-key address window; -1 on
    // failure (a remote database has no files: error 20000 "Invalid IO with RC"). Without a
    // database name it asks about the list's own database (DbName), not the current one.
    [[nodiscard]] qint32 KeyAddress(qint32 ItemNo, QString* CurrDbName = nullptr);
    // The occurrence block of the key last loaded: Occs record numbers of 4 bytes each.
    [[nodiscard]] bool LoadOccs(QByteArray& Block, qint32& Occs, QString* CurrDbName = nullptr);
    // Key ItemNo: its stored text and its occurrence count; LastAccessed := ItemNo first.
    [[nodiscard]] bool LoadKey(qint32& ItemNo, QByteArray& Value, qint32& Occs,
                               QString* CurrDbName = nullptr, qlcBrowseCache* Cache = nullptr);
    // LoadKey for a search over a list whose database the caller knows to be local: no
    // database is looked up by name, and the address is read on its own, not through the
    // address window, which the probes of a halving search would move nearly every time.
    [[nodiscard]] bool ProbeKey(qint32& ItemNo, QByteArray& Value, qint32& Occs);
    void CloseFiles();
    // Opens the index and key-list files named by IndexName (nothing for a remote database),
    // reads the header and stores IdxSortFlags.
    [[nodiscard]] bool OpenFiles(QString* CurrDbName = nullptr);
    // The key count and sort flags; when `SortTables` is given, fills it with the index's sort
    // tables in their configured order.
    [[nodiscard]] bool LoadHeader(qint32* Keys = nullptr, qint16* SortFlags = nullptr,
                                  QString* CurrDbName = nullptr,
                                  KxRegSvr::SortTables* SortTables = nullptr);

    // The session that names the databases; the program's own (Registry::Instance) unless set.
    void SetRegistry(KxRegSvr::Registry* registry) { registry_ = registry; }
    // The session set by SetRegistry; null when none was set.
    KxRegSvr::Registry* Session() const { return registry_; }
    static void SetRemoteReaderFactory(RemoteReaderFactory factory);
    // The program's temp folder, where the list's temporary files lie (BrowseOpen sets it); the
    // list deletes no file outside it, and none while it is unknown.
    void SetTempFolder(const QString& folder) { tempFolder_ = folder; }
    const QString& TempFolder() const { return tempFolder_; }
    // True from a flush (BrowseFlush into BackupFile) until the restore or the close that ends
    // it: the rule record sets follow too. The file names alone do not tell, since page scripts
    // may set them.
    bool Flushed() const { return flushed_; }
    void SetFlushed(bool flushed) { flushed_ = flushed; }
    // The extent of the numbers that the list's occurrences stand for (the keys of the browse
    // or the records of the table `target` of the database `db`), kept while the list is open:
    // learning it opens the target's files, which costs far more than a load of occurrences.
    // -1 while not known.
    qint32 TargetExtent(const QString& db, const QString& target) const {
        return db == targetDb_ && target == targetName_ ? targetExtent_ : -1;
    }
    void SetTargetExtent(const QString& db, const QString& target, qint32 extent) {
        targetDb_ = db;
        targetName_ = target;
        targetExtent_ = extent;
    }
    // Where the list's database and its own browse definition were last found in the session:
    // a load of a few occurrences costs less than looking them up afresh.
    KxRtxOle::CollectionHint& DatabaseHint() { return databaseHint_; }
    KxRtxOle::CollectionHint& OwnBrowseHint() { return ownBrowseHint_; }
    // The local reader of the index files, for a caller that knows the list's database to be
    // local.
    LocalIndexReader& LocalReader() { return local_; }
    // The local reader of the index files (its address window among others).
    const LocalIndexReader& Local() const { return local_; }

private:
    struct Rect {
        qint32 Left = 0;
        qint32 Top = 0;
        qint32 Right = 0;
        qint32 Bottom = 0;
    };
    // Stored bounds are only ever written from 16-bit values, so they always fit.
    static qint16 bound(qint32 value) { return static_cast<qint16>(value); }

    // Resolves the database of a member: fills `name`, `database` and `remote`.
    [[nodiscard]] bool resolve(const QString& source, QString* currDbName, QString& name,
                               KxRegSvr::Database*& database, bool& remote);
    // The remote reader for `name`, made on first use; null (error recorded) when none can be.
    IndexReader* remoteReader(const QString& source, const QString& name);

    KxRegSvr::Registry* registry_ = nullptr;
    QString tempFolder_;
    bool flushed_ = false;
    QString targetDb_;
    QString targetName_;
    qint32 targetExtent_ = -1;
    KxRtxOle::CollectionHint databaseHint_;
    KxRtxOle::CollectionHint ownBrowseHint_;
    LocalIndexReader local_;
    std::unique_ptr<IndexReader> remote_;
    QString remoteDb_;
    Rect checkRect_;
    Rect cursRect_;
    Rect foldRect_;
};
