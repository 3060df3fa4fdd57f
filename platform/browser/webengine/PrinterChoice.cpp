#include "platform/browser/webengine/PrinterChoice.h"

#include <QPrintDialog>
#include <QPrinter>

#include "platform/rtx/WaitScope.h"
#include "platform/ui/widgets/ActiveWindowBack.h"

namespace PrinterChoice {

bool Ask(QPrinter& printer, QWidget* parent, QAbstractPrintDialog::PrintDialogOptions off) {
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString file = printer.outputFileName();
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    for (const QAbstractPrintDialog::PrintDialogOption option :
         {QAbstractPrintDialog::PrintSelection, QAbstractPrintDialog::PrintPageRange,
          QAbstractPrintDialog::PrintCurrentPage, QAbstractPrintDialog::PrintCollateCopies,
          QAbstractPrintDialog::PrintShowPageSize}) {
        if (off.testFlag(option))
            dialog.setOption(option, false);
    }
    bool accepted = false;
    {
        const KxRtxOle::WaitScope waiting;
        const ActiveWindowBack activeBack(dialog.parentWidget());
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // A file name the dialog set does not survive it; the reader's choice of a printer does.
    const QString chosen = printer.outputFileName();
    if (!chosen.isEmpty() && chosen != file) {
        printer.setOutputFileName(file);
        if (!file.isEmpty())
            printer.setOutputFormat(format);
    }
    return accepted;
}

}  // namespace PrinterChoice
