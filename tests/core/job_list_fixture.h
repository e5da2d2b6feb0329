/*
 * Builds the state that the job list tests start from and keeps what the code under test calls
 * back. A JobList owns the application state, the tree and the settings boxes built from both; its
 * helpers put nodes into the tree and fill their records directly, without probing a file. Tests
 * then select nodes, drive the settings and read the records again. The view and the preview stand
 * in for the user interface and store their calls in public fields, which a test compares
 * afterwards.
 */
#pragma once
// A small job list for the tests: two profiles (one video, one audio-only), the tree,
// the settings boxes, the real prober, and a host and preview that record what they
// are asked to do.

#include "base/app_state.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "profiles/apply_profile.h"
#include "profiles/job_settings.h"
#include "support/idle_preview.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace movara::test {

// These are positions in the table that small_profile_table returns, so they must change together
// with the order of its return list.
inline constexpr int kVideoProfile = 0;
inline constexpr int kAudioProfile = 1;

inline TProfileTable small_profile_table() {
    TFormat video;
    video.Name = "MP4 Video";
    video.OutputExt = ".mp4";
    // The tests pick items by position, such as 2 for 1280*720, so reordering or inserting items
    // here changes what their choices mean.
    video.SizeList = "320*240, 640*480, 1280*720";
    video.VideoBitrateList = "96 kbps, 768 kbps, 1024 kbps";
    video.FrameRateList = "25 fps, 29.97 fps";
    video.AudioBitrateList = "96 kbps, 128 kbps";
    video.SampleRateList = "44100 Hz, 48000 Hz";
    video.ChannelList = "1 Channel Mono, 2 Channels Stereo, 6 Channels";
    // AudioEncoderList is not filled for this profile; a settings test relies on the empty list
    // turning into "Default".
    video.VideoEncoderList = "Default, libx264";
    video.Width = 320;
    video.Height = 240;
    video.VideoBitrate = 768000;
    video.FrameRate = 25;
    video.SampleRate = 44100;
    video.AudioBitrate = 128000;
    video.Channels = 2;

    // No size, video bit rate, frame rate or video encoder list is set, so applying this profile
    // leaves the video boxes empty.
    TFormat audio;
    audio.Name = "MP3 Audio";
    audio.OutputExt = ".mp3";
    audio.AudioBitrateList = "64 kbps, 128 kbps";
    audio.SampleRateList = "44100 Hz";
    audio.ChannelList = "2 Channels Stereo";
    audio.AudioEncoderList = "libmp3lame";
    audio.AudioEncoder = "libmp3lame";
    audio.SampleRate = 44100;
    audio.AudioBitrate = 64000;
    audio.Channels = 2;
    return {video, audio};
}

// A prober of the media layer in the built program folder; null when the layer cannot
// be loaded (the test then fails on it).
inline std::unique_ptr<media::Prober> make_prober() {
    // The library is loaded once and kept until the program ends, so it outlasts this call and the
    // prober it returns can go on being used. A failed load is tried again on the next call.
    static MediaLibrary library;
    if (!library.loaded() && !library.load((program_dir() / "LibAV").string())) {
        // ADD_FAILURE does not stop the test, so the caller must check the pointer before using
        // it.
        ADD_FAILURE() << library.error();
        return nullptr;
    }
    return library.api().create_prober();
}

class RecordingView : public JobListView {
public:
    std::vector<std::string> log_lines;
    std::string total_time = "unset";
    std::string position_time = "unset";
    std::vector<bool> start_panel;  // every show_start_panel call
    std::vector<bool> add_commands; // every set_add_commands_enabled call
    int messages = 0;
    std::function<void()> on_messages;

    void process_messages() override {
        // Counted before the hook runs, so on_messages already finds its own call included in
        // messages.
        ++messages;
        if (on_messages) {
            on_messages();
        }
    }
    void show_start_panel(bool shown) override { start_panel.push_back(shown); }
    void set_add_commands_enabled(bool enabled) override { add_commands.push_back(enabled); }
    void set_total_time(const std::string& text) override { total_time = text; }
    void set_position_time(const std::string& text) override { position_time = text; }
    void log(const std::string& line) override { log_lines.push_back(line); }
    std::vector<std::string> left_out; // every files_left_out message
    void files_left_out(const std::string& message) override { left_out.push_back(message); }
    std::vector<bool> batches; // every batch_running call
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    void batch_running(bool running) override { batches.push_back(running); }
    void batch_progress(std::size_t done, std::size_t total) override {
        progress.emplace_back(done, total);
    }
};

