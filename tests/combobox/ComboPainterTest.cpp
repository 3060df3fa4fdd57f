// The button pictures of the combo-box control, pixel by pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "combobox/ComboPainter.h"

namespace {

using namespace ComboPainter;

// Three unequal channels, so the face cannot pass for one of the greys, white or black, and
// swapped red and blue would show.
const QColor kFace(10, 20, 30);
const QRgb kGrey = 0xC0C0C0;
const QRgb kWhiteInk = 0xFFFFFF;
const QRgb kBlackInk = 0x000000;
const QRgb kDark = 0x808080;

// The mask drops the alpha byte that QImage::pixel returns, so an opaque 0xFFC0C0C0 compares equal
// to kGrey.
QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xffffff;
}

// PaintButton returns true on failure, hence EXPECT_FALSE. An ASSERT cannot stand here because the
// helper returns a value, so callers that read many pixels assert the size first.
QImage Painted(qint32 index, qint32 state, qint32 height) {
    QImage out;
    EXPECT_FALSE(PaintButton(index, state, height, kFace, out));
    return out;
}

TEST(ComboPainterTest, GlyphsAreTheTablesPictures) {
    struct Case {
        qint32 index, state;
        QRgb ink;
        // A pressed glyph lies one pixel right and down: the triangle's tip at 7,8 is looked for
        // at 8,9.
        int shift;
        std::vector<std::pair<int, int>> inked;  // column, row before the shift
        std::vector<std::pair<int, int>> ground;
    };
    // The outline narrows by one column a side with each row, from columns 4 and 10 in row 5 to
    // the tip at column 7 in row 8.
    const std::vector<std::pair<int, int>> triangle{{4, 5}, {10, 5}, {5, 6}, {9, 6},
                                                    {6, 7}, {8, 7},  {7, 8}};
    // Points just past the outline, so a triangle drawn too wide or too long fails as well.
    const std::vector<std::pair<int, int>> notTriangle{{3, 5}, {11, 5}, {4, 6}, {7, 9}, {6, 8}};
    // Two opposite corners of each of the three dots; the points in notDots lie in the gaps and
    // just around them.
    const std::vector<std::pair<int, int>> dots{{3, 8}, {4, 9}, {6, 8}, {7, 9}, {9, 8}, {10, 9}};
    const std::vector<std::pair<int, int>> notDots{{5, 8}, {8, 9}, {3, 7}, {3, 10}, {11, 8}};
    const Case cases[] = {
        {kDrop, kNormal, kBlackInk, 0, triangle, notTriangle},
        {kDrop, kPressed, kBlackInk, 1, triangle, notTriangle},
        {kDrop, kDisabled, kDark, 0, triangle, notTriangle},
        {kBrowse, kNormal, kBlackInk, 0, dots, notDots},
        {kBrowse, kPressed, kBlackInk, 1, dots, notDots},
        {kBrowse, kDisabled, kDark, 0, dots, notDots},
    };
    for (const Case& c : cases) {
        // Gives each pair of index and state its own number in a failure message: index 1 with
        // state 2 is 1005.
        SCOPED_TRACE(testing::Message() << "glyph " << 1000 + 3 * c.index + c.state);
        const QImage glyph = Glyph(c.index, c.state);
        ASSERT_EQ(glyph.size(), QSize(15, 15));
        for (const auto& [x, y] : c.inked)
            EXPECT_EQ(At(glyph, x + c.shift, y + c.shift), c.ink) << x << "," << y;
        for (const auto& [x, y] : c.ground)
            EXPECT_EQ(At(glyph, x + c.shift, y + c.shift), kGrey) << x << "," << y;
        EXPECT_EQ(At(glyph, 0, 0), kGrey);
    }
    // An index or state outside the table gives a null image instead of a picture.
    EXPECT_TRUE(Glyph(2, 0).isNull());
    EXPECT_TRUE(Glyph(0, 3).isNull());
}

