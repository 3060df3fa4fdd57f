#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QModelIndex>

// A list that comes up with no line chosen stands before its first line. Left to the toolkit, it
// sets its current line on the first as it takes the focus, unchosen, and the reader's first Down
// would choose the second line; with no current line, the first Down chooses the first. (Only the
// view's own setter keeps the toolkit from setting one: the list widget's current-row setter does
// not.)
inline void NothingChosen(QAbstractItemView& list) {
    list.clearSelection();
    list.setCurrentIndex(QModelIndex());
}
