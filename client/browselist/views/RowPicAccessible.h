#pragma once

#include <QAccessibleWidget>
#include <QList>

class RowPicView;

// What a screen reader gets of the browse list's rows, which are painted, not widgets: a list
// whose items are the records shown (a record wrapped onto several lines is one item), read from
// the picture's record of what it printed.
// Installed once as the accessibility factory of RowPicView (Install).
class RowPicAccessible final : public QAccessibleWidget {
public:
    explicit RowPicAccessible(RowPicView* view);
    ~RowPicAccessible() override;
    RowPicAccessible(const RowPicAccessible&) = delete;
    RowPicAccessible& operator=(const RowPicAccessible&) = delete;

    static void Install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    const RowPicView& View() const;

private:
    // One item per place, asked again for its text each time: made once and kept by the
    // accessibility cache.
    mutable QList<QAccessible::Id> items_;
};
