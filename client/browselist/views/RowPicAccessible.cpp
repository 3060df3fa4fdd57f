/*
 * Presents the painted rows to assistive tools as a list with one child for each item printed. The
 * factory makes the list object for a view; child creates the row objects on demand, registers
 * them with Qt's accessibility cache and keeps their ids in items_. A row object stores only the
 * view and its place and reads the picture anew for each question, so after a scroll the same
 * object speaks for whatever now stands there.
 */
#include "client/browselist/views/RowPicAccessible.h"

#include <QPointer>
#include <QWindow>

#include "client/browselist/views/RowPicView.h"

namespace {

// The item at one place of the list, as long as the list shows that many.
class RowLineAccessible final : public QAccessibleInterface {
public:
    RowLineAccessible(RowPicView* view, int index) : view_(view), index_(index) {}

    // With five items shown, the object for index 5 is invalid, and it becomes valid again once a
    // sixth appears.
    bool isValid() const override { return view_ != nullptr && index_ < lines().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ != nullptr && view_->window() != nullptr ? view_->window()->windowHandle()
                                                              : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return lines().at(index_).Text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const RowPicImage::Line line = lines().at(index_);
        // The line's top is a place in the picture, which the view paints from its own corner, so
        // it maps to the screen as a widget coordinate. The item spans the view's whole width.
        return QRect(view_->mapToGlobal(QPoint(0, line.Top)), QSize(view_->width(), line.Height));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !isValid() || !view_->isVisible();
        state.readOnly = true;
        return state;
    }

private:
    QList<RowPicImage::Line> lines() const {
        return view_ != nullptr ? view_->Picture().Lines() : QList<RowPicImage::Line>();
    }

    // Becomes null by itself when the view is destroyed, which the null tests above rely on.
    QPointer<RowPicView> view_;
    int index_;
};

QAccessibleInterface* rowPicFactory(const QString& className, QObject* object) {
    // Returning null for other class names leaves those objects to other factories. The name check
    // is what makes the cast below valid.
    if (className == QLatin1String("RowPicView") && object != nullptr && object->isWidgetType())
        return new RowPicAccessible(static_cast<RowPicView*>(object));
    return nullptr;
}

}  // namespace

RowPicAccessible::RowPicAccessible(RowPicView* view) : QAccessibleWidget(view, QAccessible::List) {}

// The rows were registered by child, so they are taken out of the cache here by their ids.
RowPicAccessible::~RowPicAccessible() {
    for (const QAccessible::Id id : items_)
        QAccessible::deleteAccessibleInterface(id);
}

void RowPicAccessible::Install() {
    // A local static is initialised once, so the factory is installed a single time however many
    // views call this.
    static const bool installed = [] {
        QAccessible::installFactory(rowPicFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

const RowPicView& RowPicAccessible::View() const {
    return *static_cast<const RowPicView*>(widget());
}

int RowPicAccessible::childCount() const {
    return static_cast<int>(View().Picture().Lines().size());
}

QAccessibleInterface* RowPicAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // Fills the list up to the index, so that a place in items_ equals the row's index: asking for
    // 3 first creates 0, 1, 2 and 3. The list is not cut when fewer rows show; isValid covers the
    // surplus.
    while (items_.size() <= index) {
        auto* item = new RowLineAccessible(static_cast<RowPicView*>(widget()),
                                           static_cast<int>(items_.size()));
        items_.append(QAccessible::registerAccessibleInterface(item));
    }
    return QAccessible::accessibleInterface(items_.at(index));
}

int RowPicAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (QAccessible::accessibleInterface(items_.at(i)) == child)
            return static_cast<int>(i);
    }
    return -1;
}

QAccessibleInterface* RowPicAccessible::childAt(int x, int y) const {
    // Both the point and the rows' rectangles are in screen coordinates.
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* item = child(i);
        if (item != nullptr && item->rect().contains(x, y))
            return item;
    }
    return nullptr;
}
