/*
 * Handles paths, file tests, deletion, copying, whole-file replacement, packed files, temporary
 * names and volumes on a POSIX system, for callers that may write paths with backslashes. The
 * replacing writers go through writePart, which fills a fresh file in the target's folder; a
 * rename then gives it the final name, so a reader meets the old content or the new one. The
 * public operations return true on failure, and many leave the reason in the pending error through
 * pushError. The folder settings and the counter of temporary names are shared between threads,
 * each under its own mutex.
 */
#include "platform/rtx/UtilityFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySystem.h"

namespace KxRtxOle::Utility {
namespace {

// --- errors ------------------------------------------------------------------------------------

// The numbers callers already know from file errors: 53 file not found, 58 file already exists,
// 61 disk full, 70 permission denied, 75 path/file access error, 76 path not found.
qint32 numberForErrno(int err) {
    switch (err) {
        case ENOENT:
            return 53;
        case ENOTDIR:
            return 76;
        case EEXIST:
            return 58;
        case ENOSPC:
        case EDQUOT:
            return 61;
        case EACCES:
        case EPERM:
            return 70;
        default:
            return 75;
    }
}

// With err set, the system's wording is appended in brackets and the raw value kept in dllError;
// with 0 the text stands alone. A number is given, so ErrorPush records a new error and drops the
// earlier trail.
void pushError(const char* procedure, qint32 number, const QString& text, int err = 0) {
    ErrorArgs args;
    args.number = number;
    args.source = QStringLiteral("Utility.") + QLatin1StringView(procedure);
    args.description = err != 0 ? text + QStringLiteral(" (") + SystemErrorText(err) + u')' : text;
    args.dllError = err;
    ErrorPush(args);
}

void pushErrno(const char* procedure, int err, const QString& text) {
    pushError(procedure, numberForErrno(err), text, err);
}

// --- paths -------------------------------------------------------------------------------------

bool isSeparator(QChar c) {
    return IsPathSeparator(c);
}

bool hasWildcards(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

QByteArray nativeBytes(const QString& path) {
    return QFile::encodeName(PathConvert(path));
}

struct PathParts {
    qsizetype driveEnd = 0;  // the drive is [0, driveEnd)
    qsizetype nameStart = 0;
};

// Finds where the drive ends and the name starts, accepting both separators. C:\a\b.txt has
// driveEnd 2 and nameStart 5; \\srv\share\x has driveEnd 11 and nameStart 12. Without a separator
// past the drive the name follows it directly, so C:x.txt has the name x.txt and an empty
// directory.
PathParts splitPath(const QString& path) {
    PathParts parts;
    const qsizetype size = path.size();
    if (size >= 2 && path.at(1) == u':' && path.at(0).isLetter() && path.at(0).unicode() < 128) {
        parts.driveEnd = 2;
    } else if (size >= 3 && isSeparator(path.at(0)) && isSeparator(path.at(1)) &&
               !isSeparator(path.at(2))) {
        qsizetype i = 2;  // \\server\share
        while (i < size && !isSeparator(path.at(i)))
            ++i;
        if (i < size) {
            ++i;
            while (i < size && !isSeparator(path.at(i)))
                ++i;
        }
        parts.driveEnd = i;
    }
    parts.nameStart = parts.driveEnd;
    for (qsizetype i = size - 1; i >= parts.driveEnd; --i) {
        if (isSeparator(path.at(i))) {
            parts.nameStart = i + 1;
            break;
        }
    }
    return parts;
}

// Matches without recursion by remembering the latest star: starP is its place in the pattern,
// starN the name position up to which it has swallowed. On a mismatch the star takes one character
// more and matching resumes right after it. With name abcb and pattern *b, the b at index 1 fits
// first, but part of the name is left over, so the star is widened until the last b ends both.
bool matchFrom(QStringView name, QStringView pattern) {
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern.at(p) == u'?' || pattern.at(p).toCaseFolded() ==
                                                                       name.at(n).toCaseFolded())) {
            ++n;
            ++p;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == u'*')
        ++p;
    return p == pattern.size();
}

// --- configuration -----------------------------------------------------------------------------

struct ConfigState {
    std::mutex mutex;
    FolderConfig config;
};

ConfigState& configState() {
    static ConfigState state;
    return state;
}

QString withoutTrailingSeparator(QString path) {
    path = PathConvert(path);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Gives a configured folder, or the fallback's when the setting is empty, with forward slashes and
// no trailing separator. The setting is read at each call, so a later SetFolderConfig takes effect
// at once.
QString configured(QString FolderConfig::*member, const std::function<QString()>& fallback) {
    QString value;
    {
        ConfigState& state = configState();
        // The lock ends with this block, before the fallback runs: the fallback in TempFileName
        // calls WindowsTempDir, which comes back here for the same mutex, and a std::mutex must
        // not be locked twice by one thread.
        std::lock_guard lock(state.mutex);
        value = state.config.*member;
    }
    return withoutTrailingSeparator(value.isEmpty() ? fallback() : value);
}

// --- low-level file writing --------------------------------------------------------------------

bool writeAll(int fd, const char* data, size_t size) {
    // write may take fewer bytes than asked, so the loop advances by what was taken; a call
    // interrupted by a signal is repeated. On failure errno is left for the caller to read.
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Where a write failed: the errno value, or 0 with a text of its own (damaged data).
struct WriteFailure {
    int err = 0;
    QString text;
};

using Filler = std::function<bool(int fd, WriteFailure& failure)>;

// Writes a new file under a fresh name in `folder`, which goes to `temp`; true on failure, and
// then nothing is left.
bool writePart(const QByteArray& folder, mode_t mode, const timespec* modified, const Filler& fill,
               WriteFailure& failure, QByteArray& temp) {
    // The fresh file lies in the target's own folder because rename cannot cross file systems.
    // mkostemp turns the six X into a unique ending and creates the file with rights for its owner
    // alone.
    temp = folder + "/.qr-part-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        failure.err = errno;
        temp.clear();
        return true;
    }
    bool ok = fill(fd, failure);
    // The file was created with owner rights alone, so the wanted mode is set here; fchmod, unlike
    // the mode given to open, is not narrowed by the umask.
    if (ok && ::fchmod(fd, mode) != 0) {
        failure.err = errno;
        ok = false;
    }
    // The time is set after the last write, which would otherwise change it again.
    if (ok && modified != nullptr) {
        const timespec times[2] = {{0, UTIME_NOW}, *modified};
        ::futimens(fd, times);  // a lost time stamp spoils nothing
    }
    // Some file systems report a failed write at close, so its result counts too, unless an
    // earlier failure already explains the loss.
    if (::close(fd) != 0 && ok) {
        failure.err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.constData());
        temp.clear();
    }
    return !ok;
}

// Writes a file under a fresh name in `folder` and renames it to `name` there: the old file (or
// a symbolic link of that name) is replaced whole and never written through.
bool writeReplacing(const QByteArray& folder, const QByteArray& name, mode_t mode,
                    const timespec* modified, const Filler& fill, WriteFailure& failure) {
    QByteArray temp;
    if (writePart(folder, mode, modified, fill, failure, temp))
        return true;
    // The name changes over in one step: a program that has the old file open goes on reading the
    // old content, and one that opens the name later gets the new.
    if (::rename(temp.constData(), (folder + '/' + name).constData()) != 0) {
        failure.err = errno;
        ::unlink(temp.constData());
        return true;
    }
    return false;
}

// A second name for the file (or link) `path`, in its folder, so that it can be put back; ""
// when the file system takes no second names.
QByteArray keepAside(const QByteArray& folder, const QByteArray& path) {
    // mkostemp serves to find a free name; its file is removed again because linkat refuses a name
    // that exists. Another process may take the name in between, which shows as EEXIST and leads
    // to a new try, eight in all.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray aside = folder + "/.qr-old-XXXXXX";
        const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
        if (fd < 0)
            return {};
        ::close(fd);
        ::unlink(aside.constData());
        // Without AT_SYMLINK_FOLLOW a link is kept itself, not what it leads to.
        if (::linkat(AT_FDCWD, path.constData(), AT_FDCWD, aside.constData(), 0) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The fill of a file through a QIODevice over the descriptor; `fillFailed` tells whether the
// failure was the fill's own.
Filler deviceFiller(const std::function<bool(QIODevice& file)>& fill, bool& fillFailed) {
    // Turns a caller's fill, which returns true on failure, into a Filler, which returns true on
    // success. Both arguments are captured by reference, so the result must be used while they
    // still exist, as the callers here do by passing it straight on.
    return [&fill, &fillFailed](int fd, WriteFailure& f) {
        QFile file;
        // Unbuffered, so that a failed write shows in file.error() here and nothing is left to
        // flush afterwards; DontCloseHandle leaves the closing to writePart.
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::DontCloseHandle)) {
            f.err = EIO;
            return false;
        }
        fillFailed = fill(file);
        // The fill failed for its own reason and failure stays unset; fillFailed keeps the caller
        // from pushing a write error over what the fill may have reported.
        if (fillFailed)
            return false;
        if (file.error() != QFileDevice::NoError) {
            f.text = file.errorString();
            return false;
        }
        return true;
    };
}

void pushWriteFailure(const char* source, const QString& path, const WriteFailure& failure) {
    if (failure.err != 0)
        pushErrno(
            source, failure.err,
            QCoreApplication::translate("UtilityFiles", "Impossibile scrivere %1.").arg(path));
    else
        pushError(source, 75,
                  QCoreApplication::translate("UtilityFiles", "Impossibile scrivere %1: %2")
                      .arg(path, failure.text));
}

// The folder and the name of a file to write; false when `path` names no file.
bool splitTarget(const QString& path, QByteArray& folder, QByteArray& name) {
    // A path that ends in a separator, in . or in .. names no file and is refused. x.txt gives
    // folder . and name x.txt; /x.txt gives folder / rather than an empty one.
    const QString native = PathConvert(path);
    const qsizetype slash = native.lastIndexOf(u'/');
    const QString last = native.mid(slash + 1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return false;
    folder = slash < 0 ? QByteArray(".")
                       : (slash == 0 ? QByteArray("/") : QFile::encodeName(native.left(slash)));
    name = QFile::encodeName(last);
    return true;
}

// Creates a folder and its parents; true (errno set) on failure.
bool makePath(const QByteArray& path) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return true;
    }
    // A folder is made at each i that ends a component: /a//b makes /a at i = 2, skips i = 3
    // because a separator stands before it, and makes /a//b at i = 5. Names that exist are passed
    // over, so the stat after the loop is needed to find a file standing where the last folder
    // should be.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != '/')
            continue;
        if (path.at(i - 1) == '/')
            continue;
        const QByteArray part = path.left(i);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return true;
    }
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return true;
    }
    return false;
}

