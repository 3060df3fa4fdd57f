/*
 * Decides whether a path may serve as a set file, by testing it against folders and reserved files
 * that the constructor collects once. Refused applies three tests in order: the path lies in a
 * folder of the list, it is a regular file if it exists, and it is not a reserved file on disk.
 * ListRefused and InFilters reduce their input to single paths and pass them to Refused, so the
 * rules stay in one place.
 */
#include "client/database/SetFilePlaces.h"

#include <sys/stat.h>
#include <QCoreApplication>

#include <QFile>

#include "client/database/CatalogErrors.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"

namespace {

// The file that `path` names, links followed: whether it exists, and which file it is.
struct FileIdentity {
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity identityOf(const QString& path) {
    FileIdentity id;
    struct stat st {};
    // stat follows symbolic links, so a link is described by its target. Whatever the reason stat
    // fails, the default identity with `exists` false is returned.
    if (::stat(QFile::encodeName(KxRtxOle::Utility::PathConvert(path)).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    // Both numbers are needed: an inode number is unique only within its device.
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

}  // namespace

SetFilePlaces::SetFilePlaces(const QString& tempDir, const QString& filterDir,
                             const QStringList& exportFolders, const QString& iniFile)
    : filterDir_(filterDir) {
    for (const QString& folder : QStringList{tempDir, filterDir} + exportFolders)
        if (!folder.isEmpty())
            folders_ << folder;
    // The database needs its own entry because it lies in a folder that the list above allows.
    if (!filterDir.isEmpty())
        reserved_ << KxRtxOle::Utility::AddBackslash(filterDir) + SavedSetsName();
    if (!iniFile.isEmpty())
        reserved_ << iniFile;
}

QStringList SetFilePlaces::ExportFolders(const QString& exportPath) {
    if (exportPath.isEmpty() || exportPath.compare(QLatin1String("ANY"), Qt::CaseInsensitive) == 0)
        return {};
    QStringList shown;
    QStringList values;
    KxRtxOle::Utility::SplitPairs(exportPath, shown, values);
    QStringList folders;
    for (const QString& value : values) {
        namespace U = KxRtxOle::Utility;
        // A dot anywhere in the value marks it as a file name, of which only drive and directory
        // are kept.
        folders << (value.contains(u'.') ? U::PathDrive(value) + U::PathDirectory(value) : value);
    }
    return folders;
}

bool SetFilePlaces::reserved(const QString& path) const {
    // By the file itself, not its name: a second name (a hard link) of the database is it too.
    const FileIdentity file = identityOf(path);
    for (const QString& name : reserved_) {
        const FileIdentity other = identityOf(name);
        // Without the two `exists` tests, two missing files would both show device 0 and inode 0
        // and count as the same file, so a free name could be refused.
        if (file.exists && other.exists && file.device == other.device && file.inode == other.inode)
            return true;
    }
    return false;
}

bool SetFilePlaces::Refused(const QString& path, const QString& source) const {
    const auto refuse = [&](const QString& why) {
        return CatalogErrors::Fail(source, kErrGeneral, why.arg(path));
    };
    bool inside = false;
    // One folder is enough; with an empty list every path is refused.
    for (const QString& folder : folders_)
        inside = inside || KxRtxOle::Utility::InsideFolder(path, folder);
    if (!inside)
        return refuse(QCoreApplication::translate(
            "SetFilePlaces",
            "File di insieme fuori dalle cartelle temporanea, dei filtri e di esportazione: %1"));
    const FileIdentity file = identityOf(path);
    // A name that does not exist yet passes, so that a new set file can be written there.
    if (file.exists && !file.regular)
        return refuse(QCoreApplication::translate("SetFilePlaces",
                                                  "File di insieme che non è un file normale: %1"));
    if (reserved(path))
        return refuse(
            QCoreApplication::translate("SetFilePlaces", "Il file %1 non è un file di insieme."));
    return false;
}

bool SetFilePlaces::ListRefused(const QString& files, const QString& source) const {
    // Split as the list's reader splits it (blanks only around the items), so that the names
    // checked are the names opened.
    for (QString name : files.split(u';')) {
        while (name.startsWith(u' '))
            name.remove(0, 1);
        while (name.endsWith(u' '))
            name.chop(1);
        // Stops at the first refused item, so one error is recorded per list. "a; b;" checks "a"
        // and "b" and skips the empty last item.
        if (!name.isEmpty() && Refused(name, source))
            return true;
    }
    return false;
}

QString SetFilePlaces::InFilters(const QString& name, const QString& source) const {
    const QString full = KxRtxOle::Utility::PathInFolder(name, filterDir_);
    if (full.isEmpty()) {
        CatalogErrors::Fail(
            source, kErrGeneral,
            QCoreApplication::translate("SetFilePlaces",
                                        "File di insieme fuori dalla cartella dei filtri: %1")
                .arg(name));
        return {};
    }
    // Lying in the filters folder is not enough: the name of the saved-sets database gets this far
    // and is refused here.
    return Refused(full, source) ? QString() : full;
}
