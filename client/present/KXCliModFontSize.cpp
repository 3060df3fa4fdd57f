#include "client/present/KXCliModFontSize.h"

#include <array>

namespace KXCliMod {

namespace {

// Point sizes of levels 1 to 4; level 0 (and anything else) is the smallest.
constexpr float kLevel0 = 8.0F;
constexpr std::array<float, 4> kLevels{9.0F, 10.0F, 12.0F, 14.0F};

}  // namespace

float HtmlRangeToFontSize(qint32 Level) {
    if (Level < 1 || Level > static_cast<qint32>(kLevels.size()))
        return kLevel0;
    return kLevels[static_cast<size_t>(Level - 1)];
}

qint32 FontSizeToHtmlRange(float PointSize) {
    qint32 level = 0;
    for (const float threshold : kLevels) {
        if (!(PointSize >= threshold))
            break;
        ++level;
    }
    return level;
}

}  // namespace KXCliMod
