#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// A filter: a database's filter definition (keyed by Name in `Database::Filters`) or an entry
// of a browse's filter list (Name and Flags only).
class FilterDef final {
public:
    QString Name;
    // The set file; absolute once loaded. A name beginning with "#" is a temporary set of the
    // program and stays as written.
    QString FileName;
    // The set files separated by ";" (FileName alone unless the registry lists several).
    QString Expression;
    // bit 1: applied at opening (not offered); bit 4: union (else intersection); bit 0x10: keep
    // the state before filtering
    qint32 Flags = 0;
};

using FilterDefs = KxRtxOle::Collection<std::shared_ptr<FilterDef>>;

}  // namespace KxRegSvr
