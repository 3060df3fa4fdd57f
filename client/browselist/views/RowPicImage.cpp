/*
 * Draws the rows into an image in memory and keeps beside it a record of which text stands where.
 * Callers use logical pixels, while the image holds them times the device pixel ratio: QPainter
 * converts by itself, but FillBack and ScrollPixels work on the raw pixels and convert by hand.
 * Printing, filling, scrolling and clearing update texts_ along with the image, and Lines turns
 * that record into readable items with the help of items_. fullHeight_ is the height of the whole
 * picture, height_ the part in which rows are drawn.
 */
#include "client/browselist/views/RowPicImage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#include "client/startup/views/DefinitionFont.h"
#include "platform/session/FontDef.h"

namespace {

const QColor kBack(Qt::white);

// The six icons of the strip, one below the other.
QImage DrawStrip() {
    // The check boxes stand at 0 and at one icon height; the other icons are placed by the port's
    // offsets, which CopyIcon accepts as stripY.
    const int w = RowPicPort::kIconWidth;
    const int h = RowPicPort::kIconHeight;
    QImage strip(w, 6 * h, QImage::Format_RGB32);
    strip.fill(kBack);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen frame(QColor(64, 64, 64));
    // Check boxes, ticked and empty.
    for (int i = 0; i < 2; ++i) {
        const int top = i * h;
        p.setPen(frame);
        p.setBrush(Qt::white);
        p.drawRect(3, top + 2, 11, 11);
        if (i == 0) {
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(5, top + 8, 8, top + 11);
            p.drawLine(8, top + 11, 12, top + 4);
        }
    }
    // Open folder with a curved arrow.
    {
        const int top = RowPicPort::kIconFold;
        p.setPen(frame);
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(2, top + 5, 13, 9);
        p.drawRect(2, top + 3, 5, 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 96, 0), 1));
        QPainterPath arrow;
        arrow.moveTo(6, top + 11);
        arrow.quadTo(9, top + 6, 13, top + 8);
        p.drawPath(arrow);
        p.drawLine(13, top + 8, 11, top + 6);
        p.drawLine(13, top + 8, 11, top + 10);
    }
    // Row cursor: an arrow pointing right.
    {
        const int top = RowPicPort::kIconCursor;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 64, 160));
        const QPoint points[] = {{4, top + 3}, {14, top + 8}, {4, top + 13}};
        p.drawPolygon(points, 3);
    }
    // Row cursor at the first key (arrow down) and at the last key (arrow up).
    for (int i = 0; i < 2; ++i) {
        const int top = i == 0 ? RowPicPort::kIconCursorFirst : RowPicPort::kIconCursorLast;
        p.setPen(frame);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(2, top + 1, 13, 13);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(8, top + 4, 8, top + 11);
        if (i == 0) {
            p.drawLine(5, top + 8, 8, top + 11);
            p.drawLine(11, top + 8, 8, top + 11);
        } else {
            p.drawLine(5, top + 7, 8, top + 4);
            p.drawLine(11, top + 7, 8, top + 4);
        }
    }
    return strip;
}

}  // namespace

RowPicImage::RowPicImage() : strip_(DrawStrip()) {
    font_ = QFont(QStringLiteral("Courier New"));
    font_.setPointSizeF(9.75);
    font_.setBold(true);
    styled_ = font_;
    // Gives the painters a real image to work on before the first proper size arrives.
    Resize(1, 1);
}

void RowPicImage::Resize(qint32 width, qint32 height, qreal ratio) {
    // Sizes below 1 become 1, because nothing can be painted on an empty image.
    width_ = qMax(1, width);
    fullHeight_ = qMax(1, height);
    ratio = ratio > 0 ? ratio : 1;
    // Pixels of the screen: text drawn at its size, not blown up softly when shown.
    image_ = QImage(qCeil(width_ * ratio), qCeil(fullHeight_ * ratio), QImage::Format_RGB32);
    // From here on, painters on the image take logical coordinates. A width of 101 at a ratio of
    // 1.5 has 152 pixels, rounded up so that the last column has room.
    image_.setDevicePixelRatio(ratio);
    image_.fill(kBack);
    height_ = fullHeight_;
    texts_.clear();
    items_.clear();
}

