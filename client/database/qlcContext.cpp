#include "client/database/qlcContext.h"

#include "client/database/CatalogErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"

namespace qlcModule {

KxRegSvr::Database* DatabaseOf(KxRegSvr::Registry& registry, const QString& dbName,
                               const QString& source) {
    const QString name = dbName.isEmpty() ? registry.CurrentDatabaseName() : dbName;
    const auto* found = registry.Databases().Find(name);
    if (found == nullptr || !*found) {
        CatalogErrors::Fail(source, 20016, registry.MessageText(20016, name));
        return nullptr;
    }
    return found->get();
}

QString NewTempName(const qlcContext& context, const QString& source) {
    if (context.TempDir.isEmpty()) {
        CatalogErrors::Fail(source, 76,
                            QStringLiteral("No temp folder is set for the temporary files."));
        return {};
    }
    const QString name =
        KxRtxOle::Utility::TempFileName(context.TempDir, {}, QStringLiteral(".TMP"));
    if (name.isEmpty())
        CatalogErrors::FailLibrary(source);
    return name;
}

}  // namespace qlcModule
