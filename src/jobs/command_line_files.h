#pragma once
// Files named on Movara's command line: the desktop entry hands them over as paths
// (%F), some file managers as file:// addresses. They are made absolute against the
// folder Movara was started in, so that they name the same files when a second start
// passes them to the running Movara.

#include <string>
#include <vector>

namespace movara {

// `args` are the arguments after the program's name, with Qt's own options already
// taken out. Before a "--", arguments beginning with "-" are options and skipped;
// addresses of other schemes than file:// and empty arguments are skipped too.
std::vector<std::string> command_line_files(const std::vector<std::string>& args,
                                            const std::string& working_dir);

} // namespace movara
