#pragma once
// Filling the job list: "Add Files" (files picked in the open dialog) and "Add Folder"
// (every media file of one folder, subfolders not entered). Each file is opened once;
// a file that cannot be opened goes into the hidden log and is skipped; every other
// file becomes a new checked job with the default profile, in the batch's order.
// The window probes off the GUI thread (ProbePool) and the jobs are added on the GUI
// thread as the results come back; without a prober factory and a way to post to
// the GUI thread, a batch probes with the window's prober within the call. GUI
// thread only.

#include "jobs/probe_pool.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

namespace media {
class Prober;
}

struct JobListState;
struct ProfileState;
class JobListView;
class JobNode;
class JobSettingsPort;
class JobTree;

// One entry of the open dialog's filter list: its description and its patterns,
// separated by ";".
struct OpenDialogFilter {
    std::string description;
    std::string patterns;
};

// First "All Supported Files", every pattern of the filters after it (lower case, each
// once), selected when the dialog opens, so that no file Movara takes is hidden; then
// the twelve filters of old in order, one for the formats of today's phones, cameras
// and web pages, and "All files" last.
const std::array<OpenDialogFilter, 15>& open_dialog_filters();
inline constexpr int kInitialOpenFilter = 0;
// A filter as a file dialog takes it: "AVI *.avi;*.avm;*.avs (*.avi *.avm *.avs)".
std::string filter_line(const OpenDialogFilter& filter);

inline constexpr const char* kFolderBrowserTitle = "Please Select Folder...";
// A file qualifies for Add Folder when its lower-cased extension, dot included, occurs
// anywhere in this text (so ".m" does, through ".mpg"). The list of old comes first,
// unchanged; today's formats follow after the last "|".
inline constexpr const char* kFolderExtensionList =
    "*.avi*.avm*.avs|*.mpg*.mpeg*.m1v*.mp2*.dat|*.wmv*.wm*.asf|*.vob|*.dvr-ms|*.rm*.rmvb|"
    "*.flv|*.mov|*.mp4*.3gp*.mkv*.ogm*.ts*.tp*.ifo*.nsv*.mp3*.aac*.wav*.wma*.cda*.flac*."
    "m4a*.mid*.mka*.mp2*.mpa*.mpc*.ape*.ofr*.ogg*.ra*.wv*.tta*.ac3*.dts"
    "|*.webm*.ogv*.m4v*.mts*.m2ts*.opus*.oga*.weba";

// Whether Add Folder takes an entry of this name: not hidden ("." first), with an
// extension (from the last "." on) that occurs in kFolderExtensionList.
bool folder_entry_qualifies(std::string_view name);

// Names of the files of `folder` that Add Folder takes, in the order the file system
// lists them. Subfolders are neither entered nor taken. Empty when the folder cannot
// be read.
std::vector<std::string> folder_media_files(const std::string& folder);

// One batch of a drop: files, added as Add Files adds them, or one folder, added as Add
// Folder adds it.
struct AddBatch {
    bool folder = false;
    std::vector<std::string> paths; // the files, or the one folder
};
// The batches a drop of these paths makes, in the drop's order: files that follow each
// other make one Add Files batch, each folder is an Add Folder batch of its own. A path
// that is not a folder (a missing one too) counts as a file: its batch logs it.
std::vector<AddBatch> drop_batches(const std::vector<std::string>& paths);

// The texts the job list cuts out of the prober's report.
struct ReportTexts {
    std::string DurationText; // "00:01:30", or "--:--:--" when the report has no duration
    std::string total_time;   // "00:01:30.250" for Label7, or "--:--:--.---"
    std::string SizeText;     // "12.34 MB", "1024 BYTE": upper-cased, at most 40 characters
};
ReportTexts read_report(std::string_view report);

// A file of a batch that could not be added, and why (the prober's words).
struct LeftOutFile {
    std::string path;
    std::string reason;
};
// The one message a batch gives for the files it left out: their names and reasons,
// at most ten of them, and what to do.
std::string left_out_message(const std::vector<LeftOutFile>& files);

