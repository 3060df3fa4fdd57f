#include "client/present/KXCliModUrl.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

namespace {

constexpr qint32 kErrMissingArgument = 20000;
constexpr qint32 kErrOverflow = 6;

// The number a text begins with, as the language's Val reads it: blanks skipped, a sign, digits,
// a fraction and an exponent; 0 when there is none.
double LeadingNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eEdD][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    QString digits = m.captured(1);
    digits.replace(u'd', u'e').replace(u'D', u'e');
    return digits.toDouble();
}

}  // namespace

namespace KXCliMod {

bool UrlSplit(const QString& Item, QString& Url, QString& Target, qint32& Flags) {
    const QString source = QStringLiteral("KXCliMod.UrlSplit");
    Target = QStringLiteral("_top");
    Flags = 0;
    if (Item.isEmpty()) {
        Err::Raise(kErrMissingArgument, source, QStringLiteral("Missing argument(s)"));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    const QStringList parts = Item.split(QStringLiteral("@@"));
    if (parts.size() > 2 && !parts[2].isEmpty())
        Target = parts[2];
    if (parts.size() > 1 && !parts[1].isEmpty()) {
        const double value = std::nearbyint(LeadingNumber(parts[1]));
        if (!(value >= std::numeric_limits<qint32>::min() &&
              value <= std::numeric_limits<qint32>::max())) {
            Err::Raise(kErrOverflow, source, QStringLiteral("Overflow"));
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        Flags = static_cast<qint32>(value);
    }
    Url = parts[0];
    return false;
}

}  // namespace KXCliMod
