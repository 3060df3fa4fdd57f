#include "platform/browser/ScriptObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtx/UtilityCodec.h"

// The empty value is static because a reference to it is returned. Only the upper bound is tested,
// so `i` must not be negative.
const QVariant& ScriptCall::Arg(qsizetype i) const {
    static const QVariant none;
    return i < Args.size() ? Args[i] : none;
}

QString ScriptCall::Text(qsizetype i, const QString& fallback) {
    if (Missing(i))
        return fallback;
    const QVariant& v = Args[i];
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double: {
            const double d = v.toDouble();
            // Whole numbers print without exponent or decimals: 3.0 gives "3", 2.5 goes on to the
            // general form. The bound also keeps the cast within qint64.
            if (std::trunc(d) == d && std::abs(d) < 1e15)
                return QString::number(static_cast<qint64>(d));
            return QString::number(d, 'g', 15);
        }
        default:
            break;
    }
    if (!v.canConvert<QString>()) {
        BadArg = static_cast<qint32>(i);
        return fallback;
    }
    return v.toString();
}

// `number` is written only on success.
bool ScriptCall::ToLong(const QVariant& value, qint32& number) {
    double d = 0;
    bool ok = false;
    if (value.metaType().id() == QMetaType::Bool) {
        // True is -1 in automation, not 1.
        d = value.toBool() ? -1 : 0;
        ok = true;
    } else if (value.metaType().id() == QMetaType::QString) {
        // Empty or non-numeric text leaves `ok` false. Text such as "nan" or "inf" does parse,
        // hence the isfinite test below.
        d = value.toString().trimmed().toDouble(&ok);
    } else if (value.canConvert<double>()) {
        d = value.toDouble(&ok);
    }
    // Whole numbers round half to even, as automation converts them.
    if (ok)
        d = std::nearbyint(d);
    // Tested after rounding: 2147483647.4 becomes 2147483647 and passes, while 2147483647.5 rounds
    // to 2147483648 and is refused.
    if (!ok || !std::isfinite(d) || d < std::numeric_limits<qint32>::min() ||
        d > std::numeric_limits<qint32>::max())
        return false;
    number = static_cast<qint32>(d);
    return true;
}

qint32 ScriptCall::Long(qsizetype i, qint32 fallback) {
    if (Missing(i))
        return fallback;
    qint32 number = 0;
    if (!ToLong(Args[i], number)) {
        // An unreadable argument gives 0, not the fallback, which is for a missing one.
        BadArg = static_cast<qint32>(i);
        return 0;
    }
    return number;
}

bool ScriptCall::Bool(qsizetype i, bool fallback) {
    if (Missing(i))
        return fallback;
    const QVariant& v = Args[i];
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Other text must read as a number: "2" is true, while "abc" sets BadArg and gives false.
    return Long(i) != 0;
}

ScriptObjectRef ScriptCall::Object(qsizetype i) const {
    if (Missing(i) || Args[i].metaType() != QMetaType::fromType<ScriptObjectRef>())
        return {};
    return Args[i].value<ScriptObjectRef>();
}

QByteArray ScriptCall::Bytes(qsizetype i) {
    if (Missing(i))
        return {};
    const QVariant& v = Args[i];
    if (v.metaType().id() == QMetaType::QVariantList) {
        QByteArray bytes;
        const QVariantList list = v.toList();
        bytes.reserve(list.size());
        for (const QVariant& item : list) {
            bool ok = false;
            const int b = item.toInt(&ok);
            // One item outside 0 to 255 rejects the whole argument, so no partial bytes are
            // returned.
            if (!ok || b < 0 || b > 255) {
                BadArg = static_cast<qint32>(i);
                return {};
            }
            bytes.append(static_cast<char>(b));
        }
        return bytes;
    }
    return KxRtxOle::Utility::ToCp1252(Text(i));
}

bool ScriptCall::Accepts(QLatin1String kinds) {
    // Arguments beyond the kinds given are not checked here; a member that takes none must test
    // Count() itself, as ScriptProperty::ReadOnly does.
    const qsizetype count = std::min<qsizetype>(kinds.size(), Args.size());
    for (qsizetype i = 0; i < count && BadArg < 0; ++i) {
        if (Missing(i))
            continue;
        switch (kinds[i].toLatin1()) {
            case 'n':
                (void)Long(i);
                break;
            case 's':
                (void)Text(i);
                break;
            case 'b':
                (void)Bool(i);
                break;
            case 'y':
                (void)Bytes(i);
                break;
            case 'o':
                // Object() is const and returns null for a wrong type without setting BadArg, so
                // the mismatch is recorded here.
                if (Args[i].metaType() != QMetaType::fromType<ScriptObjectRef>())
                    BadArg = static_cast<qint32>(i);
                break;
            default:
                break;
        }
    }
    return BadArg < 0;
}
