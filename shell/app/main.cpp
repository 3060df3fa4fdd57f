/*
 * Answers the command-line options first, and otherwise builds the application, its windows and
 * the power port and lends them to qShellMod::Main, whose result is the exit code: 0, or 1 when
 * another copy holds the lock.
 */
#include <QApplication>
#include <optional>

#include "platform/power/LogindPower.h"
#include "platform/ui/ProgramHelp.h"
#include "shell/SetupFileMod.h"
#include "shell/qShellMod.h"
#include "shell/views/ShellWindowsView.h"

namespace {

constexpr ProgramHelp::Text kHelp{"QRSHELL", QR_PRODUCT_VERSION, R"(Usage: QRSHELL
The kiosk shell, started in place of a desktop: reads IsShell and ShutCount of [QROVE] in
~/.config/QRove/SORBELA.INI; when IsShell is not 0 runs the terminal's autorun list; starts
QRove and waits until it ends; when IsShell is odd offers to shut down or restart the machine.
The autorun lists lie in the registry store under ~/.config/QRove/registry (docs/shell.md).

Options:
  --help        this text, and the program ends
  --version     the version, and the program ends
)"};

}  // namespace

int main(int argc, char* argv[]) {
    // Comes before QApplication is built, so an answered option returns without needing a display.
    if (const std::optional<int> answered = ProgramHelp::Answer(argc, argv, kHelp))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(SetupFileMod::kTitle));
    // The shell's windows come and go; none of them closing ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ShellWindowsView::Install();
    ShellWindowsView windows;
    Power::LogindPower power;
    qShellMod::ShellContext context;
    // The context only borrows these two locals, which outlive the call. PlatformId keeps its
    // default, so ShellRestore would rewrite SYSTEM.INI.
    context.Windows = &windows;
    context.Power = &power;
    return qShellMod::Main(context);
}
