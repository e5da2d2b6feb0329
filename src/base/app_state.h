#pragma once
// The process-wide state of the program, owned by main() and handed by reference to
// the windows and the logic that need it. Lives on the GUI thread.

#include "base/app_paths.h"
#include "base/format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movara {

struct AppState {
    AppPaths paths;

    TProfileTable ProfileTable;
    int LastBuiltInProfile = -1;
    int DefaultProfile = 0;
    // The ProfileTable entry of each User.ini slot 1..20 (element 0 = slot 1; -1 = empty).
    std::vector<int> UserProfileSlots;

    // What the profile bar shows.
    std::string BarCaption;
    int BarCategory = 0;

    // The output folder box of the main window; the conversion writes there.
    std::string OutputDir;

    int32_t NextJobId = 0;
    bool UpdatingControls = false;

    // The conversion run.
    bool RunActive = false;
    bool RunStartedOnce = false;
    std::vector<std::string> TaskJobIds;
    // The merge run: part files, merge job ids and the join flag.
    std::vector<std::string> MergeTemp;
    std::vector<std::string> Merge_ID_LIST;
    bool JoinPhase = false;
};

} // namespace movara
