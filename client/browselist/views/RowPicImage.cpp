#include "client/browselist/views/RowPicImage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cstring>
#include <iterator>
#include <utility>

#include "client/startup/views/DefinitionFont.h"
#include "platform/session/FontDef.h"

namespace {

const QColor kBack(Qt::white);

// The six icons of the strip, one below the other.
QImage DrawStrip() {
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
    Resize(1, 1);
}

void RowPicImage::Resize(qint32 width, qint32 height) {
    image_ = QImage(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    image_.fill(kBack);
    height_ = image_.height();
    texts_.clear();
}

void RowPicImage::SetInnerHeight(qint32 height) {
    height_ = qBound(0, height, image_.height());
    if (height_ < image_.height())
        FillBack(0, height_, image_.width(), image_.height() - height_);
}

void RowPicImage::SetFont(const KxRegSvr::FontDef& font) {
    font_ = DefinitionFont::Applied(font_, font);
    styled_ = font_;
}

void RowPicImage::SetFontSize(float points) {
    if (points > 0)
        font_.setPointSizeF(points);
    styled_ = font_;
}

void RowPicImage::TextCell(qint16& width, qint16& height) const {
    const QFontMetrics metrics(font_);
    width = static_cast<qint16>(metrics.horizontalAdvance(QStringLiteral("A")));
    height = static_cast<qint16>(metrics.height());
}

void RowPicImage::SetStyle(qint32 style) {
    styled_ = font_;
    styled_.setItalic((style & kItalic) != 0);
    styled_.setBold((style & kBold) != 0);
    styled_.setStrikeOut((style & kStrike) != 0);
    styled_.setUnderline((style & kUnderline) != 0);
}

qint32 RowPicImage::Print(qint32 x, qint32 y, const QString& text) {
    const QFontMetrics metrics(styled_);
    QPainter painter(&image_);
    painter.setClipRect(0, 0, image_.width(), height_);
    painter.setFont(styled_);
    painter.setPen(Qt::black);
    painter.drawText(x, y + metrics.ascent(), text);
    if (y >= 0 && y < height_ && !text.isEmpty())
        texts_[y].insert(x, text);
    return x + metrics.horizontalAdvance(text);
}

void RowPicImage::Clear() {
    image_.fill(kBack);
    texts_.clear();
}

QList<RowPicImage::Line> RowPicImage::Lines() const {
    const qint32 height = QFontMetrics(font_).height();
    QList<Line> lines;
    for (auto line = texts_.cbegin(); line != texts_.cend(); ++line) {
        QStringList pieces;
        for (const QString& piece : line.value())
            pieces.append(piece.trimmed());
        pieces.removeAll(QString());
        if (!pieces.isEmpty())
            lines.append(Line{line.key(), height, pieces.join(u' ')});
    }
    return lines;
}

void RowPicImage::FillBack(qint32 x, qint32 y, qint32 width, qint32 height) {
    const QRect area = QRect(x, y, width, height).intersected(image_.rect());
    if (area.isEmpty())
        return;
    // The text that began inside the area is gone with it.
    for (auto line = texts_.lowerBound(area.top());
         line != texts_.end() && line.key() <= area.bottom();) {
        QMap<qint32, QString>& pieces = line.value();
        for (auto piece = pieces.lowerBound(area.left());
             piece != pieces.end() && piece.key() <= area.right();)
            piece = pieces.erase(piece);
        line = pieces.isEmpty() ? texts_.erase(line) : std::next(line);
    }
    const QRgb back = kBack.rgb();
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
        std::fill(line + area.left(), line + area.right() + 1, back);
    }
}

void RowPicImage::CopyIcon(qint32 stripY, qint32 x, qint32 y) {
    QPainter painter(&image_);
    painter.setClipRect(0, 0, image_.width(), height_);
    painter.drawImage(QPoint(x, y), strip_, QRect(0, stripY, kIconWidth, kIconHeight));
}

void RowPicImage::ScrollPixels(qint32 dy) {
    const qint32 rows = height_ - qAbs(dy);
    if (dy == 0 || rows <= 0)
        return;
    const qsizetype stride = image_.bytesPerLine();
    uchar* bits = image_.bits();
    if (dy > 0)
        std::memmove(bits + dy * stride, bits, rows * stride);
    else
        std::memmove(bits, bits - dy * stride, rows * stride);
    QMap<qint32, QMap<qint32, QString>> moved;
    for (auto line = texts_.cbegin(); line != texts_.cend(); ++line) {
        const qint32 top = line.key() + dy;
        if (top >= 0 && top < height_)
            moved.insert(top, line.value());
    }
    texts_ = std::move(moved);
}
