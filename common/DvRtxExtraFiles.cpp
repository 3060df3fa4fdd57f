#include "common/DvRtxExtraFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/rtx/Err.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/WaitScope.h"

// Locks. Linux has no share modes, so each open takes an open-file-description lock on the whole
// file (F_OFD_SETLK), which conflicts between two opens of the same process as well as between
// processes:
//   lock 16 (others neither read nor write) and 48 (others may not read): a write lock;
//   lock 0 (default), 32 (others may not write) and 64 (shared): a read lock.
// A conflict is error 70, the code of a file held by another opener. Emptying an existing file
// takes the write lock for the cut, whatever the requested lock, so that a file that another
// opener holds is never emptied under it; the lock is then lowered to the requested one. These
// locks bind only programs that take them as well.

namespace DvRtxExtra {

struct FileTable::Entry {
    QFile file;
    FileInfo info;
};

namespace {

// The open as decided from mode and lock before anything touches the disk.
struct OpenPlan {
    int access = O_RDONLY;  // what the descriptor needs, for the I/O and for the lock
    QIODevice::OpenMode device = QIODevice::ReadOnly;
    short lockType = F_RDLCK;
    bool create = false;
    bool mustBeNew = false;
    bool empty = false;
    bool toEnd = false;
    FileInfo info;
};

class Descriptor final {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

quint32 tickCount() {
    return static_cast<quint32>(KxRtxOle::Utility::TickCount());
}

void letEventsRun() {
    if (QCoreApplication::instance())
        const KxRtxOle::WaitScope waiting;
    QCoreApplication::processEvents();
    QThread::msleep(5);
}

void defaultRetryWait() {
    WaitTicks(FileRetryWaitMs, tickCount, letEventsRun);
}

bool hasPathEntry(const QByteArray& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) == 0)
        return true;
    // A path that cannot be searched is not known to be missing: the open reports it.
    return errno != ENOENT && errno != ENOTDIR;
}

bool setLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // to the end, however the file grows
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

qint32 lockFailure() {
    return (errno == EAGAIN || errno == EACCES) ? FileErrorLocked : FileErrorFromErrno(errno);
}

// One attempt: open without cutting, lock, then cut, so that a refused lock leaves the file as
// it was.
qint32 openOnce(const QByteArray& path, const OpenPlan& plan, QFile& file) {
    int flags = plan.access | O_CLOEXEC | O_NONBLOCK;  // no blocking on a FIFO
    if (plan.create)
        flags |= O_CREAT;
    if (plan.mustBeNew)
        flags |= O_EXCL;
    // A file opened for writing (or emptying) is never reached through a link: the program's
    // temporary files are created safely and opened again by name, and a link swapped in would
    // lead the writes elsewhere. A read under a write lock only locks, and may follow one.
    if (plan.info.canWrite || plan.empty)
        flags |= O_NOFOLLOW;
    Descriptor fd(::open(path.constData(), flags, 0666));
    if (fd.get() < 0)
        return FileErrorFromErrno(errno);

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return FileErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return FileErrorAccess;
    }
    const int statusFlags = ::fcntl(fd.get(), F_GETFL);
    if (statusFlags < 0 || ::fcntl(fd.get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
        return FileErrorFromErrno(errno);

    if (!setLock(fd.get(), plan.empty ? short(F_WRLCK) : plan.lockType))
        return lockFailure();
    if (plan.empty) {
        if (::ftruncate(fd.get(), 0) != 0)
            return FileErrorFromErrno(errno);
        if (plan.lockType != F_WRLCK && !setLock(fd.get(), plan.lockType))
            return lockFailure();
    }

    if (!file.open(fd.get(), plan.device, QFileDevice::AutoCloseHandle)) {
        errno = EIO;
        return FileErrorDeviceIo;
    }
    fd.release();
    if (!file.seek(plan.toEnd ? file.size() : 0)) {
        errno = EIO;
        file.close();
        return FileErrorDeviceIo;
    }
    return 0;
}

// The checks that need no disk, in the order in which they answer; false when invalid.
bool earlyChecksPass(qint32 mode) {
    if (mode & FileModeCreate) {
        if (mode & FileModeRead)
            return false;
        if ((mode & FileModeNew) && (mode & FileModeEmpty))
            return false;
        if ((mode & FileModeEmpty) && (mode & FileModeAppend))
            return false;
        return true;
    }
    return !(mode & (FileModeEmpty | FileModeNew));
}

// Kind, access and lock; false when invalid.
bool planOpen(qint32 mode, qint32 lock, qint32 recordLength, OpenPlan& plan) {
    bool readAccess = false;
    bool writeAccess = false;
    if (mode & FileModeBinary) {
        plan.info.kind = FileKind::Binary;
        if (mode & FileModeRead) {
            readAccess = true;
        } else if (mode & FileModeWrite) {
            writeAccess = true;
        } else if (mode & FileModeReadWrite) {
            readAccess = writeAccess = true;
        } else {
            return false;
        }
    } else if (mode & FileModeSequential) {
        plan.info.kind = FileKind::Sequential;
        if (mode & FileModeRead) {
            readAccess = true;
        } else if (mode & (FileModeWrite | FileModeReadWrite)) {
            writeAccess = true;
        } else {
            return false;
        }
        plan.info.recordLength = recordLength > 0 ? recordLength : 512;
    } else {
        return false;
    }

    switch (lock) {
        case FileLockReadWrite:
        case FileLockRead:
            plan.lockType = F_WRLCK;
            break;
        case FileLockDefault:
        case FileLockWrite:
        case FileLockShared:
            plan.lockType = F_RDLCK;
            break;
        default:
            return false;
    }

    plan.info.canRead = readAccess;
    plan.info.canWrite = writeAccess;
    if (readAccess && writeAccess)
        plan.device = QIODevice::ReadWrite;
    else
        plan.device = writeAccess ? QIODevice::WriteOnly : QIODevice::ReadOnly;
    plan.create = mode & FileModeCreate;
    plan.mustBeNew = mode & FileModeNew;
    plan.empty = mode & FileModeEmpty;
    plan.toEnd = mode & FileModeAppend;

    // A write lock needs a descriptor open for writing, a read lock one open for reading.
    const bool fdWrite = writeAccess || plan.empty || plan.lockType == F_WRLCK;
    const bool fdRead = readAccess || plan.lockType == F_RDLCK;
    plan.access = fdRead && fdWrite ? O_RDWR : (fdWrite ? O_WRONLY : O_RDONLY);
    return true;
}

bool raise(qint32 code) {
    Err::Raise(code, QStringLiteral("DvRtxExtra"), FileErrorText(code));
    return true;
}

qint32 failedIo(qint32 fallback) {
    return errno == ENOSPC || errno == EDQUOT ? FileErrorDiskFull : fallback;
}

// The open file of a number with the access asked, or nullptr with the error raised.
QFile* usable(qint32 number, bool needRead, bool needWrite) {
    const FileInfo* info = ProgramFiles().Info(number);
    if (!info) {
        errno = EBADF;
        raise(FileErrorBadName);
        return nullptr;
    }
    if ((needRead && !info->canRead) || (needWrite && !info->canWrite)) {
        errno = EBADF;
        raise(FileErrorBadMode);
        return nullptr;
    }
    return ProgramFiles().Handle(number);
}

bool seekTo(QFile& file, qint64 position) {
    if (position < 1) {
        errno = EINVAL;
        return raise(FileErrorBadPosition);
    }
    errno = 0;
    if (!file.seek(position - 1))
        return raise(failedIo(FileErrorDeviceIo));
    return false;
}

bool readFrom(QFile& file, qint64 count, QByteArray& bytes) {
    bytes.clear();
    if (count < 0) {
        errno = EINVAL;
        return raise(FileErrorInvalid);
    }
    // A corrupt length must not allocate more than the file holds.
    const qint64 wanted = std::min(count, std::max<qint64>(0, file.size() - file.pos()));
    bytes.resize(wanted);
    const qint64 got = wanted > 0 ? file.read(bytes.data(), wanted) : 0;
    if (got < 0) {
        bytes.clear();
        errno = EIO;
        return raise(FileErrorDeviceIo);
    }
    bytes.resize(got);
    return false;
}

bool writeTo(QFile& file, const QByteArray& bytes) {
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return raise(failedIo(FileErrorDeviceIo));
    return false;
}

}  // namespace

FileTable::FileTable() = default;

FileTable::~FileTable() {
    CloseAll();
}

qint32 FileTable::nextFreeNumber() const {
    qint32 number = 1;
    for (const auto& [used, entry] : files_) {
        if (used != number)
            break;
        ++number;
    }
    return number;
}

qint32 FileTable::Open(const QString& path, qint32 mode, qint32 lock, qint32 recordLength,
                       qint32& fileNumber, qint32 retries, qint16 retryError) {
    fileNumber = 0;
    // Every check that refuses a request runs before the open that may empty the file.
    if (!earlyChecksPass(mode)) {
        errno = EINVAL;
        return FileErrorInvalid;
    }
    if (path.contains(QChar(0))) {
        errno = EINVAL;
        return FileErrorBadName;
    }
    const QByteArray native = QFile::encodeName(path);
    if ((mode & FileModeCreate) && (mode & FileModeNew) && hasPathEntry(native, false)) {
        errno = EEXIST;
        return FileErrorExists;
    }
    if (!(mode & FileModeCreate) && !hasPathEntry(native, true)) {
        errno = ENOENT;
        return FileErrorNotFound;
    }
    OpenPlan plan;
    if (!planOpen(mode, lock, recordLength, plan)) {
        errno = EINVAL;
        return FileErrorInvalid;
    }
    plan.info.path = path;

    auto entry = std::make_unique<Entry>();
    entry->info = plan.info;
    qint32 attempts = 0;
    for (;;) {
        const qint32 code = openOnce(native, plan, entry->file);
        if (code == 0)
            break;
        if (code == retryError && ++attempts < retries) {
            const int reason = errno;
            wait_ ? wait_() : defaultRetryWait();
            errno = reason;
            continue;
        }
        return code;
    }
    // The number is taken only now: events that ran during a wait may have opened files.
    const std::lock_guard<std::mutex> hold(mutex_);
    const qint32 number = nextFreeNumber();
    files_.emplace(number, std::move(entry));
    fileNumber = number;
    return 0;
}

void FileTable::Close(qint32& fileNumber) {
    if (fileNumber <= 0)
        return;
    const int reason = errno;
    std::unique_ptr<Entry> closing;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto found = files_.find(fileNumber);
        if (found != files_.end()) {
            closing = std::move(found->second);
            files_.erase(found);
        }
    }
    // The file is closed outside the lock: other threads' opens need not wait for it.
    closing.reset();
    fileNumber = 0;
    errno = reason;
}

