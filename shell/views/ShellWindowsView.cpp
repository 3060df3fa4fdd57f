#include "shell/views/ShellWindowsView.h"

#include "platform/ui/widgets/KeyboardOnShow.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"
#include "shell/SetupFileMod.h"
#include "shell/views/AutoRunFrmView.h"
#include "shell/views/frmAlertView.h"
#include "shell/views/frmShutdownView.h"

ShellWindowsView::ShellWindowsView(int tickMs, int alertMs) : tickMs_(tickMs), alertMs_(alertMs) {}

void ShellWindowsView::Install() {
    // The terminal has no window manager: each window and box takes the keyboard as it comes
    // on the screen, or what the reader types as soon as they see it is lost.
    KeyboardOnShow::Install();
    SetupFileMod::SetMessageBox([](const QString& text, qint32 style, const QString& caption) {
        MessageDialogWidgets box;
        box.Message = text;
        // The foreground request has no counterpart here: every box comes up in front.
        box.Style = style & ~SetupFileMod::vbMsgBoxSetForeground;
        box.Title = caption;
        box.Options = MessageDialog::kOptionModal | MessageDialog::kOptionCentred;
        return box.Show();
    });
}

void ShellWindowsView::AutoRunStart(const QStringList& lines) {
    AutoRunFrmView view(nullptr, tickMs_);
    view.Start(lines);
}

qint32 ShellWindowsView::ShutDown(qint32 shutCount) {
    frmShutdownView view(nullptr, tickMs_);
    return view.ShutDown(shutCount);
}

void ShellWindowsView::ShowAlert(const QString& text) {
    frmAlertView view(nullptr, alertMs_);
    alert_ = &view;
    view.ShowAlert(text);
}

void ShellWindowsView::AlertUnload() {
    if (alert_ != nullptr)
        alert_->done(0);
}
