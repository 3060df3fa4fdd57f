#pragma once

#include <QString>

struct qlcContext;

namespace KxRegSvr {
class Database;
class Registry;
}  // namespace KxRegSvr

// What the browse procedures share among their source files.
namespace qlcModule::BrowseDetail {

// Raises `number` with `text` and records it under `source`; true.
bool Fail(const QString& source, qint32 number, const QString& text);
// Records the pending error of a library call under `source`; true.
bool FailLibrary(const QString& source);
// Records that a callee failed and recorded why; true.
bool PassOn(const QString& source);

// The session of the context; null (error recorded under `source`) when there is none.
KxRegSvr::Registry* SessionOf(const qlcContext& context, const QString& source);
// The database `dbName` ("" = the current one); null (error 20016 recorded) when missing.
KxRegSvr::Database* DatabaseOf(KxRegSvr::Registry& registry, const QString& dbName,
                               const QString& source);
// Whether the remote retrieval server serves `database`.
bool IsRemote(const KxRegSvr::Registry& registry, const KxRegSvr::Database& database);
// The session's text of error `number`, with `argument` when given.
QString MessageText(const KxRegSvr::Registry& registry, qint32 number,
                    const QString& argument = {});
// A new empty temporary file with the ending ".TMP" in the context's temp folder; "" (error
// recorded under `source`) when none can be made.
QString NewTempName(const qlcContext& context, const QString& source);

}  // namespace qlcModule::BrowseDetail