void FileTable::CloseAll() {
    const int reason = errno;
    std::map<qint32, std::unique_ptr<Entry>> closing;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        closing.swap(files_);
    }
    closing.clear();
    errno = reason;
}

QFile* FileTable::Handle(qint32 number) const {
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto it = files_.find(number);
    return it == files_.end() ? nullptr : &it->second->file;
}

const FileInfo* FileTable::Info(qint32 number) const {
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto it = files_.find(number);
    return it == files_.end() ? nullptr : &it->second->info;
}

void FileTable::SetRetryWait(RetryWait wait) {
    wait_ = std::move(wait);
}

FileTable& ProgramFiles() {
    static FileTable table;
    return table;
}

qint32 FileOpen(const QString& path, qint32 mode, qint32 lock, qint32 recordLength,
                qint32& fileNumber, qint32 retries, qint16 retryError) {
    return ProgramFiles().Open(path, mode, lock, recordLength, fileNumber, retries, retryError);
}

void FileClose(qint32& fileNumber) {
    ProgramFiles().Close(fileNumber);
}

QFile* FileHandle(qint32 number) {
    return ProgramFiles().Handle(number);
}

bool FileIsBinary(qint32 number) {
    const FileInfo* info = ProgramFiles().Info(number);
    return info && info->kind == FileKind::Binary;
}

