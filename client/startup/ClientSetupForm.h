#pragma once

#include <QString>

namespace KxRegSvr {
class Logon;
}

// The client set-up of a workstation: the keys of the program's INI section that decide how the
// terminal starts: the kiosk shell mode ("IsShell"), the seconds of the shell's shut-down
// count-down ("ShutCount") and whether the first-run plug-ins may run ("FirstRun"). The dialog
// edits the form; the logon carries the chosen values to the save.
class ClientSetupForm final {
public:
    // Windows of the shell: a 16-bit mode, a count-down of at most 30 seconds.
    static constexpr qint32 kIsShellMax = 32767;
    static constexpr qint32 kShutCountMax = 30;

    qint32 IsShell = 0;
    qint32 ShutCount = 0;
    bool FirstRun = false;

    // Reads the section of `iniFile`. A missing key, or one whose text is not a value of its kind,
    // shows its default, so that the dialog is the place to mend a value edited badly by hand;
    // a count-down out of range shows clamped, as the shell reads it.
    void Read(const QString& iniFile, const QString& section);
    // The form's values into `logon`, for the save.
    void Keep(KxRegSvr::Logon& logon) const;
    // Writes the values the logon carries into the section; true on failure, with the error
    // recorded. A logon that carries none writes nothing.
    [[nodiscard]] static bool Save(const KxRegSvr::Logon& logon, const QString& iniFile,
                                   const QString& section);

    bool operator==(const ClientSetupForm&) const = default;
};