// --- packed files ------------------------------------------------------------------------------

constexpr char kPackMagic[4] = {'Q', 'R', 'P', 'K'};
constexpr quint16 kPackVersion = 1;
// Magic (4 bytes), version and flags (2 each), entry count and a zero word (4 each): 4 + 4 + 8 =
// 16.
constexpr qsizetype kPackHeaderSize = 16;
// Method and attributes (1 byte each), modified, size and stored (8 each) and the checksum (4): 2
// + 24 + 4 = 30.
constexpr qsizetype kEntryFixedSize = 30;  // after the name
constexpr qsizetype kMaxNameBytes = 1024;
constexpr quint8 kMethodStored = 0;
constexpr quint8 kMethodDeflate = 1;
constexpr quint8 kAttrExecutable = 1;
constexpr qint64 kChunk = 64 * 1024;

template <typename T>
void putLe(QByteArray& out, T value) {
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T getLe(const char* data) {
    T value;
    // Copied rather than read through a cast pointer, because fields lie unaligned: the qint64 of
    // an entry starts at byte 2 of its fixed part.
    std::memcpy(&value, data, sizeof value);
    return qFromLittleEndian(value);
}

// One entry of the index. parts is the name as checked by safeParts, size the length once
// unpacked, stored the length inside the packed file. crc covers the unpacked bytes, modified
// counts milliseconds since 1970, and offset is where the stored bytes begin.
struct PackedEntry {
    QStringList parts;
    quint8 method = 0;
    quint8 attributes = 0;
    qint64 modified = 0;
    quint64 size = 0;
    quint64 stored = 0;
    quint32 crc = 0;
    qint64 offset = 0;
};

// The components of an entry name, or none when the name could leave the target folder or could
// not be a file name on every system the catalogue runs on.
QStringList safeParts(QString name) {
    // docs\a.txt gives the parts docs and a.txt. ../a.txt, /a.txt, docs//a.txt and c:a.txt give an
    // empty list, which is the refusal that callers test for.
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/'))
        return {};
    const QStringList parts = name.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return {};
        for (QChar c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u':')
                return {};
        }
    }
    return parts;
}

