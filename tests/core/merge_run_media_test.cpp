// A merge from end to end: three generated clips that differ in picture size, frame
// rate and sound are made one merge job in the editor's model, converted by the real
// engine's worker processes part by part, joined, and the one output file is checked with ffprobe
// and decoded with ffmpeg. The members come in orders that put the clip without sound first, in the
// middle and last: the joined file has sound from start to end in each.

#include "conversion/conversion_run.h"

#include "conversion/engine_events.h"
#include "conversion/worker_engine.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "editing/merge_editor_model.h"
#include "media/engine.h"
#include "platform/media_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace movara {
namespace {

namespace fs = std::filesystem;

// What a command writes to its standard output and error.
std::string output_of(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return "cannot run " + command;
    }
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        text += buffer.data();
    }
    pclose(pipe);
    return text;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line != "N/A") {
            values.push_back(std::stod(line));
        }
    }
    return values;
}

double probed_duration(const fs::path& file) {
    const auto values = numbers(output_of("ffprobe -v error -show_entries format=duration -of "
                                          "default=noprint_wrappers=1:nokey=1 " +
                                          quoted(file)));
    return values.empty() ? -1 : values.front();
}

struct MemberOrder {
    const char* name;
    std::array<const char*, 3> clips;
};

void PrintTo(const MemberOrder& order, std::ostream* os) {
    *os << order.name;
}

struct MergeEndToEnd : test::JobList, ::testing::TestWithParam<MemberOrder> {
    MergeEndToEnd() {
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "Merge");
        fs::copy_file(test::program_dir() / "data" / "oldfilm.dat", dir / "data" / "oldfilm.dat");
        state.paths = AppPaths::for_program_dir(dir.path().string());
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
        port.on_close_progress = [this] {
            if (run->CloseQuery()) {
                closed = true;
                run->Closed();
                run->AfterWindowClosed();
            }
        };
    }
    ~MergeEndToEnd() override { engine.reset(); }

    // Pumps the engine's notifications, and ticks Timer_merge while it is on, until
    // the run has finished or the window has closed.
    void pump(const std::function<void()>& each) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (port.after_done_calls.empty() && !closed) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the run never ended";
            events.wait(100);
            events.drain([this](EngineEvent& e) {
                run->Handle(e, [this](const media::RgbPicture&) { events.preview_drawn(); });
            });
            if (run->view().Timer_merge) {
                run->Timer_mergeTimer();
            }
            each();
        }
    }

    test::TempDir dir;
    test::RecordingPort port;
    std::unique_ptr<Preferences> prefs;
    MediaLibrary library;
    EngineEvents events;
    std::unique_ptr<media::Prober> prober;
    std::unique_ptr<media::Engine> engine;
    std::unique_ptr<ConversionRun> run;
    bool closed = false;
};

TEST_P(MergeEndToEnd, ThreeMismatchedClipsBecomeOnePlayableFile) {
    double sum = 0;
    for (const char* clip : GetParam().clips) {
        const fs::path path = test::fixture(clip);
        add_job(path.string(), true);
        sum += probed_duration(path);
    }
    // The user merges the three and presses OK.
    MergeEditorModel editor(state.jobs);
    ASSERT_TRUE(editor.Prepare(tree));
    editor.Enter(MergeFocus::ListBox1);
    editor.SetSourceSelection({0, 1, 2}, 2);
    editor.ListBox1Click();
    ASSERT_TRUE(editor.button_merge);
    editor.Merge();
    editor.Rebuild(tree, *prober, settings, test::kVideoProfile);
    ASSERT_EQ(tree.root_count(), 1);
    JobNode* merged = tree.root(0);
    ASSERT_TRUE(merged->record.IsMerge);
    ASSERT_EQ(merged->child_count(), 3);
    ASSERT_EQ(merged->record.ProfileName, "MP4 Video");

    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    ASSERT_EQ(engine->task_count(), 3);
    run->Activate();
    bool waited = false;
    pump([&] { waited = waited || merged->record.StateText() == "Waiting"; });
    EXPECT_TRUE(waited) << "the merge job waits for its join";
    EXPECT_TRUE(port.warnings.empty()) << port.warnings.front();
    EXPECT_EQ(merged->record.StateText(), "Done");

    const fs::path out = dir / "Output" / "Merged Item 1_(new).mp4";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_NEAR(probed_duration(out), sum, 0.2);
    EXPECT_EQ(output_of("ffprobe -v error -select_streams v -show_entries stream=width,height -of "
                        "csv=p=0 " +
                        quoted(out)),
              "320,240\n");
    // Decode order: each picture's time stamp after the one before; in showing order
    // no gap wider than two pictures of the profile's 25 a second.
    const auto dts = numbers(output_of("ffprobe -v error -select_streams v -show_entries "
                                       "packet=dts_time -of csv=p=0 " +
                                       quoted(out)));
    ASSERT_GT(dts.size(), 100u);
    for (std::size_t i = 1; i < dts.size(); ++i) {
        ASSERT_GT(dts[i], dts[i - 1]) << "picture " << i;
    }
    auto pts = numbers(output_of("ffprobe -v error -select_streams v -show_entries "
                                 "packet=pts_time -of csv=p=0 " +
                                 quoted(out)));
    std::sort(pts.begin(), pts.end());
    EXPECT_NEAR(pts.front(), 0.0, 0.1);
    EXPECT_NEAR(pts.back(), sum, 0.2);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        EXPECT_LE(pts[i] - pts[i - 1], 2.0 / 25 + 0.001) << "gap after " << pts[i - 1] << " s";
    }
    // Sound from the start to the end, without a hole: the clip without sound is
    // silence for its two seconds wherever it stands.
    const auto audio = numbers(output_of("ffprobe -v error -select_streams a -show_entries "
                                         "packet=pts_time -of csv=p=0 " +
                                         quoted(out)));
    ASSERT_GT(audio.size(), 100u) << "the merged file has sound";
    EXPECT_NEAR(audio.front(), 0.0, 0.1);
    EXPECT_GT(audio.back(), sum - 0.2);
    for (std::size_t i = 1; i < audio.size(); ++i) {
        EXPECT_LE(audio[i] - audio[i - 1], 0.1) << "hole in the sound after " << audio[i - 1];
    }
    EXPECT_EQ(output_of("ffmpeg -nostdin -v error -i " + quoted(out) + " -f null -"), "")
        << "FFmpeg decodes the whole file without an error";

    run->Button_SPClick(); // "Finish"
    EXPECT_TRUE(closed);
    EXPECT_TRUE(fs::is_empty(dir / "Merge")) << "no part file is left";
    std::vector<std::string> outputs;
    for (const auto& entry : fs::directory_iterator(dir / "Output")) {
        outputs.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(outputs, std::vector<std::string>{"Merged Item 1_(new).mp4"});
}

INSTANTIATE_TEST_SUITE_P(
    Orders, MergeEndToEnd,
    ::testing::Values(
        MemberOrder{"SilentLast", {"merge_640x360.mp4", "merge_320x240.mkv", "merge_1280x720.mp4"}},
        MemberOrder{"SilentFirst",
                    {"merge_1280x720.mp4", "merge_640x360.mp4", "merge_320x240.mkv"}},
        MemberOrder{"SilentInTheMiddle",
                    {"merge_320x240.mkv", "merge_1280x720.mp4", "merge_640x360.mp4"}}),
    [](const ::testing::TestParamInfo<MemberOrder>& order) { return order.param.name; });

} // namespace
} // namespace movara
