#pragma once
// Tells the user that a run has ended while the window was out of view (in the tray or
// minimised): through the desktop's notification server when there is one (it shows
// notices with or without a system tray), else through a message of the tray icon.
// Clicking the notice opens the output folder through the desktop. Which runs get a
// notice, and its words, are run_end_notice's. GUI thread only.

#include "conversion/run_notice.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QSystemTrayIcon;

namespace movara {

class DesktopNotices;
class DesktopOpen;

class RunNotifier final : public QObject {
    Q_OBJECT
public:
    // Either may be missing: without a tray icon and a notification server nothing is
    // ever shown.
    RunNotifier(QSystemTrayIcon* tray, DesktopNotices* notices, DesktopOpen& desktop,
                QObject* parent = nullptr);

    // The run has ended with `tally` while the window stood as `shown`: shows the notice
    // when there is one; a click on it opens `folder`. True when it was shown.
    bool notify(WindowShown shown, const RunTally& tally, const std::string& folder);
    // The window is in view again: a tray icon shown only to carry the message (the
    // window was minimised, not in the tray) goes again.
    void windowBack();

    // How a notice reaches the desktop: the notification server, else the tray icon's
    // message, shown with the icon when the icon was hidden. Tests put a recorder in
    // its place. True when it was shown.
    std::function<bool(const QString& title, const QString& text)> show;

private:
    bool showInTray(const QString& title, const QString& text);
    void messageClicked();

    QSystemTrayIcon* tray_;
    DesktopNotices* notices_;
    DesktopOpen& desktop_;
    std::string folder_;
    bool trayShownForNotice_ = false;
};

} // namespace movara
