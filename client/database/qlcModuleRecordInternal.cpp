/*
 * Takes the record-set procedures from their context to the session, the database and the field
 * definitions, testing each pointer before following it. Once ResolveDatabase has returned false,
 * a caller may use both the database and the context's Registry without a further test.
 */
#include "client/database/qlcModuleRecordInternal.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcContext.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace qlcModule {

bool NoSession(const QString& source) {
    return CatalogErrors::Fail(
        source, 20000, QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
}

bool ResolveDatabase(const qlcContext& context, const QString& source, const QString& dbName,
                     KxRegSvr::Database*& database) {
    database = nullptr;
    if (context.Registry == nullptr)
        return NoSession(source);
    database = DatabaseOf(*context.Registry, dbName, source);
    return database == nullptr;
}

QString MessageText(const qlcContext& context, qint32 number, const QString& argument) {
    if (context.Registry == nullptr)
        return QStringLiteral("Error %1").arg(number);
    return context.Registry->MessageText(number, argument);
}

// The table definition's Table is the key into Indexes, so tables naming the same index share its
// fields. The pointer leads into the database's own objects and is not the caller's to delete.
const KxRegSvr::FieldDefs* TableFieldDefs(const KxRegSvr::Database& database,
                                          const QString& tableName) {
    const auto* table = database.Tables.Item(tableName);
    if (table == nullptr || !*table)
        return nullptr;
    const auto* index = database.Indexes.Item((*table)->Table);
    if (index == nullptr || !*index)
        return nullptr;
    return &(*index)->Fields;
}

}  // namespace qlcModule
