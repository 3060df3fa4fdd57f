/*
 * Keeps a Windows-style registry in JSON files, one for each root key, below one folder. Nothing
 * is held in memory between calls: a read loads the whole hive into a tree of Key and searches it,
 * while a write goes through HiveAccess::modify, which locks, loads, lets a lambda change the tree
 * and replaces the file. Reads take no lock; they rely on the file being swapped by a rename, so
 * they see the old state or the new one. Failures go through failed(), which keeps a text for the
 * caller beside the status.
 */
#include "platform/winreg/WinRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace WinReg {
namespace {

// Other processes (the shell reads, the run-list editor writes) share the files; a writer that
// holds the lock longer than this is taken to be gone.
constexpr int kLockWaitMs = 5000;
// The limits Windows itself sets on key and value names, counted in UTF-16 units as QString counts
// them.
constexpr qsizetype kMaxKeyName = 255;
constexpr qsizetype kMaxValueName = 16383;
// load() takes a file only with exactly this tag and version, so changing either makes the hives
// already on disk unreadable until they are converted.
const QString kFormatTag = QStringLiteral("QRove registry");
constexpr int kFormatVersion = 1;

// A key with its values and subkeys in the order of the file. The hive itself is a Key with an
// empty name. Adding to or erasing from one of the vectors can leave pointers to its elements
// dangling.
struct Key {
    QString name;
    std::vector<RegistryValue> values;
    std::vector<Key> keys;
};

// Writes `file` anew under a fresh name in its folder and renames that onto it, so that a link
// planted at the name is replaced, never written through, and a reader sees the old file or the
// new one whole. An existing file keeps its mode; a new one is readable by all, written by its
// owner. (The file utilities' writer lies above this library, which they use.) False with errno
// on failure, when nothing changed.
bool replaceFile(const QString& file, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(file);
    struct stat old {};
    // lstat looks at the name itself: a link is no regular file, so what replaces it gets 0644 and
    // not the mode of the link's target.
    const mode_t mode =
        ::lstat(name.constData(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0644;
    // The temporary file is made in the same folder because a rename cannot cross file systems.
    QByteArray temp = QFile::encodeName(QFileInfo(file).absolutePath()) + "/.qr-part-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    // write() may take only part of the bytes, so the loop goes on from `done`; a call interrupted
    // by a signal is simply repeated.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t put =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        done += put > 0 ? put : 0;
    }
    // mkostemp makes the file readable by its owner alone, hence the fchmod, which the process's
    // mask does not reduce. The fsync comes before the rename so that the name does not come to
    // stand for data that has not reached the disk.
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close() may overwrite errno, so the reason of a failed write, fchmod or fsync is kept first.
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.constData(), name.constData()) == 0)
        return true;
    const int failure = ok ? errno : saved;
    ::unlink(temp.constData());
    // unlink() may change errno too; modify() puts this value into its message.
    errno = failure;
    return false;
}

// Names match without regard to case, as in Windows: "Software" finds "SOFTWARE", and the spelling
// already stored stays.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An unknown root gives an empty name, which HiveFile passes on and load() and modify() report as
// InvalidRoot.
QString hiveName(quint32 root) {
    switch (root) {
        case HKEY_CLASSES_ROOT:
            return QStringLiteral("HKEY_CLASSES_ROOT");
        case HKEY_CURRENT_USER:
            return QStringLiteral("HKEY_CURRENT_USER");
        case HKEY_LOCAL_MACHINE:
            return QStringLiteral("HKEY_LOCAL_MACHINE");
        case HKEY_USERS:
            return QStringLiteral("HKEY_USERS");
        default:
            return {};
    }
}

// Empty parts are dropped, so "\A\\B\" gives A and B, and an empty path gives no parts, which
// stands for the hive itself. A part that is too long or holds a null character refuses the whole
// path.
bool splitPath(const QString& path, QStringList& parts) {
    parts = path.split(u'\\', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part.size() > kMaxKeyName || part.contains(QChar(0)))
            return false;
    }
    return true;
}