class JobAdder {
public:
    JobAdder(JobListState& jobs, const ProfileState& profiles, JobTree& tree,
             JobSettingsPort& settings, media::Prober& prober, JobListView& host);
    ~JobAdder();
    JobAdder(const JobAdder&) = delete;
    JobAdder& operator=(const JobAdder&) = delete;

    // The tree's selection notification: called with the new node each time adding
    // selects one, and with its file as the batch probed it (null with no node), so that
    // the handler need not open the file again. The window connects the selection
    // handler, which does nothing while UpdatingControls is set.
    std::function<void(JobNode*, const ProbedFile*)> selection_changed;

    // Probing off the GUI thread: a prober for each prober thread, and a way to run a
    // call on the GUI thread, usable from any thread. Both set, or a batch probes
    // within the call that starts it.
    ProbePool::ProberFactory make_prober;
    std::function<void(std::function<void()>)> post;

    // A new job from a probed file, selected alone, with the default profile applied
    // when it fits. Leaves UpdatingControls as it is.
    JobNode* fill_new_job(const ProbedFile& file);

    // The files chosen in the open dialog, in the dialog's order. The selection
    // handler runs once, for the last job added.
    void AddFiles(const std::vector<std::string>& paths);
    // Every qualifying file of `folder`; then the selection handler for the last job
    // added (or with no node when none was).
    void AddFolder(std::string folder);
    // Files and folders dropped on the list, batch by batch as drop_batches makes
    // them, one after another. Ignored while a batch or a conversion run is under way
    // (the add commands are off then too).
    void AddDropped(const std::vector<std::string>& paths);
    // Stops the running batch at once: no further job is added; the selection
    // handler runs for the last job that was. The rest of a drop is not added. Files
    // waiting (see Open) are then added: they were handed over on their own. Harmless
    // without a batch.
    void Cancel();
    // The window closes: stops the running batch as Cancel does and forgets the
    // files waiting, so that no batch starts any more.
    void CancelAll();

    // Files handed to Movara from outside (its command line, a later start): added as
    // AddFiles adds them. While a batch or a conversion run is under way they wait;
    // every batch ends by adding them (also one that ends off the GUI thread's call
    // that started it, or by Cancel), and the run's owner calls AddWaiting after a run.
    void Open(const std::vector<std::string>& paths);
    void AddWaiting();

    // A batch is running; a second one asked for meanwhile is ignored.
    bool busy() const { return busy_; }

    // Answers true while a conversion run is under way; files handed over meanwhile wait.
    std::function<bool()> run_under_way;

private:
    // The next batch of a drop once none is running, then the files waiting.
    void next_batch();
    void files_batch(const std::vector<std::string>& paths);
    void folder_batch(std::string folder);
    void run_batch(std::vector<std::string> paths, bool folder);
    // GUI thread: adds what the prober threads have finished, in order.
    void deliver();
    void add_probed(const ProbedFile& file);
    void stop_pool();
    void finish_batch();
    void end_batch(bool run_handler);

    JobListState& jobs_;
    const ProfileState& profiles_;
    JobTree& tree_;
    JobSettingsPort& settings_;
    media::Prober& prober_;
    JobListView& host_;
    bool busy_ = false;
    bool delivering_ = false;
    bool busy_cursor_ = false;
    bool folder_batch_ = false;
    bool last_added_ = false;
    int32_t last_job_id_ = -1;
    std::vector<LeftOutFile> left_out_; // of the running batch
    ProbedFile last_probed_;            // the file of last_job_id_
    std::unique_ptr<ProbePool> pool_;
    std::vector<std::unique_ptr<ProbePool>> retired_;       // cancelled, joined on destruction
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for calls queued to the GUI thread
    std::vector<std::string> waiting_;
    std::deque<AddBatch> dropped_; // the batches of a drop still to come
};

} // namespace movara
