#pragma once

#include <QString>

class QObject;

namespace KxRegSvr {
class FontDef;
}

// The picture the browse list draws its rows into, in pixels from its top left corner. What is
// drawn stays until it is drawn over, cleared or scrolled away. The view draws into a backing
// image; tests use a fake that keeps the printed text by row.
class RowPicPort {
public:
    virtual ~RowPicPort() = default;

    // The icon strip: six icons one below the other, each kIconWidth by kIconHeight pixels.
    static constexpr qint32 kIconWidth = 18;
    static constexpr qint32 kIconHeight = 16;
    // Strip positions (y) of the icons.
    static constexpr qint32 kIconChecked = 0;
    static constexpr qint32 kIconUnchecked = 16;
    static constexpr qint32 kIconFold = 32;
    static constexpr qint32 kIconCursor = 48;
    static constexpr qint32 kIconCursorFirst = 64;
    static constexpr qint32 kIconCursorLast = 80;

    // Style bits of printed text (a style code's character toggles them).
    static constexpr qint32 kItalic = 1;
    static constexpr qint32 kBold = 2;
    static constexpr qint32 kStrike = 4;
    static constexpr qint32 kUnderline = 8;

    virtual qint32 InnerWidth() const = 0;
    virtual qint32 InnerHeight() const = 0;
    // Makes the picture `height` pixels high (the layout trims it to whole rows).
    virtual void SetInnerHeight(qint32 height) = 0;

    // The list's font: the definition's face (an empty name keeps the face) at `points`.
    virtual void SetFont(const KxRegSvr::FontDef& font) = 0;
    virtual void SetFontSize(float points) = 0;
    virtual float FontSize() const = 0;
    // Width and height of the letter "A" in the font (style bits off).
    virtual void TextCell(qint16& width, qint16& height) const = 0;
    // The style later prints use; it stays until set again.
    virtual void SetStyle(qint32 style) = 0;
    // Prints `text` with its top at (x, y); returns the x where the text ends.
    virtual qint32 Print(qint32 x, qint32 y, const QString& text) = 0;

    // The rows from `top`, `height` pixels high, show one item of the list (a record wrapped
    // onto several rows): a screen reader reads them as one.
    virtual void ItemAt(qint32 top, qint32 height) {
        (void)top;
        (void)height;
    }

    // The whole picture in the back colour.
    virtual void Clear() = 0;
    // A rectangle in the back colour.
    virtual void FillBack(qint32 x, qint32 y, qint32 width, qint32 height) = 0;
    // Copies the strip's icon at `stripY` to (x, y).
    virtual void CopyIcon(qint32 stripY, qint32 x, qint32 y) = 0;
    // Moves every pixel `dy` pixels down (up when negative); what is uncovered is left as it was.
    virtual void ScrollPixels(qint32 dy) = 0;

    // The mouse pointer over the picture (0 the arrow, else a pointer id of MainFrmBrowse) and
    // its tool tip ("" none).
    virtual void SetPointer(qint32 id) { (void)id; }
    virtual void SetToolTip(const QString& text) { (void)text; }

    virtual void SetVisible(bool visible) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetFocus() = 0;
    // The widget behind the picture, remembered as the control the focus goes back to after a
    // dialog; null when there is none (the picture then only takes the focus).
    virtual QObject* FocusControl() { return nullptr; }
};
