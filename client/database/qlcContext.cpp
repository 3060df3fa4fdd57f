/*
 * Finds a session's databases, builds the paths of their files and makes temporary files.
 * NewTempName relies on TempNameIn, which raises an error without recording it, and then records
 * it under the caller's source.
 */
#include "client/database/qlcContext.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"

namespace qlcModule {

KxRegSvr::Database* DatabaseOf(KxRegSvr::Registry& registry, const QString& dbName,
                               const QString& source, KxRtxOle::CollectionHint* hint) {
    const QString& name = dbName.isEmpty() ? registry.CurrentDatabaseName() : dbName;
    const auto* found =
        hint != nullptr ? registry.Databases().Find(name, *hint) : registry.Databases().Find(name);
    // An entry that holds a null pointer counts as missing, just like no entry.
    if (found == nullptr || !*found) {
        CatalogErrors::Fail(source, 20016, registry.MessageText(20016, name));
        return nullptr;
    }
    // The registry stays the owner; the pointer is good only while the registry keeps this
    // database.
    return found->get();
}

QString DatabaseFilePath(const KxRegSvr::Database& database, const QString& name) {
    // With folder D:\cat, prefix ab and name _I.x the result is D:\cat\ab_I.x.
    return KxRtxOle::Utility::AddBackslash(database.Folder) + database.FilePrefix + name;
}

QString NewTempName(const qlcContext& context, const QString& source) {
    const QString name = TempNameIn(context.TempDir, QStringLiteral(".TMP"), source);
    if (name.isEmpty())
        DvRtxExtra::ErrorRecord(source);
    return name;
}

QString TempNameIn(const QString& folder, const QString& extension, const QString& source) {
    if (folder.isEmpty()) {
        Err::Raise(kErrPathNotFound, source,
                   QCoreApplication::translate(
                       "qlcContext", "Non è impostata una cartella per i file temporanei."));
        return {};
    }
    const QString name = KxRtxOle::Utility::TempFileName(folder, {}, extension);
    // An empty name is the failure sign here; the library's last error is raised before the empty
    // name goes back.
    if (name.isEmpty())
        KxRtxOle::Utility::RaiseLastError();
    return name;
}

}  // namespace qlcModule
