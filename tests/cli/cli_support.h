#pragma once
// What the tests of movara-convert share: the built program, its catalogue, and
// ffprobe's view of a written file.

#include "base/format.h"
#include "cli/run_program.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace movara::test {

std::filesystem::path convert_program();

// The built-in profiles as the program folder's format.dat gives them; empty when it
// cannot be read.
const TProfileTable& built_in_profiles();

// Index of the first profile that `pick` accepts; -1 when none does.
int find_profile(const std::function<bool(const TFormat&)>& pick);

// movara-convert with these arguments.
ProgramResult run_convert(const std::vector<std::string>& args);

// "key=value" lines of ffprobe for the first stream of a kind ("v" or "a"), or for the
// container ("format"); empty when there is none.
std::map<std::string, std::string> probe(const std::filesystem::path& file,
                                         const std::string& what);

} // namespace movara::test
