#pragma once
// Where the Help menu and the about window lead: the vendor's pages and support
// address from Setup.ini, and the help page in the program folder. Read afresh on
// every use, like every other setting.

#include "base/settings.h"

#include <string>

namespace movara {

// The program's version as the about window shows it and the update check compares it.
inline constexpr const char* kVersionText = "2.0";

struct HelpLinks {
    std::string home_page;    // also the web site shown in the about window
    std::string product_page; // the converter's page on the vendor's site
    std::string email;        // the support address, without "mailto:"
};

HelpLinks read_help_links(const Settings& settings);

// "mailto:" followed by `address`.
std::string mail_url(const std::string& address);

// Help.html in the program folder.
std::string help_file_path(const AppPaths& paths);

} // namespace movara
