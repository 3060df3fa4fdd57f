#pragma once

#include <QList>
#include <QString>

#include "autolist/sections/RegEntry.h"

// The registry sections of the autorun lists and the form of their values, shared by the autorun
// list editor, which writes them, and the kiosk shell, which runs the system's list. All sections
// lie under HKEY_LOCAL_MACHINE and hold string values: in the system's list "KXW=" (run and wait)
// or "KXM=" (run, no wait) followed by the command, in the Windows lists and the backups the
// command alone.
namespace AutoRunSections {

inline const QString kTypeWait = QStringLiteral("KXW");
inline const QString kTypeNoWait = QStringLiteral("KXM");
inline const QString kTypeWindows = QStringLiteral("EXM");

// Key path of the Windows lists, ending in "\".
inline const QString kWindowsKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\");
inline const QString kSystemList = QStringLiteral("KXRun");
inline const QString kRun = QStringLiteral("Run");
inline const QString kRunServices = QStringLiteral("RunServices");
inline const QString kOldRun = QStringLiteral("OldRun");
inline const QString kOldRunServices = QStringLiteral("OldRunServices");

// The registry's code for a key that does not exist.
inline constexpr qint32 kKeyMissing = 2;

// The parent of the products' settings keys, ending in "\": "Software\Kolvern\".
QString MakerKey();

// True for a system entry's type ("KXW", "KXM").
bool IsSystemType(const QString& type);

// The entry of a value: a "KXW=" or "KXM=" prefix (compared with case) gives a system entry with
// the rest as command; any other data a Windows entry with the whole data.
RegEntry EntryFromValue(const QString& name, const QString& data);
// The data an entry is written with: with `prefix` its type, "=" and the command; else the command.
QString ValueData(const RegEntry& entry, bool prefix);

// The unnamed empty value that marks a section created by the editor; it is no entry.
bool IsSectionMarker(const QString& name, const QString& data);

// Reads the values of `keyPath` + `section` as entries, in the order the registry lists them,
// appending them to `entries`; the section marker is skipped. Data that is not text is taken in
// its text form.
// 0 when done; otherwise the registry's code (2 for a missing key) with the pending error set and
// `entries` unchanged. `trusted` refuses a registry file that others may change: callers that run
// the commands ask for it.
[[nodiscard]] qint32 ReadSection(const QString& keyPath, const QString& section,
                                 QList<RegEntry>& entries, bool trusted = false);

// The registry code in a pending error's description (" (DLL#" code ")"); -1 when it has none.
qint32 DllCodeOf(const QString& description);

}  // namespace AutoRunSections
