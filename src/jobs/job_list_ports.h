#pragma once
// The job list logic's collaborators: the settings boxes and the preview player
// (ports), and what it asks of the main window (its view). Every call of the view has
// a harmless default, so a window (or a test) overrides only what it shows.

#include <cstddef>
#include <string>

namespace movara {

struct TTree;

// The settings boxes as the job list drives them: giving jobs a profile and showing
// the selected job's settings. The profile code implements it.
class JobSettingsPort {
public:
    virtual ~JobSettingsPort() = default;
    // Copies profile `index` into the selected jobs; returns how many received it.
    virtual int ApplyProfile(int index) = 0;
    // Fills the boxes for `job` under profile `index`.
    virtual void ShowJobSettings(TTree& job, int index) = 0;
    // Empties the boxes and disables the settings commands.
    virtual void ClearQuickSettings() = 0;
    virtual void set_settings_enabled(bool enabled) = 0;
    // Leaves the main window's three quick settings boxes without a selection.
    virtual void deselect_quick_settings() = 0;
};

class JobListView {
public:
    virtual ~JobListView() = default;
    // Lets the window handle pending events between two files of a batch, so it keeps
    // painting. The job list must be treated as changed afterwards.
    virtual void process_messages() {}
    virtual void set_busy_cursor(bool /*busy*/) {}
    // The start panel MAIN_LOGO that covers the empty list.
    virtual void show_start_panel(bool /*shown*/) {}
    // The display panel Panel1 of the preview.
    virtual void show_display_panel() {}
    // KivButton_add, KivButton_ADD1 and the File menu's "Add Files" and "Add Folder":
    // off while a batch runs, so that no second batch starts inside it.
    virtual void set_add_commands_enabled(bool /*enabled*/) {}
    // Label7, the total time of the previewed file.
    virtual void set_total_time(const std::string& /*text*/) {}
    // Label8, the preview position.
    virtual void set_position_time(const std::string& /*text*/) {}
    virtual void focus_tree() {}
    // The hidden log mmoLog: why a file could not be added.
    virtual void log(const std::string& /*line*/) {}
    // A batch probed off the GUI thread starts (true) or ends (false): the profile bar
    // and the commands that change the list are off meanwhile, and a long batch shows
    // its progress with a Cancel.
    virtual void batch_running(bool /*running*/) {}
    // Files of the batch handled so far, of all.
    virtual void batch_progress(std::size_t /*done*/, std::size_t /*total*/) {}
    // A batch has ended and these of its files could not be added: told once, with
    // left_out_message's text.
    virtual void files_left_out(const std::string& /*message*/) {}
};

// The preview player as the job list drives it.
class PreviewPort {
public:
    virtual ~PreviewPort() = default;
    // The file the preview shows; empty when none.
    virtual const std::string& PreviewFile() const = 0;
    // PreviewFile := path; the player shows the file's first picture, paused at 0 (play
    // and stop enabled), or stays closed when it cannot open it (play enabled, pause,
    // stop and snapshot disabled).
    virtual void load(const std::string& path) = 0;
    // Stops the player; with `wait`, until its threads have ended.
    virtual void stop(bool wait) = 0;
    // PreviewFile := empty, the player stopped without waiting.
    virtual void unload() = 0;
    // Position slider to 0 and its bar to width 1; play, pause, stop, snapshot, the
    // position slider and the volume bar disabled.
    virtual void reset_controls() = 0;
};

} // namespace movara
