#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtPlugin>

namespace KxRegSvr {
class Registry;
}

namespace Components {

// A record-format server: turns a packed record into the record's text for a display format.
// Objects implement it beside QObject (Q_INTERFACES) and should expose LastError as a
// Q_PROPERTY too, so that the utility library's ShowObjectError finds it.
class FormatServer {
public:
    // Result of Record and RecordEx that means failure; any other value is success.
    static constexpr qint32 Failed = INT32_MIN;

    virtual ~FormatServer() = default;

    // Answers capability `which` in `result`; true when the server cannot answer. A true answer
    // to capability 4 asks for RecordEx instead of Record.
    virtual bool GetCapabilities(qint32 which, QVariant& result) = 0;
    // `Spec` is the server text with the edited parameters; `Buffer` holds the packed record on
    // entry and the record's text (single-byte) on return.
    virtual qint32 Record(QString& Spec, QByteArray& Buffer) = 0;
    // As Record, with the session. The server may not replace the caller's session: whatever
    // it leaves in `Session` is not read back.
    virtual qint32 RecordEx(QString& Spec, QByteArray& Buffer, KxRegSvr::Registry* Session) = 0;
    // The text of the server's last failure.
    virtual QString LastError() const = 0;
};

}  // namespace Components

#define Components_FormatServer_iid "org.qrove.Components.FormatServer/1"
Q_DECLARE_INTERFACE(Components::FormatServer, Components_FormatServer_iid)
