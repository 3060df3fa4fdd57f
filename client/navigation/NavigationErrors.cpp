#include "client/navigation/NavigationErrors.h"

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

namespace NavigationErrors {

bool Fail(const QString& source, qint32 number, const QString& description) {
    Err::Raise(number, source, description);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

bool Trace(const QString& source) {
    DvRtxExtra::ErrorRecord(source, 4);
    return true;
}

}  // namespace NavigationErrors
