#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

class QFile;
class QIODevice;

// Files, folders and paths. Paths are native ("/"); every function also accepts "\" as a
// separator, since values from configurations written on Windows carry it. Failure flags are true
// on failure with the reason as the pending error, unless a function says it leaves the pending
// error alone.
namespace KxRtxOle::Utility {

// Folders of the platform. An empty member takes the default named beside it; values may use
// either separator.
struct FolderConfig {
    QString tempDir;         // WindowsTempDir: QDir::tempPath() ($TMPDIR, else /tmp)
    QString programsDir;     // ProgramsDir: "/opt"
    QString systemDir;       // SystemDir: "/usr/bin"
    QString commonDataDir;   // CommonDataDir: the user's data folder (~/.local/share)
    QString programTempDir;  // TempFileName without a folder: WindowsTempDir()
};

void SetFolderConfig(const FolderConfig& config);
FolderConfig CurrentFolderConfig();

// The folders as configured, without a trailing separator.
QString WindowsTempDir();
QString ProgramsDir();
QString SystemDir();
QString CommonDataDir();

// --- Paths -------------------------------------------------------------------------------------

// Paths from configurations may use either separator: "/" and "\" both end a folder.
inline bool IsPathSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}
// The position of the last "/" or "\" of `path`; -1 when it has none.
inline qsizetype LastPathSeparator(const QString& path) {
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}
// The path with one trailing separator: "/" is added when it ends with neither "/" nor "\".
// An empty path stays empty, so that a name joined to it stays relative.
QString AddBackslash(const QString& path);
// The path with every "\" turned into "/".
QString PathConvert(const QString& path);
// Parts of a path, which joined give it back: "C:" or "\\server\share" (a drive, "" on Linux
// paths), the folder with its trailing separator, the name with its extension, and the extension
// with its "." ("" when the name has none; a name that only begins with "." has none).
QString PathDrive(const QString& path);
QString PathDirectory(const QString& path);
QString PathFileName(const QString& path);
QString PathExtension(const QString& path);
// `path` cleaned ("/" separators, "." and ".." taken from the text) with the links of its longest
// leading part that exists followed; the rest, which does not exist yet, kept as written. A
// relative path comes back only cleaned.
QString PathResolved(const QString& path);
// Whether `path` lies below the folder `root` (the folder itself is not below it), compared
// without case as written, else once the links of both are followed (PathResolved): a folder
// reached through a link is the folder. `below`, when given, gets the part of the path below the
// root, "/"-separated and without a leading separator. An empty path or root is below nothing.
bool PathBelow(const QString& path, const QString& root, QString* below = nullptr);

// True when a file name matches a pattern of "*" and "?" without regard to case, the way the
// catalogue's configurations expect: "*.*" matches every name, "A*.*" also names without a dot.
bool WildcardMatch(const QString& name, const QString& pattern);

// --- Files and folders -------------------------------------------------------------------------

// FileTest results.
inline constexpr qint32 FileFound = 0;
inline constexpr qint32 FileMissing = 2;
inline constexpr qint32 FileDenied = 5;  // a folder on the way may not be searched
inline constexpr qint32 FileBadName = 13;
// FileTest attribute bits.
inline constexpr qint32 AttrReadOnly = 0x01;
inline constexpr qint32 AttrHidden = 0x02;  // a name beginning with "."
inline constexpr qint32 AttrDirectory = 0x10;
inline constexpr qint32 AttrArchive = 0x20;  // any other file

// 0 when the file or folder exists (its attribute bits go to `attributes`), 2 when it does not,
// 13 when the name cannot be a file's (empty, NUL, wildcards, too long), 5 when access to it is
// denied, another errno value otherwise. It never changes the pending error.
[[nodiscard]] qint32 FileTest(const QString& path, qint32* attributes = nullptr);

// Why a file named in a setting cannot be read, by one rule for every program that reads one
// (links followed); the callers word it in their own language. It never changes the pending error.
enum class ReadFault {
    None,       // a file that can be read
    Missing,    // nothing is there
    Folder,     // a folder is there
    NotAFile,   // something else is there: a device, a pipe, a socket
    Unreadable  // a file its reader may not read
};
[[nodiscard]] ReadFault FileReadFault(const QString& path);

// Whether `name` is a plain file name: one name, without a folder part, not "." or "..", and
// without control characters or ":" (a name every system the catalogue runs on takes).
[[nodiscard]] bool IsPlainFileName(const QString& name);

// Deletes a file, or the files of one folder whose names match the wildcards of the path's name
// part ("*" and "?"; the folder part is taken literally). Folders are never deleted nor entered,
// and a symbolic link is removed itself. It goes on past a file that cannot be deleted and is
// true when one is left; a missing file is no failure. It never changes the pending error: it
// runs in clean-ups after failures.
[[nodiscard]] bool FileDelete(const QString& path);

// Whether `path` names a file inside `folder` (or below it) once links are resolved, the file
// itself too: a link at the file that leads outside, or nowhere, is outside. The part of the
// name that does not exist yet counts as inside when the part that exists is. A name with
// wildcards, a relative name and a name with a "." or ".." step are never inside.
[[nodiscard]] bool InsideFolder(const QString& path, const QString& folder);
// The full name that `name` gives inside `folder` (a relative name is taken in the folder), or
// "" when it is not inside it (InsideFolder).
[[nodiscard]] QString PathInFolder(const QString& name, const QString& folder);

