#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// A reference by name: an entry of an index's `Sort` list (a sort table's name), of a sort
// definition's `Sort`, or of a definition's `Masters` (keyed by master kind, "TOOLBAR").
class RefItem final {
public:
    QString Text;
};

using RefList = KxRtxOle::Collection<std::shared_ptr<RefItem>>;

}  // namespace KxRegSvr
