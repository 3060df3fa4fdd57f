#pragma once

#include <QAbstractPrintDialog>

class QPrinter;
class QWidget;

// The toolkit's print dialog as the program shows it: printers only. Its "print to file" entry
// would offer a name field and a file browser that reach any folder, and the program writes only
// where it chose to: the dialog never offers it, and whatever file the program had set the
// printer to is what it prints to after the dialog too.
namespace PrinterChoice {

// Shows the dialog modally for `printer`, without the options in `off`; true when accepted.
[[nodiscard]] bool Ask(QPrinter& printer, QWidget* parent,
                       QAbstractPrintDialog::PrintDialogOptions off = {});

}  // namespace PrinterChoice
