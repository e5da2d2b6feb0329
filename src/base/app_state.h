#pragma once
// The process-wide state of the program, owned by main() and kept in parts by concern:
// each subsystem is handed only the part it reads and writes, so a test builds only
// that part. Lives on the GUI thread.

#include "base/app_paths.h"
#include "base/format.h"
#include "effects/frame_effects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movara {

// The catalogue and what is chosen from it.
struct ProfileState {
    TProfileTable ProfileTable;
    int LastBuiltInProfile = -1;
    int DefaultProfile = 0;
    // The ProfileTable entry of each User.ini slot 1..20 (element 0 = slot 1; -1 = empty).
    std::vector<int> UserProfileSlots;

    // What the profile bar shows.
    std::string BarCaption;
    int BarCategory = 0;
};

// The job list's flags.
struct JobListState {
    int32_t NextJobId = 0;
    // On while the program itself changes the job list or the settings boxes: the
    // selection handler and the settings change handler then do nothing.
    bool UpdatingControls = false;
};

// UpdatingControls on for a scope: set when made, cleared when the scope ends, also by
// an exception. It clears the flag whatever it was before, as every change of the
// program's own does: one nested in another leaves it off, and what follows counts on
// that.
class UpdatingControlsGuard {
public:
    explicit UpdatingControlsGuard(JobListState& jobs) : jobs_(jobs) {
        jobs_.UpdatingControls = true;
    }
    ~UpdatingControlsGuard() { jobs_.UpdatingControls = false; }
    UpdatingControlsGuard(const UpdatingControlsGuard&) = delete;
    UpdatingControlsGuard& operator=(const UpdatingControlsGuard&) = delete;

private:
    JobListState& jobs_;
};

// The conversion run.
struct RunState {
    // The output folder box of the main window; the conversion writes there.
    std::string OutputDir;

    bool RunActive = false;
    bool RunStartedOnce = false;
    std::vector<std::string> TaskJobIds;
    // The merge run: part files (each merge job's group ended by a " " line), merge job
    // ids and the join flag.
    std::vector<std::string> MergeTemp;
    std::vector<std::string> Merge_ID_LIST;
    bool JoinPhase = false;
    // The engine's join option for outputs: on for good once the first join step has
    // run (it does nothing to a task with one input).
    bool JoinOutputs = false;

    // ScratchLines, the film clip and the random numbers of the frame effects, shared
    // by the effects editor's preview and the conversion's frame hook. The film clip
    // reader is owned by the Program; the generator is seeded from the clock.
    media::OldFilmState OldFilm;
};

struct AppState {
    AppPaths paths;
    ProfileState profiles;
    JobListState jobs;
    RunState run;
};

} // namespace movara
