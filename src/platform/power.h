#pragma once
// Restarting and powering off the computer. The real one asks systemd-logind over
// D-Bus; tests use a stand-in that only writes down what it was asked: no test may
// ever power off or restart a machine, so no test constructs LogindPower.

#include <memory>

namespace movara {

class Power {
public:
    virtual ~Power() = default;
    // Both ask once and return; a refusal is not reported (the user may be asked
    // by the system to authenticate).
    virtual void reboot() = 0;
    virtual void power_off() = 0;
};

// systemd-logind: org.freedesktop.login1.Manager PowerOff / Reboot, interactive.
// GUI thread only.
std::unique_ptr<Power> make_logind_power();

} // namespace movara
