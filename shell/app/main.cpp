#include <QApplication>

#include "platform/power/LogindPower.h"
#include "shell/SetupFileMod.h"
#include "shell/qShellMod.h"
#include "shell/views/ShellWindowsView.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(SetupFileMod::kTitle));
    // The shell's windows come and go; none of them closing ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ShellWindowsView::Install();
    ShellWindowsView windows;
    Power::LogindPower power;
    qShellMod::ShellContext context;
    context.Windows = &windows;
    context.Power = &power;
    return qShellMod::Main(context);
}
