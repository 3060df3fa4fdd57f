#pragma once

#include <QString>
#include <functional>

#include "platform/rtx/Collection.h"
#include "platform/rtx/UtilityCommandLine.h"
#include "platform/rtx/UtilitySettings.h"

struct qlcGlobals;

// The first two steps of every start and restart: where the program keeps its files, and the
// INI settings it needs before the logon.
namespace qlcModule {

// The INI file of the program and its own section.
inline constexpr const char* kIniFileName = KxRtxOle::Utility::kProgramIniName;
inline constexpr const char* kIniSection = "QROVE";
inline constexpr const char* kRegistrySection = "QREGISTRY";

// Applies the OEM switch: without it LocalPath is the user's own folder (UserFolder: the
// program's folder is read-only once installed) and OemMode false; with it LocalPath is the folder
// of the file the switch names (the whole value when it has no folder), OemMode true, and
// `iconPath` the frame icon beside that file: its name with the ending replaced by ".ICO".
// `iconPath` is "" without the switch. 0, or -1 on failure (recorded as "MDIFrm.CustomCheck").
[[nodiscard]] qint16 CustomCheck(
    qlcGlobals& globals, const KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem>& switches,
    QString& iconPath);

// Opens the INI file (LocalPath + SORBELA.INI in OEM mode, else the one in the Windows folder)
// into the program's settings store, makes the user's folder of a start without OEM, sets the
// credential key file (the INI's KeyFile of QREGISTRY, a site-wide key, else LocalPath +
// qrove.key), sets the store's base and temp folders and FilterPath, creates the TEMP and
// FILTERS folders, loads the session's HTML escape table and reads
// IsShell, FirstRun and the registry URL. Adds 0x1 to `logonFlags`, and 0x4000000 when the
// URL is set; an empty `section` becomes "QROVE". 0, or -1 on failure (recorded as
// "qlcModule.ClientStart " and the number of the failing step).
[[nodiscard]] qint16 ClientStart(qlcGlobals& globals, qint32& logonFlags, QString& section);

// The start of the process: shows the frame through `showFrame`, which gives true when the frame
// could not be shown (the reason raised, or left as the pending error); an exception out of it
// counts the same.
// Then the reason is shown in a plain message box with an OK button and the result is true: the
// program ends. A start-up that fails inside the frame reports itself and is no such failure.
[[nodiscard]] bool Main(const std::function<bool()>& showFrame);

}  // namespace qlcModule