// An empty name is allowed: it is the key's default value.
bool validValueName(const QString& name) {
    return name.size() <= kMaxValueName && !name.contains(QChar(0));
}

// Goes down one level for each part and gives null as soon as one is missing. No parts give the
// hive itself.
const Key* findKey(const Key& hive, const QStringList& parts) {
    const Key* key = &hive;
    for (const QString& part : parts) {
        const Key* next = nullptr;
        for (const Key& child : key->keys) {
            if (sameName(child.name, part)) {
                next = &child;
                break;
            }
        }
        if (next == nullptr)
            return nullptr;
        key = next;
    }
    return key;
}

Key* findKey(Key& hive, const QStringList& parts) {
    // The cast only takes back the const added on this line; the hive passed in is not const.
    return const_cast<Key*>(findKey(std::as_const(hive), parts));
}

// Like findKey, but adds each missing level at the end of its parent's list, spelled as the path
// has it. The reference holds only until a list on the way to it changes.
Key& makeKey(Key& hive, const QStringList& parts) {
    Key* key = &hive;
    for (const QString& part : parts) {
        Key* next = nullptr;
        for (Key& child : key->keys) {
            if (sameName(child.name, part)) {
                next = &child;
                break;
            }
        }
        if (next == nullptr) {
            // The push may move the siblings, so `next` is taken afterwards. `key` itself lies in
            // its parent's list, which is not touched here, and stays valid.
            key->keys.push_back(Key{part, {}, {}});
            next = &key->keys.back();
        }
        key = next;
    }
    return *key;
}

// The data in the form its type keeps; false when it has no such form.
bool convertData(qint32 type, const QVariant& in, QVariant& out) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            // An invalid QVariant counts as no data and becomes an empty string; the binary and
            // list types treat it likewise, but a number has no such empty form and is refused.
            if (in.isValid() && !in.canConvert<QString>())
                return false;
            out = in.toString();
            return true;
        case REG_DWORD: {
            bool ok = false;
            const qlonglong n = in.toLongLong(&ok);
            // Both the signed and the unsigned reading of 32 bits are accepted, as Windows keeps
            // only the four bytes.
            if (!ok || n < std::numeric_limits<qint32>::min() ||
                n > std::numeric_limits<quint32>::max())
                return false;
            // Stored as the signed reading of the same 32 bits: 4294967295 becomes -1, while
            // 4294967296 was refused above.
            out = static_cast<qint32>(static_cast<quint32>(n));
            return true;
        }
        case REG_NONE:
        case REG_BINARY:
            // Bytes are taken as they are and a string as its UTF-8 bytes; a number is refused,
            // since its layout in bytes would be a guess.
            if (in.typeId() == QMetaType::QByteArray || !in.isValid())
                out = in.toByteArray();
            else if (in.typeId() == QMetaType::QString)
                out = in.toString().toUtf8();
            else
                return false;
            return true;
        case REG_MULTI_SZ:
            if (in.isValid() && !in.canConvert<QStringList>())
                return false;
            out = in.toStringList();
            return true;
        default:
            return false;
    }
}

// The inverse of dataFromJson: bytes become hex digits and a number is written signed. The default
// branch serves the two string types, as convertData and dataFromJson let no further type into the
// tree.
QJsonValue dataToJson(const RegistryValue& value) {
    switch (value.type) {
        case REG_DWORD:
            return value.data.toInt();
        case REG_NONE:
        case REG_BINARY:
            return QString::fromLatin1(value.data.toByteArray().toHex());
        case REG_MULTI_SZ:
            return QJsonArray::fromStringList(value.data.toStringList());
        default:
            return value.data.toString();
    }
}

