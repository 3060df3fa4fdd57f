#include "client/database/qlcBrowse.h"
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

void deleteFile(const QString& path) {
    if (!path.isEmpty())
        (void)KxRtxOle::Utility::FileDelete(path);
}

}  // namespace

qint16 BrowseFlush(const qlcContext& Context, qlcBrowse& Browse, qint32 Flags) {
    // A flushed list has released its sets: a second flush would save them empty over the only
    // copy of the list's state.
    if (!Browse.BackupFile.isEmpty())
        return 0;
    QString& target = (Flags & FlushPreFilter) ? Browse.SecFilterFile : Browse.BackupFile;
    deleteFile(target);
    target.clear();
    const QString name = NewTempName(Context, kBrowseFlush);
    if (name.isEmpty())
        return -1;
    if (KxRtxOle::Utility::BloomPairSave(name, Browse.BloSet, Browse.BloSelected)) {
        FailLibrary(kBrowseFlush);
        deleteFile(name);
        return -1;
    }
    if (!(Flags & FlushKeepSets)) {
        Browse.BloSet.Free();
        Browse.BloSelected.Free();
    }
    if (!(Flags & FlushKeepFiles))
        Browse.CloseFiles();
    target = name;
    return 0;
}

qint16 BrowseRestore(const qlcContext& Context, qlcBrowse& Browse, qint32 /*Reserved*/,
                     bool& Reopened) {
    if (!Browse.SecFilterFile.isEmpty()) {
        // Taken out of the list so that the open, which closes the list first, deletes neither;
        // they go back when the list cannot be rebuilt.
        const QString preFilter = std::exchange(Browse.SecFilterFile, QString());
        const QString backup = std::exchange(Browse.BackupFile, QString());
        const QString name = Browse.Name;
        const QString dbName = Browse.DbName;
        if (BrowseOpen(Context, name, 0, Browse, preFilter, dbName, {}) != 0) {
            PassOn(kBrowseRestore);
            Browse.SecFilterFile = preFilter;
            Browse.BackupFile = backup;
            return -1;
        }
        deleteFile(backup);
        Reopened = true;
        return 0;
    }
    if (Browse.BackupFile.isEmpty()) {
        const QString text = Context.Registry ? Context.Registry->MessageText(20024)
                                              : QStringLiteral("Operation not possible.");
        Fail(kBrowseRestore, 20024, text + QStringLiteral("\r\nNot saved."));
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
    deleteFile(Browse.BackupFile);
    Browse.BackupFile.clear();
    Reopened = false;
    return 0;
}

}  // namespace qlcModule
