#include "platform/power.h"

#include "platform/logind_request.h"

#include <QDBusConnection>
#include <QDBusPendingCall>

namespace movara {

QDBusMessage logind_request(PowerRequest request) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"),
        request == PowerRequest::Reboot ? QStringLiteral("Reboot") : QStringLiteral("PowerOff"));
    message << true; // interactive: the system may ask the user to authenticate
    return message;
}

namespace {

class LogindPower final : public Power {
public:
    void reboot() override { send(logind_request(PowerRequest::Reboot)); }
    void power_off() override { send(logind_request(PowerRequest::PowerOff)); }

private:
    // Sent without waiting for the answer: logind takes the session down, and a
    // refused request has nothing the user needs to see.
    static void send(const QDBusMessage& message) {
        QDBusConnection::systemBus().asyncCall(message);
    }
};

} // namespace

std::unique_ptr<Power> make_logind_power() {
    return std::make_unique<LogindPower>();
}

} // namespace movara
