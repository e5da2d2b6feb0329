/*
 * Turns chosen, dropped or opened paths into jobs in the job tree: each path is probed, and a file
 * that opens becomes a checked, selected job. One batch runs at a time, held by busy_; what must
 * wait sits in dropped_ as batches or in waiting_ as plain paths, and next_batch starts it when a
 * batch ends. Without make_prober or post a batch is probed inside run_batch; otherwise a
 * ProbePool probes it and its results return through post to deliver. Both ways hand files to
 * add_probed and close with finish_batch, which decides from folder_batch_, last_added_ and
 * last_job_id_ whether the selection handler still has to run.
 */
#include "jobs/add_files.h"

#include "base/app_state.h"
#include "base/ascii_text.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/new_job.h"
#include "media/prober.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace movara {

namespace {

constexpr std::size_t kMaxSizeTextLength = 40;

// The rest of the line that starts with `label`, or nothing when no line does. Only
// line starts count, so a label inside another value is never taken.
std::optional<std::string_view> line_value(std::string_view report, std::string_view label) {
    // A "\r\n" ending is taken as two line ends with an empty line between them. That line cannot
    // match a label that has text, so it needs no special case.
    for (std::size_t pos = 0; pos < report.size();) {
        std::size_t end = report.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = report.size();
        }
        const std::string_view line = report.substr(pos, end - pos);
        if (line.starts_with(label)) {
            return line.substr(label.size());
        }
        pos = end + 1;
    }
    return std::nullopt;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The prober writes a known duration as "hh:mm:ss.mmm" and an unknown one as "N/A".
bool is_clock(std::string_view text) {
    // Twelve is the length of "hh:mm:ss.mmm". There is no upper limit, so "100:00:00.000" passes
    // too, while "N/A" fails on length before text[0] is read.
    return text.size() >= 12 && is_digit(text[0]) && text.find(':') != std::string_view::npos &&
           text.find('.') != std::string_view::npos;
}

// Keeps the batch flag honest whichever way a batch ends in the call that started it;
// a batch that goes on off the GUI thread keeps it until it ends there.
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() {
        if (!kept_) {
            flag_ = false;
        }
    }
    // A copy would clear the same flag when it goes, while the first object still holds the batch.
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
    void keep() { kept_ = true; }

private:
    bool& flag_;
    bool kept_ = false;
};

} // namespace

namespace {

// Every pattern of `filters`, lower-cased, each once, in their order.
std::string every_pattern(const OpenDialogFilter* first, const OpenDialogFilter* last) {
    // `last` is exclusive. Patterns are lower-cased before the comparison, so "*.mp2" from the
    // MPEG entry and "*.MP2" from the audio list give one entry, at the place where it came first.
    std::vector<std::string> seen;
    std::string all;
    for (const OpenDialogFilter* f = first; f != last; ++f) {
        std::string_view rest = f->patterns;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            std::string pattern(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            for (char& c : pattern) {
                c = ascii_lower(c);
            }
            if (pattern.empty() || std::find(seen.begin(), seen.end(), pattern) != seen.end()) {
                continue;
            }
            // The append has to come before the move below, which takes the text out of `pattern`.
            all += (all.empty() ? "" : ";") + pattern;
            seen.push_back(std::move(pattern));
        }
    }
    return all;
}

} // namespace

