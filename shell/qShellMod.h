#pragma once

#include <QString>

class ShellWindows;
namespace Power {
class PowerPort;
}

// The kiosk shell's life: one copy at a time, its two settings from "SORBELA.INI" in the
// Windows folder, in shell mode the autorun list, then the main program started and waited for;
// when that cannot start, the offer to undo the lock-down and the desktop program; in shell mode
// (IsShell odd) the offer to shut down or restart at the end.
namespace qShellMod {

// The platform family that decides how the lock-down is undone: on the NT family the shell
// leaves it alone; here it lives in the Windows folder's "SYSTEM.INI", which the shell rewrites.
constexpr qint32 VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr qint32 VER_PLATFORM_WIN32_NT = 2;

// The main program, started from the folder of its App Paths entry.
inline constexpr char kAppPathsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QRove.exe";
inline constexpr char kMainProgram[] = "QRove";

struct ShellContext {
    ShellWindows* Windows = nullptr;
    Power::PowerPort* Power = nullptr;
    qint32 PlatformId = VER_PLATFORM_WIN32_WINDOWS;
};

// Program state, read by AutoRun.
struct ShellState {
    QString IniPath;
    qint32 IsShell = 0;
    qint32 ShutCount = 0;
};
ShellState& State();

// The program's start procedure; 0 when it ran, 1 when another copy was running.
int Main(ShellContext& context);
// Reads the settings and, in shell mode, runs the autorun list. True on failure (a setting that
// is not a number), with the error recorded and nothing shown.
[[nodiscard]] bool AutoRun(ShellContext& context);
// Undoes the kiosk lock-down.
void ShellRestore(const ShellContext& context);
// The desktop program started when the main program cannot start: [QROVE] Desktop.
void DesktopStart();

}  // namespace qShellMod
