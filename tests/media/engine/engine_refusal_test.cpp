// What the queue refuses before a run, and why.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace movara::media {
namespace {

struct OutputRefusal {
    std::string name;
    std::string file;
    std::function<void(OutputOptions&)> change;
    std::string want_error;
};

void PrintTo(const OutputRefusal& c, std::ostream* os) {
    *os << c.name;
}

class EngineOutputRefusal : public ::testing::TestWithParam<OutputRefusal> {};

TEST_P(EngineOutputRefusal, SetOutputFileSaysWhy) {
    const OutputRefusal& c = GetParam();
    test::TempDir dir;
    auto engine = test::make_engine();
    int task = engine->AddTask(test::fixture("clip_640x360.mp4").string(), {});
    ASSERT_EQ(task, 0);
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    c.change(out);
    std::string path = c.file.empty() ? std::string() : (dir / c.file).string();
    EXPECT_FALSE(engine->SetOutputFile(task, path, out));
    EXPECT_EQ(engine->last_error(), c.want_error);
    EXPECT_FALSE(engine->output_options(task).has_value());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a refused output made a file";
}

INSTANTIATE_TEST_SUITE_P(
    Refused, EngineOutputRefusal,
    ::testing::Values(
        OutputRefusal{"UnknownFormatByName", "a.avi", [](auto& o) { o.format = "nosuchformat"; },
                      "Unknown format"},
        OutputRefusal{"UnknownExtension", "a.nosuchext", [](auto&) {}, "Unknown format"},
        OutputRefusal{"UnknownVideoEncoder", "a.avi", [](auto& o) { o.video_codec = "divx5"; },
                      "Unknown encoder 'divx5'"},
        OutputRefusal{"AudioEncoderAsVideo", "a.avi", [](auto& o) { o.video_codec = "libmp3lame"; },
                      "Unknown encoder 'libmp3lame'"},
        OutputRefusal{"UnknownAudioEncoder", "a.avi", [](auto& o) { o.audio_codec = "faac2"; },
                      "Unknown encoder 'faac2'"},
        OutputRefusal{"FrameSizeText", "a.avi", [](auto& o) { o.frame_size = "big"; },
                      "Incorrect frame size"},
        OutputRefusal{"FrameSizeZero", "a.avi", [](auto& o) { o.frame_size = "0x240"; },
                      "Incorrect frame size"},
        OutputRefusal{"FrameSizeNegative", "a.avi", [](auto& o) { o.frame_size = "320x-240"; },
                      "Incorrect frame size"},
        OutputRefusal{"AspectText", "a.avi", [](auto& o) { o.aspect = "wide"; },
                      "Incorrect aspect ratio specification."},
        OutputRefusal{"AspectZeroDenominator", "a.avi", [](auto& o) { o.aspect = "4:0"; },
                      "Incorrect aspect ratio specification."},
        OutputRefusal{"AspectNegative", "a.avi", [](auto& o) { o.aspect = "-1.5"; },
                      "Incorrect aspect ratio specification."},
        OutputRefusal{"AspectTrailingText", "a.avi", [](auto& o) { o.aspect = "1.5x"; },
                      "Incorrect aspect ratio specification."},
        OutputRefusal{"CodecTheFormatCannotHold", "a_rv10.rm",
                      [](auto& o) {
                          o.video_codec = "rv10";
                          o.audio_codec = "mp2";
                      },
                      "Format 'rm' cannot hold 'mp2'"},
        OutputRefusal{"FrameRate", "a.avi", [](auto& o) { o.frame_rate = "fast"; },
                      "Incorrect frame rate 'fast'"},
        OutputRefusal{"VideoTagTooLong", "a.avi", [](auto& o) { o.video_tag = "DIVX5"; },
                      "Incorrect video tag 'DIVX5'"},
        OutputRefusal{"PresetOfAnotherEncoder", "a.avi",
                      [](auto& o) { o.video_preset = "libx264-default"; },
                      "Unknown preset 'libx264-default' for encoder 'mpeg4'"},
        OutputRefusal{"UnknownX264Preset", "a.mp4",
                      [](auto& o) {
                          o.video_codec = "libx264";
                          o.video_preset = "libx264-turbo";
                      },
                      "Unknown preset 'libx264-turbo' for encoder 'libx264'"},
        OutputRefusal{"X265PresetOnX264", "a.mp4",
                      [](auto& o) {
                          o.video_codec = "libx264";
                          o.video_preset = "libx265-default";
                      },
                      "Unknown preset 'libx265-default' for encoder 'libx264'"},
        OutputRefusal{"UnknownX265Preset", "a.mkv",
                      [](auto& o) {
                          o.video_codec = "libx265";
                          o.video_preset = "libx265-turbo";
                      },
                      "Unknown preset 'libx265-turbo' for encoder 'libx265'"},
        OutputRefusal{"SvtAv1PresetOutOfRange", "a.webm",
                      [](auto& o) {
                          o.video_codec = "libsvtav1";
                          o.audio_codec = "libopus";
                          o.video_preset = "libsvtav1-14";
                      },
                      "Unknown preset 'libsvtav1-14' for encoder 'libsvtav1'"},
        OutputRefusal{"WebmCannotHoldH264", "a.webm",
                      [](auto& o) {
                          o.video_codec = "libx264";
                          o.audio_codec = "libopus";
                      },
                      "Format 'webm' cannot hold 'libx264'"},
        OutputRefusal{"CropNotANumber", "a.avi",
                      [](auto& o) { o.extended_options = "croptop=ten"; },
                      "Incorrect crop size 'ten' for croptop"},
        OutputRefusal{"CropNegative", "a.avi",
                      [](auto& o) { o.extended_options = "cropleft=2\r\ncropright=-2"; },
                      "Incorrect crop size '-2' for cropright"},
        OutputRefusal{"UnknownOptionLine", "a.avi",
                      [](auto& o) { o.extended_options = "frobnicate=1"; },
                      "Unrecognized option 'frobnicate'"},
        OutputRefusal{"OptionLineWithoutValue", "a.avi",
                      [](auto& o) { o.extended_options = "croptop"; },
                      "Incorrect option line 'croptop'"},
        OutputRefusal{"NoFileName", "", [](auto&) {}, "No output file name"},
        OutputRefusal{"NoRecordingTime", "a.avi", [](auto& o) { o.recording_time_us = 0; },
                      "Incorrect recording time"}),
    [](const auto& row) { return row.param.name; });

TEST(EngineQueue, AcceptedOptionsComeBackWithTheFileName) {
    test::TempDir dir;
    auto engine = test::make_engine();
    EXPECT_EQ(engine->AddTask(test::fixture("clip_640x360.mp4").string(), {}), 0);
    EXPECT_EQ(engine->AddTask(test::fixture("tone.mp3").string(), {}), 1);
    EXPECT_EQ(engine->task_count(), 2);
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.aspect = "4:3";
    out.extended_options = "CropTop = 8 <CRLF> cropbottom=8\r\nbf=2";
    out.tag = 42;
    ASSERT_TRUE(engine->SetOutputFile(1, (dir / "b.avi").string(), out)) << engine->last_error();
    auto back = engine->output_options(1);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->file_name, (dir / "b.avi").string());
    EXPECT_EQ(back->tag, 42);
    EXPECT_FALSE(engine->output_options(0).has_value());
    EXPECT_FALSE(engine->output_options(2).has_value());

