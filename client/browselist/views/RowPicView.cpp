#include "client/browselist/views/RowPicView.h"

#include <QPainter>
#include <QResizeEvent>

RowPicView::RowPicView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RowPic"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(40, 20);
}

void RowPicView::SetInnerHeight(qint32 height) {
    picture_.SetInnerHeight(height);
    update();
}

void RowPicView::SetFont(const KxRegSvr::FontDef& font) {
    picture_.SetFont(font);
}

void RowPicView::SetFontSize(float points) {
    picture_.SetFontSize(points);
}

void RowPicView::TextCell(qint16& width, qint16& height) const {
    picture_.TextCell(width, height);
}

void RowPicView::SetStyle(qint32 style) {
    picture_.SetStyle(style);
}

qint32 RowPicView::Print(qint32 x, qint32 y, const QString& text) {
    update();
    return picture_.Print(x, y, text);
}

void RowPicView::Clear() {
    picture_.Clear();
    update();
}

void RowPicView::FillBack(qint32 x, qint32 y, qint32 width, qint32 height) {
    picture_.FillBack(x, y, width, height);
    update();
}

void RowPicView::CopyIcon(qint32 stripY, qint32 x, qint32 y) {
    picture_.CopyIcon(stripY, x, y);
    update();
}

void RowPicView::ScrollPixels(qint32 dy) {
    picture_.ScrollPixels(dy);
    update();
}

void RowPicView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_.Image());
}

void RowPicView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size() == picture_.Image().size())
        return;
    picture_.Resize(event->size().width(), event->size().height());
    if (resized_)
        resized_();
}
