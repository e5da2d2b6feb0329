#include "media/ff_log.h"

#include "media/ff_handles.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace movara::media::ff {

namespace {

thread_local std::string t_last_error;

// Called on whatever thread FFmpeg logs from, codec threads included.
void log_callback(void* avcl, int level, const char* fmt, va_list args) {
    if (level <= AV_LOG_ERROR) {
        va_list copy;
        va_copy(copy, args);
        char line[1024];
        int print_prefix = 0;
        av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &print_prefix);
        va_end(copy);
        std::string text = line;
        const AVClass* cls = avcl != nullptr ? *static_cast<const AVClass* const*>(avcl) : nullptr;
        if (cls != nullptr && cls->item_name != nullptr) {
            text = std::string(cls->item_name(avcl)) + ": " + text;
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (!text.empty()) {
            t_last_error = text;
        }
    }
    if (level <= AV_LOG_FATAL) {
        av_log_default_callback(avcl, level, fmt, args);
    }
}

} // namespace

void install_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(log_callback); });
    // Errors must reach the callback to be kept; it prints only fatal ones. Set on
    // every call because other parts of the layer may lower the level.
    av_log_set_level(AV_LOG_ERROR);
}

std::string last_log_error() {
    return t_last_error;
}

void clear_last_log_error() {
    t_last_error.clear();
}

std::string describe(const std::string& what, int code) {
    std::string text = what + ": " + error_text(code);
    std::string logged = last_log_error();
    if (!logged.empty()) {
        text += " (" + logged + ")";
    }
    return text;
}

} // namespace movara::media::ff
