/*
 * Sends notices to the notification server over D-Bus and turns its signals back into a callback.
 * Both constructors go through listen, which subscribes to the signals before a notice can go out.
 * notify then keeps the server's id in last_, and the slots compare incoming ids with it, since
 * signals may concern other programs' notices.
 */
#include "platform/desktop_notices.h"

#include "platform/desktop_scheme.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace movara {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Long enough to be read; the desktop keeps it in its list of messages after.
constexpr int kShownMs = 10000;
// A server that does not answer within this is taken as none.
constexpr int kAnswerMs = 2000;

} // namespace

DesktopNotices::DesktopNotices(QObject* parent) : QObject(parent) {
    // Without a configured bus, bus_ stays empty, and available() and notify() answer as if there
    // were no server.
    if (session_bus_configured()) {
        listen(QDBusConnection::sessionBus());
    }
}

DesktopNotices::DesktopNotices(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    listen(bus);
}

void DesktopNotices::listen(const QDBusConnection& bus) {
    bus_ = bus;
    if (bus_->isConnected()) {
        bus_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(actionInvoked(uint, QString)));
        bus_->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(closed(uint, uint)));
    }
}

bool DesktopNotices::available() const {
    if (!bus_ || !bus_->isConnected() || bus_->interface() == nullptr) {
        return false;
    }
    const QDBusReply<bool> owned = bus_->interface()->isServiceRegistered(kService);
    if (owned.isValid() && owned.value()) {
        return true;
    }
    // A server the bus starts on demand counts too.
    const QDBusReply<QStringList> activatable =
        bus_->interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

std::optional<uint32_t> DesktopNotices::notify(const QString& title, const QString& text) {
    if (!bus_ || !bus_->isConnected()) {
        return std::nullopt;
    }
    // last_ goes out as replaces_id: 0 asks for a new notice; if the server answered 7, the next
    // call sends 7 to replace that one.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("movara"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Movara") << last_ << QStringLiteral("movara") << title << text
         << QStringList{QStringLiteral("default"), QStringLiteral("Open Folder")} << hints
         << kShownMs;
    const QDBusReply<uint> reply = bus_->call(call, QDBus::Block, kAnswerMs);
    // On failure last_ keeps its value, so a later call still replaces the earlier notice.
    if (!reply.isValid()) {
        return std::nullopt;
    }
    last_ = reply.value();
    return last_;
}

void DesktopNotices::actionInvoked(uint id, const QString& action) {
    // The test against 0 matters after closed() has reset last_: a signal with id 0 would match
    // otherwise. An empty clicked is skipped, as calling it would throw.
    if (id == last_ && last_ != 0 && action == QStringLiteral("default") && clicked) {
        clicked();
    }
}

void DesktopNotices::closed(uint id, uint) {
    // A late signal about an older notice must not make the current one unclickable.
    if (id == last_) {
        last_ = 0; // the next notice is a new one
    }
}

} // namespace movara
