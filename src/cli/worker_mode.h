#pragma once
// movara-convert --worker: converts the one task its owner (WorkerEngine) sends on
// `in` with the in-process engine, runs the task's effects in its frame hook, reports
// progress, small preview pictures and the end on `out`, and obeys pause, resume,
// stop and preview commands until the task has ended. The end of `in` (the owner is
// gone) stops the task. Not a user's option: the help does not list it.

#include <functional>
#include <string>

namespace movara::media {
class MediaApi;
}

namespace movara::cli {

// Gives the media layer (asked before the task is read), or null with the reason,
// which the worker then reports as the task's failure.
using MediaSource = std::function<media::MediaApi*(std::string& why)>;

// Reads the task from `in` and returns the process's exit status once its end was
// sent: 0, or 2 when no task came.
int run_worker(int in, int out, const MediaSource& media);

} // namespace movara::cli