// Deletes the one file `path` names when it lies inside `folder` (InsideFolder), for names that
// others may have set: any other name (a pattern, a file elsewhere) is left alone. It never
// changes the pending error.
void FileDeleteInside(const QString& path, const QString& folder);

// Writes the file `path` anew: what `fill` writes to the device (unbuffered) goes to a fresh
// file in the same folder, which then takes the name by a rename, so that an old file, or a
// link of that name, is replaced whole and never written through, and a reader never sees half
// a file. The new file gets `mode` and, when `modified` is valid, that modification time. `fill`
// returns true on failure (its reason its own to record); then nothing changes. True on
// failure; the error is pushed when the failure was not fill's.
[[nodiscard]] bool FileWriteReplacing(const QString& path,
                                      const std::function<bool(QIODevice& file)>& fill,
                                      qint32 mode = 0644, const QDateTime& modified = {});

// Writes a copy of the file `source` as the file `target`, through FileWriteReplacing (a link at
// `target` is replaced, never written through). True on failure, with the reason pushed.
[[nodiscard]] bool FileCopyReplacing(const QString& source, const QString& target,
                                     qint32 mode = 0644);

// Opens the file `path` into `file` for appending (unbuffered, so that each write goes out
// whole), creating it with `mode` when missing. A link at the name, or anything but a plain
// file, is refused, never written through: logs lie in folders that others may reach. True on
// failure; it leaves the pending error alone, since logs are written while errors are told.
[[nodiscard]] bool FileAppendOpen(const QString& path, QFile& file, qint32 mode = 0644);

// One file of a group that FilesWriteReplacing writes: its name, what goes in it, its mode.
struct FileToWrite {
    QString path;
    std::function<bool(QIODevice& file)> fill;  // true on failure, as FileWriteReplacing's
    qint32 mode = 0644;
};

// Writes the files of `files` as FileWriteReplacing does, and together: every new file is
// written in full first, and only then do they take their names; when one cannot, those that
// took theirs get their old files back (or go, when there was none). A reader thus finds all the
// old files or all the new ones, unless the machine stops between two renames. True on failure,
// the error pushed when the failure was not a fill's; then nothing changes.
[[nodiscard]] bool FilesWriteReplacing(const std::vector<FileToWrite>& files);

// Creates a folder and its missing parents; an existing folder is no failure.
[[nodiscard]] bool MakeDirectory(const QString& path);
// Removes an empty folder, never its contents. It never changes the pending error.
[[nodiscard]] bool RemoveDirectory(const QString& path);

// Copies the files of `sourceFolder` matching `pattern` ("" means every file) into
// `targetFolder`. Options, each 0 or not: `subfolders` copies matching files of subfolders into
// the same subfolders of the target; `overwrite` replaces existing files (else an existing one
// is a failure and stays); `createTarget` creates a missing target folder. Each file is written
// whole under a new name and then renamed, so a reader never sees half a file. A pattern without
// wildcards that matches no file is a failure. It goes on past a failed file and is true when one
// failed.
[[nodiscard]] bool CopyFiles(const QString& sourceFolder, const QString& targetFolder,
                             const QString& pattern, qint32 subfolders, qint32 overwrite,
                             qint32 createTarget);

// UnpackFiles modes.
inline constexpr qint32 UnpackOverwrite = 1;     // replace existing files (else a failure)
inline constexpr qint32 UnpackCreateFolder = 2;  // create a missing target folder

// Writes the files of a packed file (docs/formats.md, "Packed files") into the target folder,
// subfolders included. Every entry is checked before anything is written: a damaged file, or a
// name that would land outside the target folder, refuses the whole packed file.
[[nodiscard]] bool UnpackFiles(const QString& packedFile, const QString& targetFolder, qint32 mode);
// Packs every file under a folder (symbolic links left out) into a new packed file.
[[nodiscard]] bool PackFiles(const QString& sourceFolder, const QString& packedFile);

// Creates a new empty file in `folder` (empty: the program's temp folder) and returns its name:
// the folder, "#QTF" unless the prefix begins with it, the prefix, a number in upper-case
// hexadecimal from the millisecond tick and `ending` (a "." is put in front when it lacks one).
// The file is created exclusively, so a name is never handed out twice, also in the same
// millisecond or by two processes. "" (with the pending error) when no file can be created.
[[nodiscard]] QString TempFileName(const QString& folder, const QString& prefix,
                                   const QString& ending);

// --- Volumes ------------------------------------------------------------------------------------

struct VolumeDetails {
    QString rootPath;  // where the volume is mounted
    QString label;
    QString fileSystem;
    QString device;
};

// The volume that holds `drive` (a mount point or any path on it).
[[nodiscard]] bool VolumeInfo(const QString& drive, VolumeDetails& details);
// The mount points of the ready volumes.
[[nodiscard]] bool DriveList(QStringList& drives);

}  // namespace KxRtxOle::Utility
