#pragma once
// Probing a batch of files off the GUI thread. At most two prober threads take the
// files in turn, each with a prober of its own, and copy what the job list needs into
// plain values; the owner takes the results back in the batch's order. A stalled file
// (a network mount, a huge damaged file) holds up only its own thread, and never the
// owner's.

#include "jobs/new_job.h"
#include "media/prober.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace movara {

// What adding a job reads from the prober, copied on the prober's thread.
struct ProbedFile {
    std::string path;
    bool opened = false;
    std::string error; // why it could not be opened
    std::string report;
    SourceFacts facts;
};

// Opens `path` with `prober`, copies what it tells and closes it again.
ProbedFile probe_file(media::Prober& prober, const std::string& path);

class ProbePool {
public:
    using ProberFactory = std::function<std::unique_ptr<media::Prober>()>;
    static constexpr int kMaxThreads = 2; // two files at a time keep a disk busy enough

    // Starts probing `paths`. `wake` runs on a prober thread each time a file is done;
    // it must do no more than ask the owner's thread to call take_ready().
    ProbePool(std::vector<std::string> paths, ProberFactory make_prober, std::function<void()> wake,
              int threads = kMaxThreads);
    // Cancels and waits for the prober threads; a thread inside a stalled open waits
    // until that open returns.
    ~ProbePool();
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;

    // Owner's thread: the files done since the last call, in the batch's order, up to
    // the first that is not done yet.
    std::vector<ProbedFile> take_ready();
    // No file is started after this; files being probed are dropped when done.
    void cancel();
    std::size_t total() const { return paths_.size(); }
    // How many files take_ready() has handed out.
    std::size_t taken() const { return taken_; }
    bool finished() const { return taken_ == paths_.size(); }

private:
    // Runs on a prober thread.
    void work();

    const std::vector<std::string> paths_;
    ProberFactory make_prober_;
    std::function<void()> wake_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::vector<std::optional<ProbedFile>> done_; // by index, under mutex_
    std::size_t taken_ = 0;                       // owner's thread only
    std::vector<std::thread> threads_;
};

} // namespace movara
