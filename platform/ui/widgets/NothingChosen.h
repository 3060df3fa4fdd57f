#pragma once

#include <QObject>

class QAbstractItemView;
class QEvent;

// A list that comes up with no line chosen: the toolkit puts its current line on the first as it
// takes the focus, unchosen. With this on the list (it belongs to the list), the reader's first
// moving key while no line is chosen chooses one: Down or Up the line the focus stands on (the
// first when none), not the one after it; Home, End and the page keys the line they move to, also
// when that is the line the focus already stands on (Home on the first line), where the list
// alone would choose nothing. Space on a line with a tick box chooses that line, with nothing
// chosen, and turns its tick (the list's own way), once: a list that ticks the line it chooses
// has ticked it.
class NothingChosen final : public QObject {
public:
    explicit NothingChosen(QAbstractItemView& list);
    // On `list` once, however often it is called.
    static void On(QAbstractItemView& list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Space: chooses the line as told; true when choosing it turned its tick already (the
    // list is then not to turn it back).
    bool space();

    QAbstractItemView& list_;
    // The key handed on to the list, which passes this filter once more.
    bool moving_ = false;
};
