#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/winreg/WinRegistry.h"

// Registry operations of the utility library, on the file-based registry under a configured
// folder. A failure records pending error 20000 whose description ends with the registry's
// code as " (DLL#" code ")" (2 for a missing key or value), as callers read it back from there.
// A trusted read refuses registry files that others than their owner may change; callers that
// run what they read ask for it.
namespace KxRtxOle::Utility {

// The registry folder: a setting of the program; by default "registry" in the Windows folder.
void SetRegistryRoot(const QString& folder);
QString RegistryRoot();

// The values of a key as three parallel lists whose element 0 is a placeholder (empty name,
// empty data, type 0) and whose elements 1..n are the key's values, its default value included
// when set, in the order they were added. On failure the lists keep what they held.
[[nodiscard]] bool RegistryListValues(const QString& keyPath, QStringList& names,
                                      QVariantList& data, QList<qint32>& types,
                                      quint32 root = WinReg::HKEY_LOCAL_MACHINE,
                                      bool trusted = false);
// The names of a key's subkeys, from index 0.
[[nodiscard]] bool RegistryListKeys(const QString& keyPath, QStringList& names,
                                    quint32 root = WinReg::HKEY_LOCAL_MACHINE,
                                    bool trusted = false);
// One value ("" = the key's default value); the data as WinReg::RegistryValue describes.
[[nodiscard]] bool RegistryReadValue(const QString& keyPath, const QString& valueName,
                                     QVariant& value, quint32 root = WinReg::HKEY_LOCAL_MACHINE,
                                     bool trusted = false);
// Writes one value, creating the key when it is missing; `place` as WinReg::ValuePlace says.
[[nodiscard]] bool RegistryWriteValue(const QString& keyPath, const QString& valueName,
                                      const QVariant& data,
                                      quint32 root = WinReg::HKEY_LOCAL_MACHINE,
                                      qint32 type = WinReg::REG_SZ,
                                      WinReg::ValuePlace place = WinReg::ValuePlace::Kept);
[[nodiscard]] bool RegistryDeleteValue(const QString& keyPath, const QString& valueName,
                                       quint32 root = WinReg::HKEY_LOCAL_MACHINE);
// Deletes a key with its subkeys.
[[nodiscard]] bool RegistryDeleteKey(const QString& keyPath,
                                     quint32 root = WinReg::HKEY_LOCAL_MACHINE);

// The settings key of a product: "Software\Kolvern\" followed by the product name and "\".
QString ProductRegistryKey(const QString& productName);

}  // namespace KxRtxOle::Utility
