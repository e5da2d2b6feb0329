/*
 * Checks how one job record and the builder's settings turn into the engine's input and output
 * options. Most tests take ready_job(), change the fields in question, pass it through build() and
 * compare the result. Larger rule sets are tables with one row per case, and a PrintTo for the row
 * type names the case in a failure. The builder asks a function whether a file exists, so output
 * names can be tested without a disk. It also writes normalised encoder names back into the job,
 * which is why the job is passed by reference and each build here gets a fresh one.
 */
#include "conversion/option_builder.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>

namespace movara {
namespace {

using media::kNoTime;

// A ready job of a 640x480 source under a 320x240 profile with no encoders named.
TTree ready_job() {
    TTree job;
    job.SourceFile = "/videos/movie.avi";
    job.OutputBase = job.SourceFile;
    job.JobId = 7;
    job.ProfileName = "Test Profile";
    // The state and a real profile name are both needed: with Done, or with "---" as the profile,
    // the builder returns nothing.
    job.State = JobState::Ready;
    job.ProfileIndex = 3;
    // -1 stands for no volume setting. 0 would be a real factor and silence the sound.
    job.AudioVolume = -1;
    job.HasVideo = true;
    job.HasAudio = true;
    // The source and the 320x240 frame are both 4:3, so no bands appear unless a test changes one
    // of the sizes.
    job.SourceWidth = 640;
    job.SourceHeight = 480;
    // An extension without a container rule of its own, so codecs and format stay empty until a
    // test names an encoder or another extension.
    job.OutputExt = ".avi";
    job.Width = 320;
    job.Height = 240;
    job.VideoBitrate = 768000;
    job.AudioBitrate = 128000;
    job.SampleRate = 44100;
    job.Channels = 2;
    return job;
}

// The output folder comes without a closing slash and the merge folder with one; the folder tests
// below cover the opposite forms.
BuilderSettings settings() {
    BuilderSettings s;
    s.output_dir = "/out";
    s.merge_dir = "/opt/movara/Merge/";
    return s;
}

std::string to_lower(std::string text) {
    // std::tolower is undefined for negative values, and char may be signed, hence the detour
    // through unsigned char.
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Reports each name as free, so file names built with it carry the plain "_(new)" suffix without a
// number.
const FileExistsFn no_files = [](const std::string&) { return false; };

// Builds the options and fails the test when there are none. ASSERT cannot be used in a function
// that returns a value, so value_or supplies default options and the caller's checks can still
// run.
media::OutputOptions build(TTree& job, const BuilderSettings& s = settings()) {
    auto out = build_output_options(job, s, no_files);
    EXPECT_TRUE(out.has_value());
    return out.value_or(media::OutputOptions{});
}

// Numbers pass through unchanged, while the frame rate becomes text: 29.97 must come out as
// "29.97", without digits from its binary form. Codecs and format stay empty, because the job
// names no encoder and .avi asks for none.
TEST(OptionBuilder, CopiesTheJobsSettings) {
    TTree job = ready_job();
    job.FrameRate = 29.97;
    const auto out = build(job);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.sample_rate, 44100);
    EXPECT_EQ(out.audio_volume, -1);
    EXPECT_EQ(out.frame_rate, "29.97");
    EXPECT_EQ(out.video_bitrate, 768000);
    EXPECT_EQ(out.audio_bitrate, 128000);
    EXPECT_EQ(out.tag, 7);
    EXPECT_TRUE(out.subtitles_disabled);
    EXPECT_FALSE(out.join);
    EXPECT_TRUE(out.format.empty());
    EXPECT_TRUE(out.video_codec.empty());
    EXPECT_TRUE(out.audio_codec.empty());
    EXPECT_EQ(out.start_offset_us, kNoTime);
    EXPECT_EQ(out.recording_time_us, kNoTime);
}

// Zero in the job means unknown for channels, sample rate and both bitrates, and becomes the
// engine's -1 for not set. The volume is the exception, where 0 must arrive as 0. The frame rate
// is never set here and gives an empty text rather than "0".
TEST(OptionBuilder, LeavesUnsetWhatTheJobDoesNotSay) {
    TTree job = ready_job();
    job.Channels = 0;
    job.SampleRate = 0;
    job.VideoBitrate = 0;
    job.AudioBitrate = 0;
    job.AudioVolume = 0; // a real factor: silence
    const auto out = build(job);
    EXPECT_EQ(out.channels, -1);
    EXPECT_EQ(out.sample_rate, -1);
    EXPECT_EQ(out.video_bitrate, -1);
    EXPECT_EQ(out.audio_bitrate, -1);
    EXPECT_EQ(out.audio_volume, 0);
    EXPECT_TRUE(out.frame_rate.empty());
}

// The two reasons to skip a job are tested apart, each on a job that is otherwise ready, so
// neither can hide behind the other.
TEST(OptionBuilder, BuildsNothingForJobsThatAreNotConverted) {
    TTree no_profile = ready_job();
    no_profile.ProfileName = "---";
    TTree done = ready_job();
    done.State = JobState::Done;
    EXPECT_FALSE(build_output_options(no_profile, settings(), no_files).has_value());
    EXPECT_FALSE(build_output_options(done, settings(), no_files).has_value());
}

// The first two fields go into the job. The rest is what the options and the job itself must hold
// after the build.
struct EncoderRow {
    std::string video_encoder;
    std::string audio_encoder;
    std::string video_codec;
    std::string video_tag;
    std::string video_preset;
    std::string audio_codec;
    std::string stored_video; // the job's encoder names after the build
    std::string stored_audio;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const EncoderRow& r, std::ostream* os) {
    *os << "video " << r.video_encoder << ", audio " << r.audio_encoder;
}

class EncoderNames : public testing::TestWithParam<EncoderRow> {};

// Looks at both results of a build: the codec names for the engine and the encoder names left in
// the job. "XviD" gives the codec libxvid and leaves "xvid" in the job; "Default" leaves an empty
// name and sets no codec.
TEST_P(EncoderNames, MapToTheEnginesEncodersAndAreStoredNormalised) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.VideoEncoder = row.video_encoder;
    job.AudioEncoder = row.audio_encoder;
    const auto out = build(job);
    EXPECT_EQ(out.video_codec, row.video_codec);
    EXPECT_EQ(out.video_tag, row.video_tag);
    EXPECT_EQ(out.video_preset, row.video_preset);
    EXPECT_EQ(out.audio_codec, row.audio_codec);
    EXPECT_EQ(job.VideoEncoder, row.stored_video);
    EXPECT_EQ(job.AudioEncoder, row.stored_audio);
}

// Normalising changes case and drops "Default", but does not merge synonyms: "h264" and "x264"
// both select libx264, yet each stays in the job under its own name. The preset is the codec name
// plus "-default" and appears for the newer encoders and libx264, while a tag is set for divx
// alone. Full engine names such as libsvtav1 are accepted as they are.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, EncoderNames,
    testing::Values(
        EncoderRow{"divx", "aac", "mpeg4", "DIVX", "", "libfaac", "divx", "aac"},
        EncoderRow{"xvid", "ac3", "libxvid", "", "", "ac3", "xvid", "ac3"},
        EncoderRow{"wmv3", "flac", "wmv2", "", "", "flac", "wmv3", "flac"},
        EncoderRow{"x264", "mp3", "libx264", "", "libx264-default", "libmp3lame", "x264", "mp3"},
        EncoderRow{"h264", "mp2a", "libx264", "", "libx264-default", "mp2", "h264", "mp2a"},
        EncoderRow{"XviD", "MP3", "libxvid", "", "", "libmp3lame", "xvid", "mp3"},
        EncoderRow{"mpeg2video", "wma7", "mpeg2video", "", "", "wmav2", "mpeg2video", "wma7"},
        EncoderRow{"Default", "Default", "", "", "", "", "", ""},
        EncoderRow{"", "", "", "", "", "", "", ""},
        EncoderRow{"copy", "copy", "copy", "", "", "copy", "copy", "copy"},
        // Today's encoders come with the engine's speed preset; FFmpeg's experimental
        // Opus and Vorbis encoders are never chosen by the short names.
        EncoderRow{"x265", "opus", "libx265", "", "libx265-default", "libopus", "x265", "opus"},
        EncoderRow{"HEVC", "vorbis", "libx265", "", "libx265-default", "libvorbis", "hevc",
                   "vorbis"},
        EncoderRow{"vp9", "", "libvpx-vp9", "", "libvpx-vp9-default", "", "vp9", ""},
        EncoderRow{"av1", "opus", "libsvtav1", "", "libsvtav1-default", "libopus", "av1", "opus"},
        EncoderRow{"libsvtav1", "libopus", "libsvtav1", "", "libsvtav1-default", "libopus",
                   "libsvtav1", "libopus"}));

