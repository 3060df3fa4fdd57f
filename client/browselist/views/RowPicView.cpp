/*
 * Shows the rows' picture in a widget and passes the widget's input on to handlers set from
 * outside; an unset mouse, key or resize handler is skipped. Drawing calls go into picture_ and
 * ask for a repaint. paintEvent copies the image and, with the focus, lays an outline and a band
 * over it, so these never enter the picture itself. The band needs the place of the row cursor,
 * which CopyIcon notes and FillBack, Clear and ScrollPixels keep up to date.
 */
#include "client/browselist/views/RowPicView.h"

#include <QKeyEvent>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include "client/browselist/views/RowPicAccessible.h"

#include "client/browselist/MainFrmBrowse.h"

namespace {

// The width of the focus outline round the rows.
constexpr int kRowPicFocusPen = 3;

// The bits add up: Shift with Ctrl gives 1 | 2 = 3.
qint32 ShiftOf(Qt::KeyboardModifiers modifiers) {
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

qint32 ButtonOf(Qt::MouseButtons buttons) {
    return ((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0) |
           ((buttons & Qt::MiddleButton) ? 4 : 0);
}

// The pencil that checks a key, its point at the lower left; reversed, the end that unchecks.
QCursor Pencil(bool reversed) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(reversed ? QColor(230, 120, 140) : QColor(250, 210, 60));
    const QPointF body[] = {{4, 20}, {16, 8}, {20, 12}, {8, 24}};
    p.drawPolygon(body, 4);
    p.setBrush(Qt::black);
    const QPointF tip[] = {{1, 27}, {4, 20}, {8, 24}};
    if (!reversed)
        p.drawPolygon(tip, 3);
    p.end();
    return reversed ? QCursor(picture, 4, 20) : QCursor(picture, 1, 20);
}

}  // namespace

RowPicView::RowPicView(QWidget* parent) : QWidget(parent) {
    // The rows are painted: a screen reader reads them through their own interface.
    RowPicAccessible::Install();
    setObjectName(QStringLiteral("RowPic"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background before painting, so paintEvent has to cover the whole
    // widget; resizeEvent keeps the image at the widget's size for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(40, 20);
    // Moves are reported with no button held too, and the handler then gets 0 for the button.
    setMouseTracking(true);
}

void RowPicView::SetMouseHandlers(MouseHandler move, MouseHandler down,
                                  std::function<void()> click) {
    moved_ = std::move(move);
    pressed_ = std::move(down);
    clicked_ = std::move(click);
}

void RowPicView::keyPressEvent(QKeyEvent* event) {
    // The check for keys already used comes first, so the key handler does not act on the same
    // press twice. A key neither of them takes goes on to the base class.
    if (taken_ && taken_(event))
        event->accept();
    else if (keyed_ && keyed_(event->key(), event->text()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void RowPicView::wheelEvent(QWheelEvent* event) {
    wheel_.Take(*event);
}

void RowPicView::SetPointer(qint32 id) {
    switch (id) {
        case MainFrmBrowse::kPointerHand:
            setCursor(Qt::PointingHandCursor);
            break;
        case MainFrmBrowse::kPointerPencil:
            setCursor(Pencil(false));
            break;
        case MainFrmBrowse::kPointerEraser:
            setCursor(Pencil(true));
            break;
        default:
            unsetCursor();
            break;
    }
}

void RowPicView::mouseMoveEvent(QMouseEvent* event) {
    if (moved_) {
        const QPoint at = event->position().toPoint();
        moved_(ButtonOf(event->buttons()), ShiftOf(event->modifiers()), at.x(), at.y());
    }
}

void RowPicView::mousePressEvent(QMouseEvent* event) {
    // The focus moves before the handler runs, so the handler already finds it here.
    setFocus();
    leftDown_ = event->button() == Qt::LeftButton;
    if (pressed_) {
        const QPoint at = event->position().toPoint();
        // This is the one button that went down, while a move reports all the buttons held.
        pressed_(ButtonOf(event->button()), ShiftOf(event->modifiers()), at.x(), at.y());
    }
}

void RowPicView::mouseReleaseEvent(QMouseEvent* event) {
    // A left press dragged off the picture before its release is no click.
    const bool click = leftDown_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    leftDown_ = false;
    if (click && clicked_)
        clicked_();
}

void RowPicView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a second release after the double click; with the flag cleared, that release does
    // not count as a click.
    leftDown_ = false;
    event->accept();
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
    cursorTop_ = -1;
    picture_.Clear();
    update();
}

void RowPicView::FillBack(qint32 x, qint32 y, qint32 width, qint32 height) {
    // A fill that touches the cursor's icon wipes at least part of it, so the cursor counts as
    // gone until CopyIcon draws it again.
    if (cursorTop_ >= 0 && QRect(x, y, width, height)
                               .intersects(QRect(cursorLeft_, cursorTop_, kIconWidth, kIconHeight)))
        cursorTop_ = -1;
    picture_.FillBack(x, y, width, height);
    update();
}

void RowPicView::CopyIcon(qint32 stripY, qint32 x, qint32 y) {
    // Check boxes and the folder leave the noted place alone.
    if (stripY == kIconCursor || stripY == kIconCursorFirst || stripY == kIconCursorLast) {
        cursorLeft_ = x;
        cursorTop_ = y;
    }
    picture_.CopyIcon(stripY, x, y);
    update();
}

void RowPicView::ScrollPixels(qint32 dy) {
    // The icon moves with the pixels. Pushed above the top, its place turns negative and so reads
    // as no cursor.
    if (cursorTop_ >= 0)
        cursorTop_ += dy;
    picture_.ScrollPixels(dy);
    update();
}

void RowPicView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_.Image());
    if (!hasFocus())
        return;
    // The keyboard's place, as the pages show theirs: an outline round the list and a band
    // under the cursor's row, gone when the focus is elsewhere.
    const QColor ring(0xff, 0x8c, 0x00);
    painter.setPen(QPen(ring, kRowPicFocusPen));
    painter.setBrush(Qt::NoBrush);
    const int half = kRowPicFocusPen / 2;
    // The pen is centred on the line it draws, so the rectangle is pulled in to keep all three
    // pixels inside. In a width of 100 the left line covers columns 0 to 2 and the right one 97 to
    // 99.
    painter.drawRect(rect().adjusted(half, half, -half - 1, -half - 1));
    if (cursorTop_ >= 0 && cursorTop_ < height()) {
        QColor band = ring;
        // Mostly transparent, so the row's text stays readable under the band.
        band.setAlpha(60);
        painter.fillRect(
            QRect(kRowPicFocusPen, cursorTop_, width() - 2 * kRowPicFocusPen, kIconHeight), band);
    }
}

void RowPicView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The outline and the band depend on the focus, so gaining or losing it needs a repaint.
    update();
}

void RowPicView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void RowPicView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // With size and ratio unchanged the picture is kept. A change of ratio alone still needs a new
    // image.
    if (event->size() == picture_.Size() && picture_.Ratio() == devicePixelRatioF())
        return;
    picture_.Resize(event->size().width(), event->size().height(), devicePixelRatioF());
    // Called after the new blank image is in place, since the handler draws into it.
    if (resized_)
        resized_();
}
