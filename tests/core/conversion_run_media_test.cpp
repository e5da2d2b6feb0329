// Real runs: worker processes (WorkerEngine, one task at a time as the window runs it)
// convert generated clips while the run handles the notifications the way the window
// does, drained on this thread.

#include "conversion/conversion_run.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "conversion/engine_events.h"
#include "conversion/worker_engine.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "editing/clip_editor_model.h"
#include "editing/crop_editor_model.h"
#include "jobs/job_tree.h"
#include "media/engine.h"
#include "media/frame_reader.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace movara {
namespace {

namespace fs = std::filesystem;

// Passes the engine's notifications on to the run's queue, and pauses the engine on
// the worker thread at the first progress of one task: the test then acts on that
// task while it is certainly still under way, however slow this machine is.
class PausingListener : public media::EngineListener {
public:
    PausingListener(EngineEvents& events, int task) : events_(events), task_(task) {}
    media::Engine* engine = nullptr;

    void progress(int task_index, int64_t current_us, int64_t total_us) override {
        if (task_index == task_ && !paused_ && engine != nullptr) {
            paused_ = true;
            engine->pause();
        }
        events_.progress(task_index, current_us, total_us);
    }
    void preview(int task_index, const media::RgbPicture& picture) override {
        events_.preview(task_index, picture);
    }
    void end(const media::TTerminateInfo& info) override { events_.end(info); }

private:
    EngineEvents& events_;
    int task_;
    bool paused_ = false; // worker thread only
};

class RealRunTest : public ::testing::Test {
protected:
    RealRunTest() {
        fs::create_directories(dir / "data");
        fs::copy_file(test::program_dir() / "data" / "oldfilm.dat", dir / "data" / "oldfilm.dat");
        state.paths = AppPaths::for_program_dir(dir.path().string());
        state.profiles.ProfileTable = test::small_profile_table();
        state.run.OutputDir = (dir / "Output").string();
        prefs = std::make_unique<Preferences>(state.paths);
        EXPECT_TRUE(library.load((test::program_dir() / "LibAV").string())) << library.error();
        prober = library.api().create_prober();
        // As the window runs it: each task in a worker process, the effects with it.
        auto workers = make_worker_engine(library.api(), test::program_dir().string() + "/");
        workers->set_effects_source([this](int task) { return run->WorkerEffectsOf(task); });
        engine = std::move(workers);
        engine->set_listener(&events);
        run = std::make_unique<ConversionRun>(state.run, state.paths, tree, *engine, *prober,
                                              *prefs, port);
        port.on_close_progress = [this] { close(); };
    }
    ~RealRunTest() override {
        engine.reset(); // stops the worker before the listener goes
    }

    JobNode* job(const std::string& fixture) {
        return test::add_clip_job(state, tree, *prober, test::fixture(fixture).string());
    }

    void close() {
        if (run->CloseQuery()) {
            closed = true;
            run->Closed();
            run->AfterWindowClosed();
        }
    }

    // Pumps the notifications until the run has finished or the window has closed.
    void pump(const std::function<void()>& each = {}) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (port.after_done_calls.empty() && !closed) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the run never ended";
            events.wait(100);
            events.drain([this](EngineEvent& e) {
                run->Handle(e, [this](const media::RgbPicture& picture) {
                    EXPECT_FALSE(picture.empty());
                    ++pictures;
                    events.preview_drawn();
                });
            });
            if (each) {
                each();
            }
        }
    }

    void ConvertAClipOfOneSecond(bool accuracy);

    std::string state_of(int row) const { return std::string(tree.root(row)->record.StateText()); }

    test::TempDir dir;
    AppState state;
    JobTree tree;
    test::RecordingPort port;
    std::unique_ptr<Preferences> prefs;
    MediaLibrary library;
    EngineEvents events;
    std::unique_ptr<media::Prober> prober;
    std::unique_ptr<media::Engine> engine;
    std::unique_ptr<ConversionRun> run;
    bool closed = false;
    int pictures = 0;
};