const std::array<OpenDialogFilter, 15>& open_dialog_filters() {
    static const std::string audio = "*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;"
                                     "*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS";
    static const std::string video = "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;"
                                     "*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;"
                                     "*.IFO;*.NSV";
    static const std::string today = "*.webm;*.ogv;*.m4v;*.mts;*.m2ts;*.opus;*.oga;*.weba";
    // Built once, on the first call. The three lists above are static as well, so the lambda can
    // use them without a capture, and they must be initialised before it runs.
    static const std::array<OpenDialogFilter, 15> filters = [] {
        std::array<OpenDialogFilter, 15> list = {{
            {"All Supported Files", ""},
            {"AVI *.avi;*.avm;*.avs", "*.avi;*.avm;*.avs"},
            {"MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT", "*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT"},
            {"Windows Media *.wmv;*.wm;*.asf", "*.wmv;*.wm;*.asf"},
            {"DVD *.vob", "*.vob"},
            {"MicroSoft TV *.dvr-ms", "*.dvr-ms"},
            {"RealMedia *.rm;*.rmvb", "*.rm;*.rmvb"},
            {"Flash Video *.flv;*.swf", "*.flv;*.swf"},
            {"QuickTime *.mov", "*.mov"},
            {"Other Video Media *.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv",
             "*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv"},
            {"All Audio Media  " + audio, audio},
            {"All Video Media  " + video, video},
            {"All Media", video + ";" + audio},
            {"Today's Media  " + today, today},
            {"All files", "*"},
        }};
        // Gathers entries 1 to 13: entry 0 is the one being filled, and entry 14 is left out
        // because its "*" would let every file through. The 14 has to follow when an entry is
        // added before "All files".
        list[0].patterns = every_pattern(&list[1], &list[14]);
        return list;
    }();
    return filters;
}

std::string filter_line(const OpenDialogFilter& filter) {
    std::string patterns = filter.patterns;
    for (char& c : patterns) {
        c = c == ';' ? ' ' : c;
    }
    return filter.description + " (" + patterns + ")";
}

bool folder_entry_qualifies(std::string_view name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    // Only the text from the last dot counts: "clip.part.MKV" is looked up as ".mkv". The name is
    // lower-cased but the list is not, so the list must be in lower case.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string extension(name.substr(dot));
    for (char& c : extension) {
        c = ascii_lower(c);
    }
    return std::string_view(kFolderExtensionList).find(extension) != std::string_view::npos;
}

// Returns bare names, not paths, from this folder alone and in whatever order the system lists
// them. A folder that cannot be read gives an empty list; an error on the way ends the walk and
// keeps the names found so far.
std::vector<std::string> folder_media_files(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A separate error code, so that one entry whose type cannot be read does not end the loop
        // through `ec`. Such an entry counts as no directory and is judged by its name.
        std::error_code type_ec;
        if (it->is_directory(type_ec) || !folder_entry_qualifies(name)) {
            continue;
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Keeps the order of the drop: a.mp3, b.mp3, a folder, c.mp3 become three batches, {a, b},
// {folder} and {c}. A path that cannot be examined counts as a file, so the prober gets to report
// it.
std::vector<AddBatch> drop_batches(const std::vector<std::string>& paths) {
    std::vector<AddBatch> batches;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            batches.push_back({true, {path}});
        } else if (!batches.empty() && !batches.back().folder) {
            batches.back().paths.push_back(path);
        } else {
            batches.push_back({false, {path}});
        }
    }
    return batches;
}

// "00:03:25.480" gives DurationText "00:03:25" and total_time unchanged; a missing or unknown
// duration gives dashes in both. The search for the last dot cannot fail, as is_clock has required
// one.
ReportTexts read_report(std::string_view report) {
    ReportTexts texts;
    const auto duration = line_value(report, "Duration: ");
    if (duration && is_clock(*duration)) {
        // Everything before the milliseconds, also past 99 hours.
        texts.DurationText = std::string(duration->substr(0, duration->rfind('.')));
        texts.total_time = std::string(*duration);
    } else {
        texts.DurationText = "--:--:--";
        texts.total_time = "--:--:--.---";
    }
    // Without this line in the report SizeText keeps its initial value.
    if (const auto size = line_value(report, "File Size: ")) {
        texts.SizeText = std::string(size->substr(0, kMaxSizeTextLength));
        for (char& c : texts.SizeText) {
            c = ascii_upper(c);
        }
    }
    return texts;
}

