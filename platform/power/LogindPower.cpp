/*
 * Turns a restart or power-off request into one blocking D-Bus method call on logind's manager
 * object. Both requests go through the same private call and differ only in the method name, which
 * also ends up in the error source. A failure is pushed as the pending error before true is
 * returned.
 */
#include "platform/power/LogindPower.h"

#include <QCoreApplication>
#include <QDBusMessage>

#include "platform/rtx/UtilityErrors.h"

namespace Power {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
// The system answers at once; a dead bus must not hold the program.
constexpr int kTimeOutMs = 10000;

}  // namespace

LogindPower::LogindPower()
    : bus_(QDBusConnection::systemBus()), service_(QStringLiteral("org.freedesktop.login1")) {}

LogindPower::LogindPower(const QDBusConnection& bus, const QString& service)
    : bus_(bus), service_(service) {}

bool LogindPower::Reboot() {
    return call(QStringLiteral("Reboot"));
}

bool LogindPower::PowerOff() {
    return call(QStringLiteral("PowerOff"));
}

bool LogindPower::call(const QString& method) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = 5;
    e.source = QStringLiteral("Power.LogindPower.") + method;
    // Tested ahead of the call so that an unreachable bus is reported with the connection's own
    // error, not as a refused request.
    if (!bus_.isConnected()) {
        e.description =
            QCoreApplication::translate("LogindPower", "Il bus di sistema non è raggiungibile: %1")
                .arg(bus_.lastError().message());
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(service_, kPath, kInterface, method);
    request << true;  // interactive
    const QDBusMessage reply = bus_.call(request, QDBus::Block, kTimeOutMs);
    // A call that gets no answer within kTimeOutMs also comes back as an error message, so it is
    // reported here too.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        e.description = QCoreApplication::translate("LogindPower",
                                                    "Il sistema ha rifiutato la richiesta (%1): %2")
                            .arg(reply.errorName(), reply.errorMessage());
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    return false;
}

}  // namespace Power