TEST_F(RealRunTest, ThreeJobsAllDone) {
    job("clip_640x360.mp4");
    job("clip_ntsc.avi");
    job("clip_640x360.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    std::vector<int> overall;
    pump([&] { overall.push_back(run->view().Main_Gauge); });

    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(state_of(row), "Done") << row;
    }
    EXPECT_TRUE(port.warnings.empty());
    EXPECT_EQ(port.sounds.size(), 3u);
    EXPECT_EQ(run->view().Button_SP(), "Finish");
    EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end())) << "the total never goes back";
    EXPECT_GT(pictures, 0);
    const std::string out = (dir / "Output").string() + "/";
    for (const char* name :
         {"clip_640x360_(new).mp4", "clip_ntsc_(new).mp4", "clip_640x360_(new_1).mp4"}) {
        EXPECT_GT(fs::file_size(out + name), 1000u) << name;
    }
}

TEST_F(RealRunTest, AnOutputTheEngineRefusesStartsNothing) {
    job("clip_640x360.mp4");
    job("clip_ntsc.avi")->record.VideoEncoder = "no-such-encoder";
    EXPECT_EQ(run->Start(), StartOutcome::QueueRefused);
    EXPECT_EQ(port.warnings, std::vector<std::string>{kQueueErrorMessage});
    EXPECT_EQ(engine->task_count(), 1) << "the task before the refusal stays queued";
    EXPECT_FALSE(engine->working());
    EXPECT_EQ(state_of(0), "Ready");
    EXPECT_EQ(state_of(1), "Ready");
}

TEST_F(RealRunTest, AFailingTaskIsReportedAndTheRunGoesOn) {
    test::write_file(dir / "broken.mp4", std::string(4096, '\x5a'));
    job("clip_640x360.mp4");
    // A file that went bad after it was added: the job keeps the facts it was given.
    SourceFacts facts;
    facts.path = (dir / "broken.mp4").string();
    facts.duration_us = 2000000;
    facts.has_audio = facts.has_video = true;
    facts.width = 640;
    facts.height = 360;
    test::add_job(state, tree, facts);
    job("clip_ntsc.avi");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    pump();
    EXPECT_EQ(port.warnings, std::vector<std::string>{kTaskFailedMessage});
    EXPECT_EQ(state_of(0), "Done");
    EXPECT_NE(state_of(1), "Done");
    EXPECT_EQ(state_of(2), "Done");
    close();
    EXPECT_EQ(state_of(1), "Ready");
}

