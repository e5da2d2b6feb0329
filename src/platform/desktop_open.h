#pragma once
// Hands web pages, mail addresses, files and folders to the desktop, which opens them
// with the user's browser, mail program or file manager. Never through a shell
// command line. Tests put a stand-in in its place: nothing a test does may open a
// browser.

#include <string>

namespace movara {

class DesktopOpen {
public:
    virtual ~DesktopOpen() = default;
    // A URL with its scheme ("https://...", "mailto:..."). False when the desktop
    // refused at once; callers mostly leave failures to the desktop.
    virtual bool open_url(const std::string& url) = 0;
    // A local file or folder by path, with its default application.
    virtual bool open_local(const std::string& path) = 0;
};

// The desktop's own handler (xdg-open behind QDesktopServices). GUI thread only.
class SystemDesktopOpen final : public DesktopOpen {
public:
    bool open_url(const std::string& url) override;
    bool open_local(const std::string& path) override;
};

// The one system opener, for windows that were not given another.
DesktopOpen& system_desktop_open();

} // namespace movara