bool dataFromJson(qint32 type, const QJsonValue& json, QVariant& data) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            if (!json.isString())
                return false;
            data = json.toString();
            return true;
        // The file must hold the signed form that dataToJson writes: -1 is taken, 1.5 and
        // 4294967295 are not, though convertData accepts the latter from a caller. The fallback of
        // 0.5 is no whole number, so it cannot pass for data.
        case REG_DWORD: {
            const double n = json.toDouble(0.5);
            if (!json.isDouble() || n != static_cast<double>(static_cast<qint64>(n)) ||
                n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                return false;
            data = static_cast<qint32>(n);
            return true;
        }
        case REG_NONE:
        case REG_BINARY: {
            const QByteArray hex = json.toString().toLatin1();
            if (!json.isString() || hex.size() % 2 != 0)
                return false;
            // fromHex skips characters that are no hex digits, which would shorten the data
            // without a word; they are refused here instead.
            for (const char c : hex) {
                if (!std::isxdigit(static_cast<unsigned char>(c)))
                    return false;
            }
            data = QByteArray::fromHex(hex);
            return true;
        }
        case REG_MULTI_SZ: {
            if (!json.isArray())
                return false;
            QStringList items;
            for (const QJsonValue& item : json.toArray()) {
                if (!item.isString())
                    return false;
                items.append(item.toString());
            }
            data = items;
            return true;
        }
        default:
            return false;
    }
}

// Writes a key with its whole subtree. Only the hive has no name, so its object goes without one,
// and modify() adds the format tag and version there.
QJsonObject keyToJson(const Key& key) {
    QJsonObject object;
    if (!key.name.isEmpty())
        object.insert(QStringLiteral("name"), key.name);
    QJsonArray values;
    for (const RegistryValue& value : key.values) {
        values.append(QJsonObject{{QStringLiteral("name"), value.name},
                                  {QStringLiteral("type"), value.type},
                                  {QStringLiteral("data"), dataToJson(value)}});
    }
    object.insert(QStringLiteral("values"), values);
    QJsonArray keys;
    for (const Key& child : key.keys)
        keys.append(keyToJson(child));
    object.insert(QStringLiteral("keys"), keys);
    return object;
}

// Reads a key and everything below it; `where` names the first thing found wrong.
bool keyFromJson(const QJsonObject& object, Key& key, QString& where) {
    // `where` gets the name of the key at hand, not its full path; the nameless hive is shown as a
    // backslash.
    const QString path = key.name.isEmpty() ? QStringLiteral("\\") : key.name;
    const QJsonValue values = object.value(QStringLiteral("values"));
    const QJsonValue keys = object.value(QStringLiteral("keys"));
    // A missing list counts as empty, but something else in its place is an error.
    if (!(values.isArray() || values.isUndefined()) || !(keys.isArray() || keys.isUndefined())) {
        where = path;
        return false;
    }
    for (const QJsonValue& item : values.toArray()) {
        const QJsonObject v = item.toObject();
        RegistryValue value;
        value.name = v.value(QStringLiteral("name")).toString();
        // A missing or malformed type becomes -1, which dataFromJson refuses; 0 would not do as
        // the fallback, because it is REG_NONE.
        value.type = v.value(QStringLiteral("type")).toInt(-1);
        if (!item.isObject() || !v.value(QStringLiteral("name")).isString() ||
            !validValueName(value.name) ||
            !dataFromJson(value.type, v.value(QStringLiteral("data")), value.data)) {
            where = path + QStringLiteral(" [") + value.name + u']';
            return false;
        }
        key.values.push_back(std::move(value));
    }
    for (const QJsonValue& item : keys.toArray()) {
        const QJsonObject k = item.toObject();
        Key child;
        child.name = k.value(QStringLiteral("name")).toString();
        QStringList parts;
        // splitPath doubles as the check that this is one plain name: "A\B" gives two parts, and
        // "\A" gives one part that differs from the name. A key called either way could not be
        // reached by a path.
        if (!item.isObject() || child.name.isEmpty() || !splitPath(child.name, parts) ||
            parts.size() != 1 || parts.front() != child.name) {
            where = path + u'\\' + child.name;
            return false;
        }
        // The child already has its name here, so an error found below it can be reported with
        // that name.
        if (!keyFromJson(k, child, where))
            return false;
        key.keys.push_back(std::move(child));
    }
    return true;
}

