#pragma once

#include <QPointer>

#include "shell/ShellWindows.h"

class frmAlertView;

// The shell's windows on Qt Widgets, and its message boxes (Install). Needs a QApplication.
class ShellWindowsView final : public ShellWindows {
public:
    // The count-down steps, a second but in tests.
    explicit ShellWindowsView(int tickMs = 1000, int alertMs = 3000);

    // Makes SetupFileMod's boxes show as message dialogs, and every window of the shell take the
    // keyboard as it shows.
    static void Install();

    void AutoRunStart(const QStringList& lines) override;
    qint32 ShutDown(qint32 shutCount) override;
    void ShowAlert(const QString& text) override;
    void AlertUnload() override;

private:
    int tickMs_;
    int alertMs_;
    QPointer<frmAlertView> alert_;
};
