#pragma once

namespace Power {

// Restarting and powering off the workstation. The program holds one; tests hand in a fake.
// Failure flags are true on failure, with the reason as the pending error.
class PowerPort {
public:
    virtual ~PowerPort() = default;

    // Asks the system to restart; the request returns at once, the restart follows.
    [[nodiscard]] virtual bool Reboot() = 0;
    [[nodiscard]] virtual bool PowerOff() = 0;
};

}  // namespace Power
