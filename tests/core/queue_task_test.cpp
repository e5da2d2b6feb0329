// How a job becomes an engine task: the window's run and movara-convert queue the same
// file with the same profile as the same task, and what queue_task leaves in the
// engine's queue when a part of the task is refused.

#include "conversion/run_queue.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "cli/convert_run.h"
#include "conversion/conversion_run.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "jobs/job_tree.h"
#include "media/frame_reader.h"
#include "media/image_writer.h"
#include "media/media_api.h"
#include "media/player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace movara {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// What the engine was given for one task.
struct TaskRecord {
    // Pairs of path and options in the order the engine got them: the source given to AddTask
    // first, then whatever AddInputFile appended.
    std::vector<std::pair<std::string, media::InputOptions>> inputs;
    std::string output;
    media::OutputOptions options;
};

// Joins the engine's parallel lists by task number. ScriptedEngine grows and shrinks inputs and
// outputs together, so one index fits both; a task that never got SetOutputFile comes out with an
// empty output name. The result is a copy and survives a later ClearTasks.
std::vector<TaskRecord> records_of(const test::ScriptedEngine& engine) {
    std::vector<TaskRecord> records;
    for (std::size_t task = 0; task < engine.outputs.size(); ++task) {
        records.push_back(
            {engine.inputs[task], engine.outputs[task].first, engine.outputs[task].second});
    }
    return records;
}

// movara-convert's media layer: the real prober, and engines that write down what
// they were given and end every task as soon as it starts.
class RecordingMediaApi final : public media::MediaApi {
public:
    // The engines keep a reference to this list, so the object must outlive them. With one list
    // for all engines the comparison does not depend on whether the files share an engine or get
    // one each.
    std::vector<TaskRecord> tasks; // of every engine handed out, in start order

    std::unique_ptr<media::Prober> create_prober() override { return test::make_prober(); }
    std::unique_ptr<media::Engine> create_engine() override {
        return std::make_unique<Engine>(tasks);
    }
    std::unique_ptr<media::FrameReader> create_frame_reader() override { return nullptr; }
    std::unique_ptr<media::Player> create_player() override { return nullptr; }
    std::unique_ptr<media::ImageWriter> create_image_writer() override { return nullptr; }

private:
    class Engine final : public test::ScriptedEngine {
    public:
        // With ends_at_start set, StartTask reports the end of each task and then of the whole
        // queue (-1) to the listener before it returns, so a caller waiting for the end is
        // released without any conversion.
        explicit Engine(std::vector<TaskRecord>& log) : log_(log) { ends_at_start = true; }
        bool StartTask() override {
            // Copied before the base class runs, because that call reports the ends to the
            // listener, which may clear the queue in answer. A second start with the same tasks
            // still queued would log them twice.
            for (const TaskRecord& record : records_of(*this)) {
                log_.push_back(record);
            }
            return ScriptedEngine::StartTask();
        }

    private:
        std::vector<TaskRecord>& log_;
    };
};

// Gives each test its own program folder inside a temporary directory, with a copy of one data
// file, so that paths built from it stay away from the real program folder. The rows below count
// on the small table having a video profile at place 0 and an audio profile at place 1.
class QueueTask : public ::testing::Test {
protected:
    QueueTask() {
        fs::create_directories(dir / "program" / "data");
        fs::copy_file(test::program_dir() / "data" / "oldfilm.dat",
                      dir / "program" / "data" / "oldfilm.dat");
        state.paths = AppPaths::for_program_dir((dir / "program").string());
        state.profiles.ProfileTable = test::small_profile_table();
    }

    test::TempDir dir;
    AppState state;
};