    // A second output replaces the first on a task without join...
    out.tag = 43;
    ASSERT_TRUE(engine->SetOutputFile(1, (dir / "c.avi").string(), out));
    EXPECT_EQ(engine->output_options(1)->tag, 43);
    // ...but a joined task takes one output only.
    out.join = true;
    EXPECT_FALSE(engine->SetOutputFile(1, (dir / "d.avi").string(), out));
    EXPECT_EQ(engine->last_error(), "Cannot join more than one output file.");
    ASSERT_TRUE(engine->SetOutputFile(0, (dir / "a.avi").string(), out));
    out.join = false;
    EXPECT_FALSE(engine->SetOutputFile(0, (dir / "e.avi").string(), out));
    EXPECT_EQ(engine->last_error(), "Cannot join more than one output file.");

    // Removing moves the later tasks up.
    EXPECT_TRUE(engine->RemoveTask(0));
    EXPECT_EQ(engine->task_count(), 1);
    EXPECT_EQ(engine->output_options(0)->tag, 43);
    EXPECT_FALSE(engine->RemoveTask(1));
    EXPECT_FALSE(engine->SetOutputFile(5, (dir / "f.avi").string(), out));
    EXPECT_FALSE(engine->AddInputFile(-1, test::fixture("tone.mp3").string(), {}));
    EXPECT_TRUE(engine->ClearTasks());
    EXPECT_EQ(engine->task_count(), 0);
    EXPECT_FALSE(engine->StartTask());
}

struct InputRefusal {
    std::string name;
    std::string file;
    InputOptions options;
    std::string want_error;
};

void PrintTo(const InputRefusal& c, std::ostream* os) {
    *os << c.name;
}

class EngineInputRefusal : public ::testing::TestWithParam<InputRefusal> {};

TEST_P(EngineInputRefusal, AddTaskSaysWhy) {
    const InputRefusal& c = GetParam();
    auto engine = test::make_engine();
    EXPECT_LT(engine->AddTask(c.file, c.options), 0);
    EXPECT_EQ(engine->last_error(), c.want_error);
    EXPECT_EQ(engine->task_count(), 0);
}

InputOptions forced(const std::string& format) {
    InputOptions in;
    in.format = format;
    return in;
}

InputOptions lines(const std::string& text) {
    InputOptions in;
    in.extended_options = text;
    return in;
}

INSTANTIATE_TEST_SUITE_P(Refused, EngineInputRefusal,
                         ::testing::Values(InputRefusal{"NoFileName", "", {}, "No input file name"},
                                           InputRefusal{"UnknownForcedFormat", "a.mp4",
                                                        forced("nosuchdemuxer"),
                                                        "Unknown input format 'nosuchdemuxer'"},
                                           InputRefusal{"OptionLineWithoutName", "a.mp4",
                                                        lines("=1"), "Incorrect option line '=1'"}),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara::media