void RowPicImage::SetInnerHeight(qint32 height) {
    // What lies below the new inner height is blanked, since Print and CopyIcon are clipped to
    // that height and could not paint over it.
    height_ = qBound(0, height, fullHeight_);
    if (height_ < fullHeight_)
        FillBack(0, height_, width_, fullHeight_ - height_);
}

void RowPicImage::SetFont(const KxRegSvr::FontDef& font) {
    font_ = DefinitionFont::Applied(font_, font);
    // A new font or size drops the style in force, so SetStyle has to come after it.
    styled_ = font_;
}

void RowPicImage::SetFontSize(float points) {
    if (points > 0)
        font_.setPointSizeF(points);
    styled_ = font_;
}

void RowPicImage::TextCell(qint16& width, qint16& height) const {
    const QFontMetrics metrics(font_);
    // The width of one letter stands for all, which suits a font of fixed pitch. The plain font is
    // measured, not the styled one.
    width = static_cast<qint16>(metrics.horizontalAdvance(QStringLiteral("A")));
    height = static_cast<qint16>(metrics.height());
}

void RowPicImage::SetStyle(qint32 style) {
    // Starting from the list's font keeps styles from adding up. A style without the bold bit
    // prints light even when the list's font is bold.
    styled_ = font_;
    styled_.setItalic((style & kItalic) != 0);
    styled_.setBold((style & kBold) != 0);
    styled_.setStrikeOut((style & kStrike) != 0);
    styled_.setUnderline((style & kUnderline) != 0);
}

// `y` is the top of the line, while drawText wants the baseline, hence the ascent. The result is
// the x at which the next piece can follow.
qint32 RowPicImage::Print(qint32 x, qint32 y, const QString& text) {
    const QFontMetrics metrics(styled_);
    QPainter painter(&image_);
    painter.setClipRect(0, 0, width_, height_);
    painter.setFont(styled_);
    painter.setPen(Qt::black);
    painter.drawText(x, y + metrics.ascent(), text);
    // Text whose top is outside the inner height may still be partly drawn but is not recorded. A
    // second text at the same place replaces the first in the record.
    if (y >= 0 && y < height_ && !text.isEmpty())
        texts_[y].insert(x, text);
    return x + metrics.horizontalAdvance(text);
}

void RowPicImage::ItemAt(qint32 top, qint32 height) {
    // An item drawn anew replaces those its rows held before (the rows wrapped otherwise).
    for (auto item = items_.begin(); item != items_.end();) {
        // Items that merely touch do not overlap: one at 0 with height 16 stays when another is
        // set at 16.
        const bool overlaps = item.key() < top + height && top < item.key() + item.value();
        item = overlaps ? items_.erase(item) : std::next(item);
    }
    if (height > 0)
        items_.insert(top, height);
}

void RowPicImage::Clear() {
    image_.fill(kBack);
    texts_.clear();
    items_.clear();
}

QList<RowPicImage::Line> RowPicImage::Lines() const {
    const qint32 height = QFontMetrics(font_).height();
    QList<Line> lines;
    // The item of the last line taken (its top), to join the next line of the same item to it.
    std::optional<qint32> lastItem;
    for (auto line = texts_.cbegin(); line != texts_.cend(); ++line) {
        QStringList pieces;
        for (const QString& piece : line.value())
            pieces.append(piece.trimmed());
        // Pieces of nothing but spaces are dropped, so a line made only of them gives no entry.
        pieces.removeAll(QString());
        if (pieces.isEmpty())
            continue;
        std::optional<qint32> item;
        // Finds the last item starting at or above the line, then checks that it reaches that far.
        // With items at 0 (height 32) and 32 (height 16), the line at 16 finds 32, steps back to 0
        // and belongs there, as 16 is less than 32.
        auto holder = items_.upperBound(line.key());
        if (holder != items_.cbegin()) {
            --holder;
            if (line.key() < holder.key() + holder.value())
                item = holder.key();
        }
        // has_value is needed because two empty optionals compare equal, which would join lines
        // outside any item. With a text height of 16, lines at 0 and 16 of one item become a
        // single entry of height 16 + 16 - 0 = 32.
        if (item.has_value() && item == lastItem && !lines.isEmpty()) {
            Line& joined = lines.last();
            joined.Text += u' ' + pieces.join(u' ');
            joined.Height = line.key() + height - joined.Top;
            continue;
        }
        lines.append(Line{line.key(), height, pieces.join(u' ')});
        lastItem = item;
    }
    return lines;
}

