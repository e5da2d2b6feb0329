#pragma once
// The download of an update's files, run on a worker thread of its own so the update
// window stays responsive. It keeps the window's order of events: for each file its
// content length, then its target, then its body; after the last file the signature
// check; then the end.
//
// Files are received into the staging folder (update_files.h), never into place. Any
// ending but Done removes the staging folder and everything in it before it is
// reported, so the program folder is as it was when the window hears of it.

#include "platform/http.h"
#include "update/signature.h"
#include "update/update_list.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace movara {

enum class DownloadEnd {
    Done,            // every file received and its signature good
    NoContentLength, // a file's length could not be had (no answer, no header)
    Failed,          // incomplete, oversized or stalled transfer, a length above the
                     // ceiling or beyond the free space, a target outside the program
                     // folder or not writable, a missing or bad signature, a version
                     // not newer than the running one
    Cancelled,
};

struct DownloadEvent {
    enum class Kind {
        FileStarted, // `index` (from 1) of `count`, `length` bytes announced
        Progress,    // `received` bytes of the current file
        AllReceived, // every file is in; the signatures are being checked
        Finished,    // `end`; with Done, `files` holds the targets for Update.dat
    };
    Kind kind = Kind::Progress;
    int index = 0;
    int count = 0;
    int64_t length = 0;
    int64_t received = 0;
    DownloadEnd end = DownloadEnd::Failed;
    std::vector<std::string> files;
};

// The largest file an update may bring; a longer announced length is refused before
// a byte is received.
inline constexpr int64_t kMaxUpdateFileBytes = int64_t{1} << 30;
// What a download leaves free on the disk of the program folder for everything else.
inline constexpr int64_t kKeepFreeBytes = int64_t{64} << 20;

struct DownloadPlan {
    std::string program_dir; // canonical, ends with "/"
    std::vector<UpdateEntry> entries;
    std::string version; // the list's version text, which every file is signed for
    double current = 0;  // the running version: the list's must be newer
    std::vector<PublicKey> keys;
    int64_t max_file_bytes = kMaxUpdateFileBytes;
    int64_t keep_free_bytes = kKeepFreeBytes;
};

class UpdateDownload {
public:
    // `wake` is called on the worker thread when events wait and none waited before;
    // the receiver then drains them with take_events() on its own thread.
    UpdateDownload(Http& http, DownloadPlan plan, std::function<void()> wake);
    // Cancels a running download and waits for its worker.
    ~UpdateDownload();
    UpdateDownload(const UpdateDownload&) = delete;
    UpdateDownload& operator=(const UpdateDownload&) = delete;

    void start();
    // Asks the worker to stop; it ends with Cancelled (or, when it had already
    // finished, with what it reported).
    void cancel() { cancel_ = true; }
    // Waits for the worker to end.
    void wait();

    std::vector<DownloadEvent> take_events();

    // Removes the staging folder of `program_dir` (a finished download that is not
    // going to be installed).
    static void discard(const std::string& program_dir);

private:
    // Runs on the worker thread.
    void run();
    DownloadEnd receive_all(std::vector<std::string>& files);
    // Whether the disk of `program` has room for `length` more bytes and the margin.
    bool room_for(const std::filesystem::path& program, int64_t length) const;
    void post(DownloadEvent event);

    Http& http_;
    DownloadPlan plan_;
    std::function<void()> wake_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    std::mutex mutex_;
    std::vector<DownloadEvent> events_;
};

} // namespace movara
