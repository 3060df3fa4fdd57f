#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The pictures of the combo-box control's two buttons: a 15-pixel-wide image of the button's
// height with its glyph (a triangle for the drop button, three dots for the browse button)
// centred upright at the left edge, in a raised frame (normal, disabled) or a flat dark grey
// one with the glyph a pixel lower and to the right (pressed).
namespace ComboPainter {

inline constexpr qint32 kButtonWidth = 15;  // pixels: 225 twips
inline constexpr qint32 kGlyphSize = 15;
inline constexpr qint32 kDrop = 0;
inline constexpr qint32 kBrowse = 1;
inline constexpr qint32 kNormal = 0;
inline constexpr qint32 kPressed = 1;
inline constexpr qint32 kDisabled = 2;

// Glyph `1000 + 3 × Index + State` on its light grey ground; a null image for any other.
QImage Glyph(qint32 Index, qint32 State);

// Paints button `Index` (0 drop, 1 browse) in `State` (0 normal, 1 pressed, 2 disabled) for a
// control `Height` pixels high on a canvas of `Face`, the button-face colour, into `Out`.
// Returns true, leaving `Out` as it was, when the index, the state or the height is out of range.
[[nodiscard]] bool PaintButton(qint32 Index, qint32 State, qint32 Height, const QColor& Face,
                               QImage& Out);

// The vertical offset of the glyph on a canvas `Height` pixels high: centred, never above 0.
qint32 GlyphTop(qint32 Height);

}  // namespace ComboPainter