// Why others than the owner may change the file or folder (a folder with the sticky bit lets
// them add files but not replace ours), or why its owner is not to be trusted (neither this
// user nor root); empty when neither holds.
QString changeableByOthers(const QString& path, bool folder) {
    // stat follows links, so the owner and mode judged are those of the file or folder a link
    // leads to.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const QString what = folder ? QCoreApplication::translate("WinRegistry", "la cartella")
                                : QCoreApplication::translate("WinRegistry", "il file");
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return QCoreApplication::translate("WinRegistry", "%1 %2 appartiene a un altro utente")
            .arg(what, path);
    // A folder with mode 0775 is reported; one with 1777 passes because of its sticky bit. For a
    // file that bit makes no difference.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder && (st.st_mode & S_ISVTX)))
        return {};
    // The permissions appear as four octal digits, such as 0664. The three texts go in with a
    // single arg() call, so a "%1" inside the path is not taken for a place to fill.
    return QCoreApplication::translate("WinRegistry",
                                       "%1 %2 è modificabile da altri utenti (permessi %3)")
        .arg(what, path, QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
}

// The same for every folder from `folder` up to "/": whoever may change one of them may put a
// file of their own in the place of ours.
QString anyFolderChangeableByOthers(const QString& folder) {
    QDir dir(folder);
    while (true) {
        // The folder is looked at before the test for the root, so "/" is examined as well.
        if (QString why = changeableByOthers(dir.absolutePath(), true); !why.isEmpty())
            return why;
        if (dir.isRoot() || !dir.cdUp())
            return {};
    }
}

}  // namespace

// The loaded hive and the operations that need it; kept out of the header so the file format
// stays private.
class HiveAccess final {
public:
    // Fills `hive`, which must come in empty, since keys and values are appended to it. With
    // `trusted` set, the file is refused when others could change it, and that is settled before
    // it is opened.
    static qint32 load(const WinRegistry& registry, quint32 root, bool trusted, Key& hive) {
        const QString file = registry.HiveFile(root);
        if (file.isEmpty())
            return registry.failed(InvalidRoot);
        QFile f(file);
        // No file means an empty hive, not an error: a search then ends in NotFound, and the first
        // write starts from an empty tree.
        if (!f.exists())
            return Success;
        if (trusted) {
            if (const QString why = registry.TrustRefusal(root); !why.isEmpty())
                return registry.failed(AccessDenied, file + QStringLiteral(": ") + why);
        }
        if (!f.open(QIODevice::ReadOnly))
            return registry.failed(CannotRead, file + QStringLiteral(": ") + f.errorString());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
        const QJsonObject top = doc.object();
        // This comes first because a document that failed to parse also yields an empty object,
        // which would otherwise be reported as an unknown format.
        if (error.error != QJsonParseError::NoError)
            return registry.failed(Corrupt, file + QStringLiteral(": ") + error.errorString());
        if (!doc.isObject() || top.value(QStringLiteral("format")).toString() != kFormatTag ||
            top.value(QStringLiteral("version")).toInt() != kFormatVersion)
            return registry.failed(
                Corrupt,
                QCoreApplication::translate("WinRegistry", "%1: formato sconosciuto").arg(file));
        QString where;
        // One bad entry refuses the whole hive. Were modify() to go on with the part read so far,
        // its write would drop the rest from the file.
        if (!keyFromJson(top, hive, where))
            return registry.failed(
                Corrupt, QCoreApplication::translate("WinRegistry", "%1: dati non validi in %2")
                             .arg(file, where));
        return Success;
    }

