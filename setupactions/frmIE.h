#pragma once

#include <QString>

// The browser set-up dialog's logic: the path box, the answer and the check-and-start of
// "Installa". The view (views/frmIEView) draws it and forwards its buttons.
class frmIE final {
public:
    // Window that is to own the dialog (0: none) and the dialog's caption.
    qint64 OwnerHwnd = 0;
    QString Caption;
    // The text of the path box.
    QString Path;
    // The answer: "*" when the reader started the installer, empty otherwise.
    QString Tag;

    // Checks the path and starts the installer without waiting for it; true (with the error
    // recorded and shown) when the path is empty, missing, a folder, not a program, or the start
    // fails.
    [[nodiscard]] bool TestPath();
    // A press of "Installa" (0) or "Non installare" (1); true when the dialog is to be hidden.
    [[nodiscard]] bool Command1_Click(qint32 index);
};