JobAdder::JobAdder(JobListState& jobs, const ProfileState& profiles, JobTree& tree,
                   JobSettingsPort& settings, media::Prober& prober, JobListView& host)
    : jobs_(jobs), profiles_(profiles), tree_(tree), settings_(settings), prober_(prober),
      host_(host) {}

JobAdder::~JobAdder() = default;

// The record is filled before the node is selected, because the handler is given that node. The
// default profile follows the handler, and only if the job is still in the tree; null tells the
// caller that it is not.
JobNode* JobAdder::fill_new_job(const ProbedFile& file) {
    host_.show_start_panel(false);
    JobNode* node = tree_.add();
    TTree& job = node->record;
    // This replaces the whole record, so it must come before the duration and size texts are set.
    // The id is used up even if the job is removed later.
    job = job_from_source(file.facts, jobs_.NextJobId++);

    const ReportTexts texts = read_report(file.report);
    job.DurationText = texts.DurationText;
    host_.set_total_time(texts.total_time);
    job.SizeText = texts.SizeText;

    tree_.set_check_type(node, CheckType::CheckBox);
    tree_.set_check_state(node, CheckState::Checked);
    tree_.clear_selection();
    tree_.select(node);
    if (selection_changed) {
        selection_changed(node, &file);
    }
    // The handler may have let the list change; the new job is found again by its id.
    const int32_t job_id = job.JobId;
    node = tree_.FindJobById(job_id);
    if (node != nullptr) {
        settings_.ApplyProfile(profiles_.DefaultProfile);
    }
    return node;
}

// The heading counts all files but only ten are named: with 12 files the text lists ten and ends
// with "... and 2 more."
std::string left_out_message(const std::vector<LeftOutFile>& files) {
    constexpr std::size_t kNamed = 10; // a folder of hundreds still fits the screen
    std::string text =
        files.size() == 1
            ? std::string("This file could not be read, so it was not added:\n")
            : std::to_string(files.size()) + " files could not be read, so they were not added:\n";
    for (std::size_t i = 0; i < files.size() && i < kNamed; ++i) {
        const LeftOutFile& file = files[i];
        const std::string name = std::filesystem::path(file.path).filename().string();
        // The prober names the path first; the file's name is already at the start.
        const std::string prefix = "Cannot open \"" + file.path + "\": ";
        // Searching from position 0 only tests the start. For /v/a.mkv the reason 'Cannot open
        // "/v/a.mkv": no data' is cut to "no data", and the line reads "a.mkv: no data".
        const std::string reason =
            file.reason.rfind(prefix, 0) == 0 ? file.reason.substr(prefix.size()) : file.reason;
        text += "\n" + name + ": " + reason;
    }
    if (files.size() > kNamed) {
        text += "\n... and " + std::to_string(files.size() - kNamed) + " more.";
    }
    text += "\n\nCheck that each file is a whole video or sound file that can be played.";
    return text;
}

// A file that fails, in the probe or by an exception while its job is made, is logged and noted in
// left_out_, and the batch goes on. last_added_ is reset first, so that it speaks of this file
// alone.
void JobAdder::add_probed(const ProbedFile& file) {
    last_added_ = false;
    if (!file.opened) {
        host_.log(file.error);
        left_out_.push_back({file.path, file.error});
        return;
    }
    try {
        if (JobNode* node = fill_new_job(file)) {
            last_job_id_ = node->record.JobId;
            // A copy, because end_batch may hand it to the handler after the caller's file is
            // gone.
            last_probed_ = file;
            last_added_ = true;
        }
    } catch (const std::exception& e) {
        host_.log(file.path + ": " + e.what());
        left_out_.push_back({file.path, e.what()});
    }
}