// The job keeps its rate in 64 bits and the option in 32, so the two columns differ in type.
struct SampleRateRow {
    std::string ext;
    int64_t job_rate;
    int32_t expected;
};

void PrintTo(const SampleRateRow& r, std::ostream* os) {
    *os << r.ext << " at " << r.job_rate;
}

class FlashSampleRates : public testing::TestWithParam<SampleRateRow> {};

// In .flv and .swf the rates 11025, 22050 and 44100 are kept and the other rates tested become
// 22050. Other containers are not touched, as the .avi row shows.
TEST_P(FlashSampleRates, OnlyFlashRatesSurvive) {
    TTree job = ready_job();
    job.OutputExt = GetParam().ext;
    job.SampleRate = GetParam().job_rate;
    EXPECT_EQ(build(job).sample_rate, GetParam().expected);
}

// The replacement is fixed, not the nearest rate: 48000 is closer to 44100 but still becomes
// 22050. An unknown rate of 0 gets 22050 too instead of staying unset. The .FLV row shows that the
// extension's case does not matter.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, FlashSampleRates,
    testing::Values(SampleRateRow{".flv", 48000, 22050}, SampleRateRow{".flv", 0, 22050},
                    SampleRateRow{".flv", 44100, 44100}, SampleRateRow{".flv", 22050, 22050},
                    SampleRateRow{".flv", 11025, 11025}, SampleRateRow{".swf", 32000, 22050},
                    SampleRateRow{".FLV", 8000, 22050}, SampleRateRow{".avi", 48000, 48000}));

struct ExtensionRuleRow {
    // Also becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    std::string name; // what the row shows
    std::string profile_name;
    std::string profile_kind;
    std::string ext;
    std::string video_encoder;
    std::string audio_encoder;
    std::string format;
    std::string video_codec;
    std::string audio_codec;
    std::string video_preset;
    bool video_disabled;
};

void PrintTo(const ExtensionRuleRow& r, std::ostream* os) {
    *os << r.name;
}

// Runs the rules that depend on extension, profile name and profile kind together, because their
// order matters when more than one could apply.
class ExtensionRules : public testing::TestWithParam<ExtensionRuleRow> {};

// Exactly one rule may act on a job. "PSP Flash" with .flv fits both the Flash rule and Sony's
// names; Flash comes first, so the format stays empty.
TEST_P(ExtensionRules, TheFirstMatchingRuleApplies) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.ProfileName = row.profile_name;
    job.ProfileKind = row.profile_kind;
    job.OutputExt = row.ext;
    job.VideoEncoder = row.video_encoder;
    job.AudioEncoder = row.audio_encoder;
    const auto out = build(job);
    EXPECT_EQ(out.format, row.format);
    EXPECT_EQ(out.video_codec, row.video_codec);
    EXPECT_EQ(out.audio_codec, row.audio_codec);
    EXPECT_EQ(out.video_preset, row.video_preset);
    EXPECT_EQ(out.video_disabled, row.video_disabled);
}

// Sony can be recognised by name or by kind, and the two differ. The name "PS3 MPEG-4" brings the
// psp muxer even with xvid named. The kind "PS3 " does so when no video encoder is named; with
// mpeg4 the ordinary .mp4 rule applies, giving no format but libfaac as the default sound. The
// blank at the end of the kind is part of the comparison, and so is the case of "PSP". For the mpg
// kinds, "mpg2" and "MPG2" match but "Mpg2" does not.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, ExtensionRules,
    testing::Values(
        // Sony's names select the psp muxer and stop the rules: no libfaac for mp4.
        ExtensionRuleRow{"psp_mp4", "PSP H.264", "", ".mp4", "", "", "psp", "", "", "", false},
        ExtensionRuleRow{"ps3_mp4", "PS3 MPEG-4", "", ".mp4", "xvid", "", "psp", "libxvid", "", "",
                         false},
        ExtensionRuleRow{"psp_is_case_sensitive", "psp", "", ".mp4", "x264", "", "", "libx264",
                         "libfaac", "libx264-default", false},
        ExtensionRuleRow{"flv_before_psp", "PSP Flash", "", ".flv", "", "", "", "", "", "", false},
        ExtensionRuleRow{"ogg_before_psp", "PSP Ogg", "", ".ogg", "", "", "", "", "", "", false},
        // A Sony name on another container never brings the psp muxer along.
        ExtensionRuleRow{"ps3_name_on_avi", "PS3 copy", "", ".avi", "xvid", "mp3", "", "libxvid",
                         "libmp3lame", "", false},
        ExtensionRuleRow{"psp_name_on_mkv", "PSP copy", "", ".mkv", "xvid", "", "", "libx264", "",
                         "libx264-default", false},
        ExtensionRuleRow{"psp_name_on_wmv", "PSP copy", "", ".wmv", "", "", "", "wmv2", "wmav2", "",
                         false},
        ExtensionRuleRow{"ps3_kind", "Phone", "PS3 ", ".mp4", "", "", "psp", "", "", "", false},
        ExtensionRuleRow{"ps3_kind_needs_its_blank", "Phone", "PS3", ".mp4", "", "", "", "", "", "",
                         false},
        ExtensionRuleRow{"mp4_with_video_encoder_gets_aac", "Phone", "PS3 ", ".mp4", "mpeg4", "",
                         "", "mpeg4", "libfaac", "", false},
        ExtensionRuleRow{"mp4_keeps_named_audio", "Phone", "", ".mp4", "mpeg4", "mp3", "", "mpeg4",
                         "libmp3lame", "", false},
        ExtensionRuleRow{"wmv_defaults", "WMV", "", ".wmv", "", "", "", "wmv2", "wmav2", "", false},
        ExtensionRuleRow{"wmv_default_names", "WMV", "", ".wmv", "Default", "Default", "", "wmv2",
                         "wmav2", "", false},
        // The encoder names are taken as they are, not through the tables.
        ExtensionRuleRow{"wmv_names_unmapped", "WMV", "", ".wmv", "WMV3", "wma7", "", "wmv3",
                         "wma7", "", false},
        ExtensionRuleRow{"mkv", "Matroska", "", ".mkv", "xvid", "mp3", "", "libx264", "libmp3lame",
                         "libx264-default", false},
        ExtensionRuleRow{"wma", "WMA", "", ".wma", "", "mp3", "", "", "wmav2", "", true},
        ExtensionRuleRow{"asf", "ASF", "", ".asf", "", "", "", "", "", "", false},
        ExtensionRuleRow{"mpg1", "VCD", "mpg1", ".mpg", "", "", "", "mpeg1video", "", "", false},
        ExtensionRuleRow{"MPG1", "VCD", "MPG1", ".mpg", "", "", "", "mpeg1video", "", "", false},
        ExtensionRuleRow{"mpg2", "DVD", "mpg2", ".mpg", "", "mp2a", "", "mpeg2video", "mp2", "",
                         false},
        ExtensionRuleRow{"MPG2", "DVD", "MPG2", ".MPG", "", "", "", "mpeg2video", "", "", false},
        ExtensionRuleRow{"mpg_other_kind", "MPEG", "Mpg2", ".mpg", "", "", "", "", "", "", false}),
    [](const testing::TestParamInfo<ExtensionRuleRow>& row) { return row.param.name; });

