/*
 * Carries one request to the retrieval server and reads its answer. The caller fills a packet with
 * Append, Exchange replaces it with the reply, and a Reply then walks that same packet field by
 * field, so fields must be read in the order the server wrote them. Around retrieval commands
 * Exchange also adds and strips the catalogue generation, which keeps it out of the callers'
 * fields. True means failure throughout, except from TakeGeneration, where it means that a
 * generation was found and removed.
 */
#include "client/database/RemoteRequest.h"

#include <QCoreApplication>

#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogGeneration.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"

namespace RemoteRequest {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

// Fields go straight into the caller's packet, so after a failure it still holds those appended
// before the bad one and must not be sent.
bool Append(QByteArray& packet, std::initializer_list<QVariant> fields, const QString& source) {
    for (const QVariant& field : fields) {
        if (KxRtxOle::Utility::PacketAppend(packet, field))
            return CatalogErrors::FailLibrary(source);
    }
    return false;
}

bool AppendGeneration(QByteArray& packet, const QString& generation) {
    return KxRtxOle::Utility::PacketAppend(packet, QVariant()) ||
           KxRtxOle::Utility::PacketAppend(packet, generation);
}

bool TakeGeneration(QByteArray& packet, QString& generation) {
    // The last two values: an empty one, then a text.
    qsizetype position = 1;
    // Positions count from 1. With fields starting at 1, 9 and 12, the loop ends with beforeLast 9
    // and last 12, and the packet is cut to its first 8 bytes.
    qsizetype beforeLast = -1;
    qsizetype last = -1;
    QVariant previous;
    QVariant value;
    while (position <= packet.size()) {
        const qsizetype at = position;
        QVariant next;
        // PacketRead returns true on success, the opposite of PacketAppend. A packet that cannot
        // be read to its end is left whole.
        if (!KxRtxOle::Utility::PacketRead(packet, position, next))
            return false;
        beforeLast = last;
        last = at;
        previous = value;
        value = next;
    }
    // With fewer than two fields beforeLast is still -1. A reply that merely ends in text is kept
    // whole too, unless the field before that text is empty.
    if (beforeLast < 0 || previous.isValid() || value.typeId() != QMetaType::QString)
        return false;
    generation = value.toString();
    packet.truncate(beforeLast - 1);
    return true;
}

// Upper-casing lets "Demo" and "DEMO" share one pin.
QString RemotePinKey(const QString& dbName) {
    // Not a path: never the key of a local folder.
    return QStringLiteral("retrieval server:") + dbName.toUpper();
}

bool Exchange(KxRegSvr::Registry& registry, qint32 command, QByteArray& packet,
              const QString& source) {
    // Every retrieval request names its database first; the session reads the generation of it
    // that the server gave at its first answer.
    QString pinKey;
    // Commands outside 10000 to 19999 leave pinKey empty, and so travel without a generation in
    // either direction.
    if (command >= QRC_FIRST && command <= QRC_LAST) {
        qsizetype position = 1;
        QVariant database;
        if (KxRtxOle::Utility::PacketRead(packet, position, database))
            pinKey = RemotePinKey(database.typeId() == QMetaType::QByteArray
                                      ? KxRtxOle::Utility::FromCp1252(database.toByteArray())
                                      : database.toString());
    }
    CatalogPins& pins = CatalogPins::Active();
    QString generation;
    // Before the first answer the generation is empty, but the pair of fields is sent all the
    // same.
    if (!pinKey.isEmpty()) {
        (void)pins.Find(pinKey, generation);
        if (AppendGeneration(packet, generation))
            return CatalogErrors::FailLibrary(source);
    }
    if (registry.Connect(registry.RemoteServer()) || registry.SendRequest(command, packet))
        return PassOn(source);
    QString answered;
    // TakeGeneration must come before the isEmpty test: it strips the reply even when a pin
    // exists. Only a request sent without a generation sets the pin, so later answers do not move
    // it.
    if (!pinKey.isEmpty() && TakeGeneration(packet, answered) && generation.isEmpty())
        pins.Pin(pinKey, answered);
    return false;
}

bool FailReply(const QString& source, const QString& text) {
    return Fail(source, kErrReplyDamaged, text);
}

bool FailReplyContent(const QString& source) {
    // An error that is already a damaged reply keeps its number and words; another one is raised
    // again under kErrReplyDamaged with its description.
    if (KxRtxOle::Utility::LastErrorNumber() == kErrReplyDamaged)
        return PassOn(source);
    return FailReply(source, KxRtxOle::Utility::LastErrorDescription());
}

// The packet is held by reference, not copied: it must outlive the Reply and stay unchanged while
// fields are read.
Reply::Reply(const QByteArray& packet, qint32 command, QString source)
    : packet_(packet), command_(command), source_(std::move(source)) {}

bool Reply::next(QVariant& value) {
    // Counted before the read and for skipped fields too, so the messages number fields from 1:
    // after three Skip calls, a failing read reports field 4.
    ++field_;
    if (KxRtxOle::Utility::PacketRead(packet_, position_, value))
        return false;
    return FailReply(source_,
                     QCoreApplication::translate(
                         "RemoteRequest",
                         "La risposta del server di ricerca alla richiesta %1 non ha il campo %2.")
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
            // The bounds lie just inside the 64-bit range (about 9.22e18), so qRound64 cannot
            // overflow. NaN fails both comparisons and is refused as not a number.
            ok = real >= -9.2e18 && real <= 9.2e18;
            value = ok ? qRound64(real) : 0;
            break;
        }
        case QMetaType::QString:
            // Surrounding blanks are accepted, " 42 " giving 42, but "4.5" is refused, although a
            // real 4.5 is rounded.
            value = field.toString().trimmed().toLongLong(&ok);
            break;
        default:
            break;
    }
    if (!ok)
        return FailReply(source_, QCoreApplication::translate(
                                      "RemoteRequest",
                                      "Tipo non corrispondente: il campo %1 della risposta del "
                                      "server di ricerca alla richiesta %2 non è un numero.")
                                      .arg(field_)
                                      .arg(command_));
    return false;
}

template <typename T>
bool Reply::bounded(T& value) {
    qint64 number = 0;
    if (whole(number))
        return true;
    // For Integer the range is -32768 to 32767, so 40000 is refused rather than wrapped. The
    // caller's value is written only after this check.
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max())
        return FailReply(
            source_, QCoreApplication::translate("RemoteRequest",
                                                 "Overflow: il campo %1 della risposta del server "
                                                 "di ricerca alla richiesta %2 contiene %3.")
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
        // Text goes back to one byte per character, so the size of a block sent as text can be
        // compared with its count.
        value = KxRtxOle::Utility::ToCp1252(field.toString());
        return false;
    }
    return FailReply(source_, QCoreApplication::translate(
                                  "RemoteRequest",
                                  "Tipo non corrispondente: il campo %1 della risposta del "
                                  "server di ricerca alla richiesta %2 non è un testo.")
                                  .arg(field_)
                                  .arg(command_));
}

bool Reply::Skip() {
    QVariant field;
    return next(field);
}

}  // namespace RemoteRequest
