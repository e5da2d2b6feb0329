// The merge editor's rules without its window: preparing the lists from the job list,
// the buttons, their enabling, the names handed out, and OK's rebuild of the job list
// from real files.

#include "editing/merge_editor_model.h"
#include "editing/merge_job.h"

#include "core/job_list_fixture.h"
#include "jobs/job_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace movara {
namespace {

using Strings = std::vector<std::string>;

// Drives the model through the same calls a window would make. The JobList base is built before
// the member, so state.jobs exists when the model is made over it; the model also takes new job
// ids from that same object, which several tests read back as NextJobId.
struct MergeEditor : test::JobList, ::testing::Test {
    MergeEditorModel model{state.jobs};

    // Plain jobs "/v/0.mp4" .. "/v/{n-1}.mp4", prepared.
    void sources(int n) {
        // Row numbers and file numbers agree only until the first merge; after that the remaining
        // sources move up, so later picks count in the shortened list.
        for (int i = 0; i < n; ++i) {
            add_job("/v/" + std::to_string(i) + ".mp4", true, test::kVideoProfile);
        }
        // An ASSERT returns from the function it stands in, which is why the helper has to stay
        // void.
        ASSERT_TRUE(model.Prepare(tree));
    }
    // Focus, selection and click run in this order because the click handler works out the buttons
    // from the selection already set. Rows index ListBox1 as it is now, and the last row given
    // becomes its ItemIndex, or -1 when nothing is picked.
    void pick(const std::vector<int>& rows) {
        model.Enter(MergeFocus::ListBox1);
        model.SetSourceSelection(rows, rows.empty() ? -1 : rows.back());
        model.ListBox1Click();
    }
    // The same focus, selection, click order for a member of the current merge job; Move Up, Move
    // Down and RemoveFromCurrent then act on this row.
    void pick_member(int row) {
        model.Enter(MergeFocus::ListBox3);
        model.SetMemberIndex(row);
        model.ListBox3Click();
    }
};

// Plain and merge jobs are interleaved in the tree, to show that each kind goes to its own list in
// tree order. The second plain job has no profile and is listed all the same.
TEST_F(MergeEditor, PreparationCopiesTheJobListIntoTheLists) {
    JobNode* a = add_job("/v/a.mp4", true, test::kVideoProfile);
    JobNode* merged = add_merge("Holiday", {"/v/m1.mp4", "/v/m2.mp4"});
    add_branch(merged, NodeKind::EffectBranch);
    JobNode* b = add_job("/v/b.mp4", true);
    JobNode* empty = add_merge("Nothing yet", {});
    // Selected on purpose, so that the count of 0 after Prepare proves that it drops the tree's
    // selection.
    tree.select(a);

    ASSERT_TRUE(model.Prepare(tree));
    EXPECT_EQ(tree.selected_count(), 0);
    EXPECT_EQ(model.ListBox1.Items, (Strings{"/v/a.mp4", "/v/b.mp4"}));
    EXPECT_EQ(model.ListBox1.Ids,
              (Strings{std::to_string(a->record.JobId), std::to_string(b->record.JobId)}));
    EXPECT_EQ(model.ListBox2.Items, (Strings{"Holiday", "Nothing yet"}));
    // The merge ids are expected twice: in ListBox2, which the edits change, and in SavedMergeIds,
    // which lines up index by index with SavedMergeJobs.
    const Strings merge_ids{std::to_string(merged->record.JobId),
                            std::to_string(empty->record.JobId)};
    EXPECT_EQ(model.ListBox2.Ids, merge_ids);
    EXPECT_EQ(model.SavedMergeIds, merge_ids);
    // Ends the test if the size is wrong, since the next check reads element 0.
    ASSERT_EQ(model.SavedMergeJobs.size(), 2u);
    EXPECT_EQ(model.SavedMergeJobs[0].ProfileName, merged->record.ProfileName);
    // The members stop at the "Effect" node; an empty merge job keeps its place.
    EXPECT_EQ(model.MergeMemberFiles, (std::vector<Strings>{{"/v/m1.mp4", "/v/m2.mp4"}, {}}));
    // Ids run parallel to files: entry i of the inner list belongs to entry i in MergeMemberFiles.
    // The effect branch is a child of the merge job too, yet adds no id here.
    EXPECT_EQ(model.MergeMemberIds[0], (Strings{std::to_string(merged->child(0)->record.JobId),
                                                std::to_string(merged->child(1)->record.JobId)}));
    // Prepare fills the member lists but shows none, because no merge job has been chosen yet.
    EXPECT_TRUE(model.ListBox3.empty());
}

// A false result from Prepare means the editor cannot open. The two valid members show that the
// empty name alone is enough for that.
TEST_F(MergeEditor, AMergeJobWithoutANameKeepsTheWindowShut) {
    add_merge("", {"/v/m1.mp4", "/v/m2.mp4"});
    EXPECT_FALSE(model.Prepare(tree));
}

// One selection among four sources and what a Merge makes of it. The last two fields are also
// checked when the merge is refused, in which case the sources stay complete and there are no
// members.
struct MergeRow {
    const char* name;
    std::vector<int> selected;
    bool enabled;         // "Merge" after the click
    Strings sources_left; // ListBox1 afterwards
    Strings members;      // ListBox3 afterwards
};

// MergeEditor is already a ::testing::Test, so only the parameter interface is added; deriving
// from TestWithParam would bring in a second Test base.
class MergeNeedsTwo : public MergeEditor, public ::testing::WithParamInterface<MergeRow> {};

TEST_P(MergeNeedsTwo, SelectedSourcesBecomeMembersInListOrder) {
    const MergeRow& row = GetParam();
    sources(4);
    pick(row.selected);
    EXPECT_EQ(model.button_merge, row.enabled);
    // Read before the merge, because a successful one uses this value as the new job's id and
    // advances the counter by one.
    const int32_t next_id = state.jobs.NextJobId;
    // Called even when the button is off: the model itself has to refuse fewer than two sources,
    // without making a job or using up an id.
    model.Merge();
    EXPECT_EQ(model.ListBox1.Items, row.sources_left);
    EXPECT_EQ(model.ListBox3.Items, row.members);
    if (!row.enabled) {
        EXPECT_TRUE(model.ListBox2.empty());
        EXPECT_EQ(state.jobs.NextJobId, next_id);
        return;
    }
    EXPECT_EQ(model.ListBox2.Items, Strings{"Merged Item 1"});
    EXPECT_EQ(model.ListBox2.Ids, Strings{std::to_string(next_id)});
    EXPECT_EQ(state.jobs.NextJobId, next_id + 1);
    EXPECT_EQ(model.MergeMemberFiles, std::vector<Strings>{row.members});
}

// "Two" gives its rows as 3, 1 and expects members 1, 3, so the order comes from the list and not
// from the order of selection. The lambda turns each row's name into the test's suffix, which has
// to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    MergeEditor, MergeNeedsTwo,
    ::testing::Values(
        MergeRow{"None", {}, false, {"/v/0.mp4", "/v/1.mp4", "/v/2.mp4", "/v/3.mp4"}, {}},
        MergeRow{"One", {2}, false, {"/v/0.mp4", "/v/1.mp4", "/v/2.mp4", "/v/3.mp4"}, {}},
        MergeRow{"Two", {3, 1}, true, {"/v/0.mp4", "/v/2.mp4"}, {"/v/1.mp4", "/v/3.mp4"}},
        MergeRow{"All", {0, 1, 2, 3}, true, {}, {"/v/0.mp4", "/v/1.mp4", "/v/2.mp4", "/v/3.mp4"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Follows the warning text as files enter and leave merge jobs. A file is named by its last path
// part with its edits in brackets, and a file without edits, such as plain.mp4, is not named even
// as a member.
TEST_F(MergeEditor, TheEditsAMergeLeavesOutAreNamed) {
    JobNode* trimmed = add_job("/v/trimmed.mp4", true, test::kVideoProfile);
    add_branch(trimmed, NodeKind::ClipBranch);
    add_branch(trimmed, NodeKind::CropBranch);
    add_job("/v/plain.mp4", true, test::kVideoProfile);
    JobNode* bright = add_job("/v/bright.mp4", true, test::kVideoProfile);
    add_branch(bright, NodeKind::EffectBranch);
    ASSERT_TRUE(model.Prepare(tree));
    // Two of the sources have edits, but none is in a merge job yet, so there is nothing to
    // report.
    EXPECT_EQ(model.UnusedEditsText(), "");

    pick({0, 1});
    model.Merge();
    EXPECT_EQ(model.UnusedEditsText(),
              "Merging joins the whole files, so these settings are not used: "
              "trimmed.mp4 (Clip, Crop).");
    pick({0}); // bright.mp4, the one source left
    model.AddToCurrent();
    EXPECT_EQ(model.UnusedEditsText(),
              "Merging joins the whole files, so these settings are not used: "
              "trimmed.mp4 (Clip, Crop); bright.mp4 (Effect).");
    // Given back to the sources, a file is no longer named.
    pick_member(0);
    // Allowed because the job has three members at this point. Row 0 is trimmed.mp4, so only
    // bright.mp4 remains in the text.
    model.RemoveFromCurrent();
    EXPECT_EQ(model.UnusedEditsText(),
              "Merging joins the whole files, so these settings are not used: "
              "bright.mp4 (Effect).");
}

// After the first merge the sources are files 2, 3 and 4, so the second pick of rows 0 and 1 takes
// files 2 and 3 and leaves 4.
TEST_F(MergeEditor, AMergeMakesItTheSelectedCurrentJob) {
    sources(5);
    pick({0, 1});
    model.Merge();
    pick({0, 1});
    model.Merge();
    EXPECT_EQ(model.ListBox2.Items, (Strings{"Merged Item 1", "Merged Item 2"}));
    EXPECT_EQ(model.ListBox2.ItemIndex, 1);
    EXPECT_EQ(model.CurrentMergeIndex, 1);
    EXPECT_EQ(model.focus(), MergeFocus::ListBox2);
    EXPECT_TRUE(model.button_split);
    EXPECT_FALSE(model.button_merge);
    EXPECT_EQ(model.ListBox3.Items, (Strings{"/v/2.mp4", "/v/3.mp4"}));
    // The shown ids have to be those of the second job's entry; a stale CurrentMergeIndex would
    // show the first job's.
    EXPECT_EQ(model.ListBox3.Ids, model.MergeMemberIds[1]);
    EXPECT_EQ(model.ListBox1.Items, Strings{"/v/4.mp4"});
}

// Names count on across openings; one present in any case is skipped.
TEST_F(MergeEditor, NamesSkipThosePresentInAnyCase) {
    // Eight sources are enough for three merges of two, with two files left over.
    sources(8);
    pick({0, 1});
    model.Merge(); // Merged Item 1
    pick({0, 1});
    model.Merge(); // Merged Item 2
    model.SetMergeIndex(1);
    model.ListBox2Click();
    ASSERT_TRUE(model.BeginRename());
    EXPECT_EQ(model.EditText(), "Merged Item 2");
    // Differs from the next automatic name only in case. The third merge would be number 3, finds
    // it taken, and goes on to "Merged Item 4".
    model.EndRename("merged item 3");
    EXPECT_FALSE(model.EditShown());
    pick({0, 1});
    model.Merge();
    EXPECT_EQ(model.ListBox2.Items, (Strings{"Merged Item 1", "merged item 3", "Merged Item 4"}));

    // A later opening goes on counting.
    add_job("/v/x.mp4", true);
    add_job("/v/y.mp4", true);
    ASSERT_TRUE(model.Prepare(tree));
    EXPECT_TRUE(model.ListBox2.empty()) << "the tree has not been rebuilt: no merge job in it";
    // The new name is number 5 although ListBox2 is empty: Prepare refills the lists but does not
    // set the name counter back.
    pick({0, 1});
    model.Merge();
    EXPECT_EQ(model.ListBox2.Items, Strings{"Merged Item 5"});
}

// Text that is empty or only spaces is dropped and the old name stays. Two jobs may carry the same
// name, since a typed name is not checked against the others.
TEST_F(MergeEditor, RenameTakesAnyTextButAnEmptyOne) {
    sources(4);
    pick({0, 1});
    model.Merge();
    pick({0, 1});
    model.Merge();
    // The rows run in order on one merge job, so each starts from the name the row before left:
    // both blank entries expect "Trip" because the second row set it.
    const struct {
        const char* typed;
        const char* kept;
    } rows[] = {{"Merged Item 1", "Merged Item 1"}, // a name another job has is taken
                {"Trip", "Trip"},
                {"", "Trip"},
                {"   ", "Trip"}};
    for (const auto& row : rows) {
        model.SetMergeIndex(1);
        ASSERT_TRUE(model.BeginRename()) << row.typed;
        // While a rename is open a second one must be refused, or it would start again over the
        // text being typed.
        EXPECT_FALSE(model.BeginRename()) << "open already";
        model.EndRename(row.typed);
        EXPECT_EQ(model.ListBox2.Items[1], row.kept) << '"' << row.typed << '"';
        EXPECT_EQ(model.focus(), MergeFocus::ListBox2);
    }
    model.SetMergeIndex(1);
    ASSERT_TRUE(model.BeginRename());
    // Cancel closes the edit without taking its text, and the name from the last successful rename
    // remains.
    model.CancelRename();
    EXPECT_EQ(model.ListBox2.Items[1], "Trip");
    EXPECT_FALSE(model.EditShown());
    model.SetMergeIndex(-1);
    EXPECT_FALSE(model.BeginRename()) << "nothing selected";
}

// One move in a list of three. The selection and the two button states are those after the move,
// so a moved member that reaches an end shows its button off there.
struct MoveRow {
    const char* name;
    int selected;
    bool up; // Move Up, else Move Down
    Strings order;
    int selected_after;
    bool up_enabled;
    bool down_enabled;
};

class MoveMembers : public MergeEditor, public ::testing::WithParamInterface<MoveRow> {};

TEST_P(MoveMembers, SwapsInTheListsAndTheMemberLists) {
    const MoveRow& row = GetParam();
    sources(3);
    pick({0, 1, 2});
    model.Merge();
    // Copied before the move; the loop below compares against this to find out whether each id
    // followed its file.
    const Strings ids_before = model.ListBox3.Ids;
    pick_member(row.selected);
    // Called whatever the button shows, so the rows that start at an end check that the move
    // itself does nothing there.
    row.up ? model.MoveUp() : model.MoveDown();
    EXPECT_EQ(model.ListBox3.Items, row.order);
    EXPECT_EQ(model.MergeMemberFiles[0], row.order);
    EXPECT_EQ(model.ListBox3.ItemIndex, row.selected_after);
    EXPECT_EQ(model.Button_up, row.up_enabled);
    EXPECT_EQ(model.button_down, row.down_enabled);
    // The ids travel with their files.
    for (int i = 0; i < 3; ++i) {
        // For "UpToTheTop" the order is 1, 0, 2: file 1 is found at position 0, so the id now at 0
        // must be the one that was at 1. Swapping files without ids would fail here.
        const std::string file = "/v/" + std::to_string(i) + ".mp4";
        const auto at = static_cast<std::size_t>(
            std::find(row.order.begin(), row.order.end(), file) - row.order.begin());
        EXPECT_EQ(model.ListBox3.Ids[at], ids_before[static_cast<std::size_t>(i)]);
        EXPECT_EQ(model.MergeMemberIds[0][at], ids_before[static_cast<std::size_t>(i)]);
    }
}

// Covers both directions from both ends and the middle. "UpFromTheEnd" takes row 2 to row 1, where
// both buttons are on; "UpToTheTop" takes row 1 to row 0, where Up goes off.
INSTANTIATE_TEST_SUITE_P(
    MergeEditor, MoveMembers,
    ::testing::Values(
        MoveRow{"UpFromTheTop", 0, true, {"/v/0.mp4", "/v/1.mp4", "/v/2.mp4"}, 0, false, true},
        MoveRow{"UpToTheTop", 1, true, {"/v/1.mp4", "/v/0.mp4", "/v/2.mp4"}, 0, false, true},
        MoveRow{"UpFromTheEnd", 2, true, {"/v/0.mp4", "/v/2.mp4", "/v/1.mp4"}, 1, true, true},
        MoveRow{"DownFromTheEnd", 2, false, {"/v/0.mp4", "/v/1.mp4", "/v/2.mp4"}, 2, true, false},
        MoveRow{"DownToTheEnd", 1, false, {"/v/0.mp4", "/v/2.mp4", "/v/1.mp4"}, 2, true, false},
        MoveRow{"DownFromTheTop", 0, false, {"/v/1.mp4", "/v/0.mp4", "/v/2.mp4"}, 1, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

// Fills one merge job with all five sources and empties it down to the minimum of two, checking
// after each step that the shown list and the stored member list agree.
TEST_F(MergeEditor, MembersComeAndGoButTwoStay) {
    sources(5);
    pick({0, 1});
    model.Merge();
    // Two more sources into the current merge job.
    pick({1, 2});
    EXPECT_TRUE(model.KivButton_1);
    model.AddToCurrent();
    // The first merge left files 2, 3 and 4, so rows 1 and 2 were files 3 and 4; they are appended
    // after the existing members.
    EXPECT_EQ(model.ListBox3.Items, (Strings{"/v/0.mp4", "/v/1.mp4", "/v/3.mp4", "/v/4.mp4"}));
    EXPECT_EQ(model.MergeMemberFiles[0], model.ListBox3.Items);
    EXPECT_EQ(model.ListBox1.Items, Strings{"/v/2.mp4"});
    EXPECT_EQ(model.ListBox1.Selected, std::vector<bool>{true}) << "the next source is offered";
    pick({0});
    model.AddToCurrent();
    EXPECT_TRUE(model.ListBox1.empty());
    // An empty list must not keep an index: -1 stands for no row, and the button for adding goes
    // off with it.
    EXPECT_EQ(model.ListBox1.ItemIndex, -1);
    EXPECT_FALSE(model.KivButton_1);

    // Out again, one at a time, until two are left.
    for (const int left : {4, 3, 2}) {
        // The members are now 0, 1, 3, 4, 2. Taking row 1 three times removes files 1, 3 and 4 in
        // turn, which is the order they have in ListBox1 afterwards.
        pick_member(1);
        EXPECT_TRUE(model.KivButton2) << left << " members";
        model.RemoveFromCurrent();
        EXPECT_EQ(model.ListBox3.count(), left);
        EXPECT_EQ(model.ListBox3.ItemIndex, left - 1) << "the last member is selected";
        EXPECT_EQ(model.MergeMemberFiles[0], model.ListBox3.Items);
    }
    EXPECT_FALSE(model.KivButton2);
    EXPECT_EQ(model.ListBox1.Items, (Strings{"/v/1.mp4", "/v/3.mp4", "/v/4.mp4"}));
    EXPECT_EQ(model.ListBox3.Items, (Strings{"/v/0.mp4", "/v/2.mp4"}));
    EXPECT_EQ(model.ListBox1.SelCount(), 0);
    pick_member(0);
    EXPECT_FALSE(model.KivButton2) << "a merge job keeps two members";
    // Called with its button off, to show that the limit of two is kept by the method and not only
    // by the enabling.
    model.RemoveFromCurrent();
    EXPECT_EQ(model.ListBox3.count(), 2);
}

// Splitting appends the members to the sources instead of restoring their old places: files 1 and
// 2 end up after 0 and 3. Their ids come back with them, and the emptied job leaves no entry in
// the member lists.
TEST_F(MergeEditor, SplitPutsTheMembersBackAtTheEnd) {
    sources(4);
    pick({1, 2});
    model.Merge();
    const Strings member_ids = model.ListBox3.Ids;
    model.Split();
    EXPECT_EQ(model.ListBox1.Items, (Strings{"/v/0.mp4", "/v/3.mp4", "/v/1.mp4", "/v/2.mp4"}));
    EXPECT_EQ((Strings{model.ListBox1.Ids[2], model.ListBox1.Ids[3]}), member_ids);
    EXPECT_TRUE(model.ListBox2.empty());
    EXPECT_TRUE(model.ListBox3.empty());
    EXPECT_TRUE(model.MergeMemberFiles.empty());
    EXPECT_TRUE(model.MergeMemberIds.empty());
    EXPECT_FALSE(model.button_split);
    model.Split(); // nothing selected: nothing happens
    EXPECT_EQ(model.ListBox1.count(), 4);
}

// The second merge makes job 1 current with three members, so choosing row 0 has to change both
// the index and the shown list.
TEST_F(MergeEditor, ChoosingAMergeJobShowsItsMembers) {
    sources(5);
    pick({0, 1});
    model.Merge();
    pick({0, 1, 2});
    model.Merge();
    model.Enter(MergeFocus::ListBox2);
    model.SetMergeIndex(0);
    model.ListBox2Click();
    EXPECT_EQ(model.CurrentMergeIndex, 0);
    EXPECT_EQ(model.ListBox3.Items, (Strings{"/v/0.mp4", "/v/1.mp4"}));
    EXPECT_TRUE(model.button_split);
    model.SetMergeIndex(-1);
    // A click with nothing selected turns Split off but keeps the current merge job, so
    // AddToCurrent still has a target.
    model.ListBox2Click();
    EXPECT_FALSE(model.button_split);
    EXPECT_EQ(model.CurrentMergeIndex, 0);
}

// The enabling table: every event with what it switches and what it leaves.
TEST_F(MergeEditor, EnablingFollowsTheEvents) {
    // Three members are needed here: one in the middle for both move buttons, and one more than
    // the minimum so that removing is allowed.
    sources(6);
    pick({0, 1, 2});
    model.Merge(); // current: three members; ListBox1 keeps 3, 4, 5

    struct Row {
        const char* event;
        std::function<void()> act;
        // All six states are compared after each event, so a button that an event should have left
        // alone is checked as well.
        std::array<bool, 6> want; // Merge, Split, KivButton_1, KivButton2, Up, Down
    };
    // The rows share one model and build on each other, so their order matters. When ListBox2 gets
    // the focus Split is off, because the earlier move to ListBox1 has already cleared ListBox2's
    // selection.
    const std::vector<Row> rows = {
        {"activated, two sources selected",
         [&] {
             // Sets a selection without moving the focus, so activation finds two sources and a
             // chosen merge job together: the one row where Merge and Split are both on.
             model.SetSourceSelection({0, 1}, 1);
             model.FormActivate();
         },
         {true, true, true, true, false, false}},
        {"ListBox1 gets the focus",
         [&] { model.Enter(MergeFocus::ListBox1); },
         {true, false, true, false, false, false}},
        {"click in ListBox1 with one selected",
         [&] {
             // One source is too few to merge but enough to add to the current merge job, so only
             // KivButton_1 stays on.
             model.SetSourceSelection({2}, 2);
             model.ListBox1Click();
         },
         {false, false, true, false, false, false}},
        {"ListBox2 gets the focus",
         [&] { model.Enter(MergeFocus::ListBox2); },
         {false, false, false, false, false, false}},
        {"ListBox3 gets the focus, middle member",
         [&] {
             // The index is set before the focus arrives, because entering ListBox3 works out the
             // buttons from the member selected at that moment.
             model.SetMemberIndex(1);
             model.Enter(MergeFocus::ListBox3);
         },
         {false, false, false, true, true, true}},
        {"click on the first member",
         [&] {
             model.SetMemberIndex(0);
             model.ListBox3Click();
         },
         {false, false, false, true, false, true}},
        {"click on the last member",
         [&] {
             model.SetMemberIndex(2);
             model.ListBox3Click();
         },
         {false, false, false, true, true, false}},
        {"click below the members",
         [&] {
             model.SetMemberIndex(-1);
             model.ListBox3Click();
         },
         {false, false, false, false, false, false}},
    };
    for (const Row& row : rows) {
        row.act();
        const std::array<bool, 6> got{model.button_merge, model.button_split, model.KivButton_1,
                                      model.KivButton2,   model.Button_up,    model.button_down};
        EXPECT_EQ(got, row.want) << row.event;
    }
    // The side effects of the focus: the other lists let go of their selection.
    model.SetSourceSelection({0}, 0);
    model.Enter(MergeFocus::ListBox2);
    EXPECT_EQ(model.ListBox1.SelCount(), 0);
    EXPECT_EQ(model.ListBox1.ItemIndex, -1);
    EXPECT_EQ(model.ListBox3.ItemIndex, -1);
    model.SetMergeIndex(0);
    model.SetMemberIndex(0);
    model.Enter(MergeFocus::ListBox1);
    EXPECT_EQ(model.ListBox2.ItemIndex, -1);
    EXPECT_EQ(model.ListBox3.ItemIndex, -1);
}

// Seconds are cut off, not rounded, and hours go on past 24 and past two digits.
TEST(MergeDurationText, HoursAreNotWrapped) {
    // The sum in the second row is 3,600,100,000 microseconds, or 3600.1 seconds, giving
    // "01:00:00"; one microsecond short of the hour still gives "00:59:59". The LL keeps the
    // products in 64 bits: 25 hours are 90,000,000,000 microseconds, more than a 32-bit int holds.
    const struct {
        int64_t us;
        const char* text;
    } rows[] = {
        {0, "00:00:00"},
        {3599900000 + 200000, "01:00:00"}, // 59 min 59.9 s and 0.2 s
        {3599999999, "00:59:59"},
        {25LL * 3600 * 1000000, "25:00:00"},
        {100LL * 3600 * 1000000 + 61 * 1000000, "100:01:01"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(merge_duration_text(row.us), row.text) << row.us;
    }
}

// OK with real files: the prober reads every member and every file that comes back.
struct MergeRebuild : MergeEditor {
    std::unique_ptr<media::Prober> prober = test::make_prober();

    std::string clip(const char* name) { return test::fixture(name).string(); }
    JobNode* plain(const char* name) {
        JobNode* node = add_job(clip(name), true, test::kVideoProfile);
        return node;
    }
    // What the OK button does: the edited lists are written back into the tree, with the video
    // profile as the default for jobs that need one.
    void ok() { model.Rebuild(tree, *prober, settings, test::kVideoProfile); }

    // What the job list shows: each level-0 job with its children, as texts.
    Strings shape() const {
        // Depth shows as indentation: no spaces for a job, two for its children, four for theirs.
        // One comparison of the lines then checks order, nesting and texts together.
        Strings lines;
        for (int row = 0; row < tree.root_count(); ++row) {
            const JobNode* job = tree.root(row);
            lines.push_back(job->record.DisplayName);
            for (int c = 0; c < job->child_count(); ++c) {
                const JobNode* child = job->child(c);
                lines.push_back("  " + child->record.DisplayName);
                for (int l = 0; l < child->child_count(); ++l) {
                    lines.push_back("    " + child->child(l)->record.DisplayName);
                }
            }
        }
        return lines;
    }
};

// One rebuild with all three kinds of job: an untouched plain job, an old merge job that was
// renamed, and a new one made from two plain jobs.
TEST_F(MergeRebuild, OkKeepsOldMergeJobsAndGivesNewOnesTheDefaultProfile) {
    JobNode* a = plain("clip_640x360.mp4");
    JobNode* b = plain("clip_ntsc.avi");
    plain("clip_silent.mkv");
    JobNode* old = add_merge("Holiday", {clip("part1.mp4"), clip("part2.mp4")});
    TTree& o = old->record;
    // Values that differ from a fresh job's, so that a rebuild which made the old merge job anew
    // instead of carrying its record over would be noticed. Done has to turn into Ready.
    o.OutputBase = "Holiday";
    o.VideoBitrate = 96000;
    o.AudioBitrate = 64000;
    o.State = JobState::Done;
    o.HasEffect = true;
    o.Brightness = 10;
    o.Blur = 2;
    add_branch(old, NodeKind::EffectBranch);
    // Copies are taken because the rebuild changes the tree; the node b becomes a merge member, so
    // its pointer is not used afterwards.
    const TTree a_before = a->record;
    const int32_t b_id = b->record.JobId;
    const int32_t old_id = o.JobId;
    const int32_t ids_before = state.jobs.NextJobId;

    ASSERT_TRUE(model.Prepare(tree));
    pick({1, 2}); // b and c
    model.Merge();
    // Merge made the new job current, so the old one in row 0 has to be chosen again before the
    // rename.
    model.SetMergeIndex(0);
    model.ListBox2Click();
    ASSERT_TRUE(model.BeginRename());
    model.EndRename("Summer");
    ok();

    // Plain jobs come first, then the merge jobs in ListBox2's order. The effect branch stays
    // after the members of the job it belongs to.
    ASSERT_EQ(shape(), (Strings{"clip_640x360.mp4", "Summer", "  part1.mp4", "  part2.mp4",
                                "  Effect", "    Brightness = 10", "    Blur = 2", "Merged Item 1",
                                "  clip_ntsc.avi", "  clip_silent.mkv"}));
    EXPECT_EQ(tree.root(0), a) << "a kept plain job is the same node";
    EXPECT_EQ(a->record.JobId, a_before.JobId);
    EXPECT_EQ(a->record.ProfileName, a_before.ProfileName);

    const JobNode* kept = tree.root(1);
    const TTree& k = kept->record;
    EXPECT_EQ(k.JobId, old_id);
    EXPECT_TRUE(k.IsMerge);
    EXPECT_EQ(k.SourceFile, "Summer");
    EXPECT_EQ(k.OutputBase, "Holiday") << "the output keeps the first name";
    EXPECT_EQ(k.StateText(), "Ready");
    EXPECT_EQ(k.VideoBitrate, 96000);
    EXPECT_EQ(k.Brightness, 10);
    EXPECT_TRUE(kept->checked());
    // The two parts last about a second each, 2,000,000 microseconds together with 100,000 allowed
    // either way. The job's own duration must equal their sum exactly.
    const int64_t parts = kept->child(0)->record.Duration + kept->child(1)->record.Duration;
    EXPECT_NEAR(static_cast<double>(parts), 2e6, 1e5);
    EXPECT_EQ(k.Duration, parts);
    EXPECT_EQ(k.DurationText, merge_duration_text(parts));
    // Estimated with the job's own 96000 and 64000, so the rates set before the edit also decide
    // the size shown after it.
    EXPECT_EQ(k.EstimatedSizeText, EstimateOutputSize(k, 96000, 64000));
    EXPECT_EQ(k.SourceWidth, 320);
    EXPECT_EQ(k.SourceHeight, 240);
    EXPECT_TRUE(kept->child(2)->checked()) << "the Effect node";

    const JobNode* made = tree.root(2);
    const TTree& n = made->record;
    EXPECT_TRUE(n.IsMerge);
    EXPECT_EQ(n.SourceFile, "Merged Item 1");
    EXPECT_EQ(n.OutputBase, "Merged Item 1");
    EXPECT_EQ(n.JobId, ids_before) << "the id Merge gave it";
    EXPECT_EQ(n.ProfileName, "MP4 Video");
    EXPECT_EQ(n.StateText(), "Ready");
    EXPECT_TRUE(n.HasVideo);
    EXPECT_EQ(n.SourceWidth, 320) << "the first member's picture";
    EXPECT_EQ(n.SourceHeight, 240);
    EXPECT_TRUE(made->checked());
    for (int i = 0; i < 2; ++i) {
        const TTree& m = made->child(i)->record;
        EXPECT_EQ(made->child(i)->check_type(), CheckType::None);
        // Merge took the id ids_before for the job itself, so members numbered during the rebuild
        // lie above it.
        EXPECT_GT(m.JobId, ids_before) << "members get new ids";
        EXPECT_NE(m.JobId, b_id);
        EXPECT_EQ(m.AudioVolume, -1);
        EXPECT_EQ(m.ProfileName, "");
        EXPECT_EQ(m.StateText(), "");
        EXPECT_FALSE(m.DurationText.empty());
    }
    EXPECT_FALSE(made->child(1)->record.HasAudio) << "clip_silent.mkv";
    // The rebuild must leave this flag off when it ends.
    EXPECT_FALSE(state.jobs.UpdatingControls);
}

TEST_F(MergeRebuild, AMergeJobWithoutAProfileIsNeverReady) {
    // Its files were all sound under a video profile: "---" after OK too, so that
    // Start does not turn on for a run that would convert nothing.
    JobNode* old = add_merge("Songs", {clip("tone.mp3"), clip("tone.wav")});
    TTree& o = old->record;
    // Sets by hand the state of a merge job that has no profile. Rebuild is still given the
    // default video profile and must not apply it to this job.
    o.ProfileIndex = -1;
    o.ProfileName = "---";
    o.EstimatedSizeText = "---";
    o.State = JobState::NoProfile;
    ASSERT_TRUE(model.Prepare(tree));
    ok();
    ASSERT_EQ(tree.root_count(), 1);
    EXPECT_EQ(tree.root(0)->record.StateText(), "---");
    EXPECT_EQ(tree.root(0)->record.ProfileIndex, -1);
}

TEST_F(MergeRebuild, SplitMembersComeBackWithTheDefaultProfile) {
    test::TempDir dir;
    // Only the path is made and no file is written, so the prober has nothing to open.
    const std::string gone = (dir / "gone.mp4").string();
    plain("clip_640x360.mp4");
    JobNode* old = add_merge("Trip", {clip("clip_ntsc.avi"), gone, clip("tone.mp3")});
    old->record.VideoBitrate = 96000;
    // Children 0 and 2, skipping the missing file between them; these two ids should survive the
    // split and the rebuild.
    const Strings member_ids{std::to_string(old->child(0)->record.JobId),
                             std::to_string(old->child(2)->record.JobId)};
    // A member's settings from before do not come back.
    old->child(0)->record.VideoBitrate = 5;

    ASSERT_TRUE(model.Prepare(tree));
    model.SetMergeIndex(0);
    model.ListBox2Click();
    model.Split();
    ok();

    ASSERT_EQ(shape(), (Strings{"clip_640x360.mp4", "clip_ntsc.avi", "tone.mp3"}))
        << "a file the prober cannot open is left out";
    const TTree& back = tree.root(1)->record;
    EXPECT_EQ(std::to_string(back.JobId), member_ids[0]);
    EXPECT_EQ(back.ProfileName, "MP4 Video");
    // The default profile's rate: neither the 96000 of the split merge job nor the 5 set on the
    // member is carried over.
    EXPECT_EQ(back.VideoBitrate, 768000);
    EXPECT_EQ(back.StateText(), "Ready");
    // A plain job takes its full source path as output base, while a new merge job takes its name.
    EXPECT_EQ(back.OutputBase, clip("clip_ntsc.avi"));
    EXPECT_EQ(back.SourceWidth, 320);
    EXPECT_TRUE(tree.root(1)->checked());
    const TTree& sound = tree.root(2)->record;
    EXPECT_EQ(std::to_string(sound.JobId), member_ids[1]);
    EXPECT_EQ(sound.ProfileName, "---") << "a video profile never goes to a file without video";
    EXPECT_FALSE(sound.IsMerge);
}

// Cancel is no rebuild: whatever was edited, the job list is as it was.
TEST_F(MergeRebuild, CancelLeavesTheJobListUnchanged) {
    plain("clip_640x360.mp4");
    plain("clip_ntsc.avi");
    plain("clip_silent.mkv");
    add_merge("Trip", {clip("part1.mp4"), clip("part2.mp4"), clip("part3.mp4")});
    // Two snapshots: the shown texts, and below a copy of each node's record, since the texts
    // alone would miss a changed id or profile.
    const Strings before = shape();
    std::vector<TTree> records;
    for (JobNode* n = tree.first_node(); n != nullptr; n = tree.next_node(n)) {
        records.push_back(n->record);
    }

    ASSERT_TRUE(model.Prepare(tree));
    // From here on merging, adding, moving, removing and splitting each run once, on the new job
    // and on "Trip", but Rebuild is not called. Two of Trip's three parts remain when it is split.
    pick({0, 1});
    model.Merge();
    pick({0});
    model.AddToCurrent();
    model.SetMergeIndex(0);
    model.ListBox2Click();
    pick_member(0);
    model.MoveDown();
    model.RemoveFromCurrent();
    model.SetMergeIndex(0);
    model.Split();

    EXPECT_EQ(shape(), before);
    std::size_t i = 0;
    for (JobNode* n = tree.first_node(); n != nullptr; n = tree.next_node(n), ++i) {
        // Stops before reading past the snapshot if the tree has grown; the count after the loop
        // catches a tree that has shrunk.
        ASSERT_LT(i, records.size());
        EXPECT_EQ(n->record.JobId, records[i].JobId);
        EXPECT_EQ(n->record.SourceFile, records[i].SourceFile);
        EXPECT_EQ(n->record.ProfileName, records[i].ProfileName);
        EXPECT_EQ(n->record.IsMerge, records[i].IsMerge);
    }
    EXPECT_EQ(i, records.size());
}

} // namespace
} // namespace movara