// The containers of today's profiles: the muxer, the encoders a default becomes, the
// H.265 tag for Apple's players and the index at the front for the web kind. The
// first rows of Matroska show that its H.264 rule still holds for older encoders.
struct CurrentContainerRow {
    std::string name;
    std::string kind;
    std::string ext;
    // Both input and expectation: it sets the job's frame to 0x0 and is the value video_disabled
    // must have afterwards.
    bool audio_only;
    std::string video_encoder;
    std::string audio_encoder;
    std::string format;
    std::string video_codec;
    std::string audio_codec;
    std::string video_preset;
    std::string video_tag;
    // Lines of name=value, each closed by a carriage return and a line feed, which the comparison
    // includes.
    std::string extended_options;
};

void PrintTo(const CurrentContainerRow& r, std::ostream* os) {
    *os << r.name;
}

class CurrentContainers : public testing::TestWithParam<CurrentContainerRow> {};

TEST_P(CurrentContainers, GetTheirMuxerEncodersTagAndFlags) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.ProfileKind = row.kind;
    job.OutputExt = row.ext;
    job.VideoEncoder = row.video_encoder;
    job.AudioEncoder = row.audio_encoder;
    // A frame of 0x0 is how a job says that its profile has sound only; the source still has a
    // picture.
    if (row.audio_only) {
        job.Width = job.Height = 0;
    }
    const auto out = build(job);
    EXPECT_EQ(out.format, row.format);
    EXPECT_EQ(out.video_codec, row.video_codec);
    EXPECT_EQ(out.audio_codec, row.audio_codec);
    EXPECT_EQ(out.video_preset, row.video_preset);
    EXPECT_EQ(out.video_tag, row.video_tag);
    EXPECT_EQ(out.extended_options, row.extended_options);
    EXPECT_EQ(out.video_disabled, row.audio_only);
    // The row ".WebM" expects a name ending in ".webm", so the extension is kept but written in
    // lower case.
    EXPECT_EQ(out.file_name, "/out/movie_(new)" + to_lower(row.ext)) << "the extension stays";
}

// Matroska keeps x265, av1 and vp9 and turns mpeg4, or no encoder at all, into libx264. The hvc1
// tag needs both an H.265 encoder and .mp4, .mov or .m4v, so the same x265 job in .mkv has no tag.
// The faststart line needs the exact kind "web" and, as the .mkv row shows, an MP4 file; "Web"
// does not count. With web and x265 together both the tag and the line are set.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, CurrentContainers,
    testing::Values(
        CurrentContainerRow{"webm_vp9_opus", "", ".webm", false, "vp9", "opus", "webm",
                            "libvpx-vp9", "libopus", "libvpx-vp9-default", "", ""},
        CurrentContainerRow{"webm_av1_vorbis", "", ".webm", false, "av1", "vorbis", "webm",
                            "libsvtav1", "libvorbis", "libsvtav1-default", "", ""},
        CurrentContainerRow{"webm_defaults_are_vp9_and_opus", "", ".WebM", false, "Default",
                            "Default", "webm", "libvpx-vp9", "libopus", "libvpx-vp9-default", "",
                            ""},
        CurrentContainerRow{"webm_sound_only", "", ".webm", true, "", "vorbis", "webm", "",
                            "libvorbis", "", "", ""},
        CurrentContainerRow{"webm_sound_only_default", "", ".webm", true, "", "", "webm", "",
                            "libopus", "", "", ""},
        CurrentContainerRow{"opus_is_ogg", "", ".opus", true, "", "opus", "ogg", "", "libopus", "",
                            "", ""},
        CurrentContainerRow{"opus_default_is_opus", "", ".opus", true, "", "Default", "ogg", "",
                            "libopus", "", "", ""},
        CurrentContainerRow{"mkv_keeps_hevc_untagged", "", ".mkv", false, "x265", "aac", "",
                            "libx265", "libfaac", "libx265-default", "", ""},
        CurrentContainerRow{"mkv_keeps_av1", "", ".mkv", false, "av1", "opus", "", "libsvtav1",
                            "libopus", "libsvtav1-default", "", ""},
        CurrentContainerRow{"mkv_keeps_vp9", "", ".mkv", false, "vp9", "opus", "", "libvpx-vp9",
                            "libopus", "libvpx-vp9-default", "", ""},
        CurrentContainerRow{"mkv_mpeg4_still_h264", "", ".mkv", false, "mpeg4", "opus", "",
                            "libx264", "libopus", "libx264-default", "", ""},
        CurrentContainerRow{"mkv_default_still_h264", "", ".mkv", false, "", "", "", "libx264", "",
                            "libx264-default", "", ""},
        CurrentContainerRow{"mp4_hevc_is_hvc1", "", ".mp4", false, "x265", "aac", "", "libx265",
                            "libfaac", "libx265-default", "hvc1", ""},
        CurrentContainerRow{"mp4_hevc_default_sound_is_aac", "", ".mp4", false, "hevc", "", "",
                            "libx265", "libfaac", "libx265-default", "hvc1", ""},
        CurrentContainerRow{"mov_hevc_is_hvc1", "", ".mov", false, "x265", "aac", "", "libx265",
                            "libfaac", "libx265-default", "hvc1", ""},
        CurrentContainerRow{"m4v_hevc_is_hvc1", "", ".m4v", false, "x265", "aac", "", "libx265",
                            "libfaac", "libx265-default", "hvc1", ""},
        CurrentContainerRow{"mp4_h264_untagged", "", ".mp4", false, "x264", "aac", "", "libx264",
                            "libfaac", "libx264-default", "", ""},
        CurrentContainerRow{"web_mp4_index_first", "web", ".mp4", false, "x264", "aac", "",
                            "libx264", "libfaac", "libx264-default", "", "movflags=+faststart\r\n"},
        CurrentContainerRow{"web_kind_is_case_sensitive", "Web", ".mp4", false, "x264", "aac", "",
                            "libx264", "libfaac", "libx264-default", "", ""},
        CurrentContainerRow{"web_kind_on_mkv_has_no_mp4_index", "web", ".mkv", false, "x264", "aac",
                            "", "libx264", "libfaac", "libx264-default", "", ""},
        CurrentContainerRow{"web_hevc_both", "web", ".mp4", false, "x265", "aac", "", "libx265",
                            "libfaac", "libx265-default", "hvc1", "movflags=+faststart\r\n"}),
    [](const testing::TestParamInfo<CurrentContainerRow>& row) { return row.param.name; });

// Two features write to the same option text, so neither may overwrite the other: the movflags
// line comes first and the four crop lines follow.
TEST(OptionBuilder, TheWebIndexAndTheCropLinesGoTogether) {
    TTree job = ready_job();
    job.ProfileKind = kWebKind;
    job.OutputExt = ".mp4";
    job.VideoEncoder = "x264";
    job.HasCrop = true;
    // The crop fields are edges in source pixels, while the lines state how much is cut from each
    // side. With a source 640 wide, a right edge of 630 gives cropright = 640 - 630 = 10; the
    // bottom edge at 480 cuts nothing.
    job.CropLeft = 10;
    job.CropRight = 630;
    job.CropTop = 0;
    job.CropBottom = 480;
    EXPECT_EQ(
        build(job).extended_options,
        "movflags=+faststart\r\ncroptop=0\r\ncropbottom=0\r\ncropleft=10\r\ncropright=10\r\n");
}

