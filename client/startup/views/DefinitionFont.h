#pragma once

#include <QFont>

namespace KxRegSvr {
class FontDef;
}

// The fonts of the configuration's definitions on Qt widgets.
namespace DefinitionFont {

// `base` with what the definition sets (face, size, bold, italic, underline).
QFont Applied(const QFont& base, const KxRegSvr::FontDef& font);

}  // namespace DefinitionFont
