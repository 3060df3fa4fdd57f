#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// A library of the loan network, keyed by its library code in `Registry::Libraries`.
class LibraryDef final {
public:
    QString Code;
    QString Name;
    qint32 Flags = 0;  // bit 4: copies without links; bit 8: skipped in availability groups
};

using LibraryDefs = KxRtxOle::Collection<std::shared_ptr<LibraryDef>>;

}  // namespace KxRegSvr
