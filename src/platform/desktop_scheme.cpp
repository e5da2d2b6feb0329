/*
 * Gathers the desktop's dark or light preference from two sources and returns both: the portal's
 * color-scheme over D-Bus, and GTK's theme from the environment or a settings file.
 * read_desktop_scheme blocks while the portal answers. The watcher passes on no value, so whoever
 * hears changed() has to read again. Both check session_bus_configured before they touch the
 * session bus.
 */
#include "platform/desktop_scheme.h"

#include "base/app_paths.h"
#include "base/file_text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <filesystem>

namespace movara {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
// Start-up waits this long at most for a portal that is slow to come up.
constexpr int kPortalWaitMs = 700;

// Read answers a variant holding the variant with the value; unwrap every layer.
std::optional<uint32_t> scheme_of(QVariant value) {
    // A reply with two layers around the number 1 takes two rounds before toUInt sees the 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    // toUInt gives 0 for a value that is no number; ok tells that from a real 0.
    bool ok = false;
    const uint32_t scheme = value.toUInt(&ok);
    return ok ? std::optional<uint32_t>(scheme) : std::nullopt;
}

std::optional<uint32_t> portal_scheme() {
    if (!session_bus_configured()) {
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortal, kPortalPath, kSettings, QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalWaitMs);
    // Errors and timeouts also come back as a message, only of another type.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return scheme_of(reply.arguments().first());
}

} // namespace

bool session_bus_configured() {
    if (!env_or("DBUS_SESSION_BUS_ADDRESS", "").empty()) {
        return true;
    }
    const std::string runtime = env_or("XDG_RUNTIME_DIR", "");
    std::error_code ec;
    // With the error_code a path that cannot be examined counts as no socket instead of throwing.
    return !runtime.empty() && std::filesystem::exists(with_slash(runtime) + "bus", ec);
}

DesktopScheme read_desktop_scheme() {
    DesktopScheme scheme;
    scheme.portal = portal_scheme();
    const std::string gtk_env = env_or("GTK_THEME", "");
    // GTK_THEME settles the theme without reading a file; the portal's answer is kept beside it.
    if (!gtk_env.empty()) {
        scheme.gtk_theme = gtk_env;
        return scheme;
    }
    const std::string config =
        with_slash(env_or("XDG_CONFIG_HOME", env_or("HOME", "/") + "/.config"));
    for (const char* version : {"gtk-3.0", "gtk-4.0"}) {
        std::string text;
        if (read_file_text(config + version + "/settings.ini", text, 64 * 1024) == ReadStatus::Ok) {
            read_gtk_settings(text, scheme);
            // The first file that reads well ends the search, whatever it says about the theme.
            break;
        }
    }
    return scheme;
}

DesktopSchemeWatcher::DesktopSchemeWatcher(QObject* parent) : QObject(parent) {
    if (!session_bus_configured()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kPortal, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

void DesktopSchemeWatcher::settingChanged(const QString& space, const QString& key,
                                          const QDBusVariant&) {
    // The signal arrives for other portal settings too.
    if (space == kAppearance && key == kColorScheme) {
        emit changed();
    }
}

} // namespace movara
