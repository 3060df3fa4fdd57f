#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include "client/browselist/RowPicPort.h"

// The rows' picture drawn into an image: white back colour, text in the list's font, icons
// copied from a strip drawn once. Scrolling moves the image's lines. Needs a QGuiApplication
// (fonts); no window.
class RowPicImage final : public RowPicPort {
public:
    RowPicImage();

    // A new blank picture of that size; the inner height is the whole height until trimmed.
    // `ratio` is the screen's device pixel ratio: the text is drawn at the screen's fineness.
    void Resize(qint32 width, qint32 height, qreal ratio = 1);
    const QImage& Image() const { return image_; }
    QSize Size() const { return {width_, fullHeight_}; }
    qreal Ratio() const { return image_.devicePixelRatio(); }
    const QFont& Font() const { return font_; }

    qint32 InnerWidth() const override { return width_; }
    qint32 InnerHeight() const override { return height_; }
    void SetInnerHeight(qint32 height) override;
    void SetFont(const KxRegSvr::FontDef& font) override;
    void SetFontSize(float points) override;
    float FontSize() const override { return static_cast<float>(font_.pointSizeF()); }
    void TextCell(qint16& width, qint16& height) const override;
    void SetStyle(qint32 style) override;
    qint32 Print(qint32 x, qint32 y, const QString& text) override;
    void ItemAt(qint32 top, qint32 height) override;
    void Clear() override;
    void FillBack(qint32 x, qint32 y, qint32 width, qint32 height) override;
    void CopyIcon(qint32 stripY, qint32 x, qint32 y) override;
    void ScrollPixels(qint32 dy) override;
    void SetVisible(bool visible) override { visible_ = visible; }
    bool Enabled() const override { return true; }
    void SetFocus() override {}

    bool Visible() const { return visible_; }

    // The text shown, for a screen reader (the picture alone says nothing): each item from the
    // top (the lines of one record together, a line outside any item alone), its pieces in the
    // order of their places, and where its lines lie.
    struct Line {
        qint32 Top = 0;
        qint32 Height = 0;
        QString Text;
    };
    QList<Line> Lines() const;

private:
    // What Print put where and is still shown: by line top, then by left edge.
    QMap<qint32, QMap<qint32, QString>> texts_;
    // The items' rows: height by top.
    QMap<qint32, qint32> items_;

    QImage image_;
    QImage strip_;
    QFont font_;
    QFont styled_;
    qint32 width_ = 1;
    qint32 fullHeight_ = 1;
    qint32 height_ = 0;
    bool visible_ = true;
};
