/*
 * Drives the settings boxes as a user or the program would and compares the job records
 * afterwards. ApplyProfile or ShowJobSettings first fills the boxes from a record and a profile's
 * lists; a later change of a box index then runs the handler that writes the boxes' values back
 * into the job they show. The shared flag UpdatingControls decides whether a change counts: while
 * it is true, nothing is written. ApplyProfile leaves it true, so tests clear it before they act
 * as the user, and a choice must differ from the current index to count at all.
 */
#include "profiles/job_settings.h"

#include "job_list_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movara {
namespace {

using test::JobList;
using test::kAudioProfile;
using test::kVideoProfile;

// select_text looks for a whole item, ignoring case. On a hit the index moves and the text takes
// the item's spelling; on a miss the index is -1 and the old text stays, so "640*48" does not
// match "640*480".
TEST(ComboModel, SelectsByTextWithoutRegardToCase) {
    const struct {
        const char* wanted;
        int index;
        const char* text; // what the box shows afterwards
    } rows[] = {
        {"640*480", 1, "640*480"},
        {"DEFAULT", 0, "Default"}, // the item's own spelling is shown
        {"libX264", 2, "LIBx264"},
        {"1920*1080", -1, "previous"}, // absent: nothing selected, text stays
        {"", -1, "previous"},
        {"640*48", -1, "previous"}, // whole items only
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wanted);
        ComboModel box("Video_size");
        // Gives the box a text to keep: set_items alone drops the index to -1 but leaves
        // "previous" on show, which the rows without a match rely on.
        box.set_items({"previous"});
        box.select_index(0);
        box.set_items({"Default", "640*480", "LIBx264"});
        EXPECT_EQ(box.index(), -1);
        EXPECT_EQ(box.text(), "previous"); // new items alone do not change the text
        box.select_text(row.wanted);
        EXPECT_EQ(box.index(), row.index);
        EXPECT_EQ(box.text(), row.text);
    }
}

// The two events follow different rules. on_change counts index moves: -1 to 1, 1 to 0, 0 to -1,
// -1 to 0 and, through clear, 0 to -1, five in all. on_shown_changed runs once for each of the
// seven calls, even for the repeated select_index(1).
TEST(ComboModel, ChangeEventRunsOnlyWhenTheIndexChanges) {
    ComboModel box("audio_quality");
    int changes = 0;
    int shown = 0;
    box.on_change = [&] { ++changes; };
    box.on_shown_changed = [&] { ++shown; };
    box.set_items({"64 kbps", "128 kbps"}); // -1 stays -1
    EXPECT_EQ(changes, 0);
    box.select_index(1);
    EXPECT_EQ(changes, 1);
    box.select_index(1); // the same again
    EXPECT_EQ(changes, 1);
    box.select_text("64 KBPS");
    EXPECT_EQ(changes, 2);
    // Unlike a failed select_text, an index out of range also wipes the text.
    box.select_index(7); // out of range: nothing selected, no text
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(box.index(), -1);
    EXPECT_EQ(box.text(), "");
    box.select_index(0);
    box.clear();
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(box.items().empty());
    EXPECT_EQ(shown, 7); // every call shows something new
}