// load and unload are recorded and passed on to IdlePreview, so its own handling still runs; stop
// and reset_controls are recorded and go no further.
class RecordingPreview : public IdlePreview {
public:
    std::vector<std::string> loads;
    std::vector<bool> stops; // the `wait` of every stop
    int resets = 0;
    int unloads = 0;

    void load(const std::string& path) override {
        loads.push_back(path);
        IdlePreview::load(path);
    }
    void stop(bool wait) override { stops.push_back(wait); }
    void unload() override {
        ++unloads;
        IdlePreview::unload();
    }
    void reset_controls() override { ++resets; }
};

struct JobList {
    AppState state;
    JobTree tree;
    // Members are built in the order of declaration, so state and tree must stand above settings,
    // which is built from them.
    JobSettings settings{state.profiles, state.jobs, tree};

    JobList() { state.profiles.ProfileTable = small_profile_table(); }

    // A job as adding leaves it, with `profile` applied by hand (-1: none).
    JobNode* add_job(const std::string& path, bool has_video, int profile = -1,
                     int64_t duration_us = 10000000, NodeKind kind = NodeKind::Job) {
        JobNode* node = tree.add(nullptr, kind);
        TTree& r = node->record;
        r.SourceFile = path;
        // "/v/a.mp4" gives "a.mp4". Without a slash rfind returns npos, npos + 1 wraps to 0 and
        // the whole path becomes the name.
        r.DisplayName = path.substr(path.rfind('/') + 1);
        r.JobId = state.jobs.NextJobId++;
        r.HasVideo = has_video;
        r.HasAudio = true;
        r.Duration = duration_us;
        r.ProfileName = "---";
        r.EstimatedSizeText = "---";
        r.State = JobState::NoProfile;
        r.ProfileIndex = -1;
        r.AudioVolume = -1;
        if (profile >= 0) {
            // The index is not range-checked here: profile must be negative or lie inside the
            // table.
            const TFormat& p = state.profiles.ProfileTable[static_cast<std::size_t>(profile)];
            copy_profile_to_job(p, profile, r);
            r.EstimatedSizeText = EstimateOutputSize(r, p.VideoBitrate, p.AudioBitrate);
            r.State = JobState::Ready;
        }
        tree.set_check_type(node, CheckType::CheckBox);
        tree.set_check_state(node, CheckState::Checked);
        return node;
    }

    // A checked branch of `kind` below `job`, captioned as the tree captions it.
    JobNode* add_branch(JobNode* job, NodeKind kind) {
        JobNode* node = tree.add(job, kind);
        node->record.DisplayName = branch_caption(kind);
        tree.set_check_type(node, CheckType::CheckBox);
        tree.set_check_state(node, CheckState::Checked);
        return node;
    }

    // A detail line below `branch`.
    JobNode* add_line(JobNode* branch, const std::string& text) {
        JobNode* node = tree.add(branch, NodeKind::Line);
        node->record.DisplayName = text;
        return node;
    }

    // A merge job with one member node per path.
    JobNode* add_merge(const std::string& name, const std::vector<std::string>& members) {
        JobNode* job = add_job(name, true, kVideoProfile, 10000000, NodeKind::MergeJob);
        job->record.IsMerge = true;
        for (const std::string& path : members) {
            JobNode* member = tree.add(job, NodeKind::Member);
            member->record.SourceFile = path;
            member->record.DisplayName = path.substr(path.rfind('/') + 1);
            // Members draw from the same counter as jobs: a merge job with id 5 and two members
            // uses 5, 6 and 7.
            member->record.JobId = state.jobs.NextJobId++;
            member->record.HasVideo = true;
        }
        return job;
    }

    void select_only(std::initializer_list<JobNode*> nodes) {
        // The old selection goes first, then nodes are selected in the order given; the settings
        // code treats the first selected node differently from the rest.
        tree.clear_selection();
        for (JobNode* n : nodes) {
            tree.select(n);
        }
    }
};

} // namespace movara::test
