#pragma once

#include <memory>

#include "platform/ui/MessageDialog.h"

// The message dialog on Qt Widgets: QMessageBox for messages, QInputDialog for input, a timer for
// the time-out. Needs a QApplication.
class MessageDialogWidgets final : public MessageDialog {
protected:
    qint32 Exec(Kind kind) override;
};

// The factory that the program hands to its box routines.
std::unique_ptr<MessageDialog> NewMessageDialogWidgets();

// Shows `text` in this dialog, modal and centred, with the buttons of the Windows style word
// `buttons` and the title `caption`; the answer, numbered as the utility library's message box's.
qint32 ShowMessageBox(const QString& text, qint32 buttons, const QString& caption);

// Makes the utility library's message box (KxRtxOle::Utility::MessageBox) show this dialog.
void InstallMessageBoxHandler();
