#pragma once

#include <QString>

#include "client/database/CatalogErrors.h"

#include "platform/session/FieldDef.h"

struct qlcContext;

namespace KxRegSvr {
class Database;
}

// Helpers that the record-set procedures share; not for other modules.
namespace qlcModule {

// Records error 20000 "No session is open." under `source`; true.
bool NoSession(const QString& source);
using CatalogErrors::FailLibrary;
// The database named `dbName`, or the current one for ""; true (recorded) when there is none.
[[nodiscard]] bool ResolveDatabase(const qlcContext& context, const QString& source,
                                   const QString& dbName, KxRegSvr::Database*& database);
// The session's text of message `number`; a plain "Error n" without a session.
QString MessageText(const qlcContext& context, qint32 number, const QString& argument = {});
// The field definitions of record table `tableName`: those of the index definition that its
// table definition names; null (reason pending, nothing recorded) when either is missing.
const KxRegSvr::FieldDefs* TableFieldDefs(const KxRegSvr::Database& database,
                                          const QString& tableName);

}  // namespace qlcModule