// The text is cut at the first character that is neither a digit nor a dot, unless that character
// is the last one. So "29.97 fps" gives "29.97", while "-5 Hz" is cut before its first character
// and gives nothing. Dots are not counted, so the result need not be a valid number.
TEST(JobSettings, NumberPrefix) {
    const struct {
        const char* text;
        const char* prefix;
    } rows[] = {
        {"29.97 fps", "29.97"},
        {"44100 Hz", "44100"},
        {"25", "25"},
        {"25x", "25x"}, // the odd character is the last one: the whole text
        {"x", "x"},
        {"", ""},
        {"NTSC", ""}, // cut before the first character
        {"12.5.3 fps", "12.5.3"},
        {"-5 Hz", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(number_prefix(row.text), row.prefix) << row.text;
    }
}

// Which jobs receive a profile, by the selection and by the files' streams.
TEST(JobSettings, ApplyProfileToMixedSelections) {
    // Detail means the clip branch below the job, not the job node itself.
    enum Pick { Job, Detail };
    const struct {
        const char* what;
        int profile;
        std::vector<bool> has_video; // one job each
        // Job number and node kind, in the order of selection; the order matters because the first
        // entry decides whether the settings become enabled.
        std::vector<std::pair<int, Pick>> selection;
        std::vector<int> expected; // ProfileIndex of each job afterwards
        // Follows the first selected job: when it gets no profile the settings stay disabled, even
        // if a later job got one, as in the first row.
        bool settings_enabled;
    } rows[] = {
        {"video profile: the audio-only file keeps its state",
         kVideoProfile,
         {false, true},
         {{0, Job}, {1, Job}},
         {-1, kVideoProfile},
         false},
        {"video profile: only the video file, which is first",
         kVideoProfile,
         {true, false},
         {{0, Job}, {1, Job}},
         {kVideoProfile, -1},
         true},
        {"audio profile goes to both",
         kAudioProfile,
         {false, true},
         {{0, Job}, {1, Job}},
         {kAudioProfile, kAudioProfile},
         true},
        {"a detail node first gives the profile to its job and the others",
         kVideoProfile,
         {true, true, true},
         {{0, Detail}, {2, Job}},
         {kVideoProfile, -1, kVideoProfile},
         true},
        {"a detail node of another job is passed over",
         kVideoProfile,
         {true, true},
         {{0, Job}, {1, Detail}},
         {kVideoProfile, -1},
         true},
        {"nothing selected", kVideoProfile, {true}, {}, {-1}, false},
        {"a profile outside the table", 7, {true}, {{0, Job}}, {-1}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        JobList list;
        std::vector<JobNode*> jobs;
        std::vector<JobNode*> details;
        for (bool video : row.has_video) {
            jobs.push_back(list.add_job("/v/f" + std::to_string(jobs.size()), video));
            details.push_back(list.add_branch(jobs.back(), NodeKind::ClipBranch));
        }
        for (auto [i, pick] : row.selection) {
            list.tree.select(pick == Job ? jobs[static_cast<std::size_t>(i)]
                                         : details[static_cast<std::size_t>(i)]);
        }
        list.settings.ApplyProfile(row.profile);
        // Also expected when nothing is selected or the profile is outside the table, so a caller
        // has to clear the flag in those cases too.
        EXPECT_TRUE(list.state.jobs.UpdatingControls); // left for the caller
        EXPECT_EQ(list.settings.settings_enabled(), row.settings_enabled);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const TTree& r = jobs[i]->record;
            EXPECT_EQ(r.ProfileIndex, row.expected[i]) << "job " << i;
            if (row.expected[i] < 0) {
                EXPECT_EQ(r.ProfileName, "---");
                EXPECT_EQ(r.EstimatedSizeText, "---");
                EXPECT_EQ(r.State, JobState::NoProfile);
            } else {
                EXPECT_EQ(
                    r.ProfileName,
                    list.state.profiles.ProfileTable[static_cast<std::size_t>(row.expected[i])]
                        .Name);
                EXPECT_EQ(r.State, JobState::Ready);
            }
            EXPECT_EQ(details[i]->record.ProfileIndex, 0) << "detail nodes keep their record";
        }
    }
}

// Size is duration times the sum of both rates: 90 s * 896000 bit/s = 80640000 bits = 10080000
// bytes, shown as 10.08 MB with a megabyte of 1000000 bytes. A duration of 0 gives "0.00 MB"
// rather than a placeholder.
TEST(JobSettings, ApplyProfileEstimatesFromTheProfilesBitRates) {
    const struct {
        int64_t duration_us;
        const char* text;
    } rows[] = {{90000000, "10.08 MB"}, {0, "0.00 MB"}};
    for (const auto& row : rows) {
        JobList list;
        JobNode* job = list.add_job("/v/a.mp4", true, -1, row.duration_us);
        list.tree.select(job);
        list.settings.ApplyProfile(kVideoProfile); // 768 000 + 128 000 bit/s
        EXPECT_EQ(job->record.EstimatedSizeText, row.text);
    }
}

// Box texts are derived from the record and then looked up in the profile's lists, so the expected
// index is the place of that text in small_profile_table: 640 and 480 become "640*480", item 1.
TEST(JobSettings, ShowsTheJobsValuesInTheBoxes) {
    JobList list;
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    TTree& r = job->record;
    r.Width = 640;
    r.Height = 480;
    // 1024999 / 1000 = 1024 in whole numbers, which finds "1024 kbps"; rounding to the nearest
    // would look for 1025 and find nothing.
    r.VideoBitrate = 1024999; // div 1000
    r.FrameRate = 29.97;
    r.AudioBitrate = 96000;
    r.SampleRate = 48000;
    r.Channels = 6;
    r.VideoEncoder = "LIBX264";
    r.AudioEncoder = "";
    r.SoundTracks = SoundTrackChoice::All;
    r.Subtitles = kSubtitlesKeep;
    // Index and track number agree in this box: 2 selects "Track 2".
    r.BurnSubtitles = 2;
    // Marks the box changes made by ShowJobSettings as the program's own, not as choices to write
    // back.
    list.state.jobs.UpdatingControls = true;
    list.settings.ShowJobSettings(r, kVideoProfile);

    JobSettings& s = list.settings;
    const struct {
        ComboModel* box;
        int index;
        const char* text;
        std::size_t items;
    } rows[] = {
        {&s.Video_size, 1, "640*480", 3},        {&s.Video_size1, 1, "640*480", 3},
        {&s.video_quality, 2, "1024 kbps", 3},   {&s.video_quality1, 2, "1024 kbps", 3},
        {&s.Video_FrameRate, 1, "29.97 fps", 2}, {&s.Video_Encoder, 1, "libx264", 2},
        {&s.audio_quality, 0, "96 kbps", 2},     {&s.audio_quality1, 0, "96 kbps", 2},
        {&s.Audio_SampleRate, 1, "48000 Hz", 2}, {&s.Channels, 2, "6 Channels", 3},
        {&s.Audio_Encoder, 0, "Default", 1},     {&s.Sound_Tracks, 1, "All", 2},
        {&s.Audio_Encoder, 0, "Default", 1},     {&s.Subtitles, 1, "Keep", 2},
        {&s.Burn_Subtitles, 2, "Track 2", 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box->name());
        EXPECT_EQ(row.box->index(), row.index);
        EXPECT_EQ(row.box->text(), row.text);
        EXPECT_EQ(row.box->items().size(), row.items);
    }
    // An empty encoder list and an empty encoder of the job turn into "Default".
    EXPECT_EQ(list.state.profiles.ProfileTable[kVideoProfile].AudioEncoderList, "Default");
    EXPECT_EQ(r.AudioEncoder, "Default");
    // Matching ignores case and the box shows the list's "libx264", but the record keeps its own
    // spelling.
    EXPECT_EQ(r.VideoEncoder, "LIBX264");
    // The fixed boxes are not touched.
    EXPECT_EQ(s.AspectRatio.text(), "Auto");
    EXPECT_EQ(s.Audio_Volume.text(), "Keep original volume");
}

TEST(JobSettings, AnOutputOfOneTrackOffersOnlyTheDefault) {
    JobList list;
    JobNode* job = list.add_job("/v/a.mp4", true, kAudioProfile);
    list.tree.select(job);
    list.settings.ApplyProfile(kAudioProfile);
    // Set after ApplyProfile, so the record asks for a choice that the box does not offer; the box
    // falls back to "Default" instead of adding "All".
    job->record.SoundTracks = SoundTrackChoice::All; // say, from a crash copy
    list.settings.ShowJobSettings(job->record, kAudioProfile);
    EXPECT_EQ(list.settings.Sound_Tracks.items(), std::vector<std::string>{"Default"});
    EXPECT_EQ(list.settings.Sound_Tracks.text(), "Default");
}

TEST(JobSettings, ASizeNotInTheListSelectsNothingAndAnItemSetsIt) {
    JobList list;
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    job->record.Width = 333;
    job->record.Height = 222;
    list.tree.select(job);
    list.state.jobs.UpdatingControls = true;
    // A known text put in beforehand makes it visible that a failed lookup leaves the box text
    // alone.
    list.settings.Video_size.set_items({"1*1"});
    list.settings.Video_size.select_index(0);
    list.settings.ShowJobSettings(job->record, kVideoProfile);
    EXPECT_EQ(list.settings.Video_size.index(), -1);
    EXPECT_EQ(list.settings.Video_size.text(), "1*1"); // the previous text stays shown
    list.state.jobs.UpdatingControls = false;

    // With the flag cleared this counts as a user's choice: item 2, "1280*720", is split at the
    // star into the record, and the dialog's box follows to the same index.
    list.settings.Video_size.select_index(2);
    EXPECT_EQ(job->record.Width, 1280);
    EXPECT_EQ(job->record.Height, 720);
    EXPECT_EQ(list.settings.Video_size1.index(), 2);
}

TEST(JobSettings, AnAudioProfileEmptiesTheVideoBoxes) {
    JobList list;
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    list.tree.select(job);
    list.settings.ApplyProfile(kVideoProfile);
    ASSERT_EQ(list.settings.Video_size.text(), "320*240");
    list.settings.ApplyProfile(kAudioProfile);
    JobSettings& s = list.settings;
    for (ComboModel* box : {&s.Video_size, &s.video_quality, &s.Video_size1, &s.video_quality1,
                            &s.Video_FrameRate, &s.Video_Encoder}) {
        SCOPED_TRACE(box->name());
        EXPECT_TRUE(box->items().empty());
        EXPECT_EQ(box->index(), -1);
        EXPECT_EQ(box->text(), "");
    }
    EXPECT_EQ(s.audio_quality.text(), "64 kbps");
    // small_profile_table gives the audio profile no width, so copying it replaces 320 with 0.
    EXPECT_EQ(job->record.Width, 0);
    EXPECT_EQ(job->record.ProfileName, "MP3 Audio");
}

// A user's choice in one box, written back into the job of the first selected node.
TEST(JobSettings, ChangeHandlerReadsEachBox) {
    // items replaces the box's list when it is not empty; otherwise the box keeps the list it has.
    // choice is the index picked, and check looks at the record afterwards. check is a plain
    // function pointer, so the row lambdas cannot capture anything.
    struct Row {
        const char* what;
        const char* box;
        std::vector<std::string> items;
        int choice;
        void (*check)(const TTree&);
    };
    const Row rows[] = {
        {"resolution",
         "Video_size",
         {"640*480"},
         0,
         [](const TTree& r) {
             EXPECT_EQ(r.Width, 640);
             EXPECT_EQ(r.Height, 480);
         }},
        {"resolution, width not a number",
         "Video_size",
         {"wide*480"},
         0,
         [](const TTree& r) {
             // The two sides of the star are read separately: the bad width keeps the profile's
             // 320 while the good height is taken.
             EXPECT_EQ(r.Width, 320);
             EXPECT_EQ(r.Height, 480);
         }},
        {"resolution, height too big for 32 bits",
         "Video_size",
         {"720*99999999999"},
         0,
         [](const TTree& r) {
             // 99999999999 exceeds 2147483647, the largest signed 32-bit value, so the height
             // stays at 240 instead of becoming a wrapped number.
             EXPECT_EQ(r.Width, 720);
             EXPECT_EQ(r.Height, 240);
         }},
        {"resolution without a star",
         "Video_size",
         {"Original"},
         0,
         [](const TTree& r) {
             EXPECT_EQ(r.Width, 320);
             EXPECT_EQ(r.Height, 240);
         }},
        {"video bit rate",
         "video_quality",
         {"96 kbps"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.VideoBitrate, 96000); }},
        {"video bit rate not a number rounds the old one down",
         "video_quality",
         {"high kbps"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.VideoBitrate, 768000); }}, // from 768 500
        {"audio bit rate",
         "audio_quality",
         {"128 kbps"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.AudioBitrate, 128000); }},
        {"audio bit rate with decimals",
         "audio_quality",
         {"7.95 kbps"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.AudioBitrate, 7950); }},
        {"audio bit rate rounds to the nearest bit",
         "audio_quality",
         {"0.0126 kbps"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.AudioBitrate, 13); }},
        {"audio bit rate not a number",
         "audio_quality",
         {"best"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.AudioBitrate, 128001); }},
        {"frame rate",
         "Video_FrameRate",
         {"29.97 fps"},
         0,
         [](const TTree& r) { EXPECT_DOUBLE_EQ(r.FrameRate, 29.97); }},
        {"frame rate with a letter at the end",
         "Video_FrameRate",
         {"30x"},
         0,
         [](const TTree& r) { EXPECT_DOUBLE_EQ(r.FrameRate, 25); }},
        {"frame rate of words",
         "Video_FrameRate",
         {"NTSC"},
         0,
         [](const TTree& r) { EXPECT_DOUBLE_EQ(r.FrameRate, 25); }},
        {"sample rate",
         "Audio_SampleRate",
         {"22050 Hz"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.SampleRate, 22050); }},
        {"sample rate with decimals",
         "Audio_SampleRate",
         {"22.05 kHz"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.SampleRate, 44100); }},
        {"channels",
         "Channels",
         {"1 Channel Mono"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.Channels, 1); }},
        {"channels of words",
         "Channels",
         {"Stereo"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.Channels, 2); }},
        {"video encoder",
         "Video_Encoder",
         {"Default", "mpeg4"},
         1,
         [](const TTree& r) { EXPECT_EQ(r.VideoEncoder, "mpeg4"); }},
        {"audio encoder",
         "Audio_Encoder",
         {"ac3"},
         0,
         [](const TTree& r) { EXPECT_EQ(r.AudioEncoder, "ac3"); }},
        {"aspect ratio",
         "AspectRatio",
         {},
         2,
         [](const TTree& r) { EXPECT_EQ(r.AspectRatio, "16:9"); }},
        {"volume", "Audio_Volume", {}, 1, [](const TTree& r) { EXPECT_EQ(r.AudioVolume, 255); }},
        {"sound tracks",
         "Sound_Tracks",
         {},
         1,
         [](const TTree& r) { EXPECT_EQ(r.SoundTracks, SoundTrackChoice::All); }},
        {"volume kept",
         "Audio_Volume",
         {},
         0,
         [](const TTree& r) { EXPECT_EQ(r.AudioVolume, -1); }},
        {"subtitles kept",
         "Subtitles",
         {},
         1,
         [](const TTree& r) {
             EXPECT_EQ(r.Subtitles, kSubtitlesKeep);
             EXPECT_EQ(r.BurnSubtitles, 0);
         }},
        {"subtitle track drawn",
         "Burn_Subtitles",
         {},
         3,
         [](const TTree& r) {
             EXPECT_EQ(r.BurnSubtitles, 3);
             EXPECT_EQ(r.Subtitles, kSubtitlesNone);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JobList list;
        JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile, 90000000);
        job->record.AudioBitrate = 128001;
        job->record.AudioVolume = 100;
        list.tree.select(job);
        list.settings.ApplyProfile(kVideoProfile);
        // Values no item gives, so "unchanged" can be told from a choice.
        job->record.AudioBitrate = 128001;
        // An unreadable video rate does not keep the exact value: 768500 div 1000 = 768, and 768 *
        // 1000 gives the 768000 that its row expects.
        job->record.VideoBitrate = 768500;
        job->record.AudioVolume = 100;
        job->record.State = JobState::Done;
        // Still guarded by ApplyProfile: these are the program's own changes.
        ASSERT_TRUE(list.state.jobs.UpdatingControls);
        // From -1 a choice of 0 or 1 is sure to move the index, and so to run the handler,
        // whatever item the record's volume had selected.
        list.settings.Audio_Volume.select_index(-1);
        ComboModel* box = list.settings.box(row.box);
        ASSERT_NE(box, nullptr);
        if (!row.items.empty()) {
            // New items reset the index to -1, so even choice 0 is a change.
            box->set_items(row.items);
        }
        list.state.jobs.UpdatingControls = false;
        box->select_index(row.choice);
        row.check(job->record);
        // A handled choice turns Done back into Ready, even in rows where the text could not be
        // read and the value stayed.
        EXPECT_EQ(job->record.State, JobState::Ready);
        // The expected size is worked out from the rates after the change, so the handler must
        // refresh it after storing the values, not before.
        EXPECT_EQ(
            job->record.EstimatedSizeText,
            EstimateOutputSize(job->record, job->record.VideoBitrate, job->record.AudioBitrate));
    }
}

