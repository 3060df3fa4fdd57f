#pragma once

#include <QList>
#include <QStringList>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QWidget;

// The command buttons of a dialog, in a row to the right: "Command1_0", "Command1_1" … in the
// order of `captions`, the first one the default (Enter) and none taking it over on focus. A
// press reports the button's index to `pressed`. The buttons are made in `dialog`; the caller
// places the returned layout.
QHBoxLayout* DialogButtonRow(QWidget& dialog, const QStringList& captions,
                             const std::function<void(int)>& pressed,
                             QList<QPushButton*>* made = nullptr);
