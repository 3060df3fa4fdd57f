#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace KxRegSvr {
class Database;
class Registry;
}  // namespace KxRegSvr
class qlcRecord;
namespace KxRtxOle {
struct CollectionHint;
}  // namespace KxRtxOle

// The program-wide values that the catalogue procedures need, handed in by the caller so that
// the database library knows nothing of the start-up: the session and the temp folder.
struct qlcContext final {
    KxRegSvr::Registry* Registry = nullptr;  // the session; not owned
    QString TempDir;                         // where the program's temporary files go
    // Replaces the path of a remote database's filter file by that of its current local copy;
    // true on failure (recorded). None: such a filter cannot be loaded.
    std::function<bool(QString& path)> FilterDownLoad;
    // Replaces the path of a remote database's file (a record template) by that of a new local
    // temporary copy; true on failure (recorded). None: such a file cannot be fetched.
    std::function<bool(QString& path)> DownLoadFile;
    // Shows the screen's mouse pointer (0 default, 11 hourglass) and returns the previous one.
    // None: the pointer is left alone.
    std::function<qint32(qint32 pointer)> ScreenPointer;
    // Record presentation's choice of a record set's display format (qlcModule::RecordFormatSet):
    // sets Record.Format and writes a chosen default into RecFormat; true on failure (recorded).
    // None: no record set can be opened.
    std::function<bool(const qlcContext& context, qlcRecord& Record, qint32& RecFormat,
                       qint32 OutputType, const QString& DbName)>
        RecordFormatSet;
    // Record presentation's page writer (qlcModule::RecordShow): writes the current record of
    // Record as its record page; true on failure (recorded). None: no record page is written.
    std::function<bool(qlcRecord& Record, qint32 Flags, QString* FileName, qint32& RecFormat,
                       const QString& DbName, QString& FrameFile)>
        RecordShow;
    // The value of configuration patch `name` (the start-up's Patches); nullopt when the
    // configuration has none. None: no patch is in force.
    std::function<std::optional<QString>(const QString& name)> Patch;
};

namespace qlcModule {

// The database `dbName` of the session ("" = the current one); null (error 20016 recorded
// under `source`) when it has none of that name.
// With `hint`, a caller that asks for the same database again and again finds it without a hash.
KxRegSvr::Database* DatabaseOf(KxRegSvr::Registry& registry, const QString& dbName,
                               const QString& source, KxRtxOle::CollectionHint* hint = nullptr);

// The path of the database's file `name` without its ending: the database's folder, its file
// prefix, then `name` (a record table's code, or "_I." and an index's code).
QString DatabaseFilePath(const KxRegSvr::Database& database, const QString& name);

// A new empty temporary file with the ending ".TMP" in the context's temp folder; "" (error
// recorded under `source`) when none can be made. Without a temp folder of its own the program
// makes none: the system's shared one is no place for its files.
[[nodiscard]] QString NewTempName(const qlcContext& context, const QString& source);

// A new empty temporary file with the ending `extension` in `folder`; "" with the error raised
// under `source` but not recorded when none can be made, or when no folder is given: the
// system's shared temp folder is no place for the program's files (others could read them or
// plant a name there first).
[[nodiscard]] QString TempNameIn(const QString& folder, const QString& extension,
                                 const QString& source);

}  // namespace qlcModule
