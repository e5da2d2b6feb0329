#pragma once
// What the desktop says about dark and light: the XDG desktop portal's
// org.freedesktop.appearance color-scheme over the session bus, and GTK's theme as the
// answer of desktops without a portal. GUI thread only.

#include "base/look.h"

#include <QObject>

class QDBusVariant;

namespace movara {

// Whether the session has a bus to ask: DBUS_SESSION_BUS_ADDRESS, or the bus socket in
// $XDG_RUNTIME_DIR. Without one, QtDBus is never started (its thread would only wait).
bool session_bus_configured();

// Asks the portal (waiting at most a moment: a desktop without one answers at once)
// and reads GTK_THEME, else $XDG_CONFIG_HOME/gtk-3.0/settings.ini (gtk-4.0 when 3 has
// none).
DesktopScheme read_desktop_scheme();

// Tells when the portal's color-scheme changes while the program runs.
class DesktopSchemeWatcher final : public QObject {
    Q_OBJECT
public:
    explicit DesktopSchemeWatcher(QObject* parent = nullptr);

signals:
    void changed();

private slots:
    void settingChanged(const QString& space, const QString& key, const QDBusVariant& value);
};

} // namespace movara
