#pragma once
// FFmpeg's log, owned here and nowhere else: kept quiet (only fatal messages reach
// stderr, so probing damaged files does not flood the terminal), and the error FFmpeg
// logged for a failing call is kept so that a failure message can say more than
// "Invalid argument". Installed by ff::set_up() (ff_setup.h), which every part of
// the layer calls first.

#include "media/result.h"

#include <string>

namespace movara::media::ff {

// Installs the log callback and sets the level once per process; harmless to call
// again.
void install_log();

// The text FFmpeg gives for a negative return code.
std::string error_text(int code);

// The first error-level message logged on this thread since clear_logged_error(),
// without its trailing line break; empty when none.
std::string logged_error();
void clear_logged_error();

// `what` followed by ": " and the FFmpeg text of `code`, and in brackets the first
// error logged on this thread since the clear, or else the newest one logged on
// another thread (a codec's own) since then.
std::string describe(const std::string& what, int code);

// The failure of an FFmpeg call: its code and describe(what, code).
Failure failure(const std::string& what, int code);

} // namespace movara::media::ff