// The extension in the row is a profile's marker for a codec version, not the one the file gets.
struct RealMediaRow {
    std::string ext;
    std::string video_codec;
    std::string file_name;
};

void PrintTo(const RealMediaRow& r, std::ostream* os) {
    *os << r.ext;
}

class RealMedia : public testing::TestWithParam<RealMediaRow> {};

// The number in .rm10 or .rm20 selects rv10 or rv20 and moves into the file name, which then ends
// in plain .rm. So "movie" with .rm20 becomes "movie_(new)_rv20.rm".
TEST_P(RealMedia, ChoosesTheCodecAndRenamesTheExtension) {
    TTree job = ready_job();
    job.OutputExt = GetParam().ext;
    // An encoder is named on purpose: the RealMedia rule must replace it, not just fill an empty
    // field.
    job.VideoEncoder = "mpeg4";
    const auto out = build(job);
    EXPECT_EQ(out.video_codec, GetParam().video_codec);
    EXPECT_EQ(out.file_name, GetParam().file_name);
}

INSTANTIATE_TEST_SUITE_P(OptionBuilder, RealMedia,
                         testing::Values(RealMediaRow{".rm10", "rv10", "/out/movie_(new)_rv10.rm"},
                                         RealMediaRow{".rm20", "rv20", "/out/movie_(new)_rv20.rm"},
                                         RealMediaRow{".RM10", "rv10",
                                                      "/out/movie_(new)_rv10.rm"}));

// The bitrate appears twice: audio_bitrate is what the job asks for, expected_audio_bitrate what
// the rule makes of it.
struct ThirdGenerationRow {
    std::string ext;
    int32_t width;
    int32_t height;
    std::string video_encoder;
    int64_t audio_bitrate;
    std::string video_codec;
    std::string audio_codec;
    int32_t channels;
    int32_t sample_rate;
    int32_t expected_audio_bitrate;
};

void PrintTo(const ThirdGenerationRow& r, std::ostream* os) {
    *os << r.ext << " " << r.width << "x" << r.height << " " << r.video_encoder;
}

class ThirdGeneration : public testing::TestWithParam<ThirdGenerationRow> {};

// The codec depends on frame size and encoder together, and the sound settings follow from that
// choice. Width, height and encoder are therefore set in each row, while channels and sample rate
// start from ready_job's 2 and 44100.
TEST_P(ThirdGeneration, NarrowBandForH263OrMpeg4Otherwise) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.OutputExt = row.ext;
    job.Width = row.width;
    job.Height = row.height;
    job.VideoEncoder = row.video_encoder;
    job.AudioBitrate = row.audio_bitrate;
    const auto out = build(job);
    EXPECT_EQ(out.video_codec, row.video_codec);
    EXPECT_EQ(out.audio_codec, row.audio_codec);
    EXPECT_EQ(out.channels, row.channels);
    EXPECT_EQ(out.sample_rate, row.sample_rate);
    EXPECT_EQ(out.audio_bitrate, row.expected_audio_bitrate);
}

// Narrow-band sound is mono at 8000 Hz with the bitrate capped at 12200: 64000 comes down to
// 12200, 8000 stays, and 0 is still unknown and gives -1. At 320x240 even a named h263 is replaced
// by mpeg4, and the bitrate becomes 128000 whatever was asked. At 176x144 with mpeg4 named, the
// job's 64000 survives and no sound codec is chosen.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, ThirdGeneration,
    testing::Values(
        // An H.263 size keeps the format's default codec and gets narrow-band sound.
        ThirdGenerationRow{".3gp", 176, 144, "", 64000, "", "", 1, 8000, 12200},
        ThirdGenerationRow{".3gp", 176, 144, "", 8000, "", "", 1, 8000, 8000},
        ThirdGenerationRow{".3g2", 352, 288, "h263", 32000, "h263", "", 1, 8000, 12200},
        ThirdGenerationRow{".3gp", 128, 96, "", 0, "", "", 1, 8000, -1},
        // Any other size needs MPEG-4 with AAC.
        ThirdGenerationRow{".3gp", 320, 240, "", 64000, "mpeg4", "libfaac", 2, 44100, 128000},
        ThirdGenerationRow{".3g2", 320, 240, "h263", 32000, "mpeg4", "libfaac", 2, 44100, 128000},
        // MPEG-4 asked for keeps the job's sound.
        ThirdGenerationRow{".3gp", 176, 144, "mpeg4", 64000, "mpeg4", "", 2, 44100, 64000}));

// A band of 0 and a band of -1 are different results: 0 means the picture was fitted and fills
// that direction, -1 that no fitting took place and the option is unset.
struct FittingRow {
    int32_t width;
    int32_t height;
    int32_t source_width;
    int32_t source_height;
    std::string frame_size;
    int32_t pad_top;
    int32_t pad_bottom;
    int32_t pad_left;
    int32_t pad_right;
    std::string aspect;
    // Last and with a default, so the rows for square pixels can leave it out.
    double sample_aspect = 1; // the source's pixel shape
};

void PrintTo(const FittingRow& r, std::ostream* os) {
    *os << r.source_width << "x" << r.source_height << " into " << r.width << "x" << r.height;
}

class PictureFitting : public testing::TestWithParam<FittingRow> {};

// The picture is scaled to the largest size of its own shape inside the frame, and the rest is
// split into two equal bands. 640x360 into 320x240 gives 320 * 360 / 640 = 180 rows, leaving (240
// - 180) / 2 = 30 above and below. The aspect is that of the frame, not of the source.
TEST_P(PictureFitting, KeepsTheSourceShapeWithEvenBands) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.Width = row.width;
    job.Height = row.height;
    job.SourceWidth = row.source_width;
    job.SourceHeight = row.source_height;
    job.SourceSampleAspect = row.sample_aspect;
    const auto out = build(job);
    EXPECT_EQ(out.frame_size, row.frame_size);
    EXPECT_EQ(out.pad_top, row.pad_top);
    EXPECT_EQ(out.pad_bottom, row.pad_bottom);
    EXPECT_EQ(out.pad_left, row.pad_left);
    EXPECT_EQ(out.pad_right, row.pad_right);
    EXPECT_EQ(out.pad_color, 0);
    EXPECT_EQ(out.aspect, row.aspect);
}

