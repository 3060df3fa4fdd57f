#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace WinReg {

// The predefined root keys, with the numbers Windows gives them.
enum RootKey : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
};

// The value types kept, numbered as in Windows.
enum ValueType : qint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// Result codes of the operations, numbered as the Windows error codes callers know.
enum Status : qint32 {
    Success = 0,
    NotFound = 2,      // key or value missing
    AccessDenied = 5,  // a trusted read of a file others may write
    InvalidRoot = 6,
    InvalidParameter = 87,
    Busy = 33,  // another writer holds the lock
    CannotRead = 1012,
    CannotWrite = 1013,
    Corrupt = 1015,
};

// Where a written value stands among its key's values: a value that exists keeps its place, or
// moves to the end as a new one does (writers that keep an order write in that order).
enum class ValuePlace { Kept, Last };

// One value. `data` is a QString for REG_SZ and REG_EXPAND_SZ (references stay unexpanded), a
// 32-bit int for REG_DWORD, a QByteArray for REG_BINARY and REG_NONE and a QStringList for
// REG_MULTI_SZ. An empty name is the key's default value.
struct RegistryValue {
    QString name;
    qint32 type = REG_SZ;
    QVariant data;
};

// A registry kept in files under a root folder: one file per root key (docs/formats.md), read
// afresh by every call and replaced in one step by every change, under a lock shared with other
// processes. Key and value names compare without case and keep the spelling they were created
// with; values and subkeys keep the order they were added in. Key paths use "\" between names;
// leading, trailing and doubled "\" are ignored. Every operation returns a Status.
// A trusted read refuses (AccessDenied) a file that others than its owner may change, or that
// lies under a folder they may change (any folder up to "/", links resolved and not; a folder
// with the sticky bit excepted), or that is, or lies under a folder that is, owned by another
// user than the current one or root: callers that run commands taken from the registry ask for it.
class WinRegistry final {
public:
    explicit WinRegistry(const QString& rootFolder);

    QString RootFolder() const { return root_; }
    // The file of a root key; empty for a root we do not keep.
    QString HiveFile(quint32 root) const;

    [[nodiscard]] qint32 KeyExists(quint32 root, const QString& keyPath,
                                   bool trusted = false) const;
    [[nodiscard]] qint32 ReadValue(quint32 root, const QString& keyPath, const QString& valueName,
                                   RegistryValue& value, bool trusted = false) const;
    [[nodiscard]] qint32 ListValues(quint32 root, const QString& keyPath,
                                    QList<RegistryValue>& values, bool trusted = false) const;
    [[nodiscard]] qint32 ListKeys(quint32 root, const QString& keyPath, QStringList& names,
                                  bool trusted = false) const;

    // Creates the key and the keys above it that are missing.
    [[nodiscard]] qint32 CreateKey(quint32 root, const QString& keyPath);
    // Writes one value, creating its key when missing. The data is converted to the type's form
    // (numbers from text for REG_DWORD, a one-item list from a text for REG_MULTI_SZ);
    // InvalidParameter when it cannot be.
    [[nodiscard]] qint32 WriteValue(quint32 root, const QString& keyPath,
                                    const RegistryValue& value,
                                    ValuePlace place = ValuePlace::Kept);
    [[nodiscard]] qint32 DeleteValue(quint32 root, const QString& keyPath,
                                     const QString& valueName);
    // Deletes a key with everything below it.
    [[nodiscard]] qint32 DeleteKey(quint32 root, const QString& keyPath);

    // Why a trusted read refuses the file of a root key (who may change which file or folder,
    // or who owns it), in words for the person who must mend it; empty when it is accepted.
    QString TrustRefusal(quint32 root) const;

    // What went wrong in the last failed call, with the file concerned; the Status text when
    // there is nothing more to say.
    QString ErrorDetail() const { return detail_; }
    static QString StatusText(qint32 status);

private:
    friend class HiveAccess;
    qint32 failed(qint32 status, const QString& detail = {}) const;

    QString root_;
    mutable QString detail_;
};

}  // namespace WinReg
