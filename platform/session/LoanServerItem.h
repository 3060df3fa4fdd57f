#pragma once

#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// What the registry's loan-server collection holds: the loans code derives its server class
// from this, so that the registry can keep and release servers without knowing them.
class LoanServerItem {
public:
    virtual ~LoanServerItem() = default;
};

// Keyed by database name; several keys may hold the same server.
using LoanServerItems = KxRtxOle::Collection<std::shared_ptr<LoanServerItem>>;

}  // namespace KxRegSvr
