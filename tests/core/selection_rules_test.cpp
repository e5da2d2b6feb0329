/*
 * Checks how selecting, checking, clicking, removing and repainting in the job tree drive the
 * preview, the settings boxes and the enabled state of the commands. A test builds a tree through
 * the job list, sets the selection or check marks by hand, calls the handler a user action would
 * reach, and reads the outcome from the tree, the recording preview and host, or the returned
 * enabling flags. The handlers share the job list's state, above all UpdatingControls: while it is
 * true, Tree1Change does nothing. Toolbar and menu flags are kept between calls, so the order of
 * Tree1Click and AfterTreePaint matters to what a test may expect.
 */
#include "jobs/selection_rules.h"

#include "job_list_fixture.h"
#include "jobs/job_list_ports.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace movara {
namespace {

using test::kAudioProfile;
using test::kVideoProfile;

// The rules object works on the same list, preview and host that the tests change directly, so a
// test can alter the tree between two calls and the next call sees it. GoogleTest builds a new
// fixture for each test, so no selection or flag carries over.
class SelectionRulesTest : public ::testing::Test {
protected:
    // The fatal assertion leaves SetUp before a null prober is dereferenced, and GoogleTest then
    // skips the test body, so no test runs with a null rules pointer.
    void SetUp() override {
        prober = test::make_prober();
        ASSERT_NE(prober, nullptr);
        rules = std::make_unique<SelectionRules>(list.state.jobs, list.tree, list.settings, *prober,
                                                 preview, host);
    }

    // The tests that call Tree1Change use these fixture files, because selecting a job loads its
    // file and shows its length. Tests about tree structure or flags make do with paths such as
    // "/v/a.mp4".
    std::string clip() const { return test::fixture("clip_640x360.mp4").string(); }
    std::string silent() const { return test::fixture("clip_silent.mkv").string(); }
    std::string tone() const { return test::fixture("tone.mp3").string(); }

    // The walk goes depth first: a job is followed by its branches and their lines before the next
    // job comes. Job a with an effect line, then job b, gives "a.mp4", "Effect", "Brightness =
    // 10", "b.mp4", so one comparison checks both content and nesting order.
    std::vector<std::string> names_in_order() const {
        std::vector<std::string> names;
        for (JobNode* n = list.tree.first_node(); n != nullptr; n = list.tree.next_node(n)) {
            names.push_back(n->record.DisplayName);
        }
        return names;
    }

