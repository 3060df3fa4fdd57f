#pragma once

#include <QString>

#include "client/database/CatalogErrors.h"

struct qlcContext;

namespace KxRegSvr {
class Database;
class Registry;
}  // namespace KxRegSvr

// What the browse procedures share among their source files.
namespace qlcModule::BrowseDetail {

using CatalogErrors::Fail;
using CatalogErrors::FailLibrary;
using CatalogErrors::PassOn;

// BrowseKeyLoad's name in the error trail; KeyOrder loads keys on its behalf.
inline const QString kBrowseKeyLoad = QStringLiteral("qlcModule.BrowseKeyLoad");

// The session of the context; null (error recorded under `source`) when there is none.
KxRegSvr::Registry* SessionOf(const qlcContext& context, const QString& source);
// Whether the remote retrieval server serves `database`.
bool IsRemote(const KxRegSvr::Registry& registry, const KxRegSvr::Database& database);
// The session's text of error `number`, with `argument` when given.
QString MessageText(const KxRegSvr::Registry& registry, qint32 number,
                    const QString& argument = {});

}  // namespace qlcModule::BrowseDetail
