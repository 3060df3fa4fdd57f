#include "client/database/qlcBrowse.h"

#include <QCoreApplication>

#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseInternal.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

using namespace BrowseDetail;

const QString kBrowseFlush = QStringLiteral("qlcModule.BrowseFlush");
const QString kBrowseRestore = QStringLiteral("qlcModule.BrowseRestore");

// The list's file names are members that page scripts may set: only a file of the temp folder
// the list was opened with is deleted.
void deleteFile(const qlcBrowse& browse, const QString& path) {
    KxRtxOle::Utility::FileDeleteInside(path, browse.TempFolder());
}

}  // namespace

qint16 BrowseFlush(const qlcContext& Context, qlcBrowse& Browse, qint32 Flags) {
    // A flushed list may have released its sets: its state is the backup, so a second flush
    // keeps that backup, and a pre-filter state is taken from it, never from the empty sets.
    const bool flushed = Browse.Flushed();
    const QString backup = Browse.BackupFile;
    if (flushed && !(Flags & FlushPreFilter))
        return 0;
    QString& target = (Flags & FlushPreFilter) ? Browse.SecFilterFile : Browse.BackupFile;
    deleteFile(Browse, target);
    target.clear();
    const QString name = NewTempName(Context, kBrowseFlush);
    if (name.isEmpty())
        return -1;
    KxRtxOle::Bloom savedSet;
    KxRtxOle::Bloom savedSelected;
    // Sets kept by the earlier flush (flag 4) are the list's state as it is now.
    const bool fromBackup = flushed && Browse.BloSet.Count() == 0;
    if ((fromBackup && KxRtxOle::Utility::BloomPairLoad(backup, savedSet, savedSelected)) ||
        KxRtxOle::Utility::BloomPairSave(name, fromBackup ? savedSet : Browse.BloSet,
                                         fromBackup ? savedSelected : Browse.BloSelected)) {
        FailLibrary(kBrowseFlush);
        deleteFile(Browse, name);
        return -1;
    }
    if (!(Flags & FlushKeepSets)) {
        Browse.BloSet.Free();
        Browse.BloSelected.Free();
    }
    if (!(Flags & FlushKeepFiles))
        Browse.CloseFiles();
    target = name;
    if (!(Flags & FlushPreFilter))
        Browse.SetFlushed(true);
    return 0;
}

qint16 BrowseRestore(const qlcContext& Context, qlcBrowse& Browse, qint32 /*Reserved*/,
                     bool& Reopened) {
    if (!Browse.SecFilterFile.isEmpty()) {
        // Taken out of the list so that the open, which closes the list first, deletes neither;
        // they go back when the list cannot be rebuilt.
        const QString preFilter = std::exchange(Browse.SecFilterFile, QString());
        const QString backup = std::exchange(Browse.BackupFile, QString());
        const bool flushed = Browse.Flushed();
        const QString name = Browse.Name;
        const QString dbName = Browse.DbName;
        // The keys the reader checked are their work: the rebuilt list keeps those it holds.
        KxRtxOle::Bloom checked;
        if (!flushed) {
            checked = Browse.BloSelected;
        } else if (!backup.isEmpty()) {
            KxRtxOle::Bloom keys;
            const KxRtxOle::Utility::ExitBlock unreadable;
            if (KxRtxOle::Utility::BloomPairLoad(backup, keys, checked))
                checked = {};
        }
        if (BrowseOpen(Context, name, 0, Browse, preFilter, dbName, {}) != 0) {
            PassOn(kBrowseRestore);
            Browse.SecFilterFile = preFilter;
            Browse.BackupFile = backup;
            Browse.SetFlushed(flushed);
            return -1;
        }
        if (checked.Count() > 0 && checked.Size() == Browse.BloSet.Size() &&
            !checked.And(Browse.BloSet)) {
            Browse.BloSelected = checked;
            Browse.SelectedItems = checked.Count();
        }
        deleteFile(Browse, backup);
        Reopened = true;
        return 0;
    }
    if (Browse.BackupFile.isEmpty()) {
        const QString text = Context.Registry ? Context.Registry->MessageText(20024)
                                              : QCoreApplication::translate(
                                                    "qlcModule", "Operazione non possibile.");
        Fail(kBrowseRestore, 20024,
             text + QStringLiteral("\r\n") +
                 QCoreApplication::translate("qlcModule", "Non salvato."));
        return -1;
    }
    if (KxRtxOle::Utility::BloomPairLoad(Browse.BackupFile, Browse.BloSet, Browse.BloSelected)) {
        FailLibrary(kBrowseRestore);
        return -1;
    }
    Browse.SelectedItems = Browse.BloSelected.Count();
    Browse.Keys = Browse.BloSet.Count();
    if (BrowseOpenFiles(Browse) != 0) {
        PassOn(kBrowseRestore);
        return -1;
    }
    deleteFile(Browse, Browse.BackupFile);
    Browse.BackupFile.clear();
    Browse.SetFlushed(false);
    Reopened = false;
    return 0;
}

}  // namespace qlcModule