// Takes each row through the job list and ConversionRun, then through cli::convert_files, and
// compares what the engines were given. The engines write no files, so the second pass finds the
// same names free as the first and must arrive at the same outputs.
TEST_F(QueueTask, TheWindowAndMovaraConvertQueueAJobAsTheSameTask) {
    struct Source {
        const char* place;   // under the row's folder
        const char* fixture; // the generated clip copied there
    };
    struct Row {
        const char* name;
        std::vector<Source> sources;
        // Place in the profile table, counted from 0; both passes use the same number.
        int profile;
        Strings existing; // already in the output folder
        Strings outputs;  // the names both give, in the output folder
    };
    // The naming rows show that the first free number is taken: with clip_(new) and clip_(new_2)
    // present the result is clip_(new_1). In the last row neither output exists on disk, so the
    // second source has to give way to a name already handed out in the same run.
    const Row rows[] = {
        {"video profile, clip with sound",
         {{"clip.mp4", "clip_640x360.mp4"}},
         0,
         {},
         {"clip_(new).mp4"}},
        {"audio profile, clip with pictures",
         {{"clip.mp4", "clip_640x360.mp4"}},
         1,
         {},
         {"clip_(new).mp3"}},
        {"sound file: its cover picture is left out",
         {{"song.mp3", "tone.mp3"}},
         1,
         {},
         {"song_(new).mp3"}},
        {"clip without sound", {{"quiet.mkv", "clip_silent.mkv"}}, 0, {}, {"quiet_(new).mp4"}},
        {"the first name is the user's file",
         {{"clip.mp4", "clip_640x360.mp4"}},
         0,
         {"clip_(new).mp4", "clip_(new_2).mp4"},
         {"clip_(new_1).mp4"}},
        {"two sources of one name",
         {{"a/clip.mp4", "clip_640x360.mp4"}, {"b/clip.mp4", "clip_ntsc.avi"}},
         0,
         {},
         {"clip_(new).mp4", "clip_(new_1).mp4"}},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder per row (row1, row2 and so on): copy_file throws when its target exists, and
        // another row's files in the output folder would change the names expected.
        const fs::path folder = dir / ("row" + std::to_string(++number));
        const fs::path out = folder / "Output";
        Strings files;
        for (const Source& source : row.sources) {
            files.push_back((folder / source.place).string());
            fs::create_directories(fs::path(files.back()).parent_path());
            fs::copy_file(test::fixture(source.fixture), files.back());
        }
        for (const std::string& name : row.existing) {
            // The output folder exists beforehand only in rows with existing files; in the others
            // the run starts without it.
            fs::create_directories(out);
            test::write_file(out / name, "the user's");
        }
        const Preferences prefs(state.paths);

        // The window: jobs added to the list, then Start. movara-convert numbers its
        // jobs by the file's place on the command line, which the list's ids follow
        // here.
        JobTree tree;
        // The id is raised before it is used, so -1 gives the sources 0, 1 and so on, the numbers
        // expected as tags below. Without the reset the ids would run on from the previous row.
        state.jobs.NextJobId = -1;
        state.run = RunState();
        state.run.OutputDir = out.string();
        const auto prober = test::make_prober();
        ASSERT_TRUE(prober);
        const TFormat& profile =
            state.profiles.ProfileTable.at(static_cast<std::size_t>(row.profile));
        for (const std::string& file : files) {
            ASSERT_TRUE(prober->open(file)) << file;
            const SourceFacts facts = source_facts(*prober, file);
            prober->close();
            // The same steps as test::add_job, but with the row's profile where that helper takes
            // entry 0.
            JobNode* node = tree.add();
            node->record = job_from_source(facts, ++state.jobs.NextJobId);
            ASSERT_TRUE(give_profile(profile, row.profile, node->record));
            tree.set_check_type(node, CheckType::CheckBox);
            tree.set_check_state(node, CheckState::Checked);
        }
        // ends_at_start stays false here, so the tasks are still queued when Start returns and can
        // be read from the engine.
        test::ScriptedEngine engine;
        test::RecordingPort port;
        ConversionRun run(state.run, state.paths, tree, engine, *prober, prefs, port);
        ASSERT_EQ(run.Start(), StartOutcome::ShowWindow);
        const std::vector<TaskRecord> window = records_of(engine);

        // movara-convert with the same files and profile.
        RecordingMediaApi api;
        cli::RunRequest request;
        request.table = &state.profiles.ProfileTable;
        request.profile = row.profile;
        request.files = files;
        request.settings.output_dir = out.string();
        // Taken from the same preferences the window's run is given, so that a differing clip mode
        // cannot be what sets the two tasks apart.
        request.settings.clip_mode = prefs.clip_accuracy() ? ClipMode::Accuracy : ClipMode::Speed;
        std::FILE* console_out = std::tmpfile();
        std::FILE* console_err = std::tmpfile();
        const std::atomic<bool> interrupted{false};
        // An EXPECT, not an ASSERT, so that a wrong exit code still gets to the fclose calls and
        // the comparison.
        EXPECT_EQ(
            cli::convert_files(api, request, {console_out, console_err, false, 80}, interrupted),
            cli::kExitOk);
        std::fclose(console_out);
        std::fclose(console_err);

        // A wrong count has to end the test here, since the loop uses one index for both task
        // lists, the files and the expected names.
        ASSERT_EQ(window.size(), row.outputs.size());
        ASSERT_EQ(api.tasks.size(), row.outputs.size());
        for (std::size_t i = 0; i < window.size(); ++i) {
            const TaskRecord& cli = api.tasks[i];
            EXPECT_EQ(window[i].output, (out / row.outputs[i]).string());
            EXPECT_EQ(cli.output, window[i].output);
            ASSERT_EQ(window[i].inputs.size(), 1u);
            EXPECT_EQ(window[i].inputs[0].first, files[i]);
            EXPECT_TRUE(cli.inputs == window[i].inputs) << files[i];
            EXPECT_TRUE(cli.options == window[i].options) << window[i].output;
            EXPECT_EQ(window[i].options.tag, static_cast<int32_t>(i));
        }
        // The engines write nothing, so this checks that the run's own preparation of the output
        // folder leaves the user's files as they were.
        for (const std::string& name : row.existing) {
            EXPECT_EQ(test::read_file(out / name), "the user's") << name;
        }
    }
}

