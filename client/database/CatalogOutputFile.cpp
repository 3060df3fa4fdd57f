#include "client/database/CatalogOutputFile.h"

#include <QFile>
#include <QSaveFile>

#include "client/database/CatalogErrors.h"

namespace {

// What the buffer holds before it goes to the file: few system calls for the small key records
// and addresses that the writers append one at a time.
constexpr qsizetype kOutputBuffer = 256 * 1024;

}  // namespace

CatalogOutputFile::CatalogOutputFile(const QString& path, Mode mode) {
    if (mode == Mode::Replacing)
        file_ = std::make_unique<QSaveFile>(path);
    else
        file_ = std::make_unique<QFile>(path);
}

CatalogOutputFile::~CatalogOutputFile() = default;

QString CatalogOutputFile::FileName() const {
    return file_->fileName();
}

bool CatalogOutputFile::failed() {
    const QString reason =
        file_->error() != QFileDevice::NoError ? file_->errorString() : QString();
    return failed(reason);
}

bool CatalogOutputFile::failed(const QString& reason) {
    if (reason_.isEmpty())
        reason_ = reason.isEmpty() ? CatalogErrors::NoReason() : reason;
    return true;
}

bool CatalogOutputFile::Fail(const QString& source) const {
    return CatalogErrors::FailAccessReason(source, FileName(),
                                           reason_.isEmpty() ? CatalogErrors::NoReason() : reason_);
}

bool CatalogOutputFile::Open() {
    reason_.clear();
    buffer_.clear();
    // Unbuffered: each write meets the disk at once, and a refusal carries the system's reason.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (qobject_cast<QSaveFile*>(file_.get()) == nullptr)
        mode |= QIODevice::ReadWrite | QIODevice::Truncate;
    if (!file_->open(mode))
        return failed();
    return false;
}

bool CatalogOutputFile::Write(QByteArrayView bytes) {
    if (!reason_.isEmpty() || !file_->isOpen())
        return failed(reason_);
    if (buffer_.size() + bytes.size() > kOutputBuffer && Flush())
        return true;
    if (bytes.size() >= kOutputBuffer)
        return writeOut(bytes.data(), bytes.size());
    buffer_.append(bytes.data(), bytes.size());
    return false;
}

bool CatalogOutputFile::Flush() {
    if (!reason_.isEmpty() || !file_->isOpen())
        return failed(reason_);
    const bool failure = writeOut(buffer_.constData(), buffer_.size());
    // Emptied, its room kept for what comes next.
    buffer_.resize(0);
    return failure;
}

bool CatalogOutputFile::writeOut(const char* data, qint64 size) {
    // A write the system takes in part is followed by one for the rest, which brings the reason
    // for what it refused.
    while (size > 0) {
        const qint64 written = file_->write(data, size);
        if (written <= 0)
            return failed();
        data += written;
        size -= written;
    }
    return false;
}

bool CatalogOutputFile::Seek(qint64 offset) {
    if (Flush())
        return true;
    if (!file_->seek(offset))
        return failed();
    return false;
}

bool CatalogOutputFile::Read(qint64 size, QByteArray& out) {
    if (Flush())
        return true;
    out = file_->read(size);
    if (out.size() != size)
        return failed();
    return false;
}

bool CatalogOutputFile::Close() {
    if (Flush())
        return true;
    if (auto* save = qobject_cast<QSaveFile*>(file_.get())) {
        if (!save->commit())
            return failed();
        return false;
    }
    file_->close();
    if (file_->error() != QFileDevice::NoError)
        return failed();
    return false;
}

void CatalogOutputFile::Remove() {
    buffer_.clear();
    // A file written under a temporary name loses it when it goes (a QSaveFile is never closed
    // but by its commit).
    if (auto* save = qobject_cast<QSaveFile*>(file_.get()))
        save->cancelWriting();
    else
        static_cast<QFile*>(file_.get())->remove();
}