    // Loads the hive under the writers' lock, lets `change` work on it and writes it back when
    // `change` reports a change (true in `changed`).
    template <typename Change>
    static qint32 modify(const WinRegistry& registry, quint32 root, Change change) {
        const QString file = registry.HiveFile(root);
        if (file.isEmpty())
            return registry.failed(InvalidRoot);
        if (!QFileInfo::exists(registry.RootFolder())) {
            // Our own folder is one only its owner may change, so trusted reads accept it: it
            // is made so (the mask can only take more away), never changed by name afterwards.
            const QString root = registry.RootFolder();
            // The parents are made first, then the folder itself with its mode given at creation.
            // EEXIST is no failure: another process may have made the folder since the test above.
            if (!QDir().mkpath(QFileInfo(root).absolutePath()) ||
                (::mkdir(QFile::encodeName(root).constData(), 0755) != 0 && errno != EEXIST))
                return registry.failed(CannotWrite, root);
        }
        // The lock is a file of its own beside the hive, since the hive file is replaced at each
        // save. Each root has its own, so writers to different roots do not wait for each other.
        const QString lockName = file + QStringLiteral(".lock");
        // A link at the lock's name is no lock of a writer: the lock would be taken, or judged
        // stale and cleared, through it. Saying so beats a save that fails without a reason.
        struct stat st {};
        if (::lstat(QFile::encodeName(lockName).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return registry.failed(
                CannotWrite,
                QCoreApplication::translate(
                    "WinRegistry",
                    "Impossibile prendere il blocco %1: al suo posto c'è un collegamento.")
                    .arg(lockName));
        // Held to the end of the function and released by its destructor on each way out, so
        // loading, changing and replacing happen as one step for other writers.
        QLockFile lock(lockName);
        if (!lock.tryLock(kLockWaitMs)) {
            // Another holder that did not let go in time means Busy; other errors, such as a
            // folder that cannot be written to, are reported as CannotWrite.
            if (lock.error() == QLockFile::LockFailedError)
                return registry.failed(Busy, file);
            return registry.failed(
                CannotWrite,
                QCoreApplication::translate("WinRegistry", "Impossibile prendere il blocco %1.")
                    .arg(lockName));
        }
        // Loaded only once the lock is held: a tree read earlier could miss another writer's
        // change and undo it on saving.
        Key hive;
        if (const qint32 status = load(registry, root, false, hive); status != Success)
            return status;
        bool changed = false;
        // On a failure, or when nothing changed, the file stays as it is; what the lambda did to
        // the tree in memory is discarded with it.
        if (const qint32 status = change(hive, changed); status != Success || !changed)
            return status;

        QJsonObject top = keyToJson(hive);
        top.insert(QStringLiteral("format"), kFormatTag);
        top.insert(QStringLiteral("version"), kFormatVersion);
        const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
        if (!replaceFile(file, bytes))
            return registry.failed(CannotWrite, file + QStringLiteral(": ") +
                                                    QString::fromLocal8Bit(std::strerror(errno)));
        return Success;
    }
};

// Backslashes become slashes, so a folder written the Windows way works too.
WinRegistry::WinRegistry(const QString& rootFolder) : root_(rootFolder) {
    root_.replace(u'\\', u'/');
}

// The file's path, such as HKEY_CURRENT_USER.json in the root folder; empty for an unknown root.
QString WinRegistry::HiveFile(quint32 root) const {
    const QString name = hiveName(root);
    if (name.isEmpty())
        return {};
    return root_ + u'/' + name + QStringLiteral(".json");
}

// Gives the reason not to rely on the hive's file, or an empty text when none is found or there is
// no file. The file comes first, then the folders along the path as written, then those along the
// path with links resolved, because a link may lead to a place with other permissions.
QString WinRegistry::TrustRefusal(quint32 root) const {
    const QString file = HiveFile(root);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    const QFileInfo info(file);
    QString why = changeableByOthers(file, false);
    if (why.isEmpty())
        why = anyFolderChangeableByOthers(info.absolutePath());
    if (why.isEmpty())
        why = anyFolderChangeableByOthers(QFileInfo(info.canonicalFilePath()).absolutePath());
    return why;
}

// Hands back the status it was given, so that callers can report and return in one statement. A
// success does not clear detail_, so its text belongs to the latest failure.
qint32 WinRegistry::failed(qint32 status, const QString& detail) const {
    detail_ = detail.isEmpty() ? StatusText(status) : StatusText(status) + u' ' + detail;
    return status;
}

qint32 WinRegistry::KeyExists(quint32 root, const QString& keyPath, bool trusted) const {
    QStringList parts;
    if (!splitPath(keyPath, parts))
        return failed(InvalidParameter, keyPath);
    Key hive;
    if (const qint32 status = HiveAccess::load(*this, root, trusted, hive); status != Success)
        return status;
    // An empty path names the hive itself and so gives Success, even while the hive has no file
    // yet.
    return findKey(hive, parts) ? Success : failed(NotFound, keyPath);
}

qint32 WinRegistry::ReadValue(quint32 root, const QString& keyPath, const QString& valueName,
                              RegistryValue& value, bool trusted) const {
    QStringList parts;
    if (!splitPath(keyPath, parts))
        return failed(InvalidParameter, keyPath);
    Key hive;
    if (const qint32 status = HiveAccess::load(*this, root, trusted, hive); status != Success)
        return status;
    const Key* key = findKey(hive, parts);
    if (key == nullptr)
        return failed(NotFound, keyPath);
    for (const RegistryValue& v : key->values) {
        if (sameName(v.name, valueName)) {
            // The caller's value is written only here and keeps its contents on a failure. Its
            // name comes back as stored, which may differ in case from the one asked for.
            value = v;
            return Success;
        }
    }
    return failed(NotFound, keyPath + QStringLiteral(" [") + valueName + u']');
}

qint32 WinRegistry::ListValues(quint32 root, const QString& keyPath, QList<RegistryValue>& values,
                               bool trusted) const {
    QStringList parts;
    if (!splitPath(keyPath, parts))
        return failed(InvalidParameter, keyPath);
    Key hive;
    if (const qint32 status = HiveAccess::load(*this, root, trusted, hive); status != Success)
        return status;
    const Key* key = findKey(hive, parts);
    if (key == nullptr)
        return failed(NotFound, keyPath);
    // The values come in stored order. A key without values gives Success and an empty list,
    // unlike a missing key.
    values = QList<RegistryValue>(key->values.begin(), key->values.end());
    return Success;
}

qint32 WinRegistry::ListKeys(quint32 root, const QString& keyPath, QStringList& names,
                             bool trusted) const {
    QStringList parts;
    if (!splitPath(keyPath, parts))
        return failed(InvalidParameter, keyPath);
    Key hive;
    if (const qint32 status = HiveAccess::load(*this, root, trusted, hive); status != Success)
        return status;
    const Key* key = findKey(hive, parts);
    if (key == nullptr)
        return failed(NotFound, keyPath);
    // Only the direct subkeys are listed, by name and not by path; the caller's list is cleared
    // only once the key is found.
    names.clear();
    for (const Key& child : key->keys)
        names.append(child.name);
    return Success;
}

qint32 WinRegistry::CreateKey(quint32 root, const QString& keyPath) {
    QStringList parts;
    if (!splitPath(keyPath, parts))
        return failed(InvalidParameter, keyPath);
    return HiveAccess::modify(*this, root, [&](Key& hive, bool& changed) {
        // Asked before makeKey, after which the key would be found in either case. A key that was
        // there already leads to Success without a write.
        changed = findKey(hive, parts) == nullptr;
        makeKey(hive, parts);
        return qint32(Success);
    });
}

qint32 WinRegistry::WriteValue(quint32 root, const QString& keyPath, const RegistryValue& value,
                               ValuePlace place) {
    QStringList parts;
    if (!splitPath(keyPath, parts))
        return failed(InvalidParameter, keyPath);
    // The data is converted before the lock is taken, so a value that does not fit its type fails
    // without touching the disk or holding up other writers.
    RegistryValue stored{value.name, value.type, {}};
    if (!validValueName(value.name) || !convertData(value.type, value.data, stored.data))
        return failed(InvalidParameter,
                      QCoreApplication::translate("WinRegistry", "%1 [%2] tipo %3")
                          .arg(keyPath, value.name, QString::number(value.type)));
    return HiveAccess::modify(*this, root, [&](Key& hive, bool& changed) {
        // Missing keys along the path are created, so the key need not be made beforehand.
        Key& key = makeKey(hive, parts);
        // Set without comparing: writing the same data again still replaces the file.
        changed = true;
        for (auto it = key.values.begin(); it != key.values.end(); ++it) {
            if (!sameName(it->name, value.name))
                continue;
            // Type and data are replaced, but the name keeps the spelling it was first stored
            // with.
            it->type = stored.type;
            it->data = stored.data;
            // Moves the value to the end and keeps the others in order: with A, B, C and A
            // written, the list becomes B, C, A. Without ValuePlace::Last it stays where it was; a
            // new value goes to the end in both cases.
            if (place == ValuePlace::Last)
                std::rotate(it, it + 1, key.values.end());
            return qint32(Success);
        }
        key.values.push_back(stored);
        return qint32(Success);
    });
}

qint32 WinRegistry::DeleteValue(quint32 root, const QString& keyPath, const QString& valueName) {
    QStringList parts;
    if (!splitPath(keyPath, parts))
        return failed(InvalidParameter, keyPath);
    return HiveAccess::modify(*this, root, [&](Key& hive, bool& changed) {
        Key* key = findKey(hive, parts);
        // A missing key or value ends in NotFound with `changed` still false, so nothing is
        // written.
        if (key == nullptr)
            return failed(NotFound, keyPath);
        for (auto it = key->values.begin(); it != key->values.end(); ++it) {
            if (sameName(it->name, valueName)) {
                // Erasing makes the iterator invalid, so the loop has to be left at once.
                key->values.erase(it);
                changed = true;
                return qint32(Success);
            }
        }
        return failed(NotFound, keyPath + QStringLiteral(" [") + valueName + u']');
    });
}

qint32 WinRegistry::DeleteKey(quint32 root, const QString& keyPath) {
    QStringList parts;
    // A path without parts would mean the hive itself, which has no parent to be erased from, so
    // it is refused.
    if (!splitPath(keyPath, parts) || parts.isEmpty())
        return failed(InvalidParameter, keyPath);
    // Splits off the key's own name, because a key is erased from its parent's list: for "A\B\C"
    // the parent is A\B and the name is C.
    const QString last = parts.takeLast();
    return HiveAccess::modify(*this, root, [&](Key& hive, bool& changed) {
        Key* parent = findKey(hive, parts);
        if (parent != nullptr) {
            for (auto it = parent->keys.begin(); it != parent->keys.end(); ++it) {
                if (sameName(it->name, last)) {
                    // The subkeys and values below the key go with it; it need not be empty.
                    parent->keys.erase(it);
                    changed = true;
                    return qint32(Success);
                }
            }
        }
        return failed(NotFound, keyPath);
    });
}

// The sentence that failed() puts before its detail. A number without a text of its own is shown
// as such in the message.
QString WinRegistry::StatusText(qint32 status) {
    switch (status) {
        case Success:
            return QCoreApplication::translate("WinRegistry", "Operazione completata.");
        case NotFound:
            return QCoreApplication::translate("WinRegistry",
                                               "Chiave o valore del registro non trovato.");
        case AccessDenied:
            return QCoreApplication::translate("WinRegistry", "Accesso negato.");
        case InvalidRoot:
            return QCoreApplication::translate("WinRegistry",
                                               "Chiave radice del registro non valida.");
        case Busy:
            return QCoreApplication::translate("WinRegistry",
                                               "Il registro è in uso da un altro processo.");
        case InvalidParameter:
            return QCoreApplication::translate("WinRegistry", "Parametro non corretto.");
        case CannotRead:
            return QCoreApplication::translate("WinRegistry", "Impossibile leggere il registro.");
        case CannotWrite:
            return QCoreApplication::translate("WinRegistry", "Impossibile scrivere nel registro.");
        case Corrupt:
            return QCoreApplication::translate("WinRegistry", "Il registro è danneggiato.");
        default:
            return QCoreApplication::translate("WinRegistry", "Errore del registro %1.")
                .arg(status);
    }
}

}  // namespace WinReg
