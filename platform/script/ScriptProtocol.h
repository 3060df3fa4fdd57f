#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QtEndian>

#include "platform/script/ScriptControl.h"

// The messages between the script control and its host process ("qrscript"): each a 4-byte
// little-endian length and a QDataStream body. The host answers every request with one reply.
// Bodies are written with QDataStream but read by hand: its reading trusts the counts and
// lengths it finds and allocates for them, and nests without bound.
namespace ScriptProtocol {

enum Op : quint8 {
    Reset = 1,     // a new engine: nothing bound, nothing run
    AddValue = 2,  // name, value
    Run = 3,       // source
};

struct Reply {
    KxScript::ScriptControl::ErrorInfo Error;  // Number 0: no error
    QVariant Result;
};

inline constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;
// The largest message either side takes: a bound value or a result beyond it is refused.
inline constexpr quint32 kMaxMessage = 64u << 20;
// The deepest nesting of lists and maps in a value.
inline constexpr int kMaxDepth = 64;

inline QByteArray Frame(const QByteArray& body) {
    QByteArray frame(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
    return frame + body;
}

template <typename... Fields>
QByteArray Encode(const Fields&... fields) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    (out << ... << fields);
    return Frame(body);
}

inline QByteArray EncodeReply(const Reply& reply) {
    const auto& e = reply.Error;
    return Encode(e.Number, e.Source, e.Description, e.Line, e.Column, reply.Result);
}

// Reads a reply body; false when it is damaged, cut short or longer than its fields.
[[nodiscard]] bool DecodeReply(const QByteArray& body, Reply& reply);

// A request as the host reads it.
struct Request {
    quint8 Op = 0;
    QString Name;    // AddValue
    QVariant Value;  // AddValue
    QString Source;  // Run
};

// Reads a request body; false when it is none (an unknown operation, a body cut short,
// damaged or longer than its fields).
[[nodiscard]] bool DecodeRequest(const QByteArray& body, Request& request);

// Whether the protocol carries `value`: the types the reading side decodes (invalid, bool,
// the integers, double, strings, byte arrays, string lists, lists and maps of these nested up
// to kMaxDepth, dates, times and date-times in local time, UTC or at an offset).
[[nodiscard]] bool Carries(const QVariant& value);

// The length of the message at the start of `buffer`; false while the length is not all there.
inline bool Length(const QByteArray& buffer, quint32& length) {
    if (buffer.size() < 4)
        return false;
    length = qFromLittleEndian<quint32>(buffer.constData());
    return true;
}

}  // namespace ScriptProtocol
