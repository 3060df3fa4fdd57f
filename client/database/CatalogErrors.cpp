/*
 * Turns failures into raised and recorded errors and returns true after each, so that a caller can
 * fail in a single return statement. The access errors funnel into one number and one message
 * form, and pass through Fail like the error for damaged content. A failure that a library left
 * pending, or that a callee met, skips Fail, because its number and text exist already.
 */
#include "client/database/CatalogErrors.h"

#include <QCoreApplication>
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

bool FailAccessPath(const QString& source, const QString& path, int error) {
    // Error 0 means that no reason was kept; strerror would word it as a success, so the neutral
    // text stands in.
    return FailAccessReason(source, path,
                            error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : NoReason());
}

QString NoReason() {
    return QCoreApplication::translate("CatalogErrors", "il sistema non ha dato il motivo");
}

bool FailAccessReason(const QString& source, const QString& path, const QString& reason) {
    return Fail(source, 75,
                QCoreApplication::translate("CatalogErrors",
                                            "Errore di accesso al percorso o al file: %1: %2")
                    .arg(path, reason));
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
