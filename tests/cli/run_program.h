#pragma once
// Runs a program as a user would from a shell and collects what it says.

#include <chrono>
#include <string>
#include <vector>

namespace movara::test {

struct ProgramResult {
    int exit_code = -1; // -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, if any
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments, stdin closed, and waits at most `timeout`; a
// program still running then is killed and reported as timed out.
ProgramResult run_program(const std::vector<std::string>& argv,
                          std::chrono::seconds timeout = std::chrono::seconds(120));

// The lines of a text, without their endings.
std::vector<std::string> text_lines(const std::string& text);

} // namespace movara::test
