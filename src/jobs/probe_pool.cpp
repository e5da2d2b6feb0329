/*
 * Worker threads claim file indexes from an atomic counter, probe each file and store the result
 * in that file's slot under the mutex, then call the wake function. The owner collects finished
 * slots in batch order, so a slow file delays the delivery of later ones but not their probing.
 */
#include "jobs/probe_pool.h"

#include <algorithm>
#include <exception>

namespace movara {

ProbedFile probe_file(media::Prober& prober, const std::string& path) {
    ProbedFile f;
    f.path = path;
    try {
        f.opened = prober.open(path);
        if (!f.opened) {
            f.error = prober.last_error();
        } else {
            f.report = prober.report();
            f.facts = source_facts(prober, path);
        }
    } catch (const std::exception& e) {
        f.opened = false;
        f.error = path + ": " + e.what();
    }
    // Reached after success, refusal and exception alike, so the next file finds the prober
    // closed.
    prober.close();
    return f;
}

ProbePool::ProbePool(std::vector<std::string> paths, ProberFactory make_prober,
                     std::function<void()> wake, int threads)
    : paths_(std::move(paths)), make_prober_(std::move(make_prober)), wake_(std::move(wake)),
      done_(paths_.size()) {
    // Five paths with threads at 0 start one thread, one path with threads at 2 also one, and an
    // empty batch none.
    const auto count = std::min<std::size_t>(
        paths_.size(), static_cast<std::size_t>(std::clamp(threads, 1, kMaxThreads)));
    for (std::size_t i = 0; i < count; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

ProbePool::~ProbePool() {
    cancel();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void ProbePool::cancel() {
    cancelled_ = true;
}

// Runs on a prober thread.
void ProbePool::work() {
    std::unique_ptr<media::Prober> prober = make_prober_();
    for (;;) {
        const std::size_t i = next_.fetch_add(1);
        if (i >= paths_.size() || cancelled_) {
            return;
        }
        ProbedFile f;
        if (prober != nullptr) {
            f = probe_file(*prober, paths_[i]);
        } else {
            f.path = paths_[i];
            f.error = paths_[i] + ": no prober";
        }
        // Checked again because cancel() may have come during a long probe; the result is then
        // dropped without a wake.
        if (cancelled_) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            done_[i] = std::move(f);
        }
        wake_();
    }
}

std::vector<ProbedFile> ProbePool::take_ready() {
    std::vector<ProbedFile> ready;
    const std::lock_guard lock(mutex_);
    // With files 0 and 2 done, only 0 is handed out; 2 waits in its slot for 1.
    while (taken_ < done_.size() && done_[taken_].has_value()) {
        ready.push_back(std::move(*done_[taken_]));
        done_[taken_].reset();
        ++taken_;
    }
    return ready;
}

} // namespace movara
