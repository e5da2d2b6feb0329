#pragma once
// FFmpeg's log: kept quiet (only fatal messages reach stderr), and the error FFmpeg
// logged for a failing call is kept so that a failure message can say more than
// "Invalid argument".

#include <string>

namespace movara::media::ff {

// Installs the log callback once per process and lets errors through to it;
// harmless to call again.
void install_log();

// The first error-level message logged on this thread since clear_logged_error(),
// without its trailing line break; empty when none.
std::string logged_error();
void clear_logged_error();

// `what` followed by ": " and the FFmpeg text of `code`, and in brackets the first
// error logged on this thread since the clear, or else the newest one logged on
// another thread (a codec's own) since then.
std::string describe(const std::string& what, int code);

} // namespace movara::media::ff
