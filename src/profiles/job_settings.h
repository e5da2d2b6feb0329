#pragma once
// Giving the selected jobs a profile, and the settings boxes that follow the selected
// job: the main window's quick settings (Video_size, video_quality, audio_quality) and
// the fourteen boxes of the profile settings dialog. All seventeen share one change
// handler, Video_sizeChange, which writes a choice back into the job.
//
// The boxes are models; the windows bind their combo boxes to them. A user's choice
// goes in as ComboModel::select_index, which runs the change handler through the box's
// change event. Everything the program changes itself happens with UpdatingControls
// set, which makes the handler do nothing. GUI thread only.

#include "jobs/job_list_ports.h"
#include "profiles/combo_model.h"

#include <functional>
#include <string_view>
#include <vector>

namespace movara {

class JobNode;
struct JobListState;
struct ProfileState;
class JobTree;
struct TTree;

class JobSettings : public JobSettingsPort {
public:
    JobSettings(ProfileState& profiles, JobListState& jobs, JobTree& tree);
    JobSettings(const JobSettings&) = delete;
    JobSettings& operator=(const JobSettings&) = delete;

    // Quick settings of the main window.
    ComboModel Video_size{"Video_size"};
    ComboModel video_quality{"video_quality"};
    ComboModel audio_quality{"audio_quality"};
    // The profile settings dialog.
    ComboModel Video_size1{"Video_size1"};
    ComboModel video_quality1{"video_quality1"};
    ComboModel audio_quality1{"audio_quality1"};
    ComboModel Video_FrameRate{"Video_FrameRate"};
    ComboModel Video_Encoder{"Video_Encoder"};
    ComboModel AspectRatio{"AspectRatio"}; // fixed items, "Auto" at first
    ComboModel Norm{"Norm"};               // hidden, no items
    ComboModel Audio_Encoder{"Audio_Encoder"};
    ComboModel Audio_SampleRate{"Audio_SampleRate"};
    ComboModel Channels{"Channels"};
    ComboModel Audio_Volume{"Audio_Volume"}; // fixed items, "Keep original volume" at first
    // "Default" and "All"; only "Default" where the job's output keeps one track.
    ComboModel Sound_Tracks{"Sound_Tracks"};
    // The source's subtitle tracks: "None" or "Keep"; and the one drawn into the
    // picture: "Off" or "Track 1" to "Track 9". Both show the job's choice.
    ComboModel Subtitles{"Subtitles"};
    ComboModel Burn_Subtitles{"Burn_Subtitles"};

    // All seventeen, the main window's three first.
    std::vector<ComboModel*> boxes();
    // The box of that control name, or null.
    ComboModel* box(std::string_view name);

    // Copies profile `index` into the selected jobs (each job once, the job of the
    // first selected node first; a video profile never goes to a job without video),
    // shows their settings and repaints the tree. Sets UpdatingControls and leaves it
    // set: the caller clears it when its whole batch is done. A profile index outside
    // the table changes nothing. Returns how many jobs received the profile.
    int ApplyProfile(int index) override;

    // Fills the boxes with the lists of profile `index` and selects `job`'s values.
    // Sets a profile's empty encoder lists, and the job's empty encoders, to "Default".
    // From then on the boxes stand for `job`: their changes go into it. Call it with
    // UpdatingControls set.
    void ShowJobSettings(TTree& job, int index) override;

    // The change handler of every box; `sender` is the box's control name. The change
    // goes into the job whose settings the boxes show, and only while that job still
    // has the profile whose lists they hold; with several jobs selected that is not
    // necessarily the first selected one.
    void Video_sizeChange(std::string_view sender);

    // Empties the quick settings and the dialog's nine lists, disables the settings
    // commands and clears UpdatingControls.
    void ClearQuickSettings() override;
    void deselect_quick_settings() override;

    // Whether "Advanced" (Button_set) and Edit > "Profile Settings" (ProfileSettings1)
    // are enabled.
    bool settings_enabled() const { return settings_enabled_; }
    void set_settings_enabled(bool enabled) override;
    std::function<void(bool)> on_settings_enabled;

private:
    // The job of the tree the boxes show, by its JobId, or null.
    JobNode* shown_job() const;

    ProfileState& profiles_;
    JobListState& jobs_;
    JobTree& tree_;
    bool settings_enabled_ = false;
    // Whose settings the boxes show: the job's id and the profile whose lists they hold.
    int32_t shown_job_id_ = -1;
    int shown_profile_ = -1;
};

// The number at the start of a settings text: cut just before the first character that
// is neither a digit nor "." unless that character is the last one ("29.97 fps" ->
// "29.97", "44100 Hz" -> "44100", "25x" stays "25x"). Empty stays empty.
std::string_view number_prefix(std::string_view text);

} // namespace movara
