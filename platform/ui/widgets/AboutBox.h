#pragma once

#include <QString>

class QWidget;

// The box that names the program, its version and its rights, over `parent`, the program's own
// icon beside the words.
namespace AboutBox {

void Show(QWidget* parent, const QString& title, const QString& text);

}  // namespace AboutBox