// The converter of the first file crashes (the test build's worker aborts at its
// fifth picture): that job fails as a failed task does, its half file is gone, and the
// run goes on and finishes with the second.
TEST_F(RealRunTest, AConverterThatCrashesFailsOnlyItsJob) {
    const std::string crashing = test::fixture("clip_4s.mp4").string();
    ::setenv("MOVARA_WORKER_ABORT_AT_PICTURE", "5", 1);
    ::setenv("MOVARA_WORKER_ABORT_INPUT", crashing.c_str(), 1);
    job("clip_4s.mp4");
    job("clip_640x360.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    pump();
    ::unsetenv("MOVARA_WORKER_ABORT_AT_PICTURE");
    ::unsetenv("MOVARA_WORKER_ABORT_INPUT");

    EXPECT_EQ(port.warnings, std::vector<std::string>{kTaskFailedMessage});
    EXPECT_NE(state_of(0), "Done");
    EXPECT_EQ(state_of(1), "Done");
    EXPECT_FALSE(fs::exists(dir / "Output" / "clip_4s_(new).mp4")) << "the half file was left";
    EXPECT_GT(fs::file_size(dir / "Output" / "clip_640x360_(new).mp4"), 1000u);
    ASSERT_EQ(port.tallies.size(), 1u);
    EXPECT_EQ(port.tallies[0].converted, 1);
    EXPECT_EQ(port.tallies[0].failed, 1);
    close();
    EXPECT_EQ(state_of(0), "Ready");
}

TEST_F(RealRunTest, StoppingDuringTheSecondOfThree) {
    PausingListener hold(events, 1);
    hold.engine = engine.get();
    ASSERT_TRUE(engine->set_listener(&hold));
    job("clip_640x360.mp4");
    job("clip_ntsc.avi");
    job("clip_640x360.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    port.answers = {true};
    bool seen_second = false;
    pump([&] {
        // The second job's first progress has reached the run: the user closes now.
        if (!closed && state_of(1) == "Converting") {
            seen_second = true;
            close();
        }
    });
    ASSERT_TRUE(seen_second) << "the second job never showed as converting";
    ASSERT_TRUE(closed);
    EXPECT_EQ(port.questions, std::vector<std::string>{kStopQuestion});
    EXPECT_EQ(state_of(0), "Done");
    EXPECT_EQ(state_of(1), "Ready");
    EXPECT_EQ(state_of(2), "Ready");
    EXPECT_FALSE(engine->working());
    EXPECT_TRUE(port.after_done_calls.empty());
}

TEST_F(RealRunTest, PausedRunMakesNoProgress) {
    job("clip_640x360.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    run->Button_SPClick();
    ASSERT_EQ(run->view().Button_SP(), "Resume");
    EXPECT_TRUE(engine->paused());
    EXPECT_FALSE(run->view().Timer1) << "the clock runs on while paused";
    ASSERT_TRUE(engine->wait_paused(std::chrono::seconds(30))) << "the pause never took hold";
    ASSERT_TRUE(engine->working()) << "the job ended before the pause";

    // What the window shows once the worker is held: everything it reported so far.
    events.drain([this](EngineEvent& e) { run->Handle(e); });
    const ProgressView before = run->view();
    const std::string output = (dir / "Output" / "clip_640x360_(new).mp4").string();
    std::error_code ec;
    const auto size_before = fs::file_size(output, ec);
    // Held: no notification comes and nothing is written, however long one looks.
    EXPECT_FALSE(events.wait(300)) << "a notification came while paused";
    events.drain([this](EngineEvent& e) { run->Handle(e); });
    EXPECT_EQ(run->view().Gauge, before.Gauge);
    EXPECT_EQ(run->view().Main_Gauge, before.Main_Gauge);
    EXPECT_EQ(run->view().GaugeText, before.GaugeText);
    EXPECT_LT(before.Main_Gauge, 100);
    EXPECT_EQ(fs::file_size(output, ec), size_before) << "the output grew while paused";
    EXPECT_NE(state_of(0), "Done");
    EXPECT_TRUE(port.after_done_calls.empty());

    run->Button_SPClick();
    EXPECT_EQ(run->view().Button_SP(), "Pause");
    pump();
    EXPECT_EQ(state_of(0), "Done");
    EXPECT_EQ(run->view().Main_Gauge, 100);
}

// The first picture of a file, read back with the frame reader.
media::RgbPicture first_picture(MediaLibrary& library, const std::string& path) {
    auto reader = library.api().create_frame_reader();
    EXPECT_TRUE(reader->open(path)) << reader->last_error();
    EXPECT_TRUE(reader->decode_next_frame()) << path;
    return reader->picture();
}

TEST_F(RealRunTest, LightnessOnARegionMakesItWhiteAndLeavesTheRestAsItWas) {
    // The same clip twice at its own size: once with Brightness 255 on a rectangle,
    // once without effects, to compare with.
    for (int k = 0; k < 2; ++k) {
        TTree& r = job("clip_640x360.mp4")->record;
        r.Width = 640;
        r.Height = 360;
        r.VideoBitrate = 4000000;
    }
    TTree& fx = tree.root(0)->record;
    fx.HasEffect = true;
    fx.EffectLeft = 160;
    fx.EffectTop = 90;
    fx.EffectRight = 480;
    fx.EffectBottom = 270;
    fx.Brightness = 255;
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    pump();
    ASSERT_EQ(state_of(0), "Done");
    ASSERT_EQ(state_of(1), "Done");

    const std::string out = (dir / "Output").string() + "/";
    const media::RgbPicture with = first_picture(library, out + "clip_640x360_(new).mp4");
    const media::RgbPicture without = first_picture(library, out + "clip_640x360_(new_1).mp4");
    ASSERT_EQ(with.width, 640);
    ASSERT_EQ(with.height, 360);
    ASSERT_EQ(without.width, 640);
    // Away from the rectangle's edges (the encoder blurs them a little): white inside,
    // the same picture as without effects outside.
    const int margin = 8;
    int inside_min = 255;
    double inside_without = 0;
    double outside_diff = 0;
    int inside_n = 0;
    int outside_n = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool in =
                x >= 160 + margin && x < 480 - margin && y >= 90 + margin && y < 270 - margin;
            const bool out_of =
                x < 160 - margin || x >= 480 + margin || y < 90 - margin || y >= 270 + margin;
            for (int c = 0; c < 3; ++c) {
                const int a = with.row(y)[3 * x + c];
                const int b = without.row(y)[3 * x + c];
                if (in) {
                    inside_min = std::min(inside_min, a);
                    inside_without += b;
                    ++inside_n;
                } else if (out_of) {
                    outside_diff += std::abs(a - b);
                    ++outside_n;
                }
            }
        }
    }
    EXPECT_GE(inside_min, 235) << "white inside the rectangle";
    EXPECT_LT(inside_without / inside_n, 200) << "the source is not white there";
    EXPECT_LT(outside_diff / outside_n, 3.0) << "the rest is the source";
}

// The mean Y, U and V of a w x h area at x, y of the first picture of `file`, as ffprobe
// reads them (its own decoder and the signalstats filter).
// What an ffprobe command prints, its first line.
std::string probe_line(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            text += buffer;
        }
        pclose(pipe);
    }
    return text.substr(0, text.find('\n'));
}

