#include "client/database/RemoteRequest.h"

#include <limits>

#include "client/database/CatalogErrors.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"

namespace RemoteRequest {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

bool Append(QByteArray& packet, std::initializer_list<QVariant> fields, const QString& source) {
    for (const QVariant& field : fields) {
        if (KxRtxOle::Utility::PacketAppend(packet, field))
            return CatalogErrors::FailLibrary(source);
    }
    return false;
}

bool Exchange(KxRegSvr::Registry& registry, qint32 command, QByteArray& packet,
              const QString& source) {
    if (registry.Connect(registry.RemoteServer()) || registry.SendRequest(command, packet))
        return PassOn(source);
    return false;
}

Reply::Reply(const QByteArray& packet, qint32 command, QString source)
    : packet_(packet), command_(command), source_(std::move(source)) {}

bool Reply::next(QVariant& value) {
    ++field_;
    if (KxRtxOle::Utility::PacketRead(packet_, position_, value))
        return false;
    return Fail(source_, CatalogErrors::ErrDamaged,
                QStringLiteral("The retrieval server's reply to request %1 has no field %2.")
                    .arg(command_)
                    .arg(field_));
}

bool Reply::whole(qint64& value) {
    QVariant field;
    if (next(field))
        return true;
    bool ok = false;
    switch (field.typeId()) {
        case QMetaType::Short:
        case QMetaType::Int:
            value = field.toLongLong(&ok);
            break;
        case QMetaType::Double: {
            // A real becomes the whole number nearest to it, as a conversion to an integer would.
            const double real = field.toDouble();
            ok = real >= -9.2e18 && real <= 9.2e18;
            value = ok ? qRound64(real) : 0;
            break;
        }
        case QMetaType::QString:
            value = field.toString().trimmed().toLongLong(&ok);
            break;
        default:
            break;
    }
    if (!ok)
        return Fail(source_, 13,
                    QStringLiteral("Type mismatch: field %1 of the retrieval server's reply to "
                                   "request %2 is not a number.")
                        .arg(field_)
                        .arg(command_));
    return false;
}

template <typename T>
bool Reply::bounded(T& value) {
    qint64 number = 0;
    if (whole(number))
        return true;
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max())
        return Fail(source_, CatalogErrors::ErrOverflow,
                    QStringLiteral("Overflow: field %1 of the retrieval server's reply to request "
                                   "%2 holds %3.")
                        .arg(field_)
                        .arg(command_)
                        .arg(number));
    value = static_cast<T>(number);
    return false;
}

bool Reply::Long(qint32& value) {
    return bounded(value);
}

bool Reply::Integer(qint16& value) {
    return bounded(value);
}

bool Reply::Bytes(QByteArray& value) {
    QVariant field;
    if (next(field))
        return true;
    if (field.typeId() == QMetaType::QByteArray) {
        value = field.toByteArray();
        return false;
    }
    if (field.typeId() == QMetaType::QString) {
        value = KxRtxOle::Utility::ToCp1252(field.toString());
        return false;
    }
    return Fail(source_, 13,
                QStringLiteral("Type mismatch: field %1 of the retrieval server's reply to request "
                               "%2 is not a text.")
                    .arg(field_)
                    .arg(command_));
}

bool Reply::Skip() {
    QVariant field;
    return next(field);
}

}  // namespace RemoteRequest
