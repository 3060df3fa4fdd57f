/*
 * Builds the button pictures in memory. Glyph expands a table of pixel runs into a square image,
 * GlyphTop says how far down it goes, and PaintButton lays it on a canvas and draws the frame
 * last. That order matters: the glyph is as wide as the button, so its grey ground would cover the
 * frame's sides.
 */
#include "combobox/ComboPainter.h"

#include <QPainter>
#include <array>

namespace {

const QColor kLightGrey(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kDarkGrey(128, 128, 128);
constexpr qint32 kMaxHeight = 4096;

// Both ends are inclusive: {5, 4, 10} inks seven pixels of row 5.
struct Run final {
    qint32 row, first, last;
};

// The triangle of the drop button and the dots of the browse button, unshifted.
constexpr std::array<Run, 4> kTriangle{{{5, 4, 10}, {6, 5, 9}, {7, 6, 8}, {8, 7, 7}}};
constexpr std::array<Run, 6> kDots{
    {{8, 3, 4}, {8, 6, 7}, {8, 9, 10}, {9, 3, 4}, {9, 6, 7}, {9, 9, 10}}};

}  // namespace

namespace ComboPainter {

QImage Glyph(qint32 Index, qint32 State) {
    if ((Index != kDrop && Index != kBrowse) || State < kNormal || State > kDisabled)
        return {};
    QImage glyph(kGlyphSize, kGlyphSize, QImage::Format_RGB32);
    glyph.fill(kLightGrey);
    const qint32 shift = State == kPressed ? 1 : 0;
    const QRgb ink = (State == kDisabled ? kDarkGrey : kBlack).rgb();
    const auto draw = [&](const auto& runs) {
        for (const Run& r : runs)
            for (qint32 x = r.first; x <= r.last; ++x)
                glyph.setPixel(x + shift, r.row + shift, ink);
    };
    if (Index == kDrop)
        draw(kTriangle);
    else
        draw(kDots);
    return glyph;
}

// An odd remainder leaves the extra row below: height 20 gives 2, with 3 rows under the glyph.
// Height 10 gives 0, and the glyph is cut at the bottom.
qint32 GlyphTop(qint32 Height) {
    return Height > kGlyphSize ? (Height - kGlyphSize) / 2 : 0;
}

bool PaintButton(qint32 Index, qint32 State, qint32 Height, const QColor& Face, QImage& Out) {
    const QImage glyph = Glyph(Index, State);
    if (glyph.isNull() || Height < 1 || Height > kMaxHeight)
        return true;
    // The whole picture is made apart and handed over finished.
    QImage canvas(kButtonWidth, Height, QImage::Format_RGB32);
    canvas.fill(Face);
    const qint32 w = kButtonWidth;
    const qint32 h = Height;
    {
        // The painter lives in its own block so that painting has ended before the canvas is
        // handed over.
        QPainter p(&canvas);
        p.drawImage(0, GlyphTop(h), glyph);
        const auto line = [&p](const QColor& c, qint32 x1, qint32 y1, qint32 x2, qint32 y2) {
            p.setPen(c);
            p.drawLine(x1, y1, x2, y2);
        };
        if (State == kPressed) {
            p.setPen(kDarkGrey);
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, w - 1, h - 1);
        } else {
            // The order decides the shared corners: the black lines overwrite the ends of the
            // light ones. Ends at w or h lie outside the canvas and are clipped.
            line(kLightGrey, 0, 0, w, 0);
            line(kLightGrey, 0, 0, 0, h);
            line(kWhite, 1, 1, w, 1);
            line(kWhite, 1, 1, 1, h);
            line(kBlack, w - 1, 0, w - 1, h);
            line(kBlack, 0, h - 1, w, h - 1);
            line(kDarkGrey, 1, h - 2, w - 2, h - 2);
            line(kDarkGrey, w - 2, 1, w - 2, h - 1);
        }
    }
    Out = canvas;
    return false;
}

}  // namespace ComboPainter
