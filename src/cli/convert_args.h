#pragma once
// The command line of movara-convert.

#include <optional>
#include <string>
#include <vector>

namespace movara::cli {

enum class Command { Help, ListProfiles, Convert };

struct ConvertArgs {
    Command command = Command::Help;
    int profile = -1;
    std::optional<std::string> output_dir; // --output-dir wins over Setup.ini
    std::vector<std::string> files;
};

struct ArgsResult {
    std::optional<ConvertArgs> args;
    std::string error; // why the command line was refused, when args is empty
};

// argv without the program name. Options may come before, between or after the files;
// "--" ends the options so that a file may begin with "-".
ArgsResult parse_convert_args(const std::vector<std::string>& argv);

std::string usage_text();

} // namespace movara::cli
