/*
 * Overrides a copy of the base font; an empty name or a size not above zero keeps the base's.
 */
#include "client/startup/views/DefinitionFont.h"

#include "platform/session/FontDef.h"

namespace DefinitionFont {

QFont Applied(const QFont& base, const KxRegSvr::FontDef& font) {
    QFont applied = base;
    if (!font.Name.isEmpty())
        applied.setFamily(font.Name);
    if (font.Size > 0)
        applied.setPointSizeF(font.Size);
    // The styles go together: once the definition is set, a false Bold also clears the base's
    // bold.
    if (font.IsSet()) {
        applied.setBold(font.Bold);
        applied.setItalic(font.Italic);
        applied.setUnderline(font.Underline);
    }
    return applied;
}

}  // namespace DefinitionFont