// Bands are rounded down to an even number and the picture takes what is left, so it can be
// slightly larger than the exact fit. In the 400x100 row, 100 * 640 / 480 = 133 columns leave
// bands of 133.5; they become 132, and the picture 400 - 2 * 132 = 136. In the same way 360x640
// into 320x240 needs 135 columns, has bands of 92.5 cut to 92 and ends at 136. One unknown source
// dimension is enough to skip the fitting, as the 640x0 row shows.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, PictureFitting,
    testing::Values(
        // Wide source in a 4:3 frame: bands top and bottom.
        FittingRow{320, 240, 640, 360, "320x180", 30, 30, 0, 0, "1.33333333333333"},
        // Square source: bands left and right.
        FittingRow{320, 240, 480, 480, "240x240", 0, 0, 40, 40, "1.33333333333333"},
        // Same shape: no room, bands of zero.
        FittingRow{320, 240, 640, 480, "320x240", 0, 0, 0, 0, "1.33333333333333"},
        // 180.5 rounds to 180, not 181.
        FittingRow{320, 240, 640, 361, "320x180", 30, 30, 0, 0, "1.33333333333333"},
        // Landscape source in a frame wider still: limited by the height.
        FittingRow{400, 100, 640, 480, "136x100", 0, 0, 132, 132, "4"},
        // Portrait source in a landscape frame.
        FittingRow{320, 240, 360, 640, "136x240", 0, 0, 92, 92, "1.33333333333333"},
        // Portrait source in a frame narrower still: limited by the width.
        FittingRow{100, 400, 480, 640, "100x136", 132, 132, 0, 0, "0.25"},
        // Nothing known of the source: the profile's frame, no bands, no division by zero.
        FittingRow{320, 240, 0, 0, "320x240", -1, -1, -1, -1, "1.33333333333333"},
        FittingRow{320, 240, -1, -1, "320x240", -1, -1, -1, -1, "1.33333333333333"},
        FittingRow{320, 240, 640, 0, "320x240", -1, -1, -1, -1, "1.33333333333333"},
        // Anamorphic PAL fits by its displayed shape: 720x576 with 64:45 pixels is 16:9,
        // with 16:11 pixels 20:11, with 16:15 pixels 4:3.
        FittingRow{320, 240, 720, 576, "320x180", 30, 30, 0, 0, "1.33333333333333", 64.0 / 45},
        FittingRow{320, 240, 720, 576, "320x176", 32, 32, 0, 0, "1.33333333333333", 16.0 / 11},
        FittingRow{320, 240, 720, 576, "320x240", 0, 0, 0, 0, "1.33333333333333", 16.0 / 15},
        // Stored wider than high but shown narrower (576x720 upright with 45:64 pixels
        // is 9:16): a portrait picture.
        FittingRow{320, 240, 576, 720, "136x240", 0, 0, 92, 92, "1.33333333333333", 45.0 / 64},
        FittingRow{320, 240, 720, 576, "180x240", 0, 0, 70, 70, "1.33333333333333", 0.6}));

// Describes a source, a profile and the expected frame. One value per direction is enough for the
// bands, because the test compares both sides with it.
struct DiscShapeRow {
    std::string name;
    std::string ext, kind, encoder; // the profile's
    int32_t width, height;
    int32_t source_width, source_height;
    double sample_aspect; // the source's pixel shape
    std::string aspect;   // what the frame is shown at
    std::string frame_size;
    int32_t pad_top, pad_left; // bottom and right are the same
    // Any value other than "Auto" counts as chosen by the user and switches off the choice between
    // 4:3 and 16:9 and the bands.
    std::string aspect_ratio = "Auto";
    int32_t crop_left = -1, crop_right = 0; // a crop of the columns when left >= 0
};

void PrintTo(const DiscShapeRow& r, std::ostream* os) {
    *os << r.name;
}

class DiscShapes : public testing::TestWithParam<DiscShapeRow> {};

// DVD, Video CD and DV players show the whole frame at 4:3 or 16:9: the output says
// which, and the bands are worked out in its non-square pixels, so that the picture
// shows at its own shape on them.
TEST_P(DiscShapes, FlagTheFramesShapeAndFitThePictureAsShown) {
    // The row's kind, extension, encoder and frame size together decide whether the output counts
    // as a disc or DV format, so all of them go into the job.
    const auto& row = GetParam();
    TTree job = ready_job();
    job.OutputExt = row.ext;
    job.ProfileKind = row.kind;
    job.VideoEncoder = row.encoder;
    job.Width = row.width;
    job.Height = row.height;
    job.SourceWidth = row.source_width;
    job.SourceHeight = row.source_height;
    job.SourceSampleAspect = row.sample_aspect;
    job.AspectRatio = row.aspect_ratio;
    // The crop narrows the columns and keeps the full height, so a row needs just two edges to
    // change the picture's shape.
    if (row.crop_left >= 0) {
        job.HasCrop = true;
        job.CropLeft = row.crop_left;
        job.CropRight = row.crop_right;
        job.CropTop = 0;
        job.CropBottom = row.source_height;
    }
    const auto out = build(job);
    EXPECT_EQ(out.aspect, row.aspect);
    EXPECT_EQ(out.frame_size, row.frame_size);
    EXPECT_EQ(out.pad_top, row.pad_top);
    EXPECT_EQ(out.pad_bottom, row.pad_top);
    EXPECT_EQ(out.pad_left, row.pad_left);
    EXPECT_EQ(out.pad_right, row.pad_left);
}

// A pixel's shape is the shown shape divided by the stored one: 16:9 over 720:576 is 64:45. The
// 5:3 source needs 576 * 5/3 = 960 square columns, which is 960 * 45/64 = 675 stored ones; bands
// of 22.5 are cut to 22 and the picture gets 676. A crop counts before the shape is chosen: 1120 -
// 160 = 960 columns by 720 rows is 4:3, although the whole source is 16:9. In the H.264 row the
// pixels become square, so 720 * 8/9 = 640 columns remain, with bands of 40.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, DiscShapes,
    testing::Values(
        // DVD sources stay as they were: 4:3 and anamorphic 16:9, whole frame, no bands.
        DiscShapeRow{"NtscDvd4x3", ".vob", "", "mpeg2video", 720, 480, 720, 480, 8.0 / 9, "4:3",
                     "720x480", 0, 0},
        DiscShapeRow{"NtscDvd16x9", ".vob", "", "mpeg2video", 720, 480, 720, 480, 32.0 / 27, "16:9",
                     "720x480", 0, 0},
        DiscShapeRow{"PalDvd16x9IntoNtsc", ".vob", "", "mpeg2video", 720, 480, 720, 576, 64.0 / 45,
                     "16:9", "720x480", 0, 0},
        // Square-pixel sources: HD becomes anamorphic 16:9, 4:3 fills a 4:3 frame.
        DiscShapeRow{"HdIntoPalDvd", ".mpg", "MPG2", "", 720, 576, 1280, 720, 1, "16:9", "720x576",
                     0, 0},
        DiscShapeRow{"VgaIntoPalDvd", ".mpg", "MPG2", "", 720, 576, 640, 480, 1, "4:3", "720x576",
                     0, 0},
        // Wider than 16:9 (2.4:1): bands in the 16:9 frame. 720 / 1.6875 = 426.7 rows.
        DiscShapeRow{"ScopeIntoPalDvd", ".mpg", "MPG2", "", 720, 576, 1920, 800, 1, "16:9",
                     "720x428", 74, 0},
        // 3:2 is nearer 4:3 (bands of 11 % of the height) than 16:9 (16 % of the width);
        // 5:3 nearer 16:9. 720x480 square shows 3:2: 512 rows at 16:15.
        DiscShapeRow{"ThreeByTwoGoes4x3", ".mpg", "MPG2", "", 720, 576, 720, 480, 1, "4:3",
                     "720x512", 32, 0},
        DiscShapeRow{"FiveByThreeGoes16x9", ".mpg", "MPG2", "", 720, 576, 800, 480, 1, "16:9",
                     "676x576", 0, 22},
        // DVD's half frames are 4:3 only: 16:9 is letterboxed, 352 columns at 12:11.
        DiscShapeRow{"HdIntoHalfFrame", ".mpg", "MPG2", "", 352, 288, 1280, 720, 1, "4:3",
                     "352x216", 36, 0},
        // Video CD (MPEG-1 at 352x240 or 352x288) is 4:3.
        DiscShapeRow{"VgaIntoVcd", ".mpg", "mpg1", "", 352, 240, 640, 480, 1, "4:3", "352x240", 0,
                     0},
        // DV: 4:3 at 16:15 (PAL) and 16:9 at 64:45, as FFmpeg's DV tables read them back.
        DiscShapeRow{"Dv4x3ToDv", ".dv", "", "dvvideo", 720, 576, 720, 576, 16.0 / 15, "4:3",
                     "720x576", 0, 0},
        DiscShapeRow{"HdToDv", ".dv", "", "dvvideo", 720, 576, 1280, 720, 1, "16:9", "720x576", 0,
                     0},
        DiscShapeRow{"VgaToDv", ".dv", "", "dvvideo", 720, 576, 640, 480, 1, "4:3", "720x576", 0,
                     0},
        DiscShapeRow{"NtscDvd16x9ToDv", ".dv", "", "dvvideo", 720, 576, 720, 480, 32.0 / 27, "16:9",
                     "720x576", 0, 0},
        // DV named by its container alone, NTSC frame.
        DiscShapeRow{"PalWideToNtscDv", ".dv", "", "", 720, 480, 720, 576, 64.0 / 45, "16:9",
                     "720x480", 0, 0},
        // The crop decides the shape: 960x720 out of 1280x720 is 4:3.
        DiscShapeRow{"CroppedTo4x3", ".mpg", "MPG2", "", 720, 576, 1280, 720, 1, "4:3", "720x576",
                     0, 0, "Auto", 160, 1120},
        // Nothing known of the source: 4:3, the whole frame.
        DiscShapeRow{"UnknownSource", ".vob", "", "mpeg2video", 720, 480, 0, 0, 1, "4:3", "720x480",
                     -1, -1},
        // An aspect the user chose is kept, without bands.
        DiscShapeRow{"ChosenAspect", ".mpg", "MPG2", "", 720, 576, 640, 480, 1, "16:9", "720x576",
                     -1, -1, "16:9"},
        // Square-pixel outputs stay square, at DVD size too.
        DiscShapeRow{"Mpeg2AtVgaIsSquare", ".mpg", "", "mpeg2video", 640, 480, 1280, 720, 1,
                     "1.33333333333333", "640x360", 60, 0},
        DiscShapeRow{"H264At720x480IsSquare", ".mp4", "", "x264", 720, 480, 720, 480, 8.0 / 9,
                     "1.5", "640x480", 0, 40},
        DiscShapeRow{"Mpeg1AtDvdSizeIsSquare", ".mpg", "mpg1", "", 720, 480, 640, 480, 1, "1.5",
                     "640x480", 0, 40}),
    [](const testing::TestParamInfo<DiscShapeRow>& row) { return row.param.name; });

