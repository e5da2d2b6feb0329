#pragma once
// Add Files and Add Folder as their commands do them, for window tests that need the
// jobs before they go on: the batch is probed off the GUI thread while the event loop
// runs, and these return once it has ended, with the command enabling applied.

#include "app/job_list_controller.h"

#include <QTest>

#include <string>
#include <vector>

namespace movara::test {

// Long enough for a batch on a loaded machine; only a hang reaches it.
inline constexpr int kAddingGuardMs = 120000;

inline bool wait_for_adding(JobListController& list) {
    const bool ended = QTest::qWaitFor([&] { return !list.addingFiles(); }, kAddingGuardMs);
    list.updateEnabling();
    return ended;
}

inline bool add_files(JobListController& list, const std::vector<std::string>& paths) {
    list.startAddFiles(paths);
    return wait_for_adding(list);
}

inline bool add_folder(JobListController& list, const std::string& folder) {
    list.startAddFolder(folder);
    return wait_for_adding(list);
}

} // namespace movara::test
