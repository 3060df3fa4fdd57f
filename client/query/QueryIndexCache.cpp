#include "client/query/QueryIndexCache.h"

#include <sys/stat.h>
#include <QFile>

#include "client/database/LocalIndexReader.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

QueryIndexCache::QueryIndexCache() = default;
QueryIndexCache::~QueryIndexCache() = default;

// One stat call: it runs for every search, where QFileInfo would make several.
QueryIndexCache::FileStamp QueryIndexCache::stamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {static_cast<qint64>(info.st_size),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<qint64>(info.st_ino)};
}

std::shared_ptr<qlcBrowse> QueryIndexCache::Browse(const qlcContext& context,
                                                   const QString& browseName,
                                                   const QString& dbName) {
    KxRegSvr::Registry* registry = context.Registry;
    const QString db =
        (dbName.isEmpty() && registry ? registry->CurrentDatabaseName() : dbName).toCaseFolded();
    const QString name = browseName.toCaseFolded();
    KxRegSvr::Database* database = nullptr;
    if (registry != nullptr && registry->Databases().Exists(db))
        database = registry->Databases().Item(db)->get();
    const std::shared_ptr<KxRegSvr::BrowseDef>* definition =
        database != nullptr && database->Browses.Exists(name) ? database->Browses.Item(name)
                                                              : nullptr;

    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->db != db || it->name != name)
            continue;
        const LocalIndexReader& files = it->browse->Local();
        if (definition != nullptr && *definition == it->definition && files.IsOpen() &&
            stamp(files.IndexName()) == it->index && stamp(files.ListName()) == it->list) {
            return it->browse;
        }
        entries_.erase(it);
        break;
    }

    auto browse = std::make_shared<qlcBrowse>();
    if (qlcModule::BrowseOpen(context, browseName, 0, *browse, {}, dbName, {}) != 0)
        return nullptr;
    const LocalIndexReader& files = browse->Local();
    entries_.push_back(
        {db, name, browse->BrowseRef, stamp(files.IndexName()), stamp(files.ListName()), browse});
    return browse;
}

void QueryIndexCache::Clear() {
    entries_.clear();
}
