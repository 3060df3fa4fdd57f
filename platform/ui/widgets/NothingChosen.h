#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QModelIndex>
#include <QObject>

// A list that comes up with no line chosen: the toolkit puts its current line on the first as it
// takes the focus, unchosen, and the reader's first Down would choose the second line. With this
// on the list (it belongs to the list), the first Down or Up while no line is chosen chooses the
// line the focus stands on (the first when none); End, Home and the page keys move as they do.
class NothingChosen final : public QObject {
public:
    explicit NothingChosen(QAbstractItemView& list) : QObject(&list), list_(list) {
        list.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QItemSelectionModel* selection = list_.selectionModel();
        if (selection == nullptr || selection->hasSelection() || list_.model() == nullptr)
            return false;
        const QModelIndex current = list_.currentIndex().isValid()
                                        ? list_.currentIndex()
                                        : list_.model()->index(0, 0, list_.rootIndex());
        if (!current.isValid())
            return false;
        // Set as the view sets it from a key: the line is chosen too.
        list_.setCurrentIndex(current);
        return true;
    }

private:
    QAbstractItemView& list_;
};
