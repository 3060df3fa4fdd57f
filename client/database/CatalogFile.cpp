#include "client/database/CatalogFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <cstring>

#include "client/database/CatalogGeneration.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/rtx/ErrorNumbers.h"

namespace {

bool& mappingOn() {
    static bool on = true;
    return on;
}

}  // namespace

void CatalogFile::SetMapping(bool on) {
    mappingOn() = on;
}

CatalogFile::~CatalogFile() {
    Close();
}

qint32 CatalogFile::Open(const QString& path) {
    Close();
    // The session's own generation of the catalogue, whatever a rebuild made current since.
    QString own;
    if (const qint32 renewed = CatalogGeneration::Resolve(path, own); renewed != 0)
        return renewed;
    const qint32 error =
        DvRtxExtra::FileOpen(own, DvRtxExtra::FileModeBinary | DvRtxExtra::FileModeRead,
                             DvRtxExtra::FileLockShared, 0, number_);
    if (error != 0)
        return error;
    file_ = DvRtxExtra::FileHandle(number_);
    if (file_ == nullptr) {
        DvRtxExtra::FileClose(number_);
        return DvRtxExtra::FileErrorBadName;
    }
    path_ = path;
    size_ = file_->size();
    // A mapping fails for an empty file and on some file systems; reads serve instead.
    if (size_ > 0 && mappingOn())
        map_ = file_->map(0, size_);
    return 0;
}

void CatalogFile::Close() {
    if (map_ != nullptr && file_ != nullptr)
        file_->unmap(const_cast<uchar*>(map_));
    map_ = nullptr;
    file_ = nullptr;
    DvRtxExtra::FileClose(number_);
    size_ = 0;
    path_.clear();
}

bool CatalogFile::Read(qint64 offset, qint64 length, char* out) const {
    if (!Contains(offset, length))
        return false;
    if (length == 0)
        return true;
    if (map_ != nullptr) {
        std::memcpy(out, map_ + offset, static_cast<size_t>(length));
        return true;
    }
    // The file may have shrunk since it was opened: a short read fails like one past the end.
    return file_->seek(offset) && file_->read(out, length) == length;
}

bool CatalogFile::Read(qint64 offset, qint64 length, QByteArray& out) const {
    if (!Contains(offset, length))
        return false;
    if (map_ != nullptr) {
        // Into the caller's own storage: a search reads key after key into one array.
        out.resize(length);
        if (length > 0)
            std::memcpy(out.data(), map_ + offset, static_cast<size_t>(length));
        return true;
    }
    QByteArray bytes(length, Qt::Uninitialized);
    if (!Read(offset, length, bytes.data()))
        return false;
    out = std::move(bytes);
    return true;
}

bool CatalogFile::readInt16(qint64 offset, qint16& value) const {
    char bytes[2];
    if (!Read(offset, 2, bytes))
        return false;
    value = qFromLittleEndian<qint16>(bytes);
    return true;
}

bool CatalogFile::readInt32(qint64 offset, qint32& value) const {
    char bytes[4];
    if (!Read(offset, 4, bytes))
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

QString CatalogFile::ErrorText(qint32 number) {
    if (number == kErrCatalogRenewed)
        return QCoreApplication::translate(
            "CatalogFile",
            "Il catalogo è stato ricostruito dopo che questa sessione ha cominciato a leggerlo; i "
            "file che ha letto non ci sono più");
    return DvRtxExtra::FileErrorText(number);
}
