#pragma once
// HTTP transfers for the update check and download, behind a small interface so the
// update logic can be driven against any server a test starts.
//
// Every call opens and closes its own connection and blocks its caller; the update
// code calls them from a worker thread, never from the GUI thread. Only http and
// https addresses are followed (redirects included, up to a limit), and a request that
// starts as https is never redirected to http; https peers and host names are
// verified; the proxy comes from the environment (http_proxy, https_proxy, no_proxy)
// as for every other command-line tool.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace movara {

inline constexpr long kLowSpeedBytesPerSecond = 256;
inline constexpr long kLowSpeedWindowSeconds = 60;

struct HttpOptions {
    std::string user_agent = "movara";
    // Giving up on a server that does not answer at all.
    long connect_timeout_ms = 20000;
    // Giving up on a transfer that received nothing for this long.
    long stall_timeout_ms = 30000;
    // Giving up on a transfer slower than low_speed_bytes_per_s for low_speed_window_s
    // seconds on end (a server that trickles a byte now and then).
    long low_speed_bytes_per_s = kLowSpeedBytesPerSecond;
    long low_speed_window_s = kLowSpeedWindowSeconds;
    long max_redirects = 5;
    // Certificates to trust instead of the system's (a PEM file); empty: the system's.
    std::string ca_file;
    // The largest body fetch() accepts: the update list and signatures are small.
    int64_t max_fetch_bytes = 1 << 20;
};

enum class TransferEnd {
    Complete,  // the server sent the whole body and said it was done
    Failed,    // no connection, an error status, a broken or truncated body, a refused
               // redirect, or the sink refused a block
    Stalled,   // nothing arrived for stall_timeout_ms, or too little for the low-speed
               // window
    Cancelled, // the cancel flag was set
};

class Http {
public:
    virtual ~Http() = default;

    // The Content-Length of a GET of `url`: nothing when the request fails, the status
    // is not a success or the header is missing. Reads no body. `cancel`, when given,
    // ends the request soon after it is set (with nothing).
    virtual std::optional<int64_t> content_length(const std::string& url,
                                                  const std::atomic<bool>* cancel = nullptr) = 0;

    // The whole body of `url`: content_length() first (nothing there, nothing here),
    // then a second GET read to its end. Nothing when that transfer does not complete
    // or the body is larger than max_fetch_bytes.
    virtual std::optional<std::string> fetch(const std::string& url,
                                             const std::atomic<bool>* cancel = nullptr) = 0;

    // Streams the body of `url` into `sink` block by block, in order. `sink` returns
    // false to stop with Failed (it could not store the block). `cancel` is read
    // between blocks and while waiting; setting it ends the transfer soon. With
    // `max_bytes` at 0 or more, a body announced or found longer ends with Failed.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    virtual TransferEnd download(const std::string& url, const Sink& sink,
                                 const std::atomic<bool>& cancel, int64_t max_bytes = -1) = 0;
};

// Transfers through libcurl.
std::unique_ptr<Http> make_curl_http(HttpOptions options = {});

} // namespace movara