bool FileRead(qint32 number, qint64 count, QByteArray& bytes) {
    bytes.clear();
    QFile* file = usable(number, true, false);
    return !file || readFrom(*file, count, bytes);
}

bool FileReadAt(qint32 number, qint64 position, qint64 count, QByteArray& bytes) {
    bytes.clear();
    QFile* file = usable(number, true, false);
    return !file || seekTo(*file, position) || readFrom(*file, count, bytes);
}

bool FileReadLine(qint32 number, QByteArray& line) {
    line.clear();
    QFile* file = usable(number, true, false);
    if (!file)
        return true;
    if (file->atEnd()) {
        errno = 0;
        return raise(FileErrorPastEnd);
    }
    char c = 0;
    while (file->getChar(&c)) {
        if (c == '\n')
            return false;
        if (c == '\r') {
            char next = 0;
            if (file->peek(&next, 1) == 1 && next == '\n')
                file->skip(1);
            return false;
        }
        line.append(c);
    }
    if (file->error() != QFileDevice::NoError) {
        errno = EIO;
        return raise(FileErrorDeviceIo);
    }
    return false;
}

bool FileWrite(qint32 number, const QByteArray& bytes) {
    QFile* file = usable(number, false, true);
    return !file || writeTo(*file, bytes);
}