// Walks the entries without unpacking them, seeking past their stored bytes; true on failure. why
// is then the second half of a sentence: UnpackFiles puts the file name before it and the full
// stop after it.
bool readPackedIndex(QFile& file, std::vector<PackedEntry>& entries, QString& why) {
    const qint64 fileSize = file.size();
    const QByteArray header = file.read(kPackHeaderSize);
    if (header.size() != kPackHeaderSize || std::memcmp(header.constData(), kPackMagic, 4) != 0) {
        why = QCoreApplication::translate("UtilityFiles", "non è un pacchetto di file");
        return true;
    }
    const quint16 version = getLe<quint16>(header.constData() + 4);
    const quint16 flags = getLe<quint16>(header.constData() + 6);
    const quint32 count = getLe<quint32>(header.constData() + 8);
    if (version != kPackVersion || flags != 0) {
        why = QCoreApplication::translate(
                  "UtilityFiles",
                  "ha una versione di pacchetto di file che questo programma non legge (%1)")
                  .arg(version);
        return true;
    }
    QSet<QString> seen;
    // count comes from the file and is not used to reserve memory; one larger than the entries
    // present ends at the first short read.
    for (quint32 i = 0; i < count; ++i) {
        const QByteArray lengthBytes = file.read(2);
        if (lengthBytes.size() != 2) {
            why = QCoreApplication::translate("UtilityFiles", "finisce prima della sua voce %1")
                      .arg(i + 1);
            return true;
        }
        const quint16 length = getLe<quint16>(lengthBytes.constData());
        const QByteArray nameBytes = file.read(length);
        const QByteArray fixed = file.read(kEntryFixedSize);
        if (length == 0 || length > kMaxNameBytes || nameBytes.size() != length ||
            fixed.size() != kEntryFixedSize) {
            why =
                QCoreApplication::translate("UtilityFiles", "ha la voce %1 danneggiata").arg(i + 1);
            return true;
        }
        // A stateless decoder reports a character cut off at the end of the name as an error
        // instead of waiting for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder(nameBytes);
        PackedEntry entry;
        entry.parts = safeParts(name);
        if (decoder.hasError() || entry.parts.isEmpty()) {
            why = QCoreApplication::translate(
                      "UtilityFiles",
                      "contiene la voce \"%1\", che finirebbe fuori dalla cartella di destinazione "
                      "o non è un nome di file valido")
                      .arg(name);
            return true;
        }
        // Built from the checked parts, so docs\a.txt and docs/a.txt count as the same entry.
        const QString key = entry.parts.join(u'/');
        if (seen.contains(key)) {
            why = QCoreApplication::translate("UtilityFiles", "contiene due volte la voce \"%1\"")
                      .arg(name);
            return true;
        }
        seen.insert(key);
        const char* f = fixed.constData();
        entry.method = static_cast<quint8>(f[0]);
        entry.attributes = static_cast<quint8>(f[1]);
        entry.modified = getLe<qint64>(f + 2);
        entry.size = getLe<quint64>(f + 10);
        entry.stored = getLe<quint64>(f + 18);
        entry.crc = getLe<quint32>(f + 26);
        entry.offset = file.pos();
        // An entry kept as it is must have equal lengths. unpackEntry relies on this: for that
        // method it does not compare size with what it wrote.
        const bool methodOk = entry.method == kMethodDeflate ||
                              (entry.method == kMethodStored && entry.stored == entry.size);
        // stored is compared unsigned with the bytes that remain after offset, so a huge value
        // cannot pass as a negative one, and the cast to qint64 in the seek below stays in range.
        if (!methodOk || (entry.attributes & ~kAttrExecutable) != 0 ||
            entry.stored > static_cast<quint64>(fileSize - entry.offset)) {
            why = QCoreApplication::translate("UtilityFiles", "ha la voce \"%1\" danneggiata")
                      .arg(name);
            return true;
        }
        if (!file.seek(entry.offset + static_cast<qint64>(entry.stored))) {
            why = QCoreApplication::translate("UtilityFiles", "non si può leggere");
            return true;
        }
        entries.push_back(std::move(entry));
    }
    // After the last entry the position must be the end of the file, so that the entries account
    // for it to the last byte.
    if (file.pos() != fileSize) {
        why = QCoreApplication::translate("UtilityFiles", "ha dei dati dopo la sua ultima voce");
        return true;
    }
    return false;
}

// Streams an entry's bytes out of the packed file into `fd`, checking length and checksum.
bool unpackEntry(QFile& file, const PackedEntry& entry, int fd, WriteFailure& failure) {
    // Returns true on success, as a Filler does. It seeks to the entry itself, so UnpackFiles can
    // run it twice, once into /dev/null and once for real. Bytes are written before the checksum
    // is known; when the result is false, writePart removes the partial file.
    const auto damaged = [&failure] {
        failure.text = QCoreApplication::translate("UtilityFiles", "i suoi dati sono danneggiati");
        return false;
    };
    if (!file.seek(entry.offset))
        return damaged();
    uLong crc = ::crc32(0L, Z_NULL, 0);
    quint64 produced = 0;
    quint64 remaining = entry.stored;
    QByteArray in(kChunk, Qt::Uninitialized);
    QByteArray out(kChunk, Qt::Uninitialized);

    if (entry.method == kMethodStored) {
        while (remaining > 0) {
            const qint64 want = static_cast<qint64>(std::min<quint64>(remaining, kChunk));
            if (file.read(in.data(), want) != want)
                return damaged();
            crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(in.constData()), want);
            if (!writeAll(fd, in.constData(), static_cast<size_t>(want))) {
                failure.err = errno;
                return false;
            }
            remaining -= static_cast<quint64>(want);
        }
        return crc == entry.crc ? true : damaged();
    }

    z_stream zs{};
    if (::inflateInit(&zs) != Z_OK)
        return damaged();
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, ::inflateEnd);
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        // New input is fetched once inflate has used up the last chunk. If the stored bytes run
        // out before Z_STREAM_END, the stream was cut short and the entry is damaged.
        if (zs.avail_in == 0) {
            if (remaining == 0)
                return damaged();
            const qint64 want = static_cast<qint64>(std::min<quint64>(remaining, kChunk));
            if (file.read(in.data(), want) != want)
                return damaged();
            remaining -= static_cast<quint64>(want);
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = static_cast<uInt>(want);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(kChunk);
        ret = ::inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR means that this call could make no progress, as when the input ended just as
        // the last output buffer became full. The loop then fetches more input or finds that none
        // is left.
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
            return damaged();
        const size_t have = static_cast<size_t>(kChunk) - zs.avail_out;
        produced += have;
        // Checked before the write, so no more than the declared size reaches fd, however much the
        // stream would unpack to.
        if (produced > entry.size)
            return damaged();
        crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(out.constData()), have);
        if (!writeAll(fd, out.constData(), have)) {
            failure.err = errno;
            return false;
        }
    }
    // The stream must end exactly with the stored bytes: left-over input, a shorter result or
    // another checksum is damage as well.
    if (remaining != 0 || zs.avail_in != 0 || produced != entry.size || crc != entry.crc)
        return damaged();
    return true;
}

// --- copying -----------------------------------------------------------------------------------

struct CopyJob {
    QString pattern;
    bool subfolders = false;
    bool overwrite = false;
    // Device and inode of the target folder, by which copyFolder recognises it inside the source
    // and does not descend into it.
    dev_t targetDev = 0;
    ino_t targetIno = 0;
    // Regular files that fitted the pattern, counted whether or not their copy succeeded.
    // CopyFiles takes 0 to mean that a file asked for by name is missing.
    qint64 matched = 0;
    bool failed = false;
};

