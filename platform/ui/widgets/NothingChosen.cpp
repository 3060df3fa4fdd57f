#include "platform/ui/widgets/NothingChosen.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QModelIndex>
#include <QVariant>

NothingChosen::NothingChosen(QAbstractItemView& list) : QObject(&list), list_(list) {
    list.installEventFilter(this);
}

void NothingChosen::On(QAbstractItemView& list) {
    // Told apart by its type (it has no meta-object of its own for findChild).
    for (QObject* child : list.children()) {
        if (dynamic_cast<NothingChosen*>(child) != nullptr)
            return;
    }
    new NothingChosen(list);  // owned by the list
}

bool NothingChosen::space() {
    const QItemSelectionModel* selection = list_.selectionModel();
    if (selection == nullptr || list_.model() == nullptr)
        return false;
    const QModelIndex current = list_.currentIndex().isValid()
                                    ? list_.currentIndex()
                                    : list_.model()->index(0, 0, list_.rootIndex());
    if (!current.isValid() || (list_.model()->flags(current) & Qt::ItemIsUserCheckable) == 0)
        return false;
    const QVariant before = current.data(Qt::CheckStateRole);
    if (!selection->hasSelection() && (list_.model()->flags(current) & Qt::ItemIsSelectable) != 0)
        list_.setCurrentIndex(current);
    else if (!list_.currentIndex().isValid())
        list_.selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    return current.data(Qt::CheckStateRole) != before;
}

bool NothingChosen::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (moving_ || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (key->key() == Qt::Key_Space)
        return space();
    const bool step = key->key() == Qt::Key_Down || key->key() == Qt::Key_Up;
    const bool jump = key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                      key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
    if (!step && !jump)
        return false;
    const QItemSelectionModel* selection = list_.selectionModel();
    if (selection == nullptr || selection->hasSelection() || list_.model() == nullptr ||
        list_.selectionMode() == QAbstractItemView::NoSelection)
        return false;
    if (jump) {
        // The list moves as it does, from the first line when it stands on none (as it would
        // once it has the focus); it chooses the line it moves to, but none when it stays.
        if (!list_.currentIndex().isValid())
            list_.selectionModel()->setCurrentIndex(list_.model()->index(0, 0, list_.rootIndex()),
                                                    QItemSelectionModel::NoUpdate);
        moving_ = true;
        QCoreApplication::sendEvent(&list_, event);
        moving_ = false;
        if (selection->hasSelection())
            return true;
    }
    const QModelIndex current = list_.currentIndex().isValid()
                                    ? list_.currentIndex()
                                    : list_.model()->index(0, 0, list_.rootIndex());
    if (!current.isValid())
        return jump;
    // Set as the view sets it from a key: the line is chosen too.
    list_.setCurrentIndex(current);
    return true;
}
