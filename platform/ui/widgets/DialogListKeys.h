#pragma once

class QDialog;

// The keys of a dialog's lists, one way for every dialog the programs run (AnsweredDialog calls
// it as each shows): Home, End, the page keys and the arrows choose a line, also the first key in
// a list with none chosen, Space turns the tick of a line that has one, and Enter, which no list
// keeps, gives the dialog's default answer. A dialog that opens with nothing to type gives its
// list the keyboard, whatever had it when the dialog last showed, so that the reader's first
// keys move in the list and not among the buttons.
namespace DialogListKeys {

void Take(QDialog& dialog);

}  // namespace DialogListKeys
