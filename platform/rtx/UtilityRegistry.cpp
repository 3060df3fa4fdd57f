/*
 * Runs registry operations on a folder of files and turns each failing status into a pending
 * error. Every operation builds its own WinRegistry on the folder that RegistryRoot gives at that
 * moment, makes one call on it and passes a nonzero status to fail. The configured folder is the
 * only state kept here; a mutex guards it, so a change through SetRegistryRoot reaches the
 * operations that start after it.
 */
#include "platform/rtx/UtilityRegistry.h"

#include <QMutex>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"

namespace KxRtxOle::Utility {
namespace {

constexpr qint32 kErrRegistry = 20000;

struct RegistryFolder {
    QMutex mutex;
    QString path;
};

// A function-local static is built on first use and its initialisation is thread-safe, so the
// folder can be set even while other files' statics are still being constructed.
RegistryFolder& registryFolder() {
    static RegistryFolder folder;
    return folder;
}

WinReg::WinRegistry registry() {
    return WinReg::WinRegistry(RegistryRoot());
}

// Records a failed registry call; the "(DLL#n)" ending is what callers parse the code from.
bool fail(const char* procedure, const WinReg::WinRegistry& reg, qint32 status) {
    ErrorArgs e;
    e.number = kErrRegistry;
    e.source = QStringLiteral("KxRtxOle.Utility.") + QLatin1String(procedure);
    // The arg call binds to the literal alone, so a "%1" inside the registry's own detail text is
    // left as it is. Status 2 gives a description ending in " (DLL#2)"; nothing may be added after
    // it.
    e.description = reg.ErrorDetail() + QStringLiteral(" (DLL#%1)").arg(status);
    e.dllError = status;
    ErrorPush(e);
    // Always true, so that an operation can record the error and report failure in one return
    // statement.
    return true;
}

}  // namespace

void SetRegistryRoot(const QString& folder) {
    QMutexLocker lock(&registryFolder().mutex);
    registryFolder().path = folder;
}

QString RegistryRoot() {
    {
        // The inner block releases this lock before WindowsDir takes its own, so the two mutexes
        // are never held together.
        QMutexLocker lock(&registryFolder().mutex);
        if (!registryFolder().path.isEmpty())
            return registryFolder().path;
    }
    return WindowsDir() + QStringLiteral("/registry");
}

bool RegistryListValues(const QString& keyPath, QStringList& names, QVariantList& data,
                        QList<qint32>& types, quint32 root, bool trusted) {
    const WinReg::WinRegistry reg = registry();
    QList<WinReg::RegistryValue> values;
    if (const qint32 status = reg.ListValues(root, keyPath, values, trusted); status != 0)
        return fail("RegistryListValues", reg, status);
    // The lists are replaced only after the call succeeded. For a key with two values each list
    // ends up with three elements, the values being at 1 and 2.
    names = QStringList{QString()};
    data = QVariantList{QVariant()};
    types = QList<qint32>{0};
    for (const WinReg::RegistryValue& value : values) {
        names.append(value.name);
        data.append(value.data);
        types.append(value.type);
    }
    return false;
}

bool RegistryListKeys(const QString& keyPath, QStringList& names, quint32 root, bool trusted) {
    const WinReg::WinRegistry reg = registry();
    if (const qint32 status = reg.ListKeys(root, keyPath, names, trusted); status != 0)
        return fail("RegistryListKeys", reg, status);
    return false;
}

bool RegistryReadValue(const QString& keyPath, const QString& valueName, QVariant& value,
                       quint32 root, bool trusted) {
    const WinReg::WinRegistry reg = registry();
    // Read into a local first, so the caller's value is untouched when the read fails.
    WinReg::RegistryValue read;
    if (const qint32 status = reg.ReadValue(root, keyPath, valueName, read, trusted); status != 0)
        return fail("RegistryReadValue", reg, status);
    value = read.data;
    return false;
}

bool RegistryWriteValue(const QString& keyPath, const QString& valueName, const QVariant& data,
                        quint32 root, qint32 type, WinReg::ValuePlace place) {
    WinReg::WinRegistry reg = registry();
    // The braces fill a RegistryValue in the order name, type, data, while this function takes the
    // data before the type.
    if (const qint32 status = reg.WriteValue(root, keyPath, {valueName, type, data}, place);
        status != 0)
        return fail("RegistryWriteValue", reg, status);
    return false;
}

bool RegistryDeleteValue(const QString& keyPath, const QString& valueName, quint32 root) {
    WinReg::WinRegistry reg = registry();
    if (const qint32 status = reg.DeleteValue(root, keyPath, valueName); status != 0)
        return fail("RegistryDeleteValue", reg, status);
    return false;
}

bool RegistryDeleteKey(const QString& keyPath, quint32 root) {
    WinReg::WinRegistry reg = registry();
    if (const qint32 status = reg.DeleteKey(root, keyPath); status != 0)
        return fail("RegistryDeleteKey", reg, status);
    return false;
}

QString ProductRegistryKey(const QString& productName) {
    return QStringLiteral("Software\\Kolvern\\") + productName + u'\\';
}

}  // namespace KxRtxOle::Utility
