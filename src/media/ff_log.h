#pragma once
// FFmpeg's log: kept quiet (only fatal messages reach stderr), and the last error
// FFmpeg logged on the calling thread is kept so that a failure message can say more
// than "Invalid argument".

#include <string>

namespace movara::media::ff {

// Installs the log callback once per process and lets errors through to it;
// harmless to call again.
void install_log();

// The last error-level message logged on this thread since clear_last_log_error(),
// without its trailing line break; empty when none.
std::string last_log_error();
void clear_last_log_error();

// `what` followed by ": " and the FFmpeg text of `code`, and the last logged error of
// this thread in brackets when there is one.
std::string describe(const std::string& what, int code);

} // namespace movara::media::ff