// Each choice differs from the index that the video profile selects (0 for the size, 1 for both
// rates), since choosing the same index would raise no event. The loop checks that the main box
// moves along; the part below it checks that the value reaches the record.
TEST(JobSettings, DialogTwinsFollowTheQuickSettings) {
    const struct {
        const char* twin;
        const char* main;
        int choice;
    } rows[] = {{"Video_size1", "Video_size", 2},
                {"video_quality1", "video_quality", 0},
                {"audio_quality1", "audio_quality", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.twin);
        JobList list;
        JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
        list.tree.select(job);
        list.settings.ApplyProfile(kVideoProfile);
        list.state.jobs.UpdatingControls = false;
        list.settings.box(row.twin)->select_index(row.choice);
        EXPECT_EQ(list.settings.box(row.main)->index(), row.choice);
    }
    JobList list;
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    list.tree.select(job);
    list.settings.ApplyProfile(kVideoProfile);
    list.state.jobs.UpdatingControls = false;
    // Three changes in a row on one job, each expected to reach the record without the flag being
    // cleared again.
    list.settings.Video_size1.select_index(2);
    EXPECT_EQ(job->record.Width, 1280);
    list.settings.video_quality1.select_index(0);
    EXPECT_EQ(job->record.VideoBitrate, 96000);
    list.settings.audio_quality1.select_index(0);
    EXPECT_EQ(job->record.AudioBitrate, 96000);
}