// One text such as "High 4.1" is split at the blank into the profile, in lower case, and the
// level. An empty text leaves both unset, and with the mpeg4 encoder the setting is ignored
// although the job still carries it.
TEST(OptionBuilder, TheDevicesH264ProfileAndLevelGoWithTheH264EncoderOnly) {
    struct Row {
        std::string encoder;
        std::string profile_level;
        std::string profile, level;
    };
    for (const Row& row :
         {Row{"x264", "Baseline 3.0", "baseline", "3.0"}, Row{"x264", "High 4.1", "high", "4.1"},
          Row{"x264", "", "", ""}, Row{"mpeg4", "Main 3.1", "", ""}}) {
        TTree job = ready_job();
        job.VideoEncoder = row.encoder;
        job.H264ProfileLevel = row.profile_level;
        const auto out = build(job);
        // The messages carry encoder and setting, because rows in a plain loop have no test names
        // of their own to identify them.
        EXPECT_EQ(out.video_profile, row.profile) << row.encoder << " " << row.profile_level;
        EXPECT_EQ(out.video_level, row.level) << row.encoder << " " << row.profile_level;
    }
}

// Asking for all tracks is not enough: the container must be one that takes them, the profile must
// not be a device's, and the job must not be a merge.
TEST(OptionBuilder, EveryTrackOnlyWhereTheOutputHoldsSeveral) {
    struct Row {
        const char* name;
        // Three of these can mark an .mp4 as a device's: a Sony profile name, the kind "PS3 " or a
        // set H.264 profile level. Each has a row in which the other two are absent.
        std::string ext, profile_name, kind, profile_level;
        bool merge;
        SoundTrackChoice choice;
        bool all;
    };
    const auto all = SoundTrackChoice::All;
    for (const Row& row : {
             Row{"Matroska", ".mkv", "MKV", "", "", false, all, true},
             Row{"Mp4 upper case", ".MP4", "MP4", "", "", false, all, true},
             Row{"QuickTime", ".mov", "MOV", "", "", false, all, true},
             Row{"WebM", ".webm", "WebM", "", "", false, all, true},
             Row{"Transport stream", ".ts", "TS", "", "", false, all, true},
             Row{"Matroska asked for the default", ".mkv", "MKV", "", "", false,
                 SoundTrackChoice::Default, false},
             Row{"Avi holds one", ".avi", "AVI", "", "", false, all, false},
             Row{"M4v is a device's", ".m4v", "iTunes", "", "", false, all, false},
             Row{"A phone's MP4", ".mp4", "iPhone (H.264)", "", "Main 3.1", false, all, false},
             Row{"Sony's MP4", ".mp4", "PSP H.264 Video", "", "", false, all, false},
             Row{"PS3 kind", ".mp4", "My console", "PS3 ", "", false, all, false},
             Row{"A merge joins one track", ".mkv", "MKV", "", "", true, all, false},
         }) {
        // A fresh job per row, since settings such as the merge flag would otherwise carry over to
        // the next one.
        TTree job = ready_job();
        job.OutputExt = row.ext;
        job.ProfileName = row.profile_name;
        job.ProfileKind = row.kind;
        job.H264ProfileLevel = row.profile_level;
        job.IsMerge = row.merge;
        job.SoundTracks = row.choice;
        EXPECT_EQ(build(job).all_audio_tracks, row.all) << row.name;
    }
}

// An aspect chosen by the user is passed on as the text it was, fraction or decimal. The picture
// then fills the whole 320x240 frame and the bands stay unset, where automatic fitting of 640x360
// would give 320x180 with bands of 30.
TEST(OptionBuilder, AnExplicitAspectScalesWithoutBands) {
    for (const std::string aspect : {"4:3", "1.7778"}) {
        TTree job = ready_job();
        job.SourceWidth = 640;
        job.SourceHeight = 360;
        job.AspectRatio = aspect;
        const auto out = build(job);
        EXPECT_EQ(out.aspect, aspect);
        EXPECT_EQ(out.frame_size, "320x240");
        EXPECT_EQ(out.pad_top, -1);
        EXPECT_EQ(out.pad_left, -1);
    }
    // The counterpart, with the same 640x360 source: "Auto" is not an explicit aspect, so the
    // height comes down to 180 again.
    TTree job = ready_job();
    job.SourceHeight = 360;
    job.AspectRatio = "Auto";
    EXPECT_EQ(build(job).frame_size, "320x180") << "Auto fits like an empty aspect";
}

// The job still has HasVideo and a 640x480 source, so it is the empty frame of the profile that
// switches the picture off. Frame size, aspect and bands must stay unset, as there is nothing to
// work them out from.
TEST(OptionBuilder, AnAudioProfileDisablesVideo) {
    TTree job = ready_job();
    job.OutputExt = ".mp3";
    job.Width = 0;
    job.Height = 0;
    const auto out = build(job);
    EXPECT_TRUE(out.video_disabled);
    EXPECT_TRUE(out.frame_size.empty());
    EXPECT_TRUE(out.aspect.empty());
    EXPECT_EQ(out.pad_top, -1);
}

// The edges are positions in the source, right and bottom included in the same way as left and
// top, not amounts to cut.
struct CropRow {
    int32_t left, right, top, bottom; // source pixels
    std::string lines;
    std::string frame_size;
    int32_t pad_left;
    int32_t pad_top;
};

void PrintTo(const CropRow& r, std::ostream* os) {
    *os << "left " << r.left << " right " << r.right << " top " << r.top << " bottom " << r.bottom;
}

