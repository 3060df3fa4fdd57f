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

// Makes the utility library's message box (KxRtxOle::Utility::MessageBox) show this dialog.
void InstallMessageBoxHandler();
