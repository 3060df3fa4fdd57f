#include "client/database/CatalogErrors.h"

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace CatalogErrors {

bool Fail(const QString& source, qint32 number, const QString& text) {
    Err::Raise(number, source, text);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

bool FailDamaged(const QString& source, const QString& file, qint64 offset, const QString& what) {
    return Fail(source, ErrDamaged,
                QStringLiteral("Damaged file \"%1\": %2 at byte %3.").arg(file, what).arg(offset));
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
