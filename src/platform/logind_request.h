#pragma once
// The D-Bus request that asks systemd-logind to restart or power off the computer, as
// the real Power sends it. Built apart from sending so that it can be read without
// being sent: nothing but LogindPower ever sends it.

#include <QDBusMessage>

namespace movara {

enum class PowerRequest { Reboot, PowerOff };

// org.freedesktop.login1.Manager Reboot / PowerOff with interactive = true.
QDBusMessage logind_request(PowerRequest request);

} // namespace movara
