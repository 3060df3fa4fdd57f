/*
 * Converts a dialog's design from twips to pixels and then enlarges it where the text needs more
 * room. FitToText either lets the dialog's layout say how big it must be or, without one, runs
 * FitAxis twice over the direct children, first across and then down. FitAxis measures how much
 * each child lacks, and ShiftAt turns those growths into the distance that whatever follows them
 * has to move.
 */
#include "platform/ui/widgets/TwipsGeometry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

namespace TwipsGeometry {

// Each number is divided on its own and loses its fraction: 100 twips become 6 pixels, not 6.67.
QRect ToPixels(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

QRect ToPixels(const QRect& twips) {
    return ToPixels(twips.x(), twips.y(), twips.width(), twips.height());
}

namespace {

struct Item {
    QWidget* widget = nullptr;
    int start = 0;  // along the axis being fitted
    int end = 0;    // one past the last pixel
    int grow = 0;
};

// How far a point of the design moves once every item before it has grown: the largest of
// the shifts of the items that end at or before it, each plus its own growth.
int ShiftAt(const std::vector<Item>& items, int at) {
    // Takes the largest chain of growths, not their sum, so controls in different rows over the
    // same columns count once. With items 0 to 50 growing by 10 and 50 to 100 growing by 5, the
    // shift at 100 is 10 + 5 = 15; a second item at 0 to 50 growing by 4 changes nothing. The test
    // start < end makes each inner call ask about a smaller point, which is what ends the
    // recursion.
    const std::function<int(int)> shift = [&](int x) {
        int result = 0;
        for (const Item& item : items) {
            if (item.grow > 0 && item.end <= x && item.start < item.end)
                result = std::max(result, shift(item.start) + item.grow);
        }
        return result;
    };
    return shift(at);
}

// Turns a caption into what the button paints: "&&" is parked as a control character while the
// single access key marks go, then comes back as one "&". "A && &B" gives "A & B".
QString Displayed(const QString& caption) {
    QString text = caption;
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width the widget needs for its text; its present width for anything else.
int NeededWidth(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // A wrapped label keeps its width here and grows in height instead.
        if (label->wordWrap() || label->text().isEmpty())
            return widget.width();
        return label->sizeHint().width();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().isEmpty())
            return widget.width();
        // The text and the button's bevel; not the style's wider floor for empty-looking buttons.
        const QStyle* style = widget.style();
        const int bevel = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) +
                               style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget));
        int width = widget.fontMetrics().horizontalAdvance(Displayed(button->text())) + bevel;
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
        return width;
    }
    return widget.width();
}

int NeededHeight(const QWidget& widget, int width) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty())
            return widget.height();
        return label->wordWrap() ? label->heightForWidth(width) : label->sizeHint().height();
    }
    if (qobject_cast<const QAbstractButton*>(&widget) != nullptr) {
        const int frame =
            widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
        return widget.fontMetrics().height() + 2 * frame + 2;
    }
    // A field grows only in height; its width stays as designed, since its text can scroll.
    if (qobject_cast<const QLineEdit*>(&widget) != nullptr)
        return widget.minimumSizeHint().height();
    return widget.height();
}

// Grows the children along one axis and returns the dialog's new extent on it.
int FitAxis(QWidget& dialog, const QList<QWidget*>& children, bool horizontal) {
    std::vector<Item> items;
    for (QWidget* child : children) {
        const QRect r = child->geometry();
        Item item;
        item.widget = child;
        item.start = horizontal ? r.left() : r.top();
        item.end = item.start + (horizontal ? r.width() : r.height());
        const int have = horizontal ? r.width() : r.height();
        const int need = horizontal ? NeededWidth(*child) : NeededHeight(*child, r.width());
        // A control with room to spare does not shrink; its growth is 0.
        item.grow = std::max(0, need - have);
        items.push_back(item);
    }
    // The items keep the geometry from before the loop, so moving one child does not disturb the
    // sums for the next.
    for (const Item& item : items) {
        const QRect r = item.widget->geometry();
        const int start = item.start + ShiftAt(items, item.start);
        // The second term stretches a control over what grew beneath its span: one from 0 to 100
        // above an item at 0 to 50 that grows by 10 ends at 110. The first term matters for a
        // control of no size, whose growth ShiftAt leaves out.
        const int end = std::max(item.end + ShiftAt(items, item.start) + item.grow,
                                 item.end + ShiftAt(items, item.end));
        if (horizontal)
            item.widget->setGeometry(start, r.top(), end - start, r.height());
        else
            item.widget->setGeometry(r.left(), start, r.width(), end - start);
    }
    const int extent = horizontal ? dialog.width() : dialog.height();
    return extent + ShiftAt(items, extent);
}

}  // namespace

void FitToText(QWidget& dialog) {
    // A fixed size has to be set anew as a fixed size, because resize() would be held to the old
    // limits.
    const bool fixed = dialog.minimumSize() == dialog.maximumSize();
    QSize size = dialog.size();
    if (QLayout* layout = dialog.layout()) {
        layout->activate();
        size = size.expandedTo(layout->minimumSize());
        if (layout->hasHeightForWidth())
            size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
    } else {
        QList<QWidget*> children;
        for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isHidden() is asked rather than isVisible(), which is false for the children of a
            // dialog not yet shown.
            if (!child->isHidden() && !child->isWindow())
                children.append(child);
        }
        // Width goes first: the height of a wrapped label is then measured at the width it has
        // ended up with.
        size.setWidth(FitAxis(dialog, children, true));
        size.setHeight(FitAxis(dialog, children, false));
    }
    if (fixed)
        dialog.setFixedSize(size);
    else
        dialog.resize(size);
}

}  // namespace TwipsGeometry