bool FileWriteAt(qint32 number, qint64 position, const QByteArray& bytes) {
    QFile* file = usable(number, false, true);
    return !file || seekTo(*file, position) || writeTo(*file, bytes);
}

bool FileWriteLine(qint32 number, const QByteArray& bytes) {
    QFile* file = usable(number, false, true);
    return !file || writeTo(*file, bytes + QByteArrayLiteral("\r\n"));
}

bool FileSeek(qint32 number, qint64 position) {
    QFile* file = usable(number, false, false);
    return !file || seekTo(*file, position);
}

bool FileFlush(qint32 number) {
    QFile* file = usable(number, false, false);
    if (!file)
        return true;
    errno = 0;
    if (!file->flush())
        return raise(failedIo(FileErrorDeviceIo));
    return false;
}

qint64 FilePosition(qint32 number) {
    QFile* file = usable(number, false, false);
    return file ? file->pos() + 1 : 0;
}

qint64 FileLength(qint32 number) {
    QFile* file = usable(number, false, false);
    return file ? file->size() : -1;
}

bool FileEof(qint32 number) {
    QFile* file = FileHandle(number);
    return !file || file->atEnd();
}

qint32 FileErrorFromErrno(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return FileErrorNotFound;
        case EEXIST:
            return FileErrorExists;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return FileErrorAccess;
        case EBUSY:
        case ETXTBSY:
            return FileErrorLocked;
        case ENOTDIR:
        case ELOOP:
            return FileErrorPathNotFound;
        case ENAMETOOLONG:
        case EBADF:
            return FileErrorBadName;
        case EMFILE:
        case ENFILE:
            return FileErrorTooManyFiles;
        case ENOSPC:
        case EDQUOT:
            return FileErrorDiskFull;
        case EIO:
            return FileErrorDeviceIo;
        case ENXIO:
        case ENODEV:
            return FileErrorDeviceUnavailable;
        case ENOMEM:
            return FileErrorOutOfMemory;
        default:
            // Whatever else the system refuses (no lock support, a file too large …) is an access
            // error; errno keeps the system's own reason.
            return FileErrorAccess;
    }
}

QString FileErrorText(qint32 code) {
    switch (code) {
        case FileErrorInvalid:
            return QCoreApplication::translate("DvRtxExtra",
                                               "Chiamata di routine o argomento non validi");
        case FileErrorOutOfMemory:
            return QCoreApplication::translate("DvRtxExtra", "Memoria esaurita");
        case FileErrorBadName:
            return QCoreApplication::translate("DvRtxExtra", "Nome o numero di file non valido");
        case FileErrorNotFound:
            return QCoreApplication::translate("DvRtxExtra", "File non trovato");
        case FileErrorBadMode:
            return QCoreApplication::translate("DvRtxExtra", "Modalità file non valida");
        case FileErrorDeviceIo:
            return QCoreApplication::translate("DvRtxExtra", "Errore di I/O sulla periferica");
        case FileErrorExists:
            return QCoreApplication::translate("DvRtxExtra", "Il file esiste già");
        case FileErrorDiskFull:
            return QCoreApplication::translate("DvRtxExtra", "Disco pieno");
        case FileErrorPastEnd:
            return QCoreApplication::translate("DvRtxExtra", "Input oltre la fine del file");
        case FileErrorBadPosition:
            return QCoreApplication::translate("DvRtxExtra", "Numero di record non valido");
        case FileErrorTooManyFiles:
            return QCoreApplication::translate("DvRtxExtra", "Troppi file");
        case FileErrorDeviceUnavailable:
            return QCoreApplication::translate("DvRtxExtra", "Periferica non disponibile");
        case FileErrorLocked:
            return QCoreApplication::translate("DvRtxExtra", "Autorizzazione negata");
        case FileErrorAccess:
            return QCoreApplication::translate("DvRtxExtra",
                                               "Errore di accesso al percorso o al file");
        case FileErrorPathNotFound:
            return QCoreApplication::translate("DvRtxExtra", "Percorso non trovato");
        default:
            return QCoreApplication::translate("DvRtxExtra",
                                               "Errore definito dall'applicazione o dall'oggetto");
    }
}

void WaitTicks(quint32 ms, const std::function<quint32()>& tick,
               const std::function<void()>& idle) {
    const quint32 start = tick();
    // Events run at least once a wait. The unsigned difference still measures the time gone by
    // when the count wraps.
    do {
        idle();
    } while (static_cast<quint32>(tick() - start) < ms);
}

}  // namespace DvRtxExtra
