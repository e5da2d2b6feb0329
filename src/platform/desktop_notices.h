#pragma once
// Notices through the desktop's notification server (org.freedesktop.Notifications on
// the session bus), as GNOME, KDE and the other desktops show them with or without a
// system tray. A click on a notice ("default" action) is told through `clicked`.
// GUI thread only.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace movara {

class DesktopNotices final : public QObject {
    Q_OBJECT
public:
    // On the session bus (none when the session has none); tests pass a bus of their own.
    explicit DesktopNotices(QObject* parent = nullptr);
    DesktopNotices(const QDBusConnection& bus, QObject* parent = nullptr);

    // A notification server is on the bus now.
    bool available() const;
    // Shows a notice with a click that opens something; replaces the previous notice
    // of this object. The server's id, or none when no server took it.
    std::optional<uint32_t> notify(const QString& title, const QString& text);

    // The user clicked the last notice.
    std::function<void()> clicked;

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    void listen(const QDBusConnection& bus);

    std::optional<QDBusConnection> bus_;
    uint32_t last_ = 0;
};

} // namespace movara
