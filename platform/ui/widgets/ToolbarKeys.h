#pragma once

#include <QStringList>

class QKeyEvent;
class QToolBar;
class QWidget;

// The keyboard on a toolbar's buttons, as on the rest of a window: Tab stops at a button that
// can be pressed, the arrow keys go along the toolbar (Home and End to its ends, round the
// ends), Enter or Space presses the button as a click does, and the button with the focus wears
// a thick outline that a reader sees from a distance.
namespace ToolbarKeys {

// Gives `button`, a button of `toolbar`, those keys and that outline; a click on it leaves the
// focus where it was.
void Reach(QToolBar& toolbar, QWidget& button);

// Whether `event` is one of the keys a focused toolbar button answers itself (Tab, the arrows,
// Home, End, Enter, Space, without Ctrl or Alt): the window leaves those to it.
bool ButtonKey(const QKeyEvent& event);

// The words of a row of buttons, each with an access key (Alt and that letter): the first
// letter of the word that no word before it took, marked with "&"; a word whose letters are all
// taken has none. Each word keeps its letters and their case.
QStringList WithAccessKeys(const QStringList& words);

}  // namespace ToolbarKeys
