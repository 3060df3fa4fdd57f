#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// A library of the loan network, keyed by its library code in `Registry::Libraries`.
class LibraryDef final {
public:
    QString Code;
    QString Name;      // in the registry's first language
    Captions Names;    // by language, when the registry gives one per language
    qint32 Flags = 0;  // bit 4: copies without links; bit 8: skipped in availability groups
};

using LibraryDefs = KxRtxOle::Collection<std::shared_ptr<LibraryDef>>;

}  // namespace KxRegSvr
