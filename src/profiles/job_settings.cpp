/*
 * Moves settings between job records and the combo boxes in both directions. ApplyProfile gives a
 * profile to the selected jobs and ShowJobSettings fills the boxes from a record, remembering
 * which job and profile they show. A changed box runs Video_sizeChange, which writes the boxes
 * back into that remembered job and renews its size estimate. jobs_.UpdatingControls separates the
 * two directions: while it is set, box changes are not written to a job.
 */
#include "profiles/job_settings.h"

#include "base/app_state.h"
#include "base/ascii_text.h"
#include "base/number_text.h"
#include "base/sound_tracks.h"
#include "jobs/job_tree.h"
#include "profiles/apply_profile.h"
#include "profiles/list_syntax.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace movara {

namespace {

// The tracks the dialog offers to draw; movara-convert takes any.
constexpr int kBurnableTracks = 9;

// A 32-bit field takes only what fits; anything else counts as "not an integer".
std::optional<int32_t> parse_int32(std::string_view text) {
    const auto value = parse_integer(text);
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

// "1500 kbps" gives "1500". Without a blank, find() returns npos and the whole text is kept.
std::string_view before_first_blank(std::string_view text) {
    return text.substr(0, text.find(' '));
}

bool valid_profile(const ProfileState& profiles, int index) {
    return index >= 0 && index < static_cast<int>(profiles.ProfileTable.size());
}

// The items go in first, because set_items drops the selection.
void show_list(ComboModel& box, const std::string& list, const std::string& value) {
    box.set_items(split_list(list));
    box.select_text(value);
}

// The dialog's twin of a quick-settings box shows the same items and selection.
void copy_box(const ComboModel& from, ComboModel& to) {
    // The index can be copied because both lists are now equal. With nothing selected, index -1
    // also empties the twin's text, even where `from` still shows its previous one.
    to.set_items(from.items());
    to.select_index(from.index());
}

// An empty encoder list becomes "Default" in the table the first time it is shown,
// and so does a job's empty encoder.
void show_encoder(ComboModel& box, std::string& profile_list, std::string& job_encoder) {
    if (profile_list.empty()) {
        profile_list = "Default";
    }
    if (job_encoder.empty()) {
        job_encoder = "Default";
    }
    show_list(box, profile_list, job_encoder);
}

} // namespace

// The digits and points a text starts with: "25 fps" gives "25" and "Same" gives an empty text.
// When the first other character is also the last one, the whole text is returned, so "25p" stays
// "25p".
std::string_view number_prefix(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.')) {
            return i + 1 < text.size() ? text.substr(0, i) : text;
        }
    }
    return text;
}

JobSettings::JobSettings(ProfileState& profiles, JobListState& jobs, JobTree& tree)
    : profiles_(profiles), jobs_(jobs), tree_(tree) {
    AspectRatio.set_items({"Auto", "4:3", "16:9", "37:20", "47:20"});
    AspectRatio.select_index(0);
    Audio_Volume.set_items(
        {"Keep original volume", "255", "225", "200", "180", "150", "100", "50", "0"});
    Audio_Volume.select_index(0);
    Subtitles.set_items({"None", "Keep"});
    Subtitles.select_index(0);
    // "Off" takes index 0, so track n sits at index n and box index and track number can be used
    // for each other.
    std::vector<std::string> tracks{"Off"};
    for (int n = 1; n <= kBurnableTracks; ++n) {
        tracks.push_back("Track " + std::to_string(n));
    }
    Burn_Subtitles.set_items(std::move(tracks));
    Burn_Subtitles.select_index(0);
    // Connected last, so the selections made above do not run the handler. The lambdas keep `this`
    // and the addresses of the boxes, so the object must stay where it was built.
    for (ComboModel* b : boxes()) {
        b->on_change = [this, b] { Video_sizeChange(b->name()); };
    }
}

// A box left out of this list gets no change handler and cannot be found by box().
std::vector<ComboModel*> JobSettings::boxes() {
    return {&Video_size,     &video_quality,    &audio_quality, &Video_size1,  &video_quality1,
            &audio_quality1, &Video_FrameRate,  &Video_Encoder, &AspectRatio,  &Norm,
            &Audio_Encoder,  &Audio_SampleRate, &Channels,      &Audio_Volume, &Sound_Tracks,
            &Subtitles,      &Burn_Subtitles};
}

ComboModel* JobSettings::box(std::string_view name) {
    for (ComboModel* b : boxes()) {
        if (b->name() == name) {
            return b;
        }
    }
    return nullptr;
}

void JobSettings::set_settings_enabled(bool enabled) {
    // Stored before the callback runs, so a listener that asks for the state already gets the new
    // one.
    settings_enabled_ = enabled;
    if (on_settings_enabled) {
        on_settings_enabled(enabled);
    }
}