// Copies one file with its mode and modification time; true on failure, with the error pushed. The
// content goes through writeReplacing, so a failed copy leaves an old target in place.
bool copyFileInto(const QByteArray& source, const struct stat& sourceStat,
                  const QByteArray& targetFolder, const QByteArray& name, CopyJob& job) {
    const QByteArray target = targetFolder + '/' + name;
    const QString shown = QFile::decodeName(target);
    struct stat existing {};
    // stat follows links, so a target that is a link to the source, or a second name of it, is
    // recognised by device and inode. That counts as done, not as a failure.
    if (::stat(target.constData(), &existing) == 0 && existing.st_dev == sourceStat.st_dev &&
        existing.st_ino == sourceStat.st_ino)
        return false;  // the file itself: replacing it would lose it
    // lstat this time: a link at the target counts as an existing name even when it leads nowhere,
    // and with overwrite it is the link that gets replaced.
    if (::lstat(target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            pushError("CopyFiles", 75,
                      QCoreApplication::translate("UtilityFiles", "%1 è una cartella.").arg(shown));
            return true;
        }
        if (!job.overwrite) {
            pushError(
                "CopyFiles", 58,
                QCoreApplication::translate("UtilityFiles", "Il file %1 esiste già.").arg(shown));
            return true;
        }
    }
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        pushErrno("CopyFiles", errno,
                  QCoreApplication::translate("UtilityFiles", "Impossibile leggere %1.")
                      .arg(QFile::decodeName(source)));
        return true;
    }
    WriteFailure failure;
    // 07777 keeps the permission, set-id and sticky bits and drops the file type that st_mode also
    // holds.
    const bool failed = writeReplacing(
        targetFolder, name, sourceStat.st_mode & 07777, &sourceStat.st_mtim,
        [in](int fd, WriteFailure& f) {
            char buffer[64 * 1024];
            for (;;) {
                const ssize_t got = ::read(in, buffer, sizeof buffer);
                if (got == 0)
                    return true;
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 || !writeAll(fd, buffer, static_cast<size_t>(got))) {
                    f.err = errno;
                    return false;
                }
            }
        },
        failure);
    ::close(in);
    if (failed)
        pushErrno(
            "CopyFiles", failure.err,
            QCoreApplication::translate("UtilityFiles", "Impossibile copiare in %1.").arg(shown));
    return failed;
}

// Copies the matching files of one folder, then descends into its subfolders, to which the pattern
// does not apply. A file that fails marks the job and the rest go on; a target folder that cannot
// be made ends the work on this folder and those below. The target is made when there is a file to
// copy, so folders without a match are not created.
void copyFolder(const QByteArray& source, const QByteArray& target, CopyJob& job) {
    DIR* dir = ::opendir(source.constData());
    if (dir == nullptr) {
        pushErrno("CopyFiles", errno,
                  QCoreApplication::translate("UtilityFiles", "Impossibile leggere la cartella %1.")
                      .arg(QFile::decodeName(source)));
        job.failed = true;
        return;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    // Names are gathered before the copying starts, so files that the copying adds, when source
    // and target overlap, do not turn up in a running listing. Sorting makes the order independent
    // of the directory's own.
    std::vector<QByteArray> files;
    std::vector<QByteArray> folders;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // Links are not followed here, so a link to a folder is not descended into and cannot lead
        // round in a circle. A link to a file is copied as the file it leads to, through the stat
        // further down.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (job.subfolders && !(st.st_dev == job.targetDev && st.st_ino == job.targetIno))
                folders.push_back(name);
        } else if (WildcardMatch(QFile::decodeName(name), job.pattern)) {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());

    for (const QByteArray& name : files) {
        const QByteArray path = source + '/' + name;
        struct stat st {};
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // dangling links, devices and pipes are no files to copy
        ++job.matched;
        if (makePath(target)) {
            pushErrno(
                "CopyFiles", errno,
                QCoreApplication::translate("UtilityFiles", "Impossibile creare la cartella %1.")
                    .arg(QFile::decodeName(target)));
            job.failed = true;
            return;
        }
        if (copyFileInto(path, st, target, name, job))
            job.failed = true;
    }
    for (const QByteArray& name : folders)
        copyFolder(source + '/' + name, target + '/' + name, job);
}

// --- temporary names ---------------------------------------------------------------------------

// Numbers handed out by this process only grow (with the tick's wrap), so names collide only
// with other processes' files, which the exclusive create then steps over.
quint32 nextTempNumber() {
    static std::mutex mutex;
    static bool started = false;
    static quint32 last = 0;
    std::lock_guard lock(mutex);
    const quint32 tick = static_cast<quint32>(TickCount());
    // The difference wraps at 32 bits and is read as signed, so a wrapped tick still counts as
    // later: last 0xFFFFFFF0 and tick 5 give 21, and last becomes 5. When the tick is not ahead of
    // the last number handed out, last goes up by one instead.
    if (!started || static_cast<qint32>(tick - last) > 0)
        last = tick;
    else
        ++last;
    started = true;
    return last;
}

}  // namespace

// --- configuration -----------------------------------------------------------------------------

void SetFolderConfig(const FolderConfig& config) {
    // Replaces the settings as a whole: a field left empty goes back to its fallback.
    ConfigState& state = configState();
    std::lock_guard lock(state.mutex);
    state.config = config;
}

FolderConfig CurrentFolderConfig() {
    ConfigState& state = configState();
    std::lock_guard lock(state.mutex);
    return state.config;
}

QString WindowsTempDir() {
    return configured(&FolderConfig::tempDir, [] { return QDir::tempPath(); });
}

QString ProgramsDir() {
    return configured(&FolderConfig::programsDir, [] { return QStringLiteral("/opt"); });
}

QString SystemDir() {
    return configured(&FolderConfig::systemDir, [] { return QStringLiteral("/usr/bin"); });
}

QString CommonDataDir() {
    return configured(&FolderConfig::commonDataDir, [] {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    });
}

// --- paths -------------------------------------------------------------------------------------

QString AddBackslash(const QString& path) {
    // The separator added is /, whatever the name says. An empty path stays empty, since adding
    // one would turn it into the root folder.
    if (path.isEmpty() || isSeparator(path.back()))
        return path;
    return path + u'/';
}

QString PathConvert(const QString& path) {
    QString out = path;
    out.replace(u'\\', u'/');
    return out;
}

QString PathDrive(const QString& path) {
    return path.left(splitPath(path).driveEnd);
}

QString PathDirectory(const QString& path) {
    const PathParts parts = splitPath(path);
    // The directory keeps its separators at both ends: C:\a\b.txt gives \a\, so drive, directory
    // and name joined are the path again.
    return path.mid(parts.driveEnd, parts.nameStart - parts.driveEnd);
}

QString PathFileName(const QString& path) {
    return path.mid(splitPath(path).nameStart);
}

QString PathExtension(const QString& path) {
    const QString name = PathFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name whose last dot is its first character, such as .profile, has no extension; a.tar.gz
    // gives .gz, with the dot.
    if (dot <= 0)
        return {};
    for (qsizetype i = 0; i < dot; ++i) {
        if (name.at(i) != u'.')
            return name.mid(dot);
    }
    return {};  // a name of dots only
}

bool WildcardMatch(const QString& name, const QString& pattern) {
    if (matchFrom(name, pattern))
        return true;
    // A pattern ending in .* also fits names without an extension: *.* is tried again as *, which
    // takes README, and data.* as data.
    return pattern.endsWith(QStringLiteral(".*")) &&
           matchFrom(name, QStringView(pattern).chopped(2));
}

// --- files and folders -------------------------------------------------------------------------

ReadFault FileReadFault(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return ReadFault::Missing;
    if (file.isDir())
        return ReadFault::Folder;
    // A pipe or a device would hold its reader, or give what no file holds.
    if (!file.isFile())
        return ReadFault::NotAFile;
    if (!file.isReadable())
        return ReadFault::Unreadable;
    return ReadFault::None;
}