std::array<double, 3> probed_yuv(const fs::path& file, int x, int y, int w, int h) {
    const std::string graph = "movie=" + file.string() + ",crop=" + std::to_string(w) + ":" +
                              std::to_string(h) + ":" + std::to_string(x) + ":" +
                              std::to_string(y) + ",signalstats";
    const std::string command = "ffprobe -v error -f lavfi -i '" + graph +
                                "' -read_intervals %+#1 -show_entries "
                                "frame_tags=lavfi.signalstats.YAVG,lavfi.signalstats.UAVG,"
                                "lavfi.signalstats.VAVG -of csv=p=0 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            text += buffer;
        }
        pclose(pipe);
    }
    std::array<double, 3> yuv{-1, -1, -1};
    std::istringstream first(text.substr(0, text.find('\n')));
    std::string value;
    for (double& v : yuv) {
        if (std::getline(first, value, ',')) {
            v = std::atof(value.c_str());
        }
    }
    return yuv;
}

TEST_F(RealRunTest, ACropKeepsExactlyTheChosenRegion) {
    // quadrants_640x480.mp4: red, green, blue and yellow quarters at 160..480 x
    // 120..360 inside grey. Cropped to that region at its own size, each corner of the
    // output is one colour; the same crop switched off by its branch's check box
    // leaves grey corners.
    for (int k = 0; k < 2; ++k) {
        JobNode* node = job("quadrants_640x480.mp4");
        TTree& r = node->record;
        ASSERT_EQ(r.SourceWidth, 640);
        ASSERT_EQ(r.SourceHeight, 480);
        r.Width = 320;
        r.Height = 240;
        r.VideoBitrate = 2000000;
        r.CropLeft = 160;
        r.CropRight = 480;
        r.CropTop = 120;
        r.CropBottom = 360;
        RebuildCropBranch(tree, *node);
    }
    ASSERT_TRUE(tree.root(1)->record.HasCrop);
    tree.root(1)->record.HasCrop = false; // what unchecking "Crop" does
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    pump();
    ASSERT_EQ(state_of(0), "Done");
    ASSERT_EQ(state_of(1), "Done");

    struct Corner {
        const char* name;
        int x;
        int y;
        std::array<double, 3> yuv; // BT.601 studio range
    };
    const Corner corners[] = {{"top left: red", 2, 2, {81, 90, 240}},
                              {"top right: green", 302, 2, {145, 54, 34}},
                              {"bottom left: blue", 2, 222, {41, 240, 110}},
                              {"bottom right: yellow", 302, 222, {210, 16, 146}}};
    const fs::path out = dir / "Output";
    const fs::path cropped = out / "quadrants_640x480_(new).mp4";
    const fs::path whole = out / "quadrants_640x480_(new_1).mp4";
    for (const fs::path& file : {cropped, whole}) {
        const std::string size = [&] {
            FILE* pipe = popen(("ffprobe -v error -select_streams v:0 -show_entries "
                                "stream=width,height -of csv=p=0 '" +
                                file.string() + "' 2>/dev/null")
                                   .c_str(),
                               "r");
            char buffer[64] = {};
            if (pipe != nullptr) {
                if (fgets(buffer, sizeof buffer, pipe) == nullptr) {
                    buffer[0] = '\0';
                }
                pclose(pipe);
            }
            return std::string(buffer);
        }();
        EXPECT_EQ(size, "320,240\n") << file;
    }
    for (const Corner& c : corners) {
        const std::array<double, 3> got = probed_yuv(cropped, c.x, c.y, 16, 16);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], c.yuv[i], 12) << c.name << " component " << i;
        }
        const std::array<double, 3> grey = probed_yuv(whole, c.x, c.y, 16, 16);
        EXPECT_NEAR(grey[0], 126, 12) << "uncropped " << c.name;
        EXPECT_NEAR(grey[1], 128, 6) << "uncropped " << c.name;
        EXPECT_NEAR(grey[2], 128, 6) << "uncropped " << c.name;
    }
}