// Returns how many jobs took the profile, 0 when nothing is selected or the index is not in the
// table. The boxes are refilled for each of these jobs and end up showing the last one.
int JobSettings::ApplyProfile(int index) {
    jobs_.UpdatingControls = true;
    JobNode* first = tree_.first_selected();
    if (first == nullptr || !valid_profile(profiles_, index)) {
        return 0;
    }
    int received = 0;
    TFormat& profile = profiles_.ProfileTable[static_cast<std::size_t>(index)];
    JobNode* top = TopJobOf(first);
    for (JobNode* node = first; node != nullptr; node = tree_.next_selected(node)) {
        // The first selected node stands for its job; other nodes below the jobs'
        // level are passed over. The job comes before its nodes in tree order, so it
        // is not selected itself when one of its nodes is the first.
        JobNode* job = node == first ? top : node;
        if (job->level() != 0) {
            continue;
        }
        TTree& r = job->record;
        // A refused job is neither shown nor counted, and the loop goes on with the next selected
        // one.
        if (!give_profile(profile, index, r)) {
            continue; // a video profile never goes to a file without video
        }
        ShowJobSettings(r, index);
        ++received;
    }
    tree_.repaint();
    // The settings commands edit the job of the first selected node, so they are
    // offered only when that job has a profile.
    set_settings_enabled(top->record.ProfileIndex >= 0);
    return received;
}

// Call this with UpdatingControls set. Otherwise the first box filled would run Video_sizeChange
// while the other boxes still hold the previous job's texts, and those would be written into this
// job.
void JobSettings::ShowJobSettings(TTree& job, int index) {
    if (!valid_profile(profiles_, index)) {
        return;
    }
    // An id rather than a pointer: shown_job() looks the job up again each time, so a job that has
    // left the tree is simply not found.
    shown_job_id_ = job.JobId;
    shown_profile_ = index;
    // Not const, because show_encoder may write "Default" into the profile's encoder lists.
    TFormat& p = profiles_.ProfileTable[static_cast<std::size_t>(index)];
    if (!p.is_audio_only()) {
        show_list(Video_size, p.SizeList, size_item(job.Width, job.Height));
        copy_box(Video_size, Video_size1);
        show_list(video_quality, p.VideoBitrateList, video_bitrate_item(job.VideoBitrate));
        copy_box(video_quality, video_quality1);
        show_list(Video_FrameRate, p.FrameRateList,
                  frame_rate_choice(job.FrameRate, p.FrameRateList));
        show_encoder(Video_Encoder, p.VideoEncoderList, job.VideoEncoder);
    } else {
        // An audio profile has nothing to offer here, and without clearing the boxes would go on
        // showing the video choices of the job shown before.
        Video_size.clear();
        video_quality.clear();
        Video_size1.clear();
        video_quality1.clear();
        Video_FrameRate.clear();
        Video_Encoder.clear();
    }
    show_list(audio_quality, p.AudioBitrateList, audio_bitrate_item(job.AudioBitrate));
    copy_box(audio_quality, audio_quality1);
    show_list(Audio_SampleRate, p.SampleRateList, sample_rate_item(job.SampleRate));
    show_list(Channels, p.ChannelList, channels_item(job.Channels));
    show_encoder(Audio_Encoder, p.AudioEncoderList, job.AudioEncoder);
    const bool several = holds_several_sound_tracks(job);
    std::vector<std::string> choices{std::string(sound_tracks_text(SoundTrackChoice::Default))};
    if (several) {
        choices.emplace_back(sound_tracks_text(SoundTrackChoice::All));
    }
    Sound_Tracks.set_items(std::move(choices));
    // "All" is in the list only for a job with several sound tracks. With fewer, Default is
    // selected whatever the record holds, since "All" could not be found.
    Sound_Tracks.select_text(
        sound_tracks_text(several ? job.SoundTracks : SoundTrackChoice::Default));
    Subtitles.select_index(job.Subtitles == kSubtitlesKeep ? 1 : 0);
    // Track 3 selects index 3. A number the box does not offer, such as 12, is shown as "Off".
    Burn_Subtitles.select_index(
        job.BurnSubtitles > 0 && job.BurnSubtitles <= kBurnableTracks ? job.BurnSubtitles : 0);
}

