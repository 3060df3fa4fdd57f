#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/RefItem.h"

namespace KxRegSvr {

// A named list of sort tables (`Database::SortDefs`); a browse names one by its SortName.
class SortDef final {
public:
    QString Name;
    RefList Sort;  // each item's Text is a sort table's name
};

using SortDefs = KxRtxOle::Collection<std::shared_ptr<SortDef>>;

}  // namespace KxRegSvr
