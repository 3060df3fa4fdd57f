#include "client/database/CatalogErrors.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <cerrno>
#include <cstring>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace CatalogErrors {

bool Fail(const QString& source, qint32 number, const QString& text) {
    Err::Raise(number, source, text);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

bool FailAccess(const QString& source, QFileDevice& file) {
    // A flush the system took in part sets an error without its reason; what is left in the
    // buffer, offered again, meets the full disk and brings the reason.
    if (file.isOpen() && file.isWritable() &&
        (file.error() == QFileDevice::WriteError || file.error() == QFileDevice::ResourceError))
        (void)file.flush();
    QString reason = file.errorString();
    if (reason.isEmpty() || file.error() == QFileDevice::NoError)
        reason = QCoreApplication::translate("CatalogErrors", "il sistema non ha dato il motivo");
    return FailAccessReason(source, file.fileName(), reason);
}

bool FailAccessPath(const QString& source, const QString& path) {
    const int error = errno;
    const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                      : QCoreApplication::translate(
                                            "CatalogErrors", "il sistema non ha dato il motivo");
    return FailAccessReason(source, path, reason);
}

bool FailAccessReason(const QString& source, const QString& path, const QString& reason) {
    return Fail(source, 75,
                QCoreApplication::translate("CatalogErrors",
                                            "Errore di accesso al percorso o al file: %1: %2")
                    .arg(path, reason));
}

bool WriteAll(QFileDevice& file, QByteArrayView bytes) {
    const char* data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = file.write(data, left);
        // Nothing taken at all is a failure the device has told (its error is set).
        if (written <= 0)
            return true;
        data += written;
        left -= written;
    }
    return false;
}

bool FailDamaged(const QString& source, const QString& file, qint64 offset, const QString& what) {
    return Fail(
        source, ErrDamaged,
        QCoreApplication::translate("CatalogErrors", "File danneggiato \"%1\": %2 al byte %3.")
            .arg(file, what, QString::number(offset)));
}

bool FailLibrary(const QString& source) {
    KxRtxOle::Utility::RaiseLastError();
    DvRtxExtra::ErrorRecord(source);
    return true;
}

bool PassOn(const QString& source) {
    DvRtxExtra::ErrorRecord(source, 4);
    return true;
}

}  // namespace CatalogErrors
