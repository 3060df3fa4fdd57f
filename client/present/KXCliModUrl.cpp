/*
 * Takes a page reference apart at its "@@" marks and checks the numeric part before the address is
 * handed out.
 */
#include "client/present/KXCliModUrl.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityText.h"

namespace {

constexpr qint32 kErrMissingArgument = 20000;

}  // namespace

namespace KXCliMod {

bool UrlSplit(const QString& Item, QString& Url, QString& Target, qint32& Flags) {
    const QString source = QStringLiteral("KXCliMod.UrlSplit");
    // The defaults are set before any check, so they hold for parts that are absent or empty.
    Target = QStringLiteral("_top");
    Flags = 0;
    if (Item.isEmpty()) {
        Err::Raise(kErrMissingArgument, source,
                   QCoreApplication::translate("KXCliModUrl", "Argomenti mancanti"));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    // "page.htm@@4@@main" gives the address page.htm, flags 4 and target main; "page.htm@@@@main"
    // keeps flags 0.
    const QStringList parts = Item.split(QStringLiteral("@@"));
    if (parts.size() > 2 && !parts[2].isEmpty())
        Target = parts[2];
    if (parts.size() > 1 && !parts[1].isEmpty()) {
        const double value = std::nearbyint(KxRtxOle::Utility::LeadingNumber(parts[1]));
        // Written as a negated range test so that a value that is not a number is refused too; the
        // cast below needs a value that fits.
        if (!(value >= std::numeric_limits<qint32>::min() &&
              value <= std::numeric_limits<qint32>::max())) {
            Err::Raise(kErrOverflow, source,
                       QCoreApplication::translate("KXCliModUrl", "Overflow"));
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        Flags = static_cast<qint32>(value);
    }
    // Set last: after a failure `Url` still has the caller's value.
    Url = parts[0];
    return false;
}

}  // namespace KXCliMod
