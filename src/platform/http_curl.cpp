/*
 * Runs HTTP GETs through libcurl, with a fresh handle for each transfer. prepare sets the options
 * and ties a Transfer on the caller's stack to two callbacks, which libcurl runs inside
 * curl_easy_perform. The callbacks note in that Transfer why they stopped, and the calling method
 * reads those flags along with curl's result code, which alone cannot tell a cancel from a stall.
 * fetch builds on the other two calls: content_length gives the size, and download collects the
 * body under that limit.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace movara {

namespace {

using Clock = std::chrono::steady_clock;

// call_once lets CurlHttp objects be made on several threads while the global set-up still runs a
// single time.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// What one transfer's callbacks share with the call that runs it.
struct Transfer {
    long stall_timeout_ms = 0;
    // cancel and sink are borrowed: what they point to must live until curl_easy_perform returns.
    const std::atomic<bool>* cancel = nullptr;
    const Http::Sink* sink = nullptr;
    Clock::time_point last_data = Clock::now();
    int64_t max_bytes = -1; // -1: no limit
    int64_t received = 0;
    bool stalled = false;
    bool cancelled = false;
    // Set as well when a body grows past max_bytes, not just when the sink returns false.
    bool sink_refused = false;
    // content_length(): the first body byte ends the transfer; the headers are read.
    bool headers_only = false;
    // Set at the first body block, which libcurl delivers after the headers; it marks the write
    // error that follows as intended.
    bool headers_seen = false;
};

// Runs on the calling thread, inside curl_easy_perform.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    // A return value other than the number of bytes makes libcurl end the transfer with
    // CURLE_WRITE_ERROR.
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t.last_data = Clock::now();
    if (t.headers_only) {
        t.headers_seen = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (t.cancel != nullptr && t.cancel->load()) {
        t.cancelled = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // Comparing with what is left avoids adding to received first. With max_bytes at 100 and 90
    // received, a block of 10 passes and one of 11 is refused.
    if (t.max_bytes >= 0 && static_cast<int64_t>(bytes) > t.max_bytes - t.received) {
        t.sink_refused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t.received += static_cast<int64_t>(bytes);
    if (t.sink != nullptr && bytes > 0 && !(*t.sink)(data, bytes)) {
        t.sink_refused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

// Called by libcurl often while data flows and about once a second while it does not.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.cancel != nullptr && t.cancel->load()) {
        t.cancelled = true;
        return 1;
    }
    // prepare sets last_data too, so the idle time also covers connecting and waiting for the
    // first byte.
    const auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.last_data);
    if (idle.count() >= t.stall_timeout_ms) {
        t.stalled = true;
        return 1;
    }
    return 0;
}

class CurlHttp final : public Http {
public:
    explicit CurlHttp(HttpOptions options) : options_(std::move(options)) { init_curl_once(); }

    std::optional<int64_t> content_length(const std::string& url,
                                          const std::atomic<bool>* cancel) override {
        Transfer t;
        t.headers_only = true;
        t.cancel = cancel;
        Easy easy = prepare(url, t);
        if (!easy) {
            return std::nullopt;
        }
        const CURLcode rc = curl_easy_perform(easy.get());
        // Two results count as good: CURLE_OK, as for an empty body, and the write error that
        // on_body causes on purpose once the headers are in.
        if (t.cancelled || (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.headers_seen))) {
            return std::nullopt;
        }
        if (!success_status(easy.get())) {
            return std::nullopt;
        }
        // libcurl reports -1 when the server sent no Content-Length; 0 is a valid length.
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
                CURLE_OK ||
            length < 0) {
            return std::nullopt;
        }
        return static_cast<int64_t>(length);
    }

    std::optional<std::string> fetch(const std::string& url,
                                     const std::atomic<bool>* cancel) override {
        // The announced length becomes the limit of the second GET: after an answer of 500, a body
        // that has since grown to 501 bytes makes the fetch fail.
        const std::optional<int64_t> length = content_length(url, cancel);
        if (!length || *length > options_.max_fetch_bytes) {
            return std::nullopt;
        }
        std::string body;
        const Sink sink = [&](const char* data, std::size_t size) {
            if (static_cast<int64_t>(body.size() + size) > options_.max_fetch_bytes) {
                return false;
            }
            body.append(data, size);
            return true;
        };
        // download takes the flag by reference, so this one stands in when the caller gave none.
        const std::atomic<bool> never{false};
        if (download(url, sink, cancel != nullptr ? *cancel : never, *length) !=
            TransferEnd::Complete) {
            return std::nullopt;
        }
        return body;
    }

    TransferEnd download(const std::string& url, const Sink& sink, const std::atomic<bool>& cancel,
                         int64_t max_bytes) override {
        Transfer t;
        t.sink = &sink;
        t.cancel = &cancel;
        t.max_bytes = max_bytes;
        Easy easy = prepare(url, t);
        if (!easy) {
            return TransferEnd::Failed;
        }
        // libcurl takes a limit of 0 as no limit; on_body still enforces it then.
        if (max_bytes >= 0) {
            // A longer announced body is refused before it starts; the body callback
            // stops one that grows past it without saying so.
            curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(max_bytes));
        }
        const CURLcode rc = curl_easy_perform(easy.get());
        // The flags are tested first because a stop by a callback also arrives as a curl error and
        // would read as Failed. CURLE_OPERATION_TIMEDOUT covers the connect timeout and the
        // low-speed window.
        if (t.cancelled) {
            return TransferEnd::Cancelled;
        }
        if (t.stalled || rc == CURLE_OPERATION_TIMEDOUT) {
            return TransferEnd::Stalled;
        }
        if (rc != CURLE_OK || !success_status(easy.get())) {
            return TransferEnd::Failed;
        }
        return TransferEnd::Complete;
    }

private:
    // The handle keeps a pointer to t, so t must outlive it; callers declare t first and it is
    // destroyed last.
    Easy prepare(const std::string& url, Transfer& t) const {
        Easy easy(curl_easy_init());
        if (!easy) {
            return easy;
        }
        t.stall_timeout_ms = options_.stall_timeout_ms;
        t.last_data = Clock::now();
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L); // called from worker threads
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Once https, always https: a redirect may not drop to plain http.
        const bool secure = url.size() >= 8 && curl_strnequal(url.c_str(), "https://", 8);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.max_redirects);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.ca_file.empty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
        }
        // Statuses from 400 up end the transfer as errors; success_status turns away the rest
        // outside 200 to 299, such as a 304.
        curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connect_timeout_ms);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options_.low_speed_bytes_per_s);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, options_.low_speed_window_s);
        // Bodies arrive as the server sent them; no transparent decompression, so
        // the Content-Length is the number of bytes delivered.
        curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        // libcurl calls on_progress only with this option off. Without it, neither a cancel nor a
        // stall would be noticed while no data arrives.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        return easy;
    }

    static bool success_status(CURL* easy) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status < 300;
    }

    HttpOptions options_;
};

} // namespace

std::unique_ptr<Http> make_curl_http(HttpOptions options) {
    return std::make_unique<CurlHttp>(std::move(options));
}

} // namespace movara
