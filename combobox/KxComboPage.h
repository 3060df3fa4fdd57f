#pragma once

#include <QString>

// The combo-box control as the program ships it for its pages: the script that makes every
// object element of type "application/x-kxcombo" a control (docs/combobox.md).
namespace KxComboPage {

// The control's script; "" when the program was built without it.
const QString& Script();

}  // namespace KxComboPage
