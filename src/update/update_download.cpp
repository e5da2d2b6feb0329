#include "update/update_download.h"

#include "update/update_files.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include <sys/statvfs.h>

namespace movara {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

UpdateDownload::UpdateDownload(Http& http, DownloadPlan plan, std::function<void()> wake)
    : http_(http), plan_(std::move(plan)), wake_(std::move(wake)) {}

// Cancelling before joining lets the worker leave early; destroying a thread that is still
// joinable would terminate the program.
UpdateDownload::~UpdateDownload() {
    cancel();
    wait();
}

void UpdateDownload::start() {
    worker_ = std::thread([this] { run(); });
}

void UpdateDownload::wait() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

std::vector<DownloadEvent> UpdateDownload::take_events() {
    std::lock_guard lock(mutex_);
    // Takes the whole queue and leaves it empty in one step, which makes the next post() send a
    // wake-up again.
    return std::exchange(events_, {});
}

void UpdateDownload::discard(const std::string& program_dir) {
    // The error code form does not throw, and a folder that does not exist is no error.
    std::error_code ec;
    fs::remove_all(fs::path(program_dir) / kStagingFolder, ec);
}

// Wakes the receiver only when the queue goes from empty to filled. With FileStarted, Progress 100
// and Progress 200 posted before a drain, the queue holds FileStarted and Progress 200, after a
// single wake-up.
void UpdateDownload::post(DownloadEvent event) {
    bool was_empty = false;
    {
        std::lock_guard lock(mutex_);
        // Progress the receiver has not seen yet is replaced, not queued.
        if (event.kind == DownloadEvent::Kind::Progress && !events_.empty() &&
            events_.back().kind == DownloadEvent::Kind::Progress) {
            events_.back() = std::move(event);
            return;
        }
        was_empty = events_.empty();
        events_.push_back(std::move(event));
    }
    // Called after the lock is released, so a receiver that calls take_events() straight away does
    // not deadlock.
    if (was_empty && wake_) {
        wake_();
    }
}

void UpdateDownload::run() {
    std::vector<std::string> files;
    const DownloadEnd end = receive_all(files);
    if (end != DownloadEnd::Done) {
        // Done before Finished is posted, so the receiver finds the staging folder already
        // cleared.
        discard(plan_.program_dir);
        files.clear();
    }
    DownloadEvent finished;
    finished.kind = DownloadEvent::Kind::Finished;
    finished.end = end;
    finished.files = std::move(files);
    post(std::move(finished));
}

DownloadEnd UpdateDownload::receive_all(std::vector<std::string>& files) {
    const fs::path program(plan_.program_dir);
    const fs::path staging = program / kStagingFolder;
    discard(plan_.program_dir); // what an earlier, interrupted download left
    // Whatever a list says, an update never goes back to the running version or
    // before it.
    if (read_version(plan_.version) <= plan_.current) {
        return DownloadEnd::Failed;
    }
    const int count = static_cast<int>(plan_.entries.size());
    std::vector<std::string> relatives;
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) {
        const UpdateEntry& entry = plan_.entries[static_cast<std::size_t>(i)];
        if (cancel_) {
            return DownloadEnd::Cancelled;
        }
        const std::optional<int64_t> length = http_.content_length(entry.url, &cancel_);
        if (cancel_) {
            return DownloadEnd::Cancelled;
        }
        if (!length) {
            return DownloadEnd::NoContentLength;
        }
        DownloadEvent started;
        started.kind = DownloadEvent::Kind::FileStarted;
        started.index = i + 1;
        started.count = count;
        started.length = *length;
        post(started);

        const std::optional<std::string> relative =
            target_relative_path(entry.folder_line, entry.url);
        if (!relative || !resolves_inside(program, program / *relative)) {
            return DownloadEnd::Failed;
        }
        if (*length > plan_.max_file_bytes || !room_for(program, *length)) {
            return DownloadEnd::Failed;
        }
        const fs::path staged = staging / *relative;
        std::error_code ec;
        fs::create_directories(staged.parent_path(), ec);
        // A folder of the staging tree must not lead anywhere else either.
        if (ec || !resolves_inside(staging, staged)) {
            return DownloadEnd::Failed;
        }
        std::unique_ptr<std::FILE, FileCloser> out(std::fopen(staged.c_str(), "wb"));
        if (!out) {
            return DownloadEnd::Failed;
        }
        int64_t received = 0;
        const Http::Sink sink = [&](const char* data, std::size_t size) {
            // Not a byte beyond what the server announced reaches the disk.
            if (static_cast<int64_t>(size) > *length - received ||
                std::fwrite(data, 1, size, out.get()) != size) {
                return false;
            }
            received += static_cast<int64_t>(size);
            DownloadEvent progress;
            progress.kind = DownloadEvent::Kind::Progress;
            progress.index = i + 1;
            progress.count = count;
            progress.length = *length;
            progress.received = received;
            post(progress);
            return true;
        };
        const TransferEnd transfer = http_.download(entry.url, sink, cancel_, *length);
        const bool flushed = std::fflush(out.get()) == 0;
        out.reset();
        if (transfer == TransferEnd::Cancelled || cancel_) {
            return DownloadEnd::Cancelled;
        }
        if (transfer != TransferEnd::Complete || !flushed || received != *length) {
            return DownloadEnd::Failed;
        }
        // The same target listed twice: the later download replaced the earlier
        // one, and its URL names the signature.
        const std::string target = plan_.program_dir + *relative;
        std::size_t k = 0;
        while (k < files.size() && files[k] != target) {
            ++k;
        }
        if (k == files.size()) {
            files.push_back(target);
            relatives.push_back(*relative);
            urls.push_back(entry.url);
        } else {
            urls[k] = entry.url;
        }
    }
    DownloadEvent all;
    all.kind = DownloadEvent::Kind::AllReceived;
    all.count = count;
    post(all);
    // Every file is checked against the signature published beside it, which binds it
    // to its place and to the list's version.
    for (std::size_t k = 0; k < relatives.size(); ++k) {
        if (cancel_) {
            return DownloadEnd::Cancelled;
        }
        const std::optional<std::string> signature =
            http_.fetch(urls[k] + kSignatureSuffix, &cancel_);
        if (!signature || !verify_file_signature((staging / relatives[k]).string(), relatives[k],
                                                 plan_.version, *signature, plan_.keys)) {
            return DownloadEnd::Failed;
        }
    }
    return DownloadEnd::Done;
}

bool UpdateDownload::room_for(const fs::path& program, int64_t length) const {
    struct statvfs fs_info {};
    if (::statvfs(program.c_str(), &fs_info) != 0) {
        return false;
    }
    const auto available =
        static_cast<long double>(fs_info.f_bavail) * static_cast<long double>(fs_info.f_frsize);
    return available >=
           static_cast<long double>(length) + static_cast<long double>(plan_.keep_free_bytes);
}

} // namespace movara