void RowPicImage::FillBack(qint32 x, qint32 y, qint32 width, qint32 height) {
    // Clipped to the full height, not the inner one, because SetInnerHeight uses this to blank the
    // part below the rows.
    const QRect area = QRect(x, y, width, height).intersected(QRect(0, 0, width_, fullHeight_));
    if (area.isEmpty())
        return;
    // The text that began inside the area is gone with it.
    for (auto line = texts_.lowerBound(area.top());
         line != texts_.end() && line.key() <= area.bottom();) {
        QMap<qint32, QString>& pieces = line.value();
        for (auto piece = pieces.lowerBound(area.left());
             piece != pieces.end() && piece.key() <= area.right();)
            piece = pieces.erase(piece);
        // Erasing already yields the next line, so the loop has no step of its own.
        line = pieces.isEmpty() ? texts_.erase(line) : std::next(line);
    }
    // The image's own pixels: the area at the screen's ratio.
    const qreal ratio = image_.devicePixelRatio();
    // Rounded outwards, so no sliver of old pixels stays at a fractional ratio: at 1.5, the
    // logical column 1 covers pixels 1 to 2. The +1 and -1 are there because QRect's right and
    // bottom are inclusive.
    const QRect pixels =
        QRect(QPoint(qFloor(area.left() * ratio), qFloor(area.top() * ratio)),
              QPoint(qCeil((area.right() + 1) * ratio) - 1, qCeil((area.bottom() + 1) * ratio) - 1))
            .intersected(image_.rect());
    const QRgb back = kBack.rgb();
    for (int row = pixels.top(); row <= pixels.bottom(); ++row) {
        // The cast relies on the image's format, which has 32 bits to a pixel.
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
        std::fill(line + pixels.left(), line + pixels.right() + 1, back);
    }
}

void RowPicImage::CopyIcon(qint32 stripY, qint32 x, qint32 y) {
    QPainter painter(&image_);
    painter.setClipRect(0, 0, width_, height_);
    painter.drawImage(QPoint(x, y), strip_, QRect(0, stripY, kIconWidth, kIconHeight));
}

void RowPicImage::ScrollPixels(qint32 dy) {
    // A shift as large as the inner height or larger leaves everything as it is, since no row
    // would remain in the picture.
    const qint32 rows = height_ - qAbs(dy);
    if (dy == 0 || rows <= 0)
        return;
    // In the image's own rows (the screen's ratio).
    const qreal ratio = image_.devicePixelRatio();
    // A positive shift moves the rows down. At a ratio of 1.5 and an inner height of 100, a dy of
    // 16 shifts by 24 rows and moves 150 - 24 = 126. Source and target overlap, hence memmove. The
    // strip laid bare keeps its old pixels until the caller draws over it.
    const qint32 shift = qRound(dy * ratio);
    const qint32 pixelRows = qMin(qRound(height_ * ratio), image_.height()) - qAbs(shift);
    const qsizetype stride = image_.bytesPerLine();
    uchar* bits = image_.bits();
    if (pixelRows > 0) {
        if (shift > 0)
            std::memmove(bits + shift * stride, bits, pixelRows * stride);
        else
            std::memmove(bits, bits - shift * stride, pixelRows * stride);
    }
    QMap<qint32, QMap<qint32, QString>> moved;
    for (auto line = texts_.cbegin(); line != texts_.cend(); ++line) {
        const qint32 top = line.key() + dy;
        if (top >= 0 && top < height_)
            moved.insert(top, line.value());
    }
    texts_ = std::move(moved);
    QMap<qint32, qint32> items;
    for (auto item = items_.cbegin(); item != items_.cend(); ++item) {
        const qint32 top = item.key() + dy;
        // An item stays while any part of it shows, even with a negative top: one at 0 of height
        // 32, moved by -16, still holds its second line, now at 0, for Lines.
        if (top + item.value() > 0 && top < height_)
            items.insert(top, item.value());
    }
    items_ = std::move(items);
}
