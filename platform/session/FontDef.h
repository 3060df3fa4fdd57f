#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// A font description of the configuration. Views turn it into a QFont; the session library
// links no GUI module. An empty Name means "leave the font as it is".
class FontDef final {
public:
    QString Name;
    double Size = 0;  // points; 0 = leave as it is
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QString Language;  // in a per-language font list; "" = any language

    bool IsSet() const { return !Name.isEmpty() || Size > 0; }
};

using FontList = KxRtxOle::Collection<std::shared_ptr<FontDef>>;

}  // namespace KxRegSvr