    test::JobList list;
    test::RecordingView host;
    test::RecordingPreview preview;
    std::unique_ptr<media::Prober> prober;
    // Declared last, so it is destroyed first, while the list, view, preview and prober it was
    // given still exist.
    std::unique_ptr<SelectionRules> rules;
};

TEST_F(SelectionRulesTest, PreviewFollowsTheSelectedJob) {
    JobNode* job = list.add_job(clip(), true, kVideoProfile);
    JobNode* crop = list.add_branch(job, NodeKind::CropBranch);
    JobNode* merge = list.add_merge("together", {silent(), tone()});
    // Children count from 0, so this is the second member, tone(). Its path differs from that of
    // the first member, which stands for the merge job itself, so the two rows cannot be mixed up.
    JobNode* member = merge->child(1);
    JobNode* effect = list.add_branch(merge, NodeKind::EffectBranch);
    const struct {
        const char* what;
        JobNode* node;
        std::string path;
    } rows[] = {
        {"a job: its file", job, clip()},
        {"its detail node: still the job's file", crop, clip()},
        {"a merge job: its first member", merge, silent()},
        {"a member: its own file", member, tone()},
        {"a detail node of a merge job: nothing", effect, ""},
    };
    // A detail node takes the path of the job above it, but this does not extend to merge jobs:
    // the merge node gives its first member's file, while its effect branch gives an empty path.
    // The function needs nothing but the node, hence the call without an object.
    for (const auto& row : rows) {
        EXPECT_EQ(SelectionRules::preview_path(row.node), row.path) << row.what;
    }
    EXPECT_EQ(SelectionRules::preview_path(nullptr), "");
}

TEST_F(SelectionRulesTest, SelectingAJobShowsItsFileAndSettings) {
    JobNode* job = list.add_job(clip(), true, kVideoProfile);
    // The clip's name gives its picture as 640x360, so a box reading "640*480" must have been
    // filled from the job's record and not from the probed file.
    job->record.Width = 640;
    job->record.Height = 480;
    JobNode* clip_node = list.add_branch(job, NodeKind::ClipBranch);
    list.select_only({job});
    // The selection is made before the handler is called because the handler looks at how many
    // jobs are selected as well as at the node it is given.
    rules->Tree1Change(job);

    EXPECT_EQ(preview.loads, (std::vector<std::string>{clip()}));
    EXPECT_EQ(host.total_time, "00:00:02.000");
    EXPECT_EQ(list.settings.Video_size.text(), "640*480");
    EXPECT_TRUE(list.settings.settings_enabled());
    // The flag has to be down again after the call; left up, it would make the handler ignore the
    // next selection.
    EXPECT_FALSE(list.state.jobs.UpdatingControls);

    // The job's "Clip" node: the same job's settings, and no reload of the same file.
    host.total_time = "unchanged";
    // Blanking the box first means that the text expected below can only come from a new fill. The
    // lowered flag on the next line lets the handler run at all.
    list.settings.Video_size.select_index(-1);
    list.state.jobs.UpdatingControls = false;
    list.select_only({clip_node});
    rules->Tree1Change(clip_node);
    // The count still includes the load from the first selection. The clip node leads to the same
    // path, so nothing is loaded and the total time keeps its marker text.
    EXPECT_EQ(preview.loads.size(), 1u);
    EXPECT_EQ(host.total_time, "unchanged");
    EXPECT_EQ(list.settings.Video_size.text(), "640*480");
}

// The boxes cannot be filled for the selected job: the failure goes to the caller, and
// the selection handler must still answer the next selection.
TEST_F(SelectionRulesTest, AFailureShowingSettingsLeavesTheHandlerLive) {
    // Only ShowJobSettings throws; the other overrides do nothing, so the exception can come from
    // one place alone, in the middle of showing a job's settings.
    class FailingSettings final : public JobSettingsPort {
    public:
        int ApplyProfile(int /*index*/) override { return 0; }
        void ShowJobSettings(TTree& /*job*/, int /*index*/) override {
            throw std::runtime_error("no boxes");
        }
        void ClearQuickSettings() override {}
        void set_settings_enabled(bool /*enabled*/) override {}
        void deselect_quick_settings() override {}
    } failing;
    // This second rules object shares list.state.jobs with the fixture's one. A flag it left
    // raised when the exception passed through would therefore also silence the fixture's handler.
    SelectionRules failing_rules(list.state.jobs, list.tree, failing, *prober, preview, host);
    JobNode* job = list.add_job(clip(), true, kVideoProfile);
    job->record.Width = 640;
    job->record.Height = 480;
    list.select_only({job});
    EXPECT_THROW(failing_rules.Tree1Change(job), std::runtime_error);
    EXPECT_FALSE(list.state.jobs.UpdatingControls);

    // The working settings port takes over on the same job. Were UpdatingControls still true, this
    // call would return early and the size box would not show 640*480.
    rules->Tree1Change(job);
    EXPECT_EQ(list.settings.Video_size.text(), "640*480");
}

TEST_F(SelectionRulesTest, SelectionHandlerCases) {
    // The last row uses profile -1 on purpose: if the handler ran despite the raised flag, it
    // would empty the boxes as in the second row. Boxes that stay filled thus prove that it did
    // nothing.
    const struct {
        const char* what;
        bool updating;
        int selected; // how many jobs are selected (the first ones)
        bool give_node;
        int profile;
        bool loads;
        bool boxes_filled;
    } rows[] = {
        {"one job with a profile", false, 1, true, kVideoProfile, true, true},
        {"one job without a profile empties the boxes", false, 1, true, -1, true, false},
        {"several selected: nothing happens", false, 2, true, kVideoProfile, false, true},
        {"nothing selected, no node: the boxes are emptied", false, 0, false, kVideoProfile, false,
         false},
        {"while the program changes the list: nothing", true, 1, true, -1, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        list.tree.clear();
        preview.loads.clear();
        // Clearing the recorded loads is not enough. A file that is already loaded is not loaded
        // again, and the first two rows both select clip(), so the preview must also forget its
        // current file or the second row would record no load.
        preview.unload();
        JobNode* first = list.add_job(clip(), true, row.profile);
        // The second job keeps a valid profile in each row, so the boxes can be filled from it
        // even when the first job has profile -1.
        JobNode* second = list.add_job(silent(), true, kVideoProfile);
        // The boxes show something beforehand.
        list.state.jobs.UpdatingControls = true;
        list.settings.ShowJobSettings(second->record, kVideoProfile);
        list.settings.set_settings_enabled(true);
        list.tree.clear_selection();
        if (row.selected >= 1) {
            list.tree.select(first);
        }
        if (row.selected >= 2) {
            list.tree.select(second);
        }
        // Set last, since the preparation above raises the flag for its own work. The check at the
        // end of the row expects the handler to leave this value as it found it, true as well as
        // false.
        list.state.jobs.UpdatingControls = row.updating;
        rules->Tree1Change(row.give_node ? first : nullptr);
        EXPECT_EQ(!preview.loads.empty(), row.loads);
        EXPECT_EQ(!list.settings.Video_size.items().empty(), row.boxes_filled);
        EXPECT_EQ(list.settings.settings_enabled(), row.boxes_filled);
        EXPECT_EQ(list.state.jobs.UpdatingControls, row.updating);
    }
}

TEST_F(SelectionRulesTest, DetailChecksSwitchTheirJobsSettings) {
    // The kind decides, never the caption: the last rows carry a branch's caption.
    const struct {
        const char* what;
        NodeKind kind;
        const char* caption;
        // A pointer to member lets a row name the flag it expects to change, and the check below
        // can then compare it with each of the three flags in turn.
        bool TTree::*flag; // null: nothing may change
    } rows[] = {
        {"effect branch", NodeKind::EffectBranch, "Effect", &TTree::HasEffect},
        {"clip branch", NodeKind::ClipBranch, "Clip", &TTree::HasClip},
        {"crop branch", NodeKind::CropBranch, "Crop", &TTree::HasCrop},
        {"detail line", NodeKind::Line, "Brightness = 10", nullptr},
        {"a job whose file is called Clip", NodeKind::Job, "Clip", nullptr},
        {"a line that reads Effect", NodeKind::Line, "Effect", nullptr},
        {"a member whose file is called Crop", NodeKind::Member, "Crop", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        list.tree.clear();
        JobNode* job = row.kind == NodeKind::Member ? list.add_merge("m", {"/v/Crop", "/v/b.mp4"})
                                                    : list.add_job("/v/a.mp4", true, kVideoProfile);
        JobNode* node = job;
        if (row.kind == NodeKind::Member) {
            node = job->child(0);
            // Members get a check box here, as lines do below, so that they can be ticked like a
            // branch and the handler has to tell them apart by their kind.
            list.tree.set_check_type(node, CheckType::CheckBox);
        } else if (is_branch(row.kind)) {
            node = list.add_branch(job, row.kind);
        } else if (row.kind == NodeKind::Line) {
            node = list.add_line(list.add_branch(job, NodeKind::EffectBranch), row.caption);
            list.tree.set_check_type(node, CheckType::CheckBox);
        }
        // The caption is overwritten after the node has been built, which is how a job comes to be
        // called "Clip" or a line "Effect" without a change of kind.
        node->record.DisplayName = row.caption;
        for (bool on : {true, false, true}) {
            // All three flags start at the opposite of the new check state, so a flag equal to
            // "on" must have been written by the handler. For the clip row with on = true they
            // start false, and afterwards HasClip alone is true. With a null flag nothing matches,
            // and all three must stay at !on.
            job->record.HasEffect = job->record.HasClip = job->record.HasCrop = !on;
            list.tree.set_check_state(node, on ? CheckState::Checked : CheckState::Unchecked);
            rules->Tree1Checked(node);
            for (bool TTree::*f : {&TTree::HasEffect, &TTree::HasClip, &TTree::HasCrop}) {
                EXPECT_EQ(job->record.*f, f == row.flag ? on : !on);
            }
        }
    }
}

// A merge job must keep at least two members. Removing p1 from "pair" would leave one, so that is
// refused; removing t2 from "trio" leaves two and is allowed.
TEST_F(SelectionRulesTest, RemoveKeepsMergeJobsWhole) {
    JobNode* single = list.add_job("/v/single.mp4", true, kVideoProfile);
    JobNode* effect = list.add_branch(single, NodeKind::EffectBranch);
    single->record.HasEffect = true;
    JobNode* pair = list.add_merge("pair", {"/v/p1.mp4", "/v/p2.mp4"});
    JobNode* trio = list.add_merge("trio", {"/v/t1.mp4", "/v/t2.mp4", "/v/t3.mp4"});

    // One of two members: the whole command is refused, other selected nodes included.
    list.select_only({effect, pair->child(0)});
    rules->Remove();
    EXPECT_EQ(names_in_order(),
              (std::vector<std::string>{"single.mp4", "Effect", "pair", "p1.mp4", "p2.mp4", "trio",
                                        "t1.mp4", "t2.mp4", "t3.mp4"}));
    // The refusal comes before any change: the effect branch selected along with the member stays,
    // its flag stays on, the preview is not stopped and both nodes remain selected.
    EXPECT_TRUE(single->record.HasEffect);
    EXPECT_TRUE(preview.stops.empty());
    EXPECT_EQ(list.tree.selected_count(), 2);

    // One of three members may go.
    list.select_only({trio->child(1)});
    rules->Remove();
    EXPECT_EQ(trio->child_count(), 2);
    EXPECT_EQ(trio->child(1)->record.DisplayName, "t3.mp4");
    // A single entry after two Remove calls shows that only the one that went through stopped the
    // preview.
    EXPECT_EQ(preview.stops, (std::vector<bool>{true}));
}

TEST_F(SelectionRulesTest, RemovingDetailNodesSwitchesTheirSettingsOff) {
    JobNode* a = list.add_job("/v/a.mp4", true, kVideoProfile);
    JobNode* a_effect = list.add_branch(a, NodeKind::EffectBranch);
    // This line leaves the tree together with its branch in the first Remove; the variable is
    // given a new node before it is used again.
    JobNode* a_line = list.add_line(a_effect, "Brightness = 10");
    JobNode* b = list.add_job("/v/b.mp4", true, kVideoProfile);
    JobNode* b_clip = list.add_branch(b, NodeKind::ClipBranch);
    list.add_line(b_clip, "StartTime = 00:00:01");
    a->record.HasEffect = true;
    b->record.HasClip = true;
    // Job b has this flag on without having an effect branch. Removing its clip branch must switch
    // off HasClip alone, so HasEffect has to survive.
    b->record.HasEffect = true;

    list.select_only({a_effect, b_clip});
    rules->Remove();
    EXPECT_FALSE(a->record.HasEffect);
    EXPECT_FALSE(b->record.HasClip);
    EXPECT_TRUE(b->record.HasEffect);
    EXPECT_EQ(names_in_order(), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    // The last job is selected afterwards and the times are zero.
    EXPECT_EQ(list.tree.first_selected(), b);
    EXPECT_EQ(list.tree.selected_count(), 1);
    EXPECT_EQ(host.total_time, "00:00:00.000");
    EXPECT_EQ(host.position_time, "00:00:00.000");

    // A detail line alone is only deselected.
    JobNode* effect = list.add_branch(a, NodeKind::EffectBranch);
    a_line = list.add_line(effect, "Brightness = 10");
    list.select_only({a_line});
    rules->Remove();
    EXPECT_EQ(names_in_order(),
              (std::vector<std::string>{"a.mp4", "Effect", "Brightness = 10", "b.mp4"}));
    // Remove drops the line from the selection but keeps it in the tree: details go with their
    // branch and not one by one.
    EXPECT_FALSE(a_line->selected());
}

// The tree's last node may be a detail line or a merge member; Remove still selects
// the last job.
TEST_F(SelectionRulesTest, RemoveSelectsTheLastJobNotItsDetails) {
    JobNode* a = list.add_job("/v/a.mp4", true, kVideoProfile);
    JobNode* b = list.add_job("/v/b.mp4", true, kVideoProfile);
    JobNode* b_clip = list.add_branch(b, NodeKind::ClipBranch);
    list.add_line(b_clip, "StartTime = 00:00:01");
    b->record.HasClip = true;

    // After job a is gone, the last node in tree order is the StartTime line under b's clip
    // branch, yet the selection must land on b itself.
    list.select_only({a});
    rules->Remove();
    ASSERT_EQ(list.tree.selected_count(), 1);
    EXPECT_EQ(list.tree.first_selected(), b);

    // The same with a merge job at the end: once b is removed the last node is the member t3, and
    // trio is expected to be selected.
    JobNode* trio = list.add_merge("trio", {"/v/t1.mp4", "/v/t2.mp4", "/v/t3.mp4"});
    list.select_only({b});
    rules->Remove();
    ASSERT_EQ(list.tree.selected_count(), 1);
    EXPECT_EQ(list.tree.first_selected(), trio);
}

TEST_F(SelectionRulesTest, RemovingEverythingDisablesTheJobCommands) {
    JobNode* a = list.add_job(clip(), true, kVideoProfile);
    JobNode* b = list.add_job(silent(), true, kVideoProfile);
    // Selection, click and repaint are run first so that the commands are really on. The two
    // ASSERT lines confirm it; without them, the false values expected later could simply be flags
    // that were never set.
    list.select_only({b});
    rules->Tree1Change(b);
    rules->Tree1Click();
    rules->AfterTreePaint();
    ASSERT_TRUE(rules->enabling().KivButton_remove);
    ASSERT_TRUE(rules->enabling().button_merge);

    list.select_only({a, b});
    rules->Remove();
    EXPECT_EQ(list.tree.root_count(), 0);
    // Remove empties the tree, and the flags are read after the repaint that follows it, as that
    // is the step which recomputes them for an empty list.
    const CommandEnabling& e = rules->AfterTreePaint();
    for (bool on : {e.KivButton_remove, e.Remove2, e.Button_profile, e.button_effect, e.button_clip,
                    e.Button_Crop, e.button_merge, e.Merge1, e.Clear1, e.KivButton_RUN}) {
        EXPECT_FALSE(on);
    }
    EXPECT_TRUE(list.settings.Video_size.items().empty());
    EXPECT_FALSE(list.settings.settings_enabled());
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    EXPECT_TRUE(host.start_panel.empty()); // only Clear brings the start panel back
    EXPECT_EQ(preview.PreviewFile(), "");
}

// The same job is selected for both clicks, and only the repaint between them differs. The menu
// command therefore goes by the stored enabling flag and not by the current selection.
TEST_F(SelectionRulesTest, EditMenuRemoveNeedsTheRemoveButton) {
    JobNode* a = list.add_job("/v/a.mp4", true, kVideoProfile);
    list.select_only({a});
    rules->Remove2Click(); // the button was never enabled
    EXPECT_EQ(list.tree.root_count(), 1);
    rules->AfterTreePaint();
    rules->Remove2Click();
    EXPECT_EQ(list.tree.root_count(), 0);
}

TEST_F(SelectionRulesTest, ClearBringsTheStartPanelBack) {
    JobNode* a = list.add_job(clip(), true, kVideoProfile);
    list.select_only({a});
    // Selecting the job loads its file and fills the boxes, so the empty, disabled boxes expected
    // at the end are the work of Clear.
    rules->Tree1Change(a);
    rules->Clear();
    EXPECT_EQ(list.tree.root_count(), 0);
    EXPECT_EQ(host.start_panel, (std::vector<bool>{true}));
    EXPECT_EQ(preview.stops, (std::vector<bool>{true}));
    EXPECT_EQ(preview.resets, 1);
    EXPECT_TRUE(list.settings.Video_size.items().empty());
    EXPECT_FALSE(list.settings.settings_enabled());
}

TEST_F(SelectionRulesTest, SelectCheckAndUncheckAll) {
    JobNode* a = list.add_job("/v/a.mp4", true, kVideoProfile);
    JobNode* crop = list.add_branch(a, NodeKind::CropBranch);
    JobNode* b = list.add_job("/v/b.mp4", true, kVideoProfile);
    rules->SelectAll();
    // SelectAll takes in both jobs and the crop branch, which makes three. Checking and unchecking
    // all, by contrast, is about jobs only, as the ticked crop branch shows below.
    EXPECT_EQ(list.tree.selected_count(), 3);
    list.tree.set_check_state(crop, CheckState::Unchecked);
    rules->UncheckAll();
    EXPECT_FALSE(a->checked());
    EXPECT_FALSE(b->checked());
    list.tree.set_check_state(crop, CheckState::Checked);
    rules->UncheckAll();
    EXPECT_TRUE(crop->checked()); // detail nodes are not jobs
    rules->CheckAll();
    EXPECT_TRUE(a->checked());
    EXPECT_TRUE(b->checked());
}

TEST_F(SelectionRulesTest, PopupMenuEnabling) {
    JobNode* video = list.add_job("/v/a.mp4", true, kVideoProfile);
    JobNode* audio = list.add_job("/v/a.mp3", false, kAudioProfile);
    JobNode* merge = list.add_merge("m", {"/v/1.mp4", "/v/2.mp4"});
    JobNode* detail = list.add_branch(video, NodeKind::ClipBranch);
    // Six entries follow the selection, while the three that act on the whole list stay on even
    // over empty space. Each expected result starts from this and switches single entries off.
    auto popup = [](bool s) {
        PopupEnabling p;
        p.ChangeProfile1 = p.Effect1 = p.AddClip1 = p.AddCrop1 = p.Remove1 = p.INFO1 = s;
        p.Clear2 = p.CheckAll2 = p.UncheckAll2 = true;
        return p;
    };
    struct Row {
        const char* what;
        JobNode* node;
        bool selected;
        PopupEnabling expected;
    };
    PopupEnabling audio_p = popup(true);
    audio_p.Effect1 = audio_p.AddCrop1 = false;
    // The popup and the main commands differ for merge jobs: Effect1 stays on here and INFO1 goes
    // off, whereas after a repaint button_effect is off and Information1 is on.
    PopupEnabling merge_p = popup(true);
    merge_p.AddClip1 = merge_p.AddCrop1 = merge_p.INFO1 = false;
    PopupEnabling detail_p = popup(true);
    detail_p.Effect1 = detail_p.AddCrop1 = false; // a detail node has no video of its own
    const Row rows[] = {
        {"selected video job", video, true, popup(true)},
        {"unselected job under the mouse", video, false, popup(false)},
        {"empty space", nullptr, false, popup(false)},
        {"selected audio job", audio, true, audio_p},
        {"selected merge job", merge, true, merge_p},
        {"selected detail node", detail, true, detail_p},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        list.tree.clear_selection();
        // What counts is whether the node is selected, not whether the mouse is over it: an
        // unselected job gives the same menu as empty space. The test also keeps a null node away
        // from select().
        if (row.selected) {
            list.tree.select(row.node);
        }
        EXPECT_EQ(rules->TreePopup(row.node), row.expected);
    }
}

TEST_F(SelectionRulesTest, CommandEnablingAfterARepaint) {
    struct Row {
        const char* what;
        bool video;
        bool merge;
        bool select_detail;
        bool select;
    };
    const Row rows[] = {
        {"video job", true, false, false, true},
        {"audio job", false, false, false, true},
        {"merge job", true, true, false, true},
        {"detail node of a video job", true, false, true, true},
        {"nothing selected", true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        list.tree.clear();
        JobNode* job = row.merge ? list.add_merge("m", {"/v/1.mp4", "/v/2.mp4"})
                                 : list.add_job("/v/a", row.video, kVideoProfile);
        JobNode* detail = list.add_branch(job, NodeKind::ClipBranch);
        list.tree.clear_selection();
        if (row.select) {
            list.tree.select(row.select_detail ? detail : job);
        }
        // A file is put into the preview first, so that an empty PreviewFile() after the repaint
        // shows a real unload and a kept path shows that the selection protected it.
        preview.load("/v/previous.mp4");
        const CommandEnabling& e = rules->AfterTreePaint();
        const bool s = row.select;
        // A selected detail node counts as its job here, so the clip branch of a video job leaves
        // effect and crop on, although the popup turns both off for it. The merge row has video =
        // true and must still give false.
        const bool effect_crop = s && row.video && !row.merge;
        const bool clip_ok = s && !row.merge;
        EXPECT_EQ(e.KivButton_remove, s);
        EXPECT_EQ(e.Remove2, s);
        EXPECT_EQ(e.Button_profile, s);
        EXPECT_EQ(e.Information1, s);
        EXPECT_EQ(e.casdf1, s);
        EXPECT_EQ(e.button_effect, effect_crop);
        EXPECT_EQ(e.Effects1, effect_crop);
        EXPECT_EQ(e.Button_Crop, effect_crop);
        EXPECT_EQ(e.Crop1, effect_crop);
        EXPECT_EQ(e.button_clip, clip_ok);
        EXPECT_EQ(e.Clip1, clip_ok);
        // These do not depend on the selection and stay on in the "nothing selected" row as well.
        // The start commands are among them because the job just added is already checked and
        // ready.
        for (bool on : {e.Clear1, e.SelectAll1, e.CheckAll1, e.CheckAll2, e.UncheckAll1,
                        e.UncheckAll2, e.KivButton_RUN, e.StartConversion1}) {
            EXPECT_TRUE(on);
        }
        // Nothing selected: the preview is emptied.
        EXPECT_EQ(preview.PreviewFile(), s ? "/v/previous.mp4" : "");
    }
}

// One job must be both checked and Ready. In the first row the two conditions are met by different
// jobs, so starting stays off; Waiting and Converting do not count as Ready.
TEST_F(SelectionRulesTest, StartNeedsACheckedReadyJob) {
    const struct {
        const char* what;
        std::vector<std::pair<JobState, bool>> jobs; // state, checked
        bool start;
    } rows[] = {
        {"one Done, one Ready but unchecked",
         {{JobState::Done, true}, {JobState::Ready, false}},
         false},
        {"a checked Ready job", {{JobState::Done, true}, {JobState::Ready, true}}, true},
        {"no profile", {{JobState::NoProfile, true}}, false},
        {"converting", {{JobState::Converting, true}, {JobState::Waiting, true}}, false},
        {"no jobs", {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        list.tree.clear();
        for (auto [state, checked] : row.jobs) {
            JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
            job->record.State = state;
            list.tree.set_check_state(job, checked ? CheckState::Checked : CheckState::Unchecked);
        }
        const CommandEnabling& e = rules->AfterTreePaint();
        EXPECT_EQ(e.KivButton_RUN, row.start);
        EXPECT_EQ(e.StartConversion1, row.start);
    }
    // A "Ready" detail record does not count: only jobs are converted.
    list.tree.clear();
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    job->record.State = JobState::Done;
    JobNode* detail = list.add_branch(job, NodeKind::ClipBranch);
    detail->record.State = JobState::Ready;
    EXPECT_FALSE(rules->AfterTreePaint().KivButton_RUN);
}

TEST_F(SelectionRulesTest, EnablingIsKeptWhileTheProgressWindowShows) {
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    list.select_only({job});
    // Copied by value, because the later calls hand back a reference to flags that may have
    // changed by then.
    const CommandEnabling before = rules->AfterTreePaint();
    // With the tree emptied, a fresh calculation must differ from the saved one. Passing true
    // returns the old flags regardless, and passing false shows that the difference was there to
    // be found.
    list.tree.clear();
    EXPECT_EQ(rules->AfterTreePaint(true), before);
    EXPECT_NE(rules->AfterTreePaint(false), before);
}

TEST_F(SelectionRulesTest, AClickInTheTree) {
    JobNode* job = list.add_job("/v/a.mp4", true, kVideoProfile);
    list.select_only({job});
    rules->Tree1Click();
    EXPECT_TRUE(rules->enabling().KivButton_remove);
    EXPECT_TRUE(rules->enabling().Remove2);
    EXPECT_TRUE(rules->enabling().Button_profile);
    EXPECT_TRUE(rules->enabling().button_merge);
    // A click alone does not switch button_clip on in this test; the repaint does. The ASSERT
    // makes sure it is on, so that the next click, with nothing selected, can be seen to turn it
    // off.
    rules->AfterTreePaint();
    ASSERT_TRUE(rules->enabling().button_clip);
    list.tree.clear_selection();
    rules->Tree1Click();
    EXPECT_FALSE(rules->enabling().KivButton_remove);
    EXPECT_FALSE(rules->enabling().Remove2);
    EXPECT_FALSE(rules->enabling().Button_profile);
    EXPECT_FALSE(rules->enabling().button_clip);
    EXPECT_TRUE(rules->enabling().button_merge); // a click alone leaves it
}

TEST_F(SelectionRulesTest, EveryCommandHasItsControlName) {
    CommandEnabling e;
    // With a single flag set, a name paired with the wrong member would read true under another
    // name or false under its own. Comparing the set's size with the list's then catches a name
    // used twice.
    e.Button_Crop = true;
    std::vector<std::string> names;
    for (auto [name, on] : e.items()) {
        names.push_back(name);
        EXPECT_EQ(on, std::string(name) == "Button_Crop");
    }
    EXPECT_EQ(names.size(), 21u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    PopupEnabling p;
    p.INFO1 = true;
    // The size is asserted fatally because back() on an empty list would be undefined.
    ASSERT_EQ(p.items().size(), 9u);
    EXPECT_STREQ(p.items().back().first, "INFO1");
    EXPECT_TRUE(p.items().back().second);
}

} // namespace
} // namespace movara
