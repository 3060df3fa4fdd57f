#pragma once

#include <QString>

#include "platform/rtx/IniStore.h"

// Settings kept in INI files through a configuration store.
namespace KxRtxOle::Utility {

// The "Windows folder": the system folder where INI files named without a folder live. A setting
// of the program; by default the folder "QRove" in the user's configuration folder.
void SetWindowsDir(const QString& folder);
QString WindowsDir();

// The program's INI file, by its name.
inline constexpr const char* kProgramIniName = "SORBELA.INI";

// The INI file the program reads at a start whose base folder is `baseFolder`: a start without
// OEM keeps its files in the user's folder (UserFolder) and its INI file in the Windows folder;
// any other base folder, an OEM start's, holds its own.
QString ProgramIniFile(const QString& baseFolder);

// Points `store` at an INI file: kind 0 the path given, kind 1 a file of that name in the
// Windows folder (created when missing). Fails on any other kind or an empty name.
[[nodiscard]] bool IniOpen(IniStore& store, const QString& file, qint32 kind);

// The key's value, or `defaultValue` when the file, the section or the key is missing.
QString GetSetting(const QString& section, const QString& key, const QString& defaultValue,
                   const IniStore& store);
[[nodiscard]] bool SaveSetting(const QString& section, const QString& key, const QString& value,
                               IniStore& store);
// Removes a key, or the whole section when `key` is empty.
[[nodiscard]] bool DeleteSetting(const QString& section, const QString& key, IniStore& store);

// An INI value's text as a whole number; false when it is not one. Decimals are rounded, halves
// to the even neighbour.
[[nodiscard]] bool TextToLong(const QString& text, qint32& value);
// An INI value's text as a truth value: a number (0 false) or True/False in any case; false when
// it is neither.
[[nodiscard]] bool TextToBoolean(const QString& text, bool& value);

}  // namespace KxRtxOle::Utility
