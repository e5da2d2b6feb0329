// Real runs: the engine of the media layer converts generated clips while the run
// handles its notifications the way the window does, drained on this thread.

#include "conversion/conversion_run.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "conversion/engine_events.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "jobs/job_tree.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace movara {
namespace {

namespace fs = std::filesystem;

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
        engine = library.api().create_engine();
        engine->set_listener(&events);
        run = std::make_unique<ConversionRun>(state.run, state.paths, tree, *engine, *prober,
                                              *prefs, port);
        port.on_close_progress = [this] { close(); };
    }
    ~RealRunTest() override {
        engine.reset(); // stops the worker before the listener goes
    }

    JobNode* job(const std::string& fixture) {
        return test::add_clip_job(state, tree, test::fixture(fixture).string());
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
    test::add_clip_job(state, tree, (dir / "broken.mp4").string());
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

TEST_F(RealRunTest, StoppingDuringTheSecondOfThree) {
    job("clip_640x360.mp4");
    job("clip_ntsc.avi");
    job("clip_640x360.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    port.answers = {true};
    pump([&] {
        if (!closed && state_of(1) == "Converting") {
            close();
        }
    });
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
    run->Button_SPClick();
    pump();
    EXPECT_EQ(state_of(0), "Done");
}

} // namespace
} // namespace movara