qint32 FileTest(const QString& path, qint32* attributes) {
    if (attributes != nullptr)
        *attributes = 0;
    // A NUL would cut the name short in the system call, and the answer would be about another
    // file.
    if (path.isEmpty() || path.contains(QChar(u'\0')) || hasWildcards(path))
        return FileBadName;
    const QByteArray native = nativeBytes(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        switch (errno) {
            case ENOENT:
            case ENOTDIR:
                return FileMissing;
            case ENAMETOOLONG:
            case EILSEQ:
            case EINVAL:
                return FileBadName;
            case EACCES:
            case EPERM:
                return FileDenied;
            default:
                return errno;
        }
    }
    if (attributes != nullptr) {
        qint32 bits = S_ISDIR(st.st_mode) ? AttrDirectory : AttrArchive;
        // Write access is asked of the system for the present user, so the read-only bit depends
        // on who runs the program. The hidden bit follows a leading dot in the name.
        if (::access(native.constData(), W_OK) != 0)
            bits |= AttrReadOnly;
        if (PathFileName(PathConvert(path)).startsWith(u'.'))
            bits |= AttrHidden;
        *attributes = bits;
    }
    return FileFound;
}

// Follows links in the part of the path that exists and puts the rest back as text. With /link
// leading to /data, where nothing is called new, /link/new/x is tried, then /link/new, then /link,
// and the result is /data/new/x. A relative path is merely cleaned. A link that leads nowhere
// counts as a name that does not exist and is kept as it stands.
QString PathResolved(const QString& path) {
    const QString clean = QDir::cleanPath(PathConvert(path));
    if (!QDir::isAbsolutePath(clean))
        return clean;
    QString existing = clean;
    QString rest;
    while (true) {
        const QString real = QFileInfo(existing).canonicalFilePath();
        if (!real.isEmpty()) {
            if (rest.isEmpty())
                return real;
            return real.endsWith(u'/') ? real + rest : real + u'/' + rest;
        }
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash < 0)
            return clean;
        rest = rest.isEmpty() ? existing.mid(slash + 1) : existing.mid(slash + 1) + u'/' + rest;
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

namespace {

// PathBelow on the text of the two paths, cleaned.
bool textBelow(const QString& path, const QString& root, QString* below) {
    const QString p = QDir::cleanPath(PathConvert(path));
    const QString r = QDir::cleanPath(PathConvert(root));
    const qsizetype n = r.size();
    // The character after the root must be a separator, so /database is not below /data; nor is
    // the root below itself. Case is ignored: /Data/x/y lies below /data and gives x/y.
    if (p.size() <= n || p.left(n).compare(r, Qt::CaseInsensitive) != 0 ||
        (!r.endsWith(u'/') && p.at(n) != u'/'))
        return false;
    qsizetype from = n;
    while (from < p.size() && p.at(from) == u'/')
        ++from;
    if (from == p.size())
        return false;
    if (below != nullptr)
        *below = p.mid(from);
    return true;
}

}  // namespace

bool PathBelow(const QString& path, const QString& root, QString* below) {
    if (path.isEmpty() || root.isEmpty())
        return false;
    // The text is tried first, as it needs no file system; the resolved names then find a path
    // that reaches root through a link. below is set by the form that matched, so it may hold the
    // resolved spelling, and it stays untouched when neither does.
    return textBelow(path, root, below) || textBelow(PathResolved(path), PathResolved(root), below);
}

bool IsPlainFileName(const QString& name) {
    return safeParts(name).size() == 1;
}

bool InsideFolder(const QString& path, const QString& folder) {
    // A name with wildcards is refused because FileDelete would take it as a pattern for several
    // files.
    if (path.isEmpty() || folder.isEmpty() || hasWildcards(path) || path.contains(QChar(u'\0')))
        return false;
    const QString native = PathConvert(path);
    if (!QDir::isAbsolutePath(native))
        return false;
    const QStringList steps = native.split(u'/', Qt::SkipEmptyParts);
    // "." and ".." are refused rather than resolved: the system takes ".." after a link from
    // the link's target, a text clean-up from the name.
    if (steps.isEmpty() || steps.contains(QLatin1String(".")) ||
        steps.contains(QLatin1String("..")))
        return false;
    const QString root = QFileInfo(PathConvert(folder)).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // The deepest part of the name that exists, links followed (the file itself included): it
    // must lie inside the folder, and what does not exist yet will be made below it. A link
    // that leads nowhere is never inside: what writes through it would land where it points.
    for (qsizetype kept = steps.size(); kept >= 0; --kept) {
        const QString part = QLatin1Char('/') + steps.first(kept).join(u'/');
        struct stat st {};
        const QByteArray bytes = QFile::encodeName(part);
        // lstat finds a link that leads nowhere. stat would report it as missing, and the loop
        // would go on to its parent and accept the path.
        if (::lstat(bytes.constData(), &st) != 0)
            continue;
        const QString real = QFileInfo(part).canonicalFilePath();
        if (real.isEmpty())
            return false;
        if (real.startsWith(root + QLatin1Char('/')))
            return true;
        return real == root && kept < steps.size();
    }
    return false;
}

QString PathInFolder(const QString& name, const QString& folder) {
    if (name.isEmpty() || folder.isEmpty())
        return {};
    const QString native = PathConvert(name);
    // A relative name is put below folder and an absolute one taken as it is; both must pass
    // InsideFolder, so ../x gives an empty string.
    const QString full =
        QDir::isAbsolutePath(native) ? native : withoutTrailingSeparator(folder) + u'/' + native;
    return InsideFolder(full, folder) ? full : QString();
}

void FileDeleteInside(const QString& path, const QString& folder) {
    // The result is dropped: the caller learns neither of a refusal nor of a removal that failed.
    if (InsideFolder(path, folder))
        (void)FileDelete(path);
}

// Removes one file, or the files that fit a pattern in the last part of the path; true on failure,
// without pushing an error. What does not exist counts as removed, so an empty path, a missing
// file and a missing folder are no failure.
bool FileDelete(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString native = PathConvert(path);
    const qsizetype slash = native.lastIndexOf(u'/');
    const QString name = native.mid(slash + 1);
    if (name.isEmpty())
        return false;
    const QByteArray folder =
        slash < 0 ? QByteArray(".")
                  : (slash == 0 ? QByteArray("/") : QFile::encodeName(native.left(slash)));

    if (!hasWildcards(name)) {
        const QByteArray file = QFile::encodeName(native);
        struct stat st {};
        if (::lstat(file.constData(), &st) != 0)
            return errno != ENOENT && errno != ENOTDIR;
        // A folder named outright is a failure, while a pattern passes over folders in silence.
        if (S_ISDIR(st.st_mode))
            return true;
        return ::unlink(file.constData()) != 0 && errno != ENOENT;
    }

    // Names come from the folder itself and are removed relative to it, so a pattern can never
    // reach beyond the folder, whatever the names hold.
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return errno != ENOENT && errno != ENOTDIR;
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    const int fd = ::dirfd(dir);
    // Gathered first and removed afterwards, so that the removals do not disturb the listing.
    // closer must live until the last unlinkat, because fd belongs to dir.
    std::vector<QByteArray> doomed;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (entry == "." || entry == "..")
            continue;
        if (WildcardMatch(QFile::decodeName(entry), name))
            doomed.push_back(entry);
    }
    bool failed = false;
    for (const QByteArray& entry : doomed) {
        struct stat st {};
        if (::fstatat(fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (::unlinkat(fd, entry.constData(), 0) != 0 && errno != ENOENT)
            failed = true;
    }
    return failed;
}

// Writes path through fill, which gets an open device and returns true on failure. The old file
// keeps its name until fill has finished without error. A bad name or a system failure is pushed
// here; when fill itself failed, reporting it is left to fill.
bool FileWriteReplacing(const QString& path, const std::function<bool(QIODevice& file)>& fill,
                        qint32 mode, const QDateTime& modified) {
    QByteArray folder;
    QByteArray name;
    if (!splitTarget(path, folder, name)) {
        pushError(
            "FileWriteReplacing", 52,
            QCoreApplication::translate("UtilityFiles", "Nome di file non valido: %1").arg(path));
        return true;
    }
    timespec time{};
    if (modified.isValid()) {
        const qint64 ms = modified.toMSecsSinceEpoch();
        time = {static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    }
    bool fillFailed = false;
    WriteFailure failure;
    const bool failed = writeReplacing(folder, name, static_cast<mode_t>(mode) & 07777,
                                       modified.isValid() ? &time : nullptr,
                                       deviceFiller(fill, fillFailed), failure);
    if (failed && !fillFailed)
        pushWriteFailure("FileWriteReplacing", path, failure);
    return failed;
}

bool FileAppendOpen(const QString& path, QFile& file, qint32 mode) {
    // O_NOFOLLOW refuses a link at the last name. O_NONBLOCK keeps the open from waiting on a pipe
    // that has no reader; the check below turns away what is not a regular file and takes the flag
    // off again. mode matters when the file is created, and the umask narrows it.
    const int fd = ::open(QFile::encodeName(PathConvert(path)).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          static_cast<mode_t>(mode) & 07777);
    if (fd < 0)
        return true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return true;
    }
    return false;
}

bool FileCopyReplacing(const QString& source, const QString& target, qint32 mode) {
    QFile in(PathConvert(source));
    if (!in.open(QIODevice::ReadOnly)) {
        pushError("FileCopyReplacing", 53,
                  QCoreApplication::translate("UtilityFiles", "Impossibile leggere %1: %2")
                      .arg(source, in.errorString()));
        return true;
    }
    // The source is held in memory whole before the target is written, so the two may be the same
    // file, and a read error leaves the target untouched.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        pushError("FileCopyReplacing", 57,
                  QCoreApplication::translate("UtilityFiles", "Impossibile leggere %1: %2")
                      .arg(source, in.errorString()));
        return true;
    }
    return FileWriteReplacing(
        target, [&bytes](QIODevice& out) { return out.write(bytes) != bytes.size(); }, mode);
}