TEST(ComboPainterTest, GlyphIsCentredUpright) {
    // Half of what the height leaves over the glyph's 15 rows, rounded down: 40 gives 25 / 2 = 12.
    // Heights below 15 give 0, not a negative row.
    const std::pair<qint32, qint32> cases[] = {{21, 3}, {15, 0}, {10, 0},
                                               {16, 0}, {17, 1}, {40, 12}};
    for (const auto& [height, top] : cases)
        EXPECT_EQ(GlyphTop(height), top) << height;
}

TEST(ComboPainterTest, RaisedFrameForNormalAndDisabled) {
    for (const qint32 state : {kNormal, kDisabled}) {
        const QImage b = Painted(kDrop, state, 21);
        ASSERT_EQ(b.size(), QSize(15, 21));
        EXPECT_EQ(At(b, 5, 0), kGrey);                           // top, light grey
        EXPECT_EQ(At(b, 0, 5), kGrey);                           // left, light grey
        EXPECT_EQ(At(b, 5, 1), kWhiteInk);                       // inner top, white
        EXPECT_EQ(At(b, 1, 5), kWhiteInk);                       // inner left, white
        EXPECT_EQ(At(b, 14, 5), kBlackInk);                      // right, black
        EXPECT_EQ(At(b, 5, 20), kBlackInk);                      // bottom, black
        EXPECT_EQ(At(b, 5, 19), kDark);                          // inner bottom, dark grey
        EXPECT_EQ(At(b, 13, 5), kDark);                          // inner right, dark grey
        // Row 2 lies inside both frame lines and above the glyph, which starts at row 3 for a
        // height of 21.
        EXPECT_EQ(At(b, 5, 2), QColor(kFace).rgb() & 0xffffff);  // the canvas above the glyph
        // The glyph, three rows down: the triangle's tip.
        EXPECT_EQ(At(b, 7, 3 + 8), state == kNormal ? kBlackInk : kDark);
    }
}

TEST(ComboPainterTest, FlatFrameWhenPressed) {
    const QImage b = Painted(kBrowse, kPressed, 21);
    EXPECT_EQ(At(b, 0, 0), kDark);
    EXPECT_EQ(At(b, 14, 20), kDark);
    EXPECT_EQ(At(b, 5, 0), kDark);
    EXPECT_EQ(At(b, 14, 10), kDark);
    // The pressed frame is a single line, so the face colour already begins at 1,1, where the
    // raised frame is white.
    EXPECT_EQ(At(b, 1, 1), QColor(kFace).rgb() & 0xffffff);
    // The dots one pixel lower and to the right: rows 9-10 of the glyph, drawn at row 3.
    EXPECT_EQ(At(b, 4, 3 + 9), kBlackInk);
    // The first dot's corner when not pressed; it must be ground again once the dots have moved.
    EXPECT_EQ(At(b, 3, 3 + 8), kGrey);
}

TEST(ComboPainterTest, LowControlsCutTheGlyph) {
    // With only 8 rows the glyph starts at row 0 and its tip, row 8, falls outside the picture.
    const QImage b = Painted(kDrop, kNormal, 8);
    ASSERT_EQ(b.size(), QSize(15, 8));
    EXPECT_EQ(At(b, 7, 5), kBlackInk);  // row 5 of the triangle, at y 0
}

TEST(ComboPainterTest, OutOfRangeFailsAndKeepsThePicture) {
    // A size that PaintButton does not make, so a failing call that replaced the picture would be
    // noticed.
    QImage out(3, 3, QImage::Format_RGB32);
    out.fill(Qt::red);
    EXPECT_TRUE(PaintButton(2, 0, 21, kFace, out));
    EXPECT_TRUE(PaintButton(0, 3, 21, kFace, out));
    EXPECT_TRUE(PaintButton(0, -1, 21, kFace, out));
    EXPECT_TRUE(PaintButton(0, 0, 0, kFace, out));
    EXPECT_EQ(out.size(), QSize(3, 3));
}

}  // namespace
