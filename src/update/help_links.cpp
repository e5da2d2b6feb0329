/*
 * Plain lookups and joins: addresses come out of the settings as stored, and the help path needs
 * `program_dir` to end in a slash.
 */
#include "update/help_links.h"

namespace movara {

HelpLinks read_help_links(const Settings& settings) {
    return {settings.text(keys::HomePage), settings.text(keys::ProductPage),
            settings.text(keys::Email)};
}

std::string mail_url(const std::string& address) {
    return "mailto:" + address;
}

std::string help_file_path(const AppPaths& paths) {
    return paths.program_dir + "Help.html";
}

} // namespace movara
