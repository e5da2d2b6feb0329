#include "jobs/add_files.h"

#include "base/app_state.h"
#include "base/ascii_text.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/new_job.h"
#include "media/prober.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

namespace movara {

namespace {

constexpr std::size_t kMaxSizeTextLength = 40;

// The rest of the line that starts with `label`, or nothing when no line does. Only
// line starts count, so a label inside another value is never taken.
std::optional<std::string_view> line_value(std::string_view report, std::string_view label) {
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
    return text.size() >= 12 && is_digit(text[0]) && text.find(':') != std::string_view::npos &&
           text.find('.') != std::string_view::npos;
}

// Keeps the batch flag honest whichever way a batch ends.
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

const std::array<OpenDialogFilter, 12>& open_dialog_filters() {
    static const std::string audio = "*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;"
                                     "*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS";
    static const std::string video = "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;"
                                     "*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;"
                                     "*.IFO;*.NSV";
    static const std::array<OpenDialogFilter, 12> filters = {{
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
    }};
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

std::vector<std::string> folder_media_files(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code type_ec;
        if (it->is_directory(type_ec) || !folder_entry_qualifies(name)) {
            continue;
        }
        names.push_back(std::move(name));
    }
    return names;
}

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
    if (const auto size = line_value(report, "File Size: ")) {
        texts.SizeText = std::string(size->substr(0, kMaxSizeTextLength));
        for (char& c : texts.SizeText) {
            c = ascii_upper(c);
        }
    }
    return texts;
}

JobAdder::JobAdder(JobListState& jobs, const ProfileState& profiles, JobTree& tree,
                   JobSettingsPort& settings, media::Prober& prober, JobListHost& host)
    : jobs_(jobs), profiles_(profiles), tree_(tree), settings_(settings), prober_(prober),
      host_(host) {}

JobNode* JobAdder::fill_new_job(const std::string& path) {
    host_.show_start_panel(false);
    JobNode* node = tree_.add();
    TTree& job = node->record;
    job = job_from_source(source_facts(prober_, path), jobs_.NextJobId++);

    const ReportTexts texts = read_report(prober_.report());
    job.DurationText = texts.DurationText;
    host_.set_total_time(texts.total_time);
    job.SizeText = texts.SizeText;

    tree_.set_check_type(node, CheckType::CheckBox);
    tree_.set_check_state(node, CheckState::Checked);
    tree_.clear_selection();
    tree_.select(node);
    // Everything is read from the prober before this: the selection handler may open
    // another file with it.
    if (selection_changed) {
        selection_changed(node);
    }
    // The handler may have let the list change; the new job is found again by its id.
    const int32_t job_id = job.JobId;
    node = tree_.FindJobById(job_id);
    if (node != nullptr) {
        settings_.ApplyProfile(profiles_.DefaultProfile);
    }
    prober_.close();
    return node;
}

bool JobAdder::add_one(const std::string& path, int32_t& last_job_id) {
    host_.process_messages();
    if (!prober_.open(path)) {
        host_.log(prober_.last_error());
        prober_.close();
        return false;
    }
    try {
        if (JobNode* node = fill_new_job(path)) {
            last_job_id = node->record.JobId;
            return true;
        }
    } catch (const std::exception& e) {
        host_.log(path + ": " + e.what());
        prober_.close();
    }
    return false;
}

void JobAdder::end_batch(int32_t last_job_id, bool run_handler) {
    jobs_.UpdatingControls = false;
    host_.set_add_commands_enabled(true);
    host_.set_busy_cursor(false);
    host_.focus_tree();
    if (run_handler && selection_changed) {
        selection_changed(last_job_id >= 0 ? tree_.FindJobById(last_job_id) : nullptr);
    }
}

void JobAdder::AddFiles(const std::vector<std::string>& paths) {
    files_batch(paths);
    AddWaiting();
}

void JobAdder::AddFolder(std::string folder) {
    folder_batch(std::move(folder));
    AddWaiting();
}

void JobAdder::Open(const std::vector<std::string>& paths) {
    waiting_.insert(waiting_.end(), paths.begin(), paths.end());
    AddWaiting();
}

void JobAdder::AddWaiting() {
    if (busy_ || (run_under_way && run_under_way()) || waiting_.empty()) {
        return;
    }
    AddFiles(std::exchange(waiting_, {}));
}

void JobAdder::files_batch(const std::vector<std::string>& paths) {
    if (busy_ || paths.empty()) {
        return;
    }
    BusyFlag busy(busy_);
    host_.set_busy_cursor(true);
    jobs_.UpdatingControls = true;
    host_.set_add_commands_enabled(false);
    int32_t last_job_id = -1;
    bool last_added = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i + 1 == paths.size()) {
            // Selecting the last job runs the selection handler, once for the batch.
            jobs_.UpdatingControls = false;
        }
        last_added = add_one(paths[i], last_job_id);
    }
    // When the last file could not be added, the handler has not run yet for the
    // batch: it runs for the last job that was.
    end_batch(last_job_id, !last_added && last_job_id >= 0);
}

void JobAdder::folder_batch(std::string folder) {
    if (busy_) {
        return;
    }
    BusyFlag busy(busy_);
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    host_.process_messages();
    host_.set_busy_cursor(true);
    jobs_.UpdatingControls = true;
    host_.set_add_commands_enabled(false);
    int32_t last_job_id = -1;
    for (const std::string& name : folder_media_files(folder)) {
        add_one(folder + name, last_job_id);
    }
    end_batch(last_job_id, true);
}

} // namespace movara