void JobAdder::end_batch(bool run_handler) {
    jobs_.UpdatingControls = false;
    host_.set_add_commands_enabled(true);
    if (busy_cursor_) {
        busy_cursor_ = false;
        host_.set_busy_cursor(false);
    }
    host_.focus_tree();
    if (run_handler && selection_changed) {
        // The job is looked up by id since it may have been removed meanwhile. With no job added,
        // or the last one gone, the handler gets null for both arguments.
        JobNode* last = last_job_id_ >= 0 ? tree_.FindJobById(last_job_id_) : nullptr;
        selection_changed(last, last != nullptr ? &last_probed_ : nullptr);
    }
    if (!left_out_.empty()) {
        const std::string message = left_out_message(left_out_);
        // Emptied before the host is told: busy_ is already false here, so nothing in that call
        // should depend on the old list.
        left_out_.clear();
        host_.files_left_out(message);
    }
}

// Callers have checked that no batch is running. An empty list, which a folder without media files
// gives, takes the inline branch and still passes through finish_batch, so the commands are
// enabled again.
void JobAdder::run_batch(std::vector<std::string> paths, bool folder) {
    BusyFlag busy(busy_);
    folder_batch_ = folder;
    last_job_id_ = -1;
    last_probed_ = {};
    last_added_ = false;
    left_out_.clear();
    jobs_.UpdatingControls = true;
    host_.set_add_commands_enabled(false);
    if (!make_prober || !post || paths.empty()) {
        busy_cursor_ = true;
        host_.set_busy_cursor(true);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Probing blocks this thread, so window events are let in between files. busy_ is set
            // by then: a drop or AddFiles arriving here is ignored, and Open only queues its
            // paths.
            host_.process_messages();
            if (i + 1 == paths.size() && !folder) {
                // Selecting the last job runs the selection handler, once for the batch.
                jobs_.UpdatingControls = false;
            }
            add_probed(probe_file(prober_, paths[i]));
        }
        finish_batch();
        return;
    }
    // From here busy_ has to outlast this call; finish_batch clears it when the pool is done or
    // stopped.
    busy.keep();
    host_.batch_running(true);
    host_.batch_progress(0, paths.size());
    // The wake comes from a prober thread: it only queues the delivery, which does
    // nothing once this adder is gone.
    const std::weak_ptr<int> alive = alive_;
    // `paths` is moved away here, so its size is read above. The wake holds its own copy of
    // `post`, and touches the adder only inside the posted call, after `alive` has been checked.
    pool_ = std::make_unique<ProbePool>(std::move(paths), make_prober, [post = post, this, alive] {
        post([this, alive] {
            if (alive.lock()) {
                deliver();
            }
        });
    });
}

void JobAdder::deliver() {
    // A wake can arrive after its batch has ended, when there is no pool. It can also arrive
    // during add_probed, if the host or handler lets events run; a nested delivery would then add
    // later files before earlier ones.
    if (pool_ == nullptr || delivering_) {
        return;
    }
    delivering_ = true;
    std::vector<ProbedFile> ready = pool_->take_ready();
    // The number of files taken before this round. With 5 files in all and the last 2 ready, it
    // starts at 3 and the loop counts 4 and 5, so the second one is seen as the last.
    std::size_t index = pool_->taken() - ready.size();
    for (const ProbedFile& file : ready) {
        if (++index == pool_->total() && !folder_batch_) {
            jobs_.UpdatingControls = false; // the handler runs once, for the last file
        }
        add_probed(file);
    }
    host_.batch_progress(pool_->taken(), pool_->total());
    delivering_ = false;
    if (pool_->finished()) {
        // The pool goes first because finish_batch clears busy_, and a batch started from then on
        // needs pool_ for its own.
        pool_.reset();
        host_.batch_running(false);
        finish_batch();
        next_batch();
    }
}

// Jobs already added stay. Moving the pool to retired_ leaves pool_ null, so wakes still queued
// end at the first test in deliver.
void JobAdder::stop_pool() {
    if (pool_ == nullptr) {
        return;
    }
    pool_->cancel();
    // A prober thread inside a stalled open cannot be joined now; the pool is kept
    // until this adder goes, and nothing it still finds reaches the list.
    retired_.push_back(std::move(pool_));
    host_.batch_running(false);
    last_added_ = false; // the handler has not run for the batch yet
    finish_batch();
}

