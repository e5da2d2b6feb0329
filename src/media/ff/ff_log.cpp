#include "media/ff/ff_log.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace movara::media::ff {

namespace {

thread_local std::string t_first_error;
// Codecs that work on threads of their own (frame-threaded encoders) log the cause
// of a failure there; the newest error of any thread is kept for that case.
struct LoggedError {
    uint64_t number;
    std::thread::id thread;
    std::string text;
};
std::mutex g_mutex;
uint64_t g_count = 0;
std::deque<LoggedError> g_recent; // the newest last
constexpr size_t kRecentErrors = 8;
thread_local uint64_t t_count_at_clear = 0;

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
            // The first error after a clear names the cause; what follows tends to be
            // detail or the consequence ("... init failed").
            if (t_first_error.empty()) {
                t_first_error = text;
            }
            std::lock_guard lock(g_mutex);
            g_recent.push_back({++g_count, std::this_thread::get_id(), text});
            if (g_recent.size() > kRecentErrors) {
                g_recent.pop_front();
            }
        }
    }
    if (level <= AV_LOG_FATAL) {
        av_log_default_callback(avcl, level, fmt, args);
    }
}

} // namespace

void install_log() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback(log_callback);
        // Errors must reach the callback to be kept; it prints only fatal ones.
        av_log_set_level(AV_LOG_ERROR);
    });
}

std::string error_text(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

std::string logged_error() {
    return t_first_error;
}

void clear_logged_error() {
    t_first_error.clear();
    std::lock_guard lock(g_mutex);
    t_count_at_clear = g_count;
}

std::string describe(const std::string& what, int code) {
    std::string text = what + ": " + error_text(code);
    std::string logged = logged_error();
    std::string elsewhere;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_recent.rbegin(); it != g_recent.rend(); ++it) {
            if (it->number <= t_count_at_clear) {
                break;
            }
            if (it->thread != std::this_thread::get_id()) {
                elsewhere = it->text;
                break;
            }
        }
    }
    if (!logged.empty()) {
        text += " (" + logged + ")";
    } else if (!elsewhere.empty()) {
        text += " (" + elsewhere + ")";
    }
    return text;
}

Failure failure(const std::string& what, int code) {
    return Failure{code, describe(what, code)};
}

} // namespace movara::media::ff
