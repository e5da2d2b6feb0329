#pragma once
// Filling the job list: "Add Files" (files picked in the open dialog) and "Add Folder"
// (every media file of one folder, subfolders not entered). Each file is opened once
// with the window's prober; a file it cannot open goes into the hidden log and is
// skipped; every other file becomes a new checked job with the default profile.
// GUI thread only; the window keeps painting between files through
// JobListHost::process_messages.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

namespace media {
class Prober;
}

struct JobListState;
struct ProfileState;
class JobListHost;
class JobNode;
class JobSettingsPort;
class JobTree;

// One entry of the open dialog's filter list: its description and its patterns,
// separated by ";".
struct OpenDialogFilter {
    std::string description;
    std::string patterns;
};

// The twelve filters, in order; the last ("All Media") is the one selected at first.
const std::array<OpenDialogFilter, 12>& open_dialog_filters();
inline constexpr int kInitialOpenFilter = 11;
// A filter as a file dialog takes it: "AVI *.avi;*.avm;*.avs (*.avi *.avm *.avs)".
std::string filter_line(const OpenDialogFilter& filter);

inline constexpr const char* kFolderBrowserTitle = "Please Select Folder...";
// A file qualifies for Add Folder when its lower-cased extension, dot included, occurs
// anywhere in this text (so ".m" does, through ".mpg").
inline constexpr const char* kFolderExtensionList =
    "*.avi*.avm*.avs|*.mpg*.mpeg*.m1v*.mp2*.dat|*.wmv*.wm*.asf|*.vob|*.dvr-ms|*.rm*.rmvb|"
    "*.flv|*.mov|*.mp4*.3gp*.mkv*.ogm*.ts*.tp*.ifo*.nsv*.mp3*.aac*.wav*.wma*.cda*.flac*."
    "m4a*.mid*.mka*.mp2*.mpa*.mpc*.ape*.ofr*.ogg*.ra*.wv*.tta*.ac3*.dts";

// Whether Add Folder takes an entry of this name: not hidden ("." first), with an
// extension (from the last "." on) that occurs in kFolderExtensionList.
bool folder_entry_qualifies(std::string_view name);

// Names of the files of `folder` that Add Folder takes, in the order the file system
// lists them. Subfolders are neither entered nor taken. Empty when the folder cannot
// be read.
std::vector<std::string> folder_media_files(const std::string& folder);

// The texts the job list cuts out of the prober's report.
struct ReportTexts {
    std::string DurationText; // "00:01:30", or "--:--:--" when the report has no duration
    std::string total_time;   // "00:01:30.250" for Label7, or "--:--:--.---"
    std::string SizeText;     // "12.34 MB", "1024 BYTE": upper-cased, at most 40 characters
};
ReportTexts read_report(std::string_view report);

class JobAdder {
public:
    JobAdder(JobListState& jobs, const ProfileState& profiles, JobTree& tree,
             JobSettingsPort& settings, media::Prober& prober, JobListHost& host);

    // The tree's selection notification: called with the new node each time adding
    // selects one. The window connects the selection handler, which does nothing while
    // UpdatingControls is set.
    std::function<void(JobNode*)> selection_changed;

    // A new job from the file the prober has open at `path`, selected alone, with the
    // default profile applied when it fits. Leaves UpdatingControls set and closes
    // the prober.
    JobNode* fill_new_job(const std::string& path);

    // The files chosen in the open dialog, in the dialog's order. The selection
    // handler runs once, for the last job added.
    void AddFiles(const std::vector<std::string>& paths);
    // Every qualifying file of `folder`; then the selection handler for the last job
    // added (or with no node when none was).
    void AddFolder(std::string folder);

    // Files handed to Movara from outside (its command line, a later start): added as
    // AddFiles adds them. While a batch or a conversion run is under way they wait;
    // every batch ends by adding them, and the run's owner calls AddWaiting after it.
    void Open(const std::vector<std::string>& paths);
    void AddWaiting();

    // A batch is running; a second one asked for meanwhile is ignored.
    bool busy() const { return busy_; }

    // Answers true while a conversion run is under way; files handed over meanwhile wait.
    std::function<bool()> run_under_way;

private:
    void files_batch(const std::vector<std::string>& paths);
    void folder_batch(std::string folder);
    bool add_one(const std::string& path, int32_t& last_job_id);
    void end_batch(int32_t last_job_id, bool run_handler);

    JobListState& jobs_;
    const ProfileState& profiles_;
    JobTree& tree_;
    JobSettingsPort& settings_;
    media::Prober& prober_;
    JobListHost& host_;
    bool busy_ = false;
    std::vector<std::string> waiting_;
};

} // namespace movara
