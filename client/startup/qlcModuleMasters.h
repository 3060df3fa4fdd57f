#pragma once

#include <QtGlobal>

#include "platform/session/BrowseDef.h"
#include "platform/session/TableDef.h"

namespace KxRegSvr {
class Registry;
}

// Master definitions: a browse or record-table definition that names a "TOOLBAR" master takes
// over the master's toolbar, keeping its own settings for the commands it defines itself.
namespace qlcModule {

// Resolves the toolbar master of every browse and then every record-table definition of each
// database of the session, in collection order. True when one could not be resolved (its error
// recorded).
[[nodiscard]] bool ResolveMasters(KxRegSvr::Registry& registry);

// Resolves the definition at `index` (from 1) of `definitions`: without a "TOOLBAR" master
// nothing changes; with one, its toolbar becomes the master's codes in the master's order, each
// command copied from the definition's own first command of that code when it has one, else
// from the master's, and it takes the master's tool alignment. True on failure (recorded as
// "qlcModule.ResolveMasterToolbar"), for example a master the collection lacks; the
// definition's toolbar is then empty.
[[nodiscard]] bool ResolveMasterToolbar(KxRegSvr::BrowseDefs& definitions, qint32 index);
[[nodiscard]] bool ResolveMasterToolbar(KxRegSvr::TableDefs& definitions, qint32 index);

}  // namespace qlcModule