class Crop : public testing::TestWithParam<CropRow> {};

// Cropping has two effects that must agree: the lines telling the engine what to cut, and the
// fitting, which has to use the cropped size instead of the 640x480 source.
TEST_P(Crop, WritesTheLinesAndFitsTheCroppedPicture) {
    const auto& row = GetParam();
    TTree job = ready_job(); // 640x480 into 320x240
    job.HasCrop = true;
    job.CropLeft = row.left;
    job.CropRight = row.right;
    job.CropTop = row.top;
    job.CropBottom = row.bottom;
    const auto out = build(job);
    EXPECT_EQ(out.extended_options, row.lines);
    EXPECT_EQ(out.frame_size, row.frame_size);
    EXPECT_EQ(out.pad_left, row.pad_left);
    EXPECT_EQ(out.pad_top, row.pad_top);
}

// In the first row the exact bands would be (320 - 310) / 2 = 5; made even they are 4, and the
// picture gets 320 - 8 = 312 columns. In the second, a bottom edge of 420 cuts 480 - 420 = 60
// rows. The empty rectangle still writes its lines, with cropright = 640 - 100 = 540, but falls
// back to the whole frame without bands.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, Crop,
    testing::Values(
        // 620x480 no longer fills 4:3: fw = 310, bands of 4 left and right.
        CropRow{10, 630, 0, 480, "croptop=0\r\ncropbottom=0\r\ncropleft=10\r\ncropright=10\r\n",
                "312x240", 4, 0},
        // 640x360 out of 640x480: bands top and bottom.
        CropRow{0, 640, 60, 420, "croptop=60\r\ncropbottom=60\r\ncropleft=0\r\ncropright=0\r\n",
                "320x180", 0, 30},
        // An empty rectangle must not divide by zero.
        CropRow{100, 100, 0, 480, "croptop=0\r\ncropbottom=0\r\ncropleft=100\r\ncropright=540\r\n",
                "320x240", -1, -1}));

// HasCrop alone decides. Edges that remain in the job after the crop is switched off must not
// reach the engine.
TEST(OptionBuilder, WithoutCropThereAreNoExtendedOptions) {
    TTree job = ready_job();
    job.CropLeft = 10; // left over from the editor, but switched off
    EXPECT_TRUE(build(job).extended_options.empty());
}

// Holds the paths that count as taken and the name the builder must then choose.
struct FreeNameRow {
    std::set<std::string> existing;
    std::string expected;
};

void PrintTo(const FreeNameRow& r, std::ostream* os) {
    *os << r.existing.size() << " taken";
}

class FreeName : public testing::TestWithParam<FreeNameRow> {};

// Calls the builder directly instead of through build(), because the row supplies its own answer
// to whether a file exists.
TEST_P(FreeName, TakesTheFirstUnusedName) {
    const auto& existing = GetParam().existing;
    TTree job = ready_job();
    const auto out = build_output_options(
        job, settings(), [&](const std::string& path) { return existing.count(path) > 0; });
    // Must be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->file_name, GetParam().expected);
}

// The search tries the plain suffix, then new_1, new_2 and so on, and stops at the first gap: with
// just new_1 taken, the plain name is still used. The whole path is compared, so a file with the
// same base but the extension .mp4 does not block the .avi.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, FreeName,
    testing::Values(FreeNameRow{{}, "/out/movie_(new).avi"},
                    FreeNameRow{{"/out/movie_(new).avi"}, "/out/movie_(new_1).avi"},
                    FreeNameRow{{"/out/movie_(new).avi", "/out/movie_(new_1).avi"},
                                "/out/movie_(new_2).avi"},
                    FreeNameRow{{"/out/movie_(new_1).avi"}, "/out/movie_(new).avi"},
                    FreeNameRow{{"/out/movie_(new).mp4"}, "/out/movie_(new).avi"}));

// Uses the real check for files, so a name counts as taken as soon as a file is written. The
// folder is passed with its slash, because it goes in front of the name as it is.
TEST(OptionBuilder, FreeNameLooksAtTheRealDisk) {
    test::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(free_output_name(folder, "clip", ".mp4", file_exists_on_disk),
              folder + "clip_(new).mp4");
    test::write_file(dir / "clip_(new).mp4", "x");
    EXPECT_EQ(free_output_name(folder, "clip", ".mp4", file_exists_on_disk),
              folder + "clip_(new_1).mp4");
}

// is_merge decides which folder applies; with it set, output_dir and output_base must have no
// influence on the name.
struct OutputFolderRow {
    std::string output_dir;
    std::string output_base;
    bool is_merge;
    std::string expected;
};

void PrintTo(const OutputFolderRow& r, std::ostream* os) {
    *os << r.expected;
}

class OutputFolder : public testing::TestWithParam<OutputFolderRow> {};

// The name is made of folder, base without path and extension, suffix, and the profile's
// extension. A folder given with or without a closing slash must lead to the same file.
TEST_P(OutputFolder, JoinsFolderBaseAndSuffix) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.OutputExt = ".mp4";
    job.VideoEncoder = "x264";
    job.OutputBase = row.output_base;
    job.IsMerge = row.is_merge;
    BuilderSettings s = settings();
    s.output_dir = row.output_dir;
    EXPECT_EQ(build(job, s).file_name, row.expected);
}

// Just the last extension is removed, so "my.holiday.mov" keeps "my.holiday". A dot at the start
// is not an extension, otherwise ".hidden" would leave an empty base, and a base without a dot
// stays whole.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, OutputFolder,
    testing::Values(
        OutputFolderRow{"/home/u/Output", "/v/clip.avi", false, "/home/u/Output/clip_(new).mp4"},
        OutputFolderRow{"/home/u/Output/", "/v/clip.avi", false, "/home/u/Output/clip_(new).mp4"},
        OutputFolderRow{"/o", "/v/my.holiday.mov", false, "/o/my.holiday_(new).mp4"},
        OutputFolderRow{"/o", "Merged Item 1", false, "/o/Merged Item 1_(new).mp4"},
        OutputFolderRow{"/o", "/v/.hidden", false, "/o/.hidden_(new).mp4"},
        // Merge parts go beside the program, whatever the output folder.
        OutputFolderRow{"/o", "Merged Item 1", true, "/opt/movara/Merge/Merge_Temp_(new).mp4"}));

// Without the added slash the folder's name and the file's would run together as
// "MergeMerge_Temp_(new).avi", one level too high.
TEST(OptionBuilder, MergePartsFolderGetsItsSlash) {
    TTree job = ready_job();
    job.IsMerge = true;
    BuilderSettings s = settings();
    s.merge_dir = "/opt/movara/Merge";
    EXPECT_EQ(build(job, s).file_name, "/opt/movara/Merge/Merge_Temp_(new).avi");
}

// The start belongs in exactly one of the two places; the other column is kNoTime.
struct ClipRow {
    ClipMode mode;
    int64_t input_start;
    int64_t output_start;
};

void PrintTo(const ClipRow& r, std::ostream* os) {
    *os << (r.mode == ClipMode::Speed ? "Speed" : "Accuracy");
}

class ClipModes : public testing::TestWithParam<ClipRow> {};

// Speed puts the start on the input, where the engine can jump to it; Accuracy puts it on the
// output, where everything before it is decoded and dropped. Set in both places, the start would
// be skipped twice. The length is the same in both modes: 25000000 - 10000000 = 15000000
// microseconds.
TEST_P(ClipModes, PlaceTheStartAndKeepTheLength) {
    TTree job = ready_job();
    job.HasClip = true;
    job.ClipStart = 10000000;
    job.ClipEnd = 25000000;
    BuilderSettings s = settings();
    s.clip_mode = GetParam().mode;
    const auto in = build_input_options(job, s);
    const auto out = build(job, s);
    EXPECT_EQ(in.start_offset_us, GetParam().input_start);
    EXPECT_EQ(out.start_offset_us, GetParam().output_start);
    EXPECT_EQ(out.recording_time_us, 15000000);
}

