#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QFile;

// The program's data files, named by file numbers: a file number is a positive whole number that
// names one open file of the program; 0 means no file.
namespace DvRtxExtra {

// Bits of FileOpen's mode.
inline constexpr qint32 FileModeRead = 0x001;
inline constexpr qint32 FileModeWrite = 0x002;
inline constexpr qint32 FileModeReadWrite = 0x004;
inline constexpr qint32 FileModeAppend = 0x008;      // start at the end instead of the first byte
inline constexpr qint32 FileModeCreate = 0x010;      // may be created; without it must exist
inline constexpr qint32 FileModeEmpty = 0x020;       // created or cut to length 0 (needs 0x010)
inline constexpr qint32 FileModeNew = 0x040;         // must not exist yet (needs 0x010)
inline constexpr qint32 FileModeSequential = 0x080;  // text read or written line by line
inline constexpr qint32 FileModeBinary = 0x100;      // bytes at any position; wins over 0x080

// Lock values of FileOpen: what other openers may do while the file is open.
inline constexpr qint32 FileLockDefault = 0;
inline constexpr qint32 FileLockReadWrite = 16;  // others may neither read nor write
inline constexpr qint32 FileLockWrite = 32;      // others may not write
inline constexpr qint32 FileLockRead = 48;       // others may not read
inline constexpr qint32 FileLockShared = 64;     // others may read and write

inline constexpr qint32 FileOpenRetries = 32;
inline constexpr qint32 FileRetryWaitMs = 250;

// Error codes of the file routines, numbered as the run time numbers them.
inline constexpr qint32 FileErrorInvalid = 5;  // invalid mode or lock
inline constexpr qint32 FileErrorOutOfMemory = 7;
inline constexpr qint32 FileErrorBadName = 52;  // bad file name or number
inline constexpr qint32 FileErrorNotFound = 53;
inline constexpr qint32 FileErrorBadMode = 54;  // read from a file open for writing, or back
inline constexpr qint32 FileErrorDeviceIo = 57;
inline constexpr qint32 FileErrorExists = 58;
inline constexpr qint32 FileErrorDiskFull = 61;
inline constexpr qint32 FileErrorPastEnd = 62;      // a line read at the end of the file
inline constexpr qint32 FileErrorBadPosition = 63;  // a position below 1
inline constexpr qint32 FileErrorTooManyFiles = 67;
inline constexpr qint32 FileErrorDeviceUnavailable = 68;
inline constexpr qint32 FileErrorLocked = 70;  // permission denied: held by another opener
inline constexpr qint32 FileErrorAccess = 75;  // path/file access error
inline constexpr qint32 FileErrorPathNotFound = 76;

enum class FileKind { Binary, Sequential };

// What the table knows of one open file.
struct FileInfo {
    FileKind kind = FileKind::Binary;
    bool canRead = false;
    bool canWrite = false;
    qint32 recordLength = 0;  // buffer length of a sequential file
    QString path;
};

// The open files by number. The program has one (ProgramFiles); every file still open is closed
// when the table goes. An open that waits lets events run, and they may open and close other
// files of the same table. The table itself may be used from several threads (the retrieval
// server searches on a pool): each file is used by the thread that opened it, and the table's
// numbers are taken and given back under a lock.
class FileTable final {
public:
    // Runs between two attempts of an open held by another opener.
    using RetryWait = std::function<void()>;

    FileTable();
    ~FileTable();
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // See DvRtxExtra::FileOpen and DvRtxExtra::FileClose.
    [[nodiscard]] qint32 Open(const QString& path, qint32 mode, qint32 lock, qint32 recordLength,
                              qint32& fileNumber, qint32 retries = FileOpenRetries,
                              qint16 retryError = FileErrorLocked);
    void Close(qint32& fileNumber);
    void CloseAll();
    qint32 Count() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return static_cast<qint32>(files_.size());
    }

    // The open file of a number, nullptr when none; the table keeps owning it.
    QFile* Handle(qint32 number) const;
    const FileInfo* Info(qint32 number) const;

    // Replaces the wait between attempts; an empty function restores the default, which waits
    // FileRetryWaitMs milliseconds of the utility library's tick while pending events run.
    void SetRetryWait(RetryWait wait);

private:
    struct Entry;
    qint32 nextFreeNumber() const;

    mutable std::mutex mutex_;
    std::map<qint32, std::unique_ptr<Entry>> files_;
    RetryWait wait_;
};

// The program's file table.
FileTable& ProgramFiles();

// Opens `path` in `mode` with `lock` after checking whether it must or must not exist and puts
// the next free file number in `fileNumber`. Returns 0 when open, else the error code: 5 for an
// invalid mode or lock, 53 for a missing file that must exist, 58 for a file that must be new,
// 70 when another opener holds it after `retries` attempts in all (while the failure is
// `retryError`, with FileRetryWaitMs and pending events between attempts), or the code of any
// other failure. `fileNumber` is 0 after every failure and errno tells the system's reason.
[[nodiscard]] qint32 FileOpen(const QString& path, qint32 mode, qint32 lock, qint32 recordLength,
                              qint32& fileNumber, qint32 retries = FileOpenRetries,
                              qint16 retryError = FileErrorLocked);
// Closes the file of a number above 0, ignoring any failure, and sets the number to 0; a number
// of 0 or less is left as it is. Never fails.
void FileClose(qint32& fileNumber);

// Access through a file number. Positions are 1-based (the first byte is position 1). Like the
// run time's file statements, a failure raises its error (Err::Raise: 52 for a number that names
// no open file, 54 for a read or write the open does not allow, 63 for a position below 1,
// 62 for a line read at the end) and returns true; the caller's trap records it.
QFile* FileHandle(qint32 number);
bool FileIsBinary(qint32 number);
// Reads up to `count` bytes at the current position, fewer at the end of the file.
[[nodiscard]] bool FileRead(qint32 number, qint64 count, QByteArray& bytes);
[[nodiscard]] bool FileReadAt(qint32 number, qint64 position, qint64 count, QByteArray& bytes);
// Reads the next line without its end (CR LF, CR or LF).
[[nodiscard]] bool FileReadLine(qint32 number, QByteArray& line);
[[nodiscard]] bool FileWrite(qint32 number, const QByteArray& bytes);
[[nodiscard]] bool FileWriteAt(qint32 number, qint64 position, const QByteArray& bytes);
// Writes the bytes and CR LF.
[[nodiscard]] bool FileWriteLine(qint32 number, const QByteArray& bytes);
[[nodiscard]] bool FileSeek(qint32 number, qint64 position);
// Hands written bytes to the system, so that a full disk is reported before the close.
[[nodiscard]] bool FileFlush(qint32 number);
// The 1-based position of the next read or write; 0 (error 52 raised) for no open file.
qint64 FilePosition(qint32 number);
// The length in bytes; -1 (error 52 raised) for no open file.
qint64 FileLength(qint32 number);
// True at the end of the file, and for no open file.
bool FileEof(qint32 number);

// The file routines' code for a system error number.
qint32 FileErrorFromErrno(int errorNumber);
// The run time's text for a file error code.
QString FileErrorText(qint32 code);

// Waits until `tick` has advanced by at least `ms` since the call, running `idle` between the
// checks (at least once). The tick is a 32-bit millisecond count that may wrap.
void WaitTicks(quint32 ms, const std::function<quint32()>& tick, const std::function<void()>& idle);

}  // namespace DvRtxExtra