// Each row breaks one condition for writing back: the flag must be false, a node must be selected
// and the job must have a profile.
TEST(JobSettings, ChangeHandlerDoesNothingWhenItMustNot) {
    const struct {
        const char* what;
        bool updating;
        bool select;
        bool profile;
    } rows[] = {
        {"while the program changes the boxes", true, true, true},
        {"with nothing selected", false, false, true},
        {"for a job without a profile", false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        JobList list;
        JobNode* job = list.add_job("/v/a.mp4", true, row.profile ? kVideoProfile : -1);
        list.state.jobs.UpdatingControls = true;
        // The boxes are filled from the video profile even for the job without one, so the choices
        // below have items to pick.
        list.settings.ShowJobSettings(job->record, kVideoProfile);
        if (row.select) {
            list.tree.select(job);
        }
        list.state.jobs.UpdatingControls = row.updating;
        const TTree before = job->record;
        list.settings.Video_size.select_index(2);
        list.settings.Audio_Volume.select_index(3);
        EXPECT_EQ(job->record.Width, before.Width);
        EXPECT_EQ(job->record.AudioVolume, before.AudioVolume);
        EXPECT_EQ(job->record.State, before.State);
    }
}

// A change of any box writes every box's text into the job, so an aspect text chosen
// while the program was filling the boxes reaches the job with the next change of
// another box.
TEST(JobSettings, AnotherBoxsChangeCopiesTheAspectText) {
    const struct {
        const char* box;
        int choice;
    } rows[] = {{"Video_size", 2},    {"Video_size1", 2},     {"video_quality", 0},
                {"audio_quality", 0}, {"Video_FrameRate", 1}, {"Audio_SampleRate", 1},
                {"Channels", 0},      {"Video_Encoder", 1},   {"Audio_Volume", 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        JobList list;
        JobNode* job = list.add_job("/v/video.mp4", true, kVideoProfile);
        list.tree.select(job);
        list.settings.ApplyProfile(kVideoProfile);
        list.settings.AspectRatio.select_text("16:9"); // still the program's own change
        list.state.jobs.UpdatingControls = false;
        // The aspect choice made under the flag must not have reached the record yet, or the last
        // check would hold without the change of the row's box.
        ASSERT_NE(job->record.AspectRatio, "16:9");
        // A row whose choice was already selected would raise no event and prove nothing, so this
        // is checked first.
        ASSERT_NE(list.settings.box(row.box)->index(), row.choice);
        list.settings.box(row.box)->select_index(row.choice);
        EXPECT_EQ(job->record.AspectRatio, "16:9");
    }
}

// With several jobs selected the boxes show one job; a change goes into that job, with
// values from its own profile's lists, never into the first selected one.
TEST(JobSettings, AChangeGoesIntoTheJobTheBoxesShow) {
    const struct {
        const char* what;
        int shown;                  // 0 = the video job, 1 = the audio-only job
        std::vector<int> selection; // in selection order: the first is selected first
        const char* box;
        int choice;
    } rows[] = {
        {"sound bit rate from the audio job's list", 1, {0, 1}, "audio_quality", 1},
        {"picture size never reaches the audio-only job", 0, {1, 0}, "Video_size", 2},
        {"dialog twin of the picture size", 0, {1, 0}, "Video_size1", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        JobList list;
        // Position 0 is the video job and 1 the audio-only one, as in shown, so 1 - shown is the
        // other job.
        JobNode* jobs[] = {list.add_job("/v/video.mp4", true, kVideoProfile),
                           list.add_job("/v/tone.mp3", false, kAudioProfile)};
        list.state.jobs.UpdatingControls = true;
        // This call, not the selection below, settles which job a later choice is written to.
        list.settings.ShowJobSettings(jobs[row.shown]->record,
                                      jobs[row.shown]->record.ProfileIndex);
        for (int i : row.selection) {
            list.tree.select(jobs[i]);
        }
        list.state.jobs.UpdatingControls = false;
        const TTree other_before = jobs[1 - row.shown]->record;
        list.settings.box(row.box)->select_index(row.choice);

        const TTree& shown = jobs[row.shown]->record;
        const TTree& other = jobs[1 - row.shown]->record;
        if (row.shown == 1) {
            // Item 1 of the audio list is "128 kbps"; the job started at the profile's 64000.
            EXPECT_EQ(shown.AudioBitrate, 128000);
            EXPECT_EQ(shown.AudioEncoder, "libmp3lame");
            // The video boxes are empty for an audio profile, and writing the boxes back must not
            // invent a video encoder for the job.
            EXPECT_EQ(shown.VideoEncoder, "");
        } else {
            EXPECT_EQ(shown.Width, 1280);
            EXPECT_EQ(shown.Height, 720);
        }
        EXPECT_EQ(shown.State, JobState::Ready);
        // The other job is untouched, whatever its place in the selection.
        EXPECT_EQ(other.Width, other_before.Width);
        EXPECT_EQ(other.Height, other_before.Height);
        EXPECT_EQ(other.AudioBitrate, other_before.AudioBitrate);
        EXPECT_EQ(other.AudioEncoder, other_before.AudioEncoder);
        EXPECT_EQ(other.VideoEncoder, other_before.VideoEncoder);
        EXPECT_EQ(other.SampleRate, other_before.SampleRate);
    }
}

// Boxes filled from one profile's lists say nothing to a job that has another profile
// by now, nor to a job that is gone.
TEST(JobSettings, StaleBoxesChangeNoJob) {
    JobList list;
    JobNode* job = list.add_job("/v/video.mp4", true, kVideoProfile);
    list.state.jobs.UpdatingControls = true;
    list.settings.ShowJobSettings(job->record, kVideoProfile);
    list.tree.select(job);
    // Changes the record without refreshing the boxes: they still hold the video lists, while the
    // job now has the audio profile.
    copy_profile_to_job(list.state.profiles.ProfileTable[kAudioProfile], kAudioProfile,
                        job->record);
    list.state.jobs.UpdatingControls = false;
    const TTree before = job->record;
    list.settings.Video_size.select_index(2);
    EXPECT_EQ(job->record.Width, before.Width);
    EXPECT_EQ(job->record.Height, before.Height);
    EXPECT_EQ(job->record.VideoEncoder, before.VideoEncoder);

    // This job has the very profile the boxes were filled from and is the one selected, yet the
    // boxes were never shown for it, so the choice must not land there.
    JobNode* next = list.add_job("/v/next.mp4", true, kVideoProfile);
    list.tree.remove(job);
    list.tree.select(next);
    const TTree next_before = next->record;
    list.settings.Video_size.select_index(1);
    EXPECT_EQ(next->record.Width, next_before.Width);
    EXPECT_EQ(next->record.State, next_before.State);
}

TEST(JobSettings, ClearingEmptiesTheListsAndDisablesTheSettingsCommands) {
    JobList list;
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    list.tree.select(job);
    std::vector<bool> told;
    list.settings.on_settings_enabled = [&](bool on) { told.push_back(on); };
    list.settings.ApplyProfile(kVideoProfile);
    // ApplyProfile leaves UpdatingControls true; ClearQuickSettings ends with it false, so user
    // changes count again.
    list.settings.ClearQuickSettings();
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    // One call for enabling and one for disabling; a repeated notice would fail the comparison.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    for (ComboModel* box : list.settings.boxes()) {
        SCOPED_TRACE(box->name());
        // These four have lists that do not depend on the profile and keep both items and text.
        // Sound_Tracks is not among them: its list follows the output, so it is emptied.
        const bool fixed = box == &list.settings.AspectRatio ||
                           box == &list.settings.Audio_Volume || box == &list.settings.Subtitles ||
                           box == &list.settings.Burn_Subtitles;
        EXPECT_EQ(box->items().empty(), !fixed);
        EXPECT_EQ(box->text().empty(), !fixed);
    }
    // The job itself is not touched.
    EXPECT_EQ(job->record.Width, 320);
}

} // namespace
} // namespace movara
