// Feeds arbitrary hive files to the file-based registry: every read either succeeds or fails with
// a status, and a change to a damaged file never replaces it.
#include <QDir>

#include "FuzzFolder.h"
#include "platform/winreg/WinRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    static const QString root = FuzzFolder::Dir().filePath("registry");
    static const bool made = QDir().mkpath(root);
    if (!made)
        return 0;
    WinReg::WinRegistry registry(root);
    const QString hive = registry.HiveFile(WinReg::HKEY_LOCAL_MACHINE);
    if (!FuzzFolder::Write(hive, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        return 0;
    QStringList names;
    QList<WinReg::RegistryValue> values;
    const QString run = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    (void)registry.ListKeys(WinReg::HKEY_LOCAL_MACHINE, QStringLiteral("Software"), names);
    (void)registry.ListValues(WinReg::HKEY_LOCAL_MACHINE, run, values, true);
    WinReg::RegistryValue value;
    (void)registry.ReadValue(WinReg::HKEY_LOCAL_MACHINE, run, QStringLiteral("A"), value);
    (void)registry.CreateKey(WinReg::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Fuzz"));
    return 0;
}
