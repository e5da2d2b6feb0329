#pragma once
// Tells the user when the desktop could not open a page, a file or a folder: a desktop
// without a handler (no file manager, no browser, no xdg-open) refuses at once, and
// every Open button, Help -> Help and the run's "open the folder" would otherwise do
// nothing visible. Wraps the real opener; GUI thread only.

#include "platform/desktop_open.h"

#include <functional>
#include <string>

class QWidget;

namespace movara {

// The message for a path or address the desktop refused.
std::string could_not_open_text(const std::string& what, bool local);

class TellingDesktopOpen final : public DesktopOpen {
public:
    // `tell` shows the message; by default a warning box over the active window.
    explicit TellingDesktopOpen(DesktopOpen& inner,
                                std::function<void(const std::string&)> tell = {});

    bool open_url(const std::string& url) override;
    bool open_local(const std::string& path) override;

private:
    DesktopOpen& inner_;
    std::function<void(const std::string&)> tell_;
};

} // namespace movara