// Replaces several files as a set in two passes. A failure in the first leaves the targets as they
// were, since none has been renamed yet; a failure in the second is undone from the names kept
// aside.
bool FilesWriteReplacing(const std::vector<FileToWrite>& files) {
    struct Part {
        QString path;
        QByteArray target;
        QByteArray temp;
        QByteArray aside;
        // Tells a target that was new from one whose old file could not be kept aside. On undoing,
        // the first is removed; the second is left, as removing it would leave no file at all.
        bool existed = false;
    };
    std::vector<Part> parts;
    const auto cleanUp = [&parts] {
        for (const Part& part : parts) {
            if (!part.temp.isEmpty())
                ::unlink(part.temp.constData());
            if (!part.aside.isEmpty())
                ::unlink(part.aside.constData());
        }
    };
    // Every new file is written in full before any takes its name.
    for (const FileToWrite& file : files) {
        Part part;
        part.path = file.path;
        QByteArray folder;
        QByteArray name;
        if (!splitTarget(file.path, folder, name)) {
            cleanUp();
            pushError("FilesWriteReplacing", 52,
                      QCoreApplication::translate("UtilityFiles", "Nome di file non valido: %1")
                          .arg(file.path));
            return true;
        }
        part.target = folder + '/' + name;
        bool fillFailed = false;
        WriteFailure failure;
        if (writePart(folder, static_cast<mode_t>(file.mode) & 07777, nullptr,
                      deviceFiller(file.fill, fillFailed), failure, part.temp)) {
            cleanUp();
            if (!fillFailed)
                pushWriteFailure("FilesWriteReplacing", file.path, failure);
            return true;
        }
        struct stat st {};
        part.existed = ::lstat(part.target.constData(), &st) == 0;
        // The old file now has two names, so the rename over the first one in the second pass does
        // not lose its content.
        if (part.existed)
            part.aside = keepAside(folder, part.target);
        parts.push_back(std::move(part));
    }
    // Then each takes its name; when one cannot, those before it get their old files back.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (::rename(parts[i].temp.constData(), parts[i].target.constData()) == 0) {
            parts[i].temp.clear();
            continue;
        }
        WriteFailure failure;
        // Saved at once, since the renames and unlinks of the undoing can overwrite errno.
        failure.err = errno;
        for (size_t j = 0; j < i; ++j) {
            Part& done = parts[j];
            if (!done.aside.isEmpty()) {
                if (::rename(done.aside.constData(), done.target.constData()) == 0)
                    done.aside.clear();
            } else if (!done.existed) {
                ::unlink(done.target.constData());
            }
        }
        cleanUp();
        pushWriteFailure("FilesWriteReplacing", parts[i].path, failure);
        return true;
    }
    cleanUp();
    return false;
}

