#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <memory>

class QFileDevice;

// A file that the catalogue writers write, with a buffer of its own over an unbuffered file, so
// that the system's reason for a failed write, flush, seek, read, close or rename is kept from
// the call that met it. (A buffered QFile loses it: a flush the system takes in part leaves an
// error without a reason, and closing or removing the file clears the error.) The first failure's
// reason stays until the file is opened again; every member after a failure fails as well.
class CatalogOutputFile final {
public:
    // In place: the file is written under `path` itself. Replacing: under a temporary name beside
    // it, which Commit gives the name `path` in one step (a failure leaves the old file whole).
    enum class Mode { InPlace, Replacing };

    explicit CatalogOutputFile(const QString& path, Mode mode = Mode::InPlace);
    ~CatalogOutputFile();
    CatalogOutputFile(const CatalogOutputFile&) = delete;
    CatalogOutputFile& operator=(const CatalogOutputFile&) = delete;

    // Opens the file truncated, for writing and, in place, reading too. True on failure.
    [[nodiscard]] bool Open();
    // Appends `bytes` at the position (the buffer goes to the file when it is full). True on
    // failure.
    [[nodiscard]] bool Write(QByteArrayView bytes);
    // Sends the buffer to the file. True on failure.
    [[nodiscard]] bool Flush();
    // Flushes and moves to byte `offset`. True on failure.
    [[nodiscard]] bool Seek(qint64 offset);
    // Reads `size` bytes at the position into `out`, flushing first; fewer is a failure. True on
    // failure.
    [[nodiscard]] bool Read(qint64 size, QByteArray& out);
    // Flushes and closes; replacing, the file takes its name. True on failure.
    [[nodiscard]] bool Close();
    // Closes and removes the file (replacing, only the temporary one); nothing to tell.
    void Remove();

    QString FileName() const;
    // Why the first failure happened, in the system's words.
    const QString& Reason() const { return reason_; }
    // Raises error 75 naming the file and the reason (CatalogErrors::FailAccessReason) and
    // records it under `source`. Returns true.
    bool Fail(const QString& source) const;

private:
    // Writes `size` bytes at `data` to the file. True on failure.
    bool writeOut(const char* data, qint64 size);
    // Keeps the file's reason for a failure just met (the first one only). Returns true.
    bool failed();
    bool failed(const QString& reason);

    std::unique_ptr<QFileDevice> file_;
    QByteArray buffer_;
    QString reason_;
};
