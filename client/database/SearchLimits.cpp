/*
 * Words the refusal of a search row that is over the limits, and tells such refusals from real
 * failures by error number.
 */
#include "client/database/SearchLimits.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/session/Registry.h"

namespace SearchLimits {

QString RowTooLongText(const KxRegSvr::Registry* registry) {
    // A null registry and a registry without this text both lead to the built-in sentence, which
    // names the limits 100 and 4000.
    const QString text =
        registry != nullptr ? registry->ErrorText(kErrSearchRowTooLong) : QString();
    if (!text.isEmpty())
        return text;
    return QCoreApplication::translate("SearchLimits",
                                       "Una riga della ricerca può contenere al massimo %1 "
                                       "parole e %2 caratteri: accorciarla e ripetere la "
                                       "ricerca.")
        .arg(WordsMost)
        .arg(CharsMost);
}

bool RefuseRow(const QString& source, const KxRegSvr::Registry* registry) {
    return CatalogErrors::Fail(source, kErrSearchRowTooLong, RowTooLongText(registry));
}

// Only compares numbers; nothing is raised or recorded.
bool Refused(qint32 number) {
    return number == kErrSearchRowTooLong || number == kErrSearchTooCostly;
}

}  // namespace SearchLimits
