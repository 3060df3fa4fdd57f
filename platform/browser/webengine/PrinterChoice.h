#pragma once

#include <QAbstractPrintDialog>

class QPrinter;
class QWidget;

// The toolkit's print dialog as the program shows it: printers only. Its "print to file" entry
// would offer a name field and a file browser that reach any folder, where the program writes
// only to the files it chose itself: the dialog never offers it, and no file name comes out of
// it (a printer the reader chose replaces the program's file, as any choice of a printer does).
namespace PrinterChoice {

// Shows the dialog modally for `printer`, without the options in `off`; true when accepted.
[[nodiscard]] bool Ask(QPrinter& printer, QWidget* parent,
                       QAbstractPrintDialog::PrintDialogOptions off = {});

}  // namespace PrinterChoice
