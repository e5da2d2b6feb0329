#pragma once
// The pieces of a merge job's run that RunQueue puts together: where the part
// files go, how a part's name is held against other runs, and the record the join
// step builds from a merge job. Part phase and join step themselves are in
// RunQueue (run_queue.h); ConversionRun starts them.

#include "base/job_record.h"

#include <string>

namespace movara {

// Ten spaces on each side, as the message box shows it.
inline constexpr const char* kMergeErrorMessage = "          Merge Error!          ";
// The line of MergeTemp that ends the parts of one merge job.
inline constexpr const char* kMergeGroupEnd = " ";

// The folder of the part files, ending with "/": `Merge/` in the program folder when
// that is a folder this user may write to, else $XDG_CACHE_HOME/movara/Merge/ (by
// default ~/.cache/movara/Merge/), created when missing.
std::string merge_temp_folder(const std::string& program_dir);

// Whether `folder` is a folder this process may create files in.
bool writable_folder(const std::string& folder);

// Holds the name `path` for one part file by creating it empty, so that another run
// (another session of the same user, another user of a shared folder) cannot pick the
// same name before the engine writes it.
enum class Reservation {
    Made,   // the file did not exist and is now ours
    Exists, // the name is taken
    Failed, // the folder refused: the engine will report it when it writes
};
Reservation reserve_part_file(const std::string& path);

// The join record for merge job `merge`: its output name and the settings the parts
// were converted with, both encoders "copy" so that the parts are joined without
// converting them again, and no effect, clip or crop.
TTree join_record_of(const TTree& merge);

} // namespace movara