bool MakeDirectory(const QString& path) {
    QByteArray native = nativeBytes(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    if (makePath(native)) {
        pushErrno("MakeDirectory", errno,
                  QCoreApplication::translate("UtilityFiles", "Impossibile creare la cartella %1.")
                      .arg(path));
        return true;
    }
    return false;
}

bool RemoveDirectory(const QString& path) {
    if (path.isEmpty())
        return true;
    // rmdir takes an empty folder alone, so one with content fails, as does a missing one. No
    // error is pushed.
    return ::rmdir(nativeBytes(path).constData()) != 0;
}

// subfolders, overwrite and createTarget count as set when they are not 0, and an empty pattern
// means *. A file that fails does not stop the others.
bool CopyFiles(const QString& sourceFolder, const QString& targetFolder, const QString& pattern,
               qint32 subfolders, qint32 overwrite, qint32 createTarget) {
    QByteArray source = nativeBytes(sourceFolder);
    QByteArray target = nativeBytes(targetFolder);
    while (source.size() > 1 && source.endsWith('/'))
        source.chop(1);
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    struct stat st {};
    if (source.isEmpty() || ::stat(source.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        pushError("CopyFiles", 76,
                  QCoreApplication::translate("UtilityFiles", "La cartella %1 non esiste.")
                      .arg(sourceFolder));
        return true;
    }
    if (target.isEmpty() || ::stat(target.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (createTarget == 0 || target.isEmpty()) {
            pushError("CopyFiles", 76,
                      QCoreApplication::translate("UtilityFiles", "La cartella %1 non esiste.")
                          .arg(targetFolder));
            return true;
        }
        if (makePath(target)) {
            pushErrno(
                "CopyFiles", errno,
                QCoreApplication::translate("UtilityFiles", "Impossibile creare la cartella %1.")
                    .arg(targetFolder));
            return true;
        }
        ::stat(target.constData(), &st);
    }

    CopyJob job;
    job.pattern = pattern.isEmpty() ? QStringLiteral("*") : pattern;
    job.subfolders = subfolders != 0;
    job.overwrite = overwrite != 0;
    // st describes the target here, whether it existed or was just made, because the later stat
    // calls have overwritten the source's values.
    job.targetDev = st.st_dev;
    job.targetIno = st.st_ino;
    copyFolder(source, target, job);
    // A pattern with wildcards that fits nothing is a success, but a file asked for by its full
    // name has to be there.
    if (job.matched == 0 && !hasWildcards(job.pattern)) {
        pushError("CopyFiles", 53,
                  QCoreApplication::translate("UtilityFiles", "Il file %1 non esiste.")
                      .arg(AddBackslash(sourceFolder) + job.pattern));
        return true;
    }
    return job.failed;
}

// Works in stages: read the index, see to the target folder, try out the entries without keeping
// their bytes, then write them. The bits of mode allow the target folder to be created and
// existing files to be replaced.
bool UnpackFiles(const QString& packedFile, const QString& targetFolder, qint32 mode) {
    QFile file(PathConvert(packedFile));
    if (!file.open(QIODevice::ReadOnly)) {
        pushError("UnpackFiles", file.exists() ? 70 : 53,
                  QCoreApplication::translate("UtilityFiles",
                                              "Impossibile aprire il pacchetto di file %1.")
                      .arg(packedFile));
        return true;
    }
    std::vector<PackedEntry> entries;
    QString why;
    if (readPackedIndex(file, entries, why)) {
        pushError(
            "UnpackFiles", 20000,
            QCoreApplication::translate("UtilityFiles", "Il file %1 %2.").arg(packedFile, why));
        return true;
    }

    QByteArray target = nativeBytes(targetFolder);
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    struct stat st {};
    if (target.isEmpty() || ::stat(target.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (!(mode & UnpackCreateFolder) || target.isEmpty()) {
            pushError("UnpackFiles", 76,
                      QCoreApplication::translate("UtilityFiles", "La cartella %1 non esiste.")
                          .arg(targetFolder));
            return true;
        }
        if (makePath(target)) {
            pushErrno(
                "UnpackFiles", errno,
                QCoreApplication::translate("UtilityFiles", "Impossibile creare la cartella %1.")
                    .arg(targetFolder));
            return true;
        }
    }

    // Returns true so that callers can report and fail in one statement. A failure with a text of
    // its own is damaged data and gets 20000; otherwise errno picks the number.
    const auto refuseUnpacked = [&](const QString& shown, const WriteFailure& failure) {
        const QString text =
            QCoreApplication::translate("UtilityFiles", "Impossibile estrarre %1 da %2: %3.")
                .arg(shown, packedFile,
                     failure.text.isEmpty() ? SystemErrorText(failure.err) : failure.text);
        pushError("UnpackFiles", failure.text.isEmpty() ? numberForErrno(failure.err) : 20000, text,
                  failure.err);
        return true;
    };
    // Where an entry goes: each folder on the way must be a real folder (a symbolic link planted
    // in the target would otherwise carry the files elsewhere), created when `create`, and the
    // file itself may be replaced only as the mode allows.
    const auto place = [&](const PackedEntry& entry, bool create, QByteArray& folder) {
        const QString shown = entry.parts.join(u'/');
        folder = target;
        for (qsizetype i = 0; i + 1 < entry.parts.size(); ++i) {
            folder += '/' + QFile::encodeName(entry.parts.at(i));
            struct stat fs {};
            if (::lstat(folder.constData(), &fs) != 0) {
                if (!create)
                    return false;  // nothing in the way; made in the second pass
                if (::mkdir(folder.constData(), 0777) != 0) {
                    pushErrno("UnpackFiles", errno,
                              QCoreApplication::translate("UtilityFiles",
                                                          "Impossibile creare la cartella di %1.")
                                  .arg(shown));
                    return true;
                }
            } else if (!S_ISDIR(fs.st_mode)) {
                pushError("UnpackFiles", 75,
                          QCoreApplication::translate("UtilityFiles",
                                                      "La cartella di %1 in %2 non è una cartella.")
                              .arg(shown, targetFolder));
                return true;
            }
        }
        const QByteArray name = QFile::encodeName(entry.parts.last());
        struct stat existing {};
        if (::lstat((folder + '/' + name).constData(), &existing) == 0) {
            // A folder in the file's place is refused even when overwriting is allowed, since
            // rename cannot put a file over a folder.
            if (S_ISDIR(existing.st_mode) || !(mode & UnpackOverwrite)) {
                pushError("UnpackFiles", 58,
                          QCoreApplication::translate("UtilityFiles", "%1 esiste già in %2.")
                              .arg(shown, targetFolder));
                return true;
            }
        }
        return false;
    };

    // All or nothing: every entry is read through and every place checked before the first
    // file is written, so a damaged entry or a name in the way leaves the target as it was.
    {
        // The trial run writes into /dev/null, so unpackEntry checks lengths and checksums without
        // leaving a file. The destructor closes the descriptor on each return.
        struct Sink {
            int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ~Sink() {
                if (fd >= 0)
                    ::close(fd);
            }
        } sinkFile;
        const int sink = sinkFile.fd;
        if (sink < 0) {
            pushErrno("UnpackFiles", errno,
                      QCoreApplication::translate("UtilityFiles", "Impossibile controllare %1.")
                          .arg(packedFile));
            return true;
        }
        for (const PackedEntry& entry : entries) {
            QByteArray folder;
            if (place(entry, false, folder))
                return true;
            WriteFailure failure;
            if (!unpackEntry(file, entry, sink, failure))
                return refuseUnpacked(entry.parts.join(u'/'), failure);
        }
    }

    // place is asked again because the folders are made in this pass, and the target may have
    // changed since the trial.
    for (const PackedEntry& entry : entries) {
        QByteArray folder;
        if (place(entry, true, folder))
            return true;
        const QByteArray name = QFile::encodeName(entry.parts.last());
        // modified is in milliseconds: 1500 gives 1 second and 500000000 nanoseconds. A value of 0
        // or less is not used, and the file keeps the time of its writing.
        const timespec modified = {static_cast<time_t>(entry.modified / 1000),
                                   static_cast<long>((entry.modified % 1000) * 1000000)};
        WriteFailure failure;
        const mode_t fileMode = (entry.attributes & kAttrExecutable) ? 0755 : 0644;
        if (writeReplacing(
                folder, name, fileMode, entry.modified > 0 ? &modified : nullptr,
                [&](int fd, WriteFailure& f) { return unpackEntry(file, entry, fd, f); }, failure))
            return refuseUnpacked(entry.parts.join(u'/'), failure);
    }
    return false;
}

// Packs the regular files below a folder, hidden ones included; links and empty folders are left
// out. readPackedIndex and unpackEntry read the result, so a change of layout here needs the same
// change there and in the size constants.
bool PackFiles(const QString& sourceFolder, const QString& packedFile) {
    const QString source = PathConvert(sourceFolder);
    const QDir root(source);
    if (source.isEmpty() || !root.exists()) {
        pushError("PackFiles", 76,
                  QCoreApplication::translate("UtilityFiles", "La cartella %1 non esiste.")
                      .arg(sourceFolder));
        return true;
    }
    const QString packedPath = QFileInfo(PathConvert(packedFile)).absoluteFilePath();
    QStringList names;
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The packed file may lie inside the folder it packs; an earlier one of that name must not
        // go into the new one.
        if (QFileInfo(path).absoluteFilePath() != packedPath)
            names.append(root.relativeFilePath(path));
    }
    names.sort();
    if (names.size() > std::numeric_limits<qint32>::max()) {
        pushError("PackFiles", 20000,
                  QCoreApplication::translate("UtilityFiles", "Troppi file da impacchettare."));
        return true;
    }

    // Written whole under a new name, and then renamed: a link at the name is replaced.
    return FileWriteReplacing(PathConvert(packedFile), [&](QIODevice& out) -> bool {
        QByteArray header(kPackMagic, 4);
        putLe<quint16>(header, kPackVersion);
        putLe<quint16>(header, 0);
        putLe<quint32>(header, static_cast<quint32>(names.size()));
        // Fills the header up to its 16 bytes; readPackedIndex reads this word and does not look
        // at it.
        putLe<quint32>(header, 0);
        out.write(header);

        for (const QString& name : names) {
            const QByteArray nameBytes = name.toUtf8();
            // The name test is the reader's own, so a name that UnpackFiles would refuse is caught
            // while packing.
            if (safeParts(name).isEmpty() || nameBytes.size() > kMaxNameBytes) {
                pushError("PackFiles", 20000,
                          QCoreApplication::translate(
                              "UtilityFiles", "Il nome %1 non può entrare in un pacchetto di file.")
                              .arg(name));
                return true;
            }
            QFile in(root.filePath(name));
            if (!in.open(QIODevice::ReadOnly)) {
                pushError("PackFiles", 70,
                          QCoreApplication::translate("UtilityFiles", "Impossibile leggere %1: %2")
                              .arg(name, in.errorString()));
                return true;
            }
            const QByteArray data = in.readAll();
            const QFileInfo info(in);
            in.close();

            QByteArray stored;
            quint8 method = kMethodStored;
            // bound goes in as the room available and comes back as the length used, hence the
            // truncate below.
            uLongf bound = ::compressBound(static_cast<uLong>(data.size()));
            QByteArray packed(static_cast<qsizetype>(bound), Qt::Uninitialized);
            if (::compress2(reinterpret_cast<Bytef*>(packed.data()), &bound,
                            reinterpret_cast<const Bytef*>(data.constData()),
                            static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) == Z_OK &&
                static_cast<qsizetype>(bound) < data.size()) {
                packed.truncate(static_cast<qsizetype>(bound));
                stored = std::move(packed);
                method = kMethodDeflate;
            } else {
                // Kept as it is when deflate gains nothing: an empty file compresses to a few
                // bytes, more than its 0, and is stored with length 0.
                stored = data;
            }

            QByteArray entry;
            putLe<quint16>(entry, static_cast<quint16>(nameBytes.size()));
            entry += nameBytes;
            entry += static_cast<char>(method);
            entry += static_cast<char>(info.isExecutable() ? kAttrExecutable : 0);
            putLe<qint64>(entry, info.lastModified().toMSecsSinceEpoch());
            putLe<quint64>(entry, static_cast<quint64>(data.size()));
            putLe<quint64>(entry, static_cast<quint64>(stored.size()));
            // The checksum covers the original bytes, not the stored ones, because unpackEntry
            // computes it on what it has unpacked.
            putLe<quint32>(
                entry, static_cast<quint32>(::crc32_z(
                           ::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()),
                           static_cast<z_size_t>(data.size()))));
            out.write(entry);
            out.write(stored);
        }
        return false;
    });
}

// Returns the path of a new, empty file that already exists with owner rights, so the name is
// taken by the time the caller gets it; nothing here removes the file later. An empty string means
// failure, with the error pushed.
QString TempFileName(const QString& folder, const QString& prefix, const QString& ending) {
    const auto unsafe = [](const QString& part) {
        return part.contains(u'/') || part.contains(u'\\') || part.contains(QChar(u'\0'));
    };
    // A separator would move the file to another folder, and a NUL would cut the name short.
    if (unsafe(prefix) || unsafe(ending)) {
        pushError(
            "TempFileName", 5,
            QCoreApplication::translate(
                "UtilityFiles",
                "Il prefisso o la fine di un nome temporaneo non possono contenere una cartella."));
        return {};
    }
    QString dir = folder;
    if (dir.isEmpty()) {
        dir = configured(&FolderConfig::programTempDir, [] { return WindowsTempDir(); });
    }
    const QString extension =
        (ending.isEmpty() || ending.startsWith(u'.')) ? ending : QStringLiteral(".") + ending;
    static const QString marker = QStringLiteral("#QTF");
    // With prefix ab, ending tmp and number 0x1F the name is #QTFab1F.tmp. A prefix that already
    // begins with the marker, in whatever case, does not get it twice.
    const QString lead = prefix.startsWith(marker, Qt::CaseInsensitive) ? prefix : marker + prefix;
    const QString base = AddBackslash(PathConvert(dir)) + lead;

    for (int attempt = 0; attempt < 100000; ++attempt) {
        const QString name = base + QString::number(nextTempNumber(), 16).toUpper() + extension;
        // O_EXCL makes the open fail with EEXIST when the name is in use, even by a link, so an
        // existing file is not opened and the next number is tried.
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Another failure, such as a missing folder, would come back with the next number, so the
        // search ends at once.
        if (errno != EEXIST) {
            pushErrno("TempFileName", errno,
                      QCoreApplication::translate("UtilityFiles",
                                                  "Impossibile creare un file temporaneo in %1.")
                          .arg(dir));
            return {};
        }
    }
    pushError("TempFileName", 75,
              QCoreApplication::translate("UtilityFiles", "Nessun nome temporaneo libero in %1.")
                  .arg(dir));
    return {};
}

// --- volumes -----------------------------------------------------------------------------------

bool VolumeInfo(const QString& drive, VolumeDetails& details) {
    details = VolumeDetails{};
    // QStorageInfo looks up the volume that holds the path, so a folder inside a volume serves as
    // well as its root.
    const QStorageInfo info(PathConvert(drive));
    if (drive.isEmpty() || !info.isValid() || !info.isReady()) {
        pushError(
            "VolumeInfo", 71,
            QCoreApplication::translate("UtilityFiles", "Il volume %1 non è pronto.").arg(drive));
        return true;
    }
    details.rootPath = info.rootPath();
    details.label = info.name();
    details.fileSystem = QString::fromLatin1(info.fileSystemType());
    details.device = QFile::decodeName(info.device());
    return false;
}

bool DriveList(QStringList& drives) {
    drives.clear();
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (volume.isValid() && volume.isReady())
            drives.append(volume.rootPath());
    }
    // An empty list is a failure, so a caller that gets false has at least one drive.
    if (drives.isEmpty()) {
        pushError("DriveList", 71,
                  QCoreApplication::translate("UtilityFiles", "Nessun volume è pronto."));
        return true;
    }
    return false;
}

}  // namespace KxRtxOle::Utility
