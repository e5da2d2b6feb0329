#pragma once
// A desktop that only writes down what it was asked to open, so that no test ever
// starts a browser, a mail program or a file manager.

#include "platform/desktop_open.h"

#include <string>
#include <vector>

namespace movara::test {

class RecordingDesktop final : public DesktopOpen {
public:
    bool open_url(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    bool open_local(const std::string& path) override {
        locals.push_back(path);
        return true;
    }

    std::vector<std::string> urls;
    std::vector<std::string> locals;
};

} // namespace movara::test