INSTANTIATE_TEST_SUITE_P(OptionBuilder, ClipModes,
                         testing::Values(ClipRow{ClipMode::Speed, 10000000, kNoTime},
                                         ClipRow{ClipMode::Accuracy, kNoTime, 10000000}));

// HasClip is false in ready_job, so the times left in the job must have no effect on input or
// output, whichever mode is set.
TEST(OptionBuilder, AClipSwitchedOffIsIgnored) {
    TTree job = ready_job();
    job.ClipStart = 10000000;
    job.ClipEnd = 25000000;
    for (ClipMode mode : {ClipMode::Speed, ClipMode::Accuracy}) {
        BuilderSettings s = settings();
        s.clip_mode = mode;
        EXPECT_EQ(build_input_options(job, s).start_offset_us, kNoTime);
        const auto out = build(job, s);
        EXPECT_EQ(out.start_offset_us, kNoTime);
        EXPECT_EQ(out.recording_time_us, kNoTime);
    }
}

// Pairs a source path with the input options expected for it, empty when the source is not a sound
// file.
struct InputRow {
    std::string source;
    std::string extended_options;
};

void PrintTo(const InputRow& r, std::ostream* os) {
    *os << r.source;
}

class InputOptionsFor : public testing::TestWithParam<InputRow> {};

// Sound files often carry a cover picture that would otherwise be taken for a video stream; vn=1
// tells the engine to leave it out. HasVideo is true in each row, so the decision comes from the
// file's extension alone.
TEST_P(InputOptionsFor, IgnoresPicturesOfSoundFiles) {
    TTree job = ready_job();
    job.SourceFile = GetParam().source;
    const auto in = build_input_options(job, settings());
    EXPECT_EQ(in.file_name, GetParam().source);
    EXPECT_TRUE(in.format.empty());
    EXPECT_EQ(in.extended_options, GetParam().extended_options);
    EXPECT_EQ(in.start_offset_us, kNoTime);
}

// The comparison ignores case, as SONG.FLAC shows. The extension is looked for in the last part of
// the path: "/m/sound.mp3/movie" is a file without one inside a folder that happens to have a dot.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, InputOptionsFor,
    testing::Values(InputRow{"/m/song.mp3", "vn=1"}, InputRow{"/m/SONG.FLAC", "vn=1"},
                    InputRow{"/m/a.aiff", "vn=1"}, InputRow{"/m/a.wma", "vn=1"},
                    InputRow{"/m/movie.mp4", ""}, InputRow{"/m/movie.mkv", ""},
                    InputRow{"/m/noextension", ""}, InputRow{"/m/sound.mp3/movie", ""}));

// The first three fields are the input, the last two the expected options.
struct PhaseRow {
    bool join_phase;
    bool has_effect;
    std::string aspect_ratio;
    bool frame_hook;
    std::string aspect;
};

void PrintTo(const PhaseRow& r, std::ostream* os) {
    *os << (r.join_phase ? "join" : "convert") << (r.has_effect ? " with effect" : "");
}

class HookAndAspect : public testing::TestWithParam<PhaseRow> {};

// Effects and the user's aspect belong to the conversion. In the join phase the parts already
// contain the effect, so the hook must be off, and the aspect is worked out from the frame instead
// of taken from the job.
TEST_P(HookAndAspect, DependOnThePhase) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.Width = 640;
    job.Height = 360;
    job.HasEffect = row.has_effect;
    job.AspectRatio = row.aspect_ratio;
    BuilderSettings s = settings();
    s.join_phase = row.join_phase;
    // Set in both phases to show that the join option follows this setting and not join_phase.
    s.join = true;
    const auto out = build(job, s);
    EXPECT_EQ(out.frame_hook, row.frame_hook);
    EXPECT_EQ(out.aspect, row.aspect);
    EXPECT_TRUE(out.join);
}

// In the join, 640 / 360 gives 1.77777777777778 both for a job that asks for "1" and for one that
// asks for nothing.
INSTANTIATE_TEST_SUITE_P(OptionBuilder, HookAndAspect,
                         testing::Values(PhaseRow{false, true, "4:3", true, "4:3"},
                                         PhaseRow{false, false, "4:3", false, "4:3"},
                                         PhaseRow{true, true, "1", false, "1.77777777777778"},
                                         PhaseRow{true, false, "", false, "1.77777777777778"}));

// A sound-only job has a frame of 0x0, so there is no aspect to work out and no division by its
// height. The job's own text is passed on instead.
TEST(OptionBuilder, JoinPhaseOfAnAudioJobLeavesTheAspect) {
    TTree job = ready_job();
    job.Width = 0;
    job.Height = 0;
    job.AspectRatio = "1";
    BuilderSettings s = settings();
    s.join_phase = true;
    EXPECT_EQ(build(job, s).aspect, "1");
}

// What the job's two subtitle settings make of the output: the tracks kept only when
// asked (0 and the -1 of older user profiles keep none, as ever), never in a merge
// or its join, and a drawn track only where there is a picture to draw it in.
struct SubtitleRow {
    std::string name;
    // The burn value numbers the track to draw from 1; with 0 or less nothing is drawn.
    int32_t subtitles, burn;
    bool merge, join_phase, audio_only;
    bool disabled;
    int32_t burnt;
};

void PrintTo(const SubtitleRow& r, std::ostream* os) {
    *os << r.name;
}

class SubtitleSettings : public testing::TestWithParam<SubtitleRow> {};

// Keeping and drawing are independent settings, so each row checks both results. The merge flag
// belongs to the job, while the join phase comes from the builder's settings.
TEST_P(SubtitleSettings, KeepOrDrawTheTracksAsTheJobSays) {
    const auto& row = GetParam();
    TTree job = ready_job();
    job.Subtitles = row.subtitles;
    job.BurnSubtitles = row.burn;
    job.IsMerge = row.merge;
    if (row.audio_only) {
        job.Width = job.Height = 0;
    }
    BuilderSettings s = settings();
    s.join_phase = row.join_phase;
    const auto out = build(job, s);
    EXPECT_EQ(out.subtitles_disabled, row.disabled);
    EXPECT_EQ(out.burn_subtitles, row.burnt);
}

// The rows for merges differ on purpose: a part drops its tracks but still draws track 1 into the
// picture, and the join then neither keeps nor draws, or the text would appear twice. A sound-only
// job can keep its tracks but has no picture to draw in, so its burn value becomes 0. The -1 of an
// older profile gives the same result as None.
INSTANTIATE_TEST_SUITE_P(
    OptionBuilder, SubtitleSettings,
    testing::Values(SubtitleRow{"None", kSubtitlesNone, 0, false, false, false, true, 0},
                    SubtitleRow{"OlderUserProfile", -1, -1, false, false, false, true, 0},
                    SubtitleRow{"Keep", kSubtitlesKeep, 0, false, false, false, false, 0},
                    SubtitleRow{"KeepAndDraw", kSubtitlesKeep, 2, false, false, false, false, 2},
                    SubtitleRow{"Draw", kSubtitlesNone, 1, false, false, false, true, 1},
                    SubtitleRow{"MergeParts", kSubtitlesKeep, 1, true, false, false, true, 1},
                    SubtitleRow{"Join", kSubtitlesKeep, 1, false, true, false, true, 0},
                    SubtitleRow{"AudioOnly", kSubtitlesKeep, 1, false, false, true, false, 0}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara
