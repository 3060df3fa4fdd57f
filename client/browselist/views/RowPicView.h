#pragma once

#include <QWidget>
#include <functional>

#include "client/browselist/RowPicPort.h"
#include "client/browselist/views/RowPicImage.h"
#include "platform/ui/widgets/WheelNotches.h"

// The rows' picture on the screen: draws into its backing image and shows it. A new size gives
// a blank image and calls the resize handler, which draws the page again.
class RowPicView final : public QWidget, public RowPicPort {
    Q_OBJECT

public:
    explicit RowPicView(QWidget* parent = nullptr);

    void SetResizeHandler(std::function<void()> handler) { resized_ = std::move(handler); }
    // Mouse events with the button (1 left, 2 right), the shift state (1 Shift, 2 Ctrl, 4 Alt)
    // and the point; the click after a left press and release over the picture.
    using MouseHandler = std::function<void(qint32 button, qint32 shift, qint32 x, qint32 y)>;
    void SetMouseHandlers(MouseHandler move, MouseHandler down, std::function<void()> click);
    // A key pressed while the rows have the focus, with the text it types; true when it was
    // used.
    using KeyHandler = std::function<bool(qint32 key, const QString& text)>;
    void SetKeyHandler(KeyHandler handler) { keyed_ = std::move(handler); }
    // Whether the window has used a key press already (it sees its controls' keys first): the
    // rows then leave it alone.
    using KeyTaken = std::function<bool(const QKeyEvent* event)>;
    // The mouse wheel over the rows, in whole notches (positive towards the reader).
    void SetWheelHandler(std::function<void(qint32 notches)> handler) {
        wheel_.SetHandler(std::move(handler));
    }
    void SetKeyTakenCheck(KeyTaken check) { taken_ = std::move(check); }
    const RowPicImage& Picture() const { return picture_; }

    qint32 InnerWidth() const override { return picture_.InnerWidth(); }
    qint32 InnerHeight() const override { return picture_.InnerHeight(); }
    void SetInnerHeight(qint32 height) override;
    void SetFont(const KxRegSvr::FontDef& font) override;
    void SetFontSize(float points) override;
    float FontSize() const override { return picture_.FontSize(); }
    void TextCell(qint16& width, qint16& height) const override;
    void SetStyle(qint32 style) override;
    qint32 Print(qint32 x, qint32 y, const QString& text) override;
    void ItemAt(qint32 top, qint32 height) override { picture_.ItemAt(top, height); }
    void Clear() override;
    void FillBack(qint32 x, qint32 y, qint32 width, qint32 height) override;
    void CopyIcon(qint32 stripY, qint32 x, qint32 y) override;
    void ScrollPixels(qint32 dy) override;
    void SetPointer(qint32 id) override;
    void SetToolTip(const QString& text) override { setToolTip(text); }
    void SetVisible(bool visible) override { setVisible(visible); }
    bool Enabled() const override { return isEnabled(); }
    void SetFocus() override { setFocus(); }
    QObject* FocusControl() override { return this; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double click is no press of its own: it neither moves the cursor
    // nor clicks again (a click that opened a list would open a key of the new one).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    RowPicImage picture_;
    // The top of the row cursor's icon in the picture, -1 while none is drawn: with the focus,
    // its row is outlined as the keyboard's place.
    qint32 cursorTop_ = -1;
    qint32 cursorLeft_ = 0;
    std::function<void()> resized_;
    MouseHandler moved_;
    MouseHandler pressed_;
    std::function<void()> clicked_;
    KeyHandler keyed_;
    KeyTaken taken_;
    WheelNotches wheel_;
    bool leftDown_ = false;
};