// Handler for all boxes. `sender` matters only for the size and the two bit rates, which are
// written when their own box changed; the other settings are read back from their boxes on every
// change.
void JobSettings::Video_sizeChange(std::string_view sender) {
    if (jobs_.UpdatingControls) {
        return;
    }
    JobNode* shown = shown_job();
    // Writing needs both a selection in the tree and a shown job that still exists.
    if (tree_.first_selected() == nullptr || shown == nullptr) {
        return;
    }
    TTree& job = shown->record;
    // A job without a profile is never converted; a setting must not make it "Ready".
    // The boxes' texts come from the lists of the profile they were filled from; they
    // never go into a job that has another profile now.
    if (job.ProfileIndex < 0 || job.ProfileIndex != shown_profile_) {
        return;
    }

    // A choice in the dialog's twin is passed to the main box, whose own change event calls this
    // handler again and writes the value. That inner call selects the same index in the twin;
    // on_change runs only when an index changes, so the exchange ends there.
    if (sender == "Video_size1") {
        Video_size.select_index(Video_size1.index());
    } else if (sender == "Video_size") {
        const std::string& text = Video_size.text();
        const std::size_t star = text.find('*');
        if (star != std::string::npos) {
            const std::string_view view(text);
            // "480*272" sets Width 480 and Height 272. Each half is written only if it is a 32-bit
            // integer, and an item without a star leaves both alone.
            if (const auto w = parse_int32(view.substr(0, star))) {
                job.Width = *w;
            }
            if (const auto h = parse_int32(view.substr(star + 1))) {
                job.Height = *h;
            }
        }
        Video_size1.select_index(Video_size.index());
    } else if (sender == "video_quality1") {
        video_quality.select_index(video_quality1.index());
    } else if (sender == "audio_quality1") {
        audio_quality.select_index(audio_quality1.index());
    } else if (sender == "video_quality") {
        if (!video_quality.text().empty()) {
            const auto kbps = parse_integer(before_first_blank(video_quality.text()));
            // "1500 kbps" becomes 1500000. If the text does not start with a number, the present
            // rate is cut to whole thousands: 768500 becomes 768000.
            job.VideoBitrate = kbps ? *kbps * 1000 : job.VideoBitrate / 1000 * 1000;
        }
        video_quality1.select_index(video_quality.index());
    } else if (sender == "audio_quality") {
        if (!audio_quality.text().empty()) {
            // Read as a real number, so a fractional rate works too: "12.2 kbps" becomes 12200.
            // Rounding removes the small error the multiplication may leave.
            if (const auto kbps = parse_real(before_first_blank(audio_quality.text()))) {
                job.AudioBitrate = round_half_even(*kbps * 1000.0);
            }
        }
        audio_quality1.select_index(audio_quality.index());
    }

    job.VideoEncoder = Video_Encoder.text();
    // A number is taken as it is, and the "same as source" text is stored as 0. Any other text
    // leaves the frame rate unchanged.
    if (const auto fps = parse_real(number_prefix(Video_FrameRate.text()))) {
        job.FrameRate = *fps;
    } else if (same_text_ignoring_case(Video_FrameRate.text(), kSameAsSource)) {
        job.FrameRate = 0;
    }
    job.AspectRatio = AspectRatio.text();
    if (const auto norm = parse_int32(Norm.text())) {
        job.Norm = *norm;
    }
    job.AudioEncoder = Audio_Encoder.text();
    if (const auto rate = parse_integer(number_prefix(Audio_SampleRate.text()))) {
        job.SampleRate = *rate;
    }
    // Only the first character counts, so "2 channels" gives 2. A text that does not start with a
    // digit leaves the channel count as it was.
    if (!Channels.text().empty() && Channels.text()[0] >= '0' && Channels.text()[0] <= '9') {
        job.Channels = Channels.text()[0] - '0';
    }
    // "Keep original volume" is not an integer and so becomes -1, while "150" becomes 150.
    job.AudioVolume = parse_int32(Audio_Volume.text()).value_or(-1);
    if (const auto choice = sound_tracks_named(Sound_Tracks.text())) {
        job.SoundTracks = *choice;
    }
    job.Subtitles = Subtitles.index() == 1 ? kSubtitlesKeep : kSubtitlesNone;
    // With nothing selected the index is -1, which is stored as 0, the same as "Off".
    job.BurnSubtitles = std::max(0, Burn_Subtitles.index());
    job.State = JobState::Ready;
    // Must follow the branches above, since it uses the bit rates they have just written.
    job.EstimatedSizeText = EstimateOutputSize(job, job.VideoBitrate, job.AudioBitrate);
    tree_.repaint();
}

// Only top-level nodes are searched, since these are the jobs. A negative id means that no job is
// shown, and the loop then does not start.
JobNode* JobSettings::shown_job() const {
    for (int row = 0; shown_job_id_ >= 0 && row < tree_.root_count(); ++row) {
        if (tree_.root(row)->record.JobId == shown_job_id_) {
            return tree_.root(row);
        }
    }
    return nullptr;
}

// Drops the selections but keeps the items. The emptied texts hold no size or rate to read, so the
// job's own size and bit rates stay.
void JobSettings::deselect_quick_settings() {
    Video_size.select_index(-1);
    video_quality.select_index(-1);
    audio_quality.select_index(-1);
}

void JobSettings::ClearQuickSettings() {
    // Emptying a box is a change of the program's own.
    const UpdatingControlsGuard updating(jobs_);
    // With the id forgotten, shown_job() finds nothing, so a later box change has no job to write
    // to.
    shown_job_id_ = -1;
    shown_profile_ = -1;
    // AspectRatio, Audio_Volume, Subtitles and Burn_Subtitles are not in this list: the
    // constructor gives them their items and ShowJobSettings does not refill them, so clearing
    // would leave them empty.
    for (ComboModel* b : {&Video_size, &video_quality, &audio_quality, &Video_size1,
                          &video_quality1, &Video_FrameRate, &Video_Encoder, &audio_quality1,
                          &Audio_SampleRate, &Channels, &Audio_Encoder, &Sound_Tracks}) {
        b->clear();
    }
    set_settings_enabled(false);
}

} // namespace movara