// A job trimmed as the clip editor does it (the file opened, 0:0:1 typed as start and
// 0:0:2 as end, OK, the branch) converts to one second of the source's second second.
// clip_4s.mp4 has a key frame every 12 pictures: a fast seek on the input ("Speed")
// may start up to one key-frame interval early, the exact skip ("Accuracy") within a
// picture; the recording time makes both one second long.
void RealRunTest::ConvertAClipOfOneSecond(bool accuracy) {
    prefs->set_clip_accuracy(accuracy);
    JobNode* node = job("clip_4s.mp4");
    TTree& r = node->record;
    ASSERT_NEAR(static_cast<double>(r.Duration), 4000000.0, 100000.0);
    ClipEditorModel editor;
    editor.FileOpened(r.Duration);
    editor.Open(r);
    editor.ApplyStartText("0:0:1");
    editor.ApplyEndText("0:0:2");
    editor.Ok(r, editor.start_text(), editor.end_text());
    ASSERT_EQ(r.ClipStart, 1000000);
    ASSERT_EQ(r.ClipEnd, 2000000);
    RebuildClipBranch(tree, *node);
    ASSERT_TRUE(r.HasClip);
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    pump();
    ASSERT_EQ(state_of(0), "Done");

    std::vector<fs::path> outputs;
    for (const auto& entry : fs::directory_iterator(dir / "Output")) {
        outputs.push_back(entry.path());
    }
    ASSERT_EQ(outputs.size(), 1u);
    const std::string file = "'" + outputs.front().string() + "'";
    const double video =
        std::atof(probe_line("ffprobe -v error -select_streams v:0 -show_entries stream=duration "
                             "-of csv=p=0 " +
                             file)
                      .c_str());
    const double whole = std::atof(
        probe_line("ffprobe -v error -show_entries format=duration -of csv=p=0 " + file).c_str());
    const int pictures =
        std::atoi(probe_line("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                             "stream=nb_read_packets -of csv=p=0 " +
                             file)
                      .c_str());
    const double frame = 0.04;
    const double keyframe_interval = 12 * frame;
    EXPECT_NEAR(video, 1.0, accuracy ? frame : keyframe_interval) << file;
    EXPECT_NEAR(whole, 1.0, accuracy ? 2 * frame : keyframe_interval) << file;
    if (accuracy) {
        EXPECT_EQ(pictures, 25) << file;
    } else {
        EXPECT_NEAR(pictures, 25, 12) << file;
    }
}

TEST_F(RealRunTest, AClipOfOneSecondInAccuracyMode) {
    ConvertAClipOfOneSecond(true);
}

TEST_F(RealRunTest, AClipOfOneSecondInSpeedMode) {
    ConvertAClipOfOneSecond(false);
}

} // namespace
} // namespace movara
