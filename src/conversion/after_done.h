#pragma once
// What happens when a run has finished: nothing, exit, open the output folder, both,
// restart or shut down, by the index of the preferences' after-done list.

#include <functional>
#include <string>

namespace movara {

class DesktopOpen;
class Power;

enum class AfterDone { NoAction, Exit, OpenFolder, ExitAndOpenFolder, Restart, ShutDown };

struct AfterDoneSteps {
    bool finish = false; // perform "Finish": the progress window closes
    bool open_output_folder = false;
    bool start_close_timer = false; // Timer_close: the main window closes a second later
    bool reboot = false;
    bool power_off = false;
    bool operator==(const AfterDoneSteps&) const = default;
};

// Nothing for an index out of 0..5.
AfterDoneSteps after_done_steps(int index);

struct AfterDonePorts {
    std::function<void()> finish;
    std::function<void()> start_close_timer;
    DesktopOpen& desktop;
    Power& power;
};

// Runs the steps of `index` in order; failures are not reported.
void run_after_done(int index, const std::string& output_folder, AfterDonePorts& ports);

} // namespace movara