// Gives up the running pool and the rest of the drop, but paths from Open stay in waiting_ and are
// added next. Without a pool only the queued drop is forgotten; a batch probed inline runs on.
void JobAdder::Cancel() {
    dropped_.clear();
    if (pool_ == nullptr) {
        return;
    }
    stop_pool();
    AddWaiting();
}

void JobAdder::CancelAll() {
    // Both queues are emptied before the pool stops, so that nothing is left for a later call to
    // start.
    waiting_.clear();
    dropped_.clear();
    stop_pool();
}

// If the last of three files is unreadable, last_added_ is false and last_job_id_ names the second
// job, so the handler runs for that one. If none could be added, it runs only for a folder.
void JobAdder::finish_batch() {
    // When the last file could not be added, or the batch was a folder or was
    // cancelled, the handler has not run for it yet: it runs for the last job added.
    const bool run_handler = folder_batch_ || (!last_added_ && last_job_id_ >= 0);
    // Cleared before end_batch, so that a handler or host call made there may start another batch.
    busy_ = false;
    end_batch(run_handler);
}

// Paths given while a batch runs are dropped, not queued; Open is the way in that keeps them.
void JobAdder::AddFiles(const std::vector<std::string>& paths) {
    files_batch(paths);
    next_batch();
}

void JobAdder::AddFolder(std::string folder) {
    folder_batch(std::move(folder));
    next_batch();
}

// A drop is refused as a whole while a batch or a run is under way, so dropped_ only holds the
// parts of a drop already accepted.
void JobAdder::AddDropped(const std::vector<std::string>& paths) {
    if (busy_ || (run_under_way && run_under_way())) {
        return;
    }
    for (AddBatch& batch : drop_batches(paths)) {
        dropped_.push_back(std::move(batch));
    }
    next_batch();
}

void JobAdder::next_batch() {
    // A batch that ends within its own call (no prober threads) lets the next one
    // start here; one probed off the GUI thread comes back here when it ends.
    while (!busy_ && !dropped_.empty()) {
        // Taken off the queue before it starts, so that a call coming back here during the batch
        // cannot start it twice.
        AddBatch batch = std::move(dropped_.front());
        dropped_.pop_front();
        if (batch.folder) {
            folder_batch(batch.paths.front());
        } else {
            files_batch(batch.paths);
        }
    }
    // Opened paths wait until the whole drop is done. If the last dropped batch is still being
    // probed, busy_ makes AddWaiting return at once.
    if (dropped_.empty()) {
        AddWaiting();
    }
}

void JobAdder::Open(const std::vector<std::string>& paths) {
    waiting_.insert(waiting_.end(), paths.begin(), paths.end());
    AddWaiting();
}

void JobAdder::AddWaiting() {
    if (busy_ || (run_under_way && run_under_way()) || waiting_.empty()) {
        return;
    }
    // waiting_ is emptied before the call because AddFiles ends in next_batch, which comes back
    // here; paths still in the list would be added again.
    AddFiles(std::exchange(waiting_, {}));
}

void JobAdder::files_batch(const std::vector<std::string>& paths) {
    if (busy_ || paths.empty()) {
        return;
    }
    run_batch(paths, false);
}

void JobAdder::folder_batch(std::string folder) {
    if (busy_) {
        return;
    }
    // The names come back without their folder and are joined to it by plain text, so the slash is
    // needed; "/" itself does not get a second one.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    host_.process_messages();
    std::vector<std::string> paths;
    for (const std::string& name : folder_media_files(folder)) {
        paths.push_back(folder + name);
    }
    run_batch(std::move(paths), true);
}

} // namespace movara
