#include "platform/power.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace movara {

namespace {

class LogindPower final : public Power {
public:
    void reboot() override { call(QStringLiteral("Reboot")); }
    void power_off() override { call(QStringLiteral("PowerOff")); }

private:
    // Sent without waiting for the answer: logind takes the session down, and a
    // refused request has nothing the user needs to see.
    static void call(const QString& method) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), method);
        message << true; // interactive: the system may ask the user to authenticate
        QDBusConnection::systemBus().asyncCall(message);
    }
};

} // namespace

std::unique_ptr<Power> make_logind_power() {
    return std::make_unique<LogindPower>();
}

} // namespace movara
