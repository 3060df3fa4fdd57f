#pragma once

#include <QDBusConnection>
#include <QString>

#include "platform/power/PowerPort.h"

namespace Power {

// Restart and power-off through systemd-logind's manager on the system bus. Interactive
// requests: the policy may ask the user to authorise them.
class LogindPower final : public PowerPort {
public:
    LogindPower();
    // Another bus or service: tests answer on a private session bus.
    LogindPower(const QDBusConnection& bus, const QString& service);

    [[nodiscard]] bool Reboot() override;
    [[nodiscard]] bool PowerOff() override;

private:
    [[nodiscard]] bool call(const QString& method);

    QDBusConnection bus_;
    QString service_;
};

}  // namespace Power
