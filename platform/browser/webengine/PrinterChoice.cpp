/*
 * Runs the print dialog on the caller's printer and then undoes a file name it left there. The
 * printer's file and format are saved first, because the dialog works on that same object.
 */
#include "platform/browser/webengine/PrinterChoice.h"

#include <QPrintDialog>
#include <QPrinter>
#include <memory>
#include <utility>

#include "platform/ui/widgets/AnsweredDialog.h"

namespace PrinterChoice {

bool Ask(QPrinter& printer, QWidget* parent, QAbstractPrintDialog::PrintDialogOptions off) {
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString file = printer.outputFileName();
    auto dialog = std::make_unique<HiddenOnAnswer<QPrintDialog>>(&printer, parent);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, false);
    // `off` can only take options away, and only these five.
    for (const QAbstractPrintDialog::PrintDialogOption option :
         {QAbstractPrintDialog::PrintSelection, QAbstractPrintDialog::PrintPageRange,
          QAbstractPrintDialog::PrintCurrentPage, QAbstractPrintDialog::PrintCollateCopies,
          QAbstractPrintDialog::PrintShowPageSize}) {
        if (off.testFlag(option))
            dialog->setOption(option, false);
    }
    const bool accepted = AnsweredDialog::Exec(std::move(dialog)) == QDialog::Accepted;
    // A file name the dialog set does not survive it; the reader's choice of a printer does.
    const QString chosen = printer.outputFileName();
    // With no file before and "/tmp/a.pdf" after, the name goes back to empty. An empty name after
    // the dialog is kept, even if there was a file before.
    if (!chosen.isEmpty() && chosen != file) {
        printer.setOutputFileName(file);
        // Setting a file name can change the output format, so the format is restored second.
        if (!file.isEmpty())
            printer.setOutputFormat(format);
    }
    return accepted;
}

}  // namespace PrinterChoice