// What is left in the engine's queue when queue_task is refused, and what it returns.
TEST_F(QueueTask, ARefusedTaskLeavesNothingQueued) {
    JobTree tree;
    const TTree job = test::add_scripted_job(state, tree, "/videos/a.mp4")->record;
    // The plan takes a pointer to this part, so it is declared outside the loop and outlives every
    // plan made there.
    TTree second_part;
    second_part.SourceFile = "/parts/b.mp4";
    struct Row {
        const char* name;
        // Prepares the refusal on the engine or on the row's own copy of the job, before the plan
        // is made from that copy.
        std::function<void(test::ScriptedEngine&, TTree&)> arrange;
        bool two_inputs;
        std::optional<TaskRefusal> refused;
        Strings calls;
        bool named; // the outcome names the output chosen
    };
    // RemoveTask is expected only after an AddTask that succeeded; a refused one returns -1 and
    // leaves nothing to remove. When the output is refused its name has already been chosen, so
    // that row expects the name together with index -1.
    const Row rows[] = {
        {"queued", [](test::ScriptedEngine&, TTree&) {}, false, std::nullopt,
         Strings{"AddTask /videos/a.mp4", "SetOutputFile 0"}, true},
        {"two inputs into one output", [](test::ScriptedEngine&, TTree&) {}, true, std::nullopt,
         Strings{"AddTask /videos/a.mp4", "AddInputFile 0 /parts/b.mp4", "SetOutputFile 0"}, true},
        {"input refused", [](test::ScriptedEngine& e, TTree&) { e.refuse_add_from = 0; }, false,
         TaskRefusal::Input, Strings{"AddTask /videos/a.mp4"}, false},
        {"no profile", [](test::ScriptedEngine&, TTree& j) { j.ProfileName = "---"; }, false,
         TaskRefusal::NoOutput, Strings{"AddTask /videos/a.mp4", "RemoveTask 0"}, false},
        {"output refused", [](test::ScriptedEngine& e, TTree&) { e.refuse_output = true; }, false,
         TaskRefusal::Output, Strings{"AddTask /videos/a.mp4", "SetOutputFile 0", "RemoveTask 0"},
         true},
    };
    BuilderSettings settings;
    settings.output_dir = (dir / "Output").string();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScriptedEngine engine;
        TTree record = job;
        row.arrange(engine, record);
        TaskPlan plan = TaskPlan::of(record);
        if (row.two_inputs) {
            plan.inputs.push_back(&second_part);
        }
        Strings asked;
        // Answering false lets the first name stand, so a_(new).mp4 is asked about exactly once.
        // Rows refused before a name is chosen expect no question at all.
        const TaskOutcome outcome =
            queue_task(engine, plan, settings, [&asked](const std::string& path) {
                asked.push_back(path);
                return false;
            });
        EXPECT_EQ(outcome.refused, row.refused);
        EXPECT_EQ(engine.calls, row.calls);
        EXPECT_EQ(engine.task_count(), row.refused ? 0 : 1);
        const std::string name = (dir / "Output" / "a_(new).mp4").string();
        EXPECT_EQ(outcome.task.output, row.named ? name : "");
        EXPECT_EQ(outcome.task.index, row.refused ? -1 : 0);
        EXPECT_EQ(asked, row.named ? Strings{name} : Strings{});
    }
}

} // namespace
} // namespace movara
