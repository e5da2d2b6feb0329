/*
 * Exercises a job tree from outside: walking order, node kinds and images, column texts,
 * selection, removal, focus and check marks. Several tests build SmallTree, a fixed tree of eight
 * nodes, and compare the tree's answers after a call with the pointers or names kept from building
 * it. ShadowObserver adds a check while a call is still running, by following the notifications
 * and comparing its own child counts with the tree's. It reads the shape it finds when created
 * and, declared after the tree, is destroyed first, so it can still unregister.
 */
#include "jobs/job_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace movara {
namespace {

// A copy of the tree's shape kept only from the notifications. Every "about to" call
// must find the model unchanged and every following call changed exactly as told; the
// shape must match the model at every step, as a Qt view relies on.
class ShadowObserver : public JobTreeObserver {
public:
    explicit ShadowObserver(JobTree& tree) : tree_(tree) {
        tree_.add_observer(this);
        take_shape();
    }
    ~ShadowObserver() override { tree_.remove_observer(this); }

    // New rows have to go at the end: the first one must equal the old child count. Adding one
    // node to a parent with two children announces first = last = 2, and as both ends are included
    // pending_ becomes 1.
    void nodes_about_to_be_added(JobNode* parent, int first, int last) override {
        EXPECT_EQ(tree_.child_count(parent), counts_[parent]);
        EXPECT_EQ(first, counts_[parent]);
        pending_ = last - first + 1;
    }
    void nodes_added(JobNode* parent, int, int) override {
        counts_[parent] += pending_;
        EXPECT_EQ(tree_.child_count(parent), counts_[parent]);
        // Assigned rather than left to the map, because nodes_removed keeps the entries of removed
        // nodes and a new node may get an old address, with the old count still under it.
        counts_[tree_.child(parent, counts_[parent] - 1)] = 0;
    }
    // Checks the range while its rows are still there; rows 1 to 2 make pending_ 2. A failed
    // ASSERT leaves only this function, before pending_ and removals are updated.
    void nodes_about_to_be_removed(JobNode* parent, int first, int last) override {
        EXPECT_EQ(tree_.child_count(parent), counts_[parent]);
        ASSERT_GE(first, 0);
        ASSERT_LT(last, counts_[parent]);
        pending_ = last - first + 1;
        ++removals;
    }
    void nodes_removed(JobNode* parent, int, int) override {
        counts_[parent] -= pending_;
        EXPECT_EQ(tree_.child_count(parent), counts_[parent]);
        check_rows();
    }
    void node_changed(JobNode*) override { ++node_changes; }
    void all_changed() override { ++repaints; }
    void about_to_reset() override { ++resets; }
    void reset() override { take_shape(); }
    // The node's flag has to be switched before observers are told, so that one reading selected()
    // inside the call sees the new value.
    void selection_changed(JobNode* node, bool selected) override {
        EXPECT_EQ(node->selected(), selected);
        ++selection_changes;
    }
    void selection_reset() override { ++selection_resets; }
    void expanded_changed(JobNode*) override {}
    void focus_changed(JobNode* node) override { focus_told.push_back(node); }

    int removals = 0;
    int resets = 0;
    int repaints = 0;
    int node_changes = 0;
    int selection_changes = 0;
    int selection_resets = 0;
    std::vector<JobNode*> focus_told;

private:
    // Reads the counts from the tree itself, at the start and after a reset, where no row ranges
    // are told. Clearing first drops the entries of nodes that are gone.
    void take_shape() {
        counts_.clear();
        counts_[nullptr] = tree_.root_count();
        for (JobNode* n = tree_.first_node(); n != nullptr; n = tree_.next_node(n)) {
            counts_[n] = n->child_count();
        }
    }
    // Every node's row is its position among its siblings.
    void check_rows() {
        // Top-level nodes need their own loop, as they have no parent to be reached from. Taking
        // row 0 out of three must leave the other two with rows 0 and 1.
        for (int r = 0; r < tree_.root_count(); ++r) {
            EXPECT_EQ(tree_.root(r)->row(), r);
        }
        for (JobNode* n = tree_.first_node(); n != nullptr; n = tree_.next_node(n)) {
            for (int r = 0; r < n->child_count(); ++r) {
                EXPECT_EQ(n->child(r)->row(), r);
                EXPECT_EQ(n->child(r)->parent(), n);
            }
        }
    }

    JobTree& tree_;
    // Child count by parent, with the null key for the top level.
    std::map<JobNode*, int> counts_;
    // Carries the number of rows from an "about to" call to the call that follows it, so one
    // change has to finish before the next is announced.
    int pending_ = 0;
};

// Names in depth-first order.
std::vector<std::string> names_in_order(const JobTree& tree) {
    std::vector<std::string> names;
    for (JobNode* n = tree.first_node(); n != nullptr; n = tree.next_node(n)) {
        names.push_back(n->record.DisplayName);
    }
    return names;
}

JobNode* add_named(JobTree& tree, JobNode* parent, NodeKind kind, const std::string& name) {
    JobNode* node = tree.add(parent, kind);
    node->record.DisplayName = name;
    return node;
}

// a (b (b1 b2) c) d (e) f: jobs a, d, f; branches b, c, e; lines b1, b2.
struct SmallTree {
    // Members are initialised in the order they are declared, so the tree has to come first and
    // each parent before its children. The same order fixes the rows among siblings: declaring c
    // before b would change the walking order the tests expect.
    JobTree tree;
    JobNode* a = add_named(tree, nullptr, NodeKind::Job, "a");
    JobNode* b = add_named(tree, a, NodeKind::EffectBranch, "b");
    JobNode* b1 = add_named(tree, b, NodeKind::Line, "b1");
    JobNode* b2 = add_named(tree, b, NodeKind::Line, "b2");
    JobNode* c = add_named(tree, a, NodeKind::ClipBranch, "c");
    JobNode* d = add_named(tree, nullptr, NodeKind::Job, "d");
    JobNode* e = add_named(tree, d, NodeKind::CropBranch, "e");
    JobNode* f = add_named(tree, nullptr, NodeKind::Job, "f");
};

TEST(JobTree, TraversesDepthFirstWithLevelsAndParents) {
    SmallTree t;
    EXPECT_EQ(names_in_order(t.tree),
              (std::vector<std::string>{"a", "b", "b1", "b2", "c", "d", "e", "f"}));
    EXPECT_EQ(t.tree.root_count(), 3);
    EXPECT_EQ(t.tree.first_node(), t.a);
    EXPECT_EQ(t.tree.last_node(), t.f);
    // These steps need no tree object, even between top-level nodes: the sibling after a is d, and
    // after f there is none.
    EXPECT_EQ(JobTree::first_child(t.a), t.b);
    EXPECT_EQ(JobTree::first_child(t.f), nullptr);
    EXPECT_EQ(JobTree::next_sibling(t.b), t.c);
    EXPECT_EQ(JobTree::next_sibling(t.c), nullptr);
    EXPECT_EQ(JobTree::next_sibling(t.a), t.d);
    EXPECT_EQ(JobTree::next_sibling(t.f), nullptr);
    EXPECT_EQ(t.tree.next_node(t.b2), t.c); // up one level
    EXPECT_EQ(t.tree.next_node(t.c), t.d);  // up two levels
    EXPECT_EQ(t.tree.next_node(t.f), nullptr);

    const struct {
        JobNode* node;
        int level;
        JobNode* parent;
        JobNode* top;
    } rows[] = {{t.a, 0, nullptr, t.a}, {t.b, 1, t.a, t.a}, {t.b1, 2, t.b, t.a},
                {t.c, 1, t.a, t.a},     {t.e, 1, t.d, t.d}, {t.f, 0, nullptr, t.f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node->record.DisplayName);
        EXPECT_EQ(JobTree::level(row.node), row.level);
        EXPECT_EQ(JobTree::parent(row.node), row.parent);
        EXPECT_EQ(TopJobOf(row.node), row.top);
    }
    EXPECT_EQ(TopJobOf(static_cast<JobNode*>(nullptr)), nullptr);

    // The last node goes down to the deepest last child.
    add_named(t.tree, t.f, NodeKind::ClipBranch, "g");
    // last_node() is evaluated before the add and returns g, so h becomes g's child at level 2 and
    // the new last node.
    JobNode* h = add_named(t.tree, t.tree.last_node(), NodeKind::Line, "h");
    EXPECT_EQ(t.tree.last_node(), h);
}

// Two nodes share id 7. The walk reaches b1 before e, so b1 is found although it lies deeper.
// Removing b takes b1 with it, and the same search then finds e.
TEST(JobTree, FindsTheFirstNodeWithAJobIdInDepthFirstOrder) {
    SmallTree t;
    t.a->record.JobId = 1;
    t.b1->record.JobId = 7; // a member deep down
    t.e->record.JobId = 7;
    t.f->record.JobId = 3;
    EXPECT_EQ(t.tree.FindJobById(7), t.b1);
    EXPECT_EQ(t.tree.FindJobById(3), t.f);
    EXPECT_EQ(t.tree.FindJobById(42), nullptr);
    t.tree.remove(t.b);
    EXPECT_EQ(t.tree.FindJobById(7), t.e);
}

TEST(JobTree, ImagesByKindWhateverTheCaption) {
    // The path from a job down to the node: its kind last.
    using Path = std::vector<NodeKind>;
    const Path job{NodeKind::Job};
    const Path merge{NodeKind::MergeJob};
    const struct {
        const char* what;
        Path path;
        const char* name;
        const char* source;
        NodeImage image;
    } rows[] = {
        {"job", job, "clip.mp4", "/v/clip.mp4", {ImageList::Jobs, 0}},
        {"merge job", merge, "together", "together", {ImageList::Jobs, 1}},
        {"job named like a branch", job, "Clip", "/v/Clip", {ImageList::Jobs, 0}},
        {"effect", {NodeKind::Job, NodeKind::EffectBranch}, "Effect", "", {ImageList::States, 1}},
        {"clip", {NodeKind::Job, NodeKind::ClipBranch}, "Clip", "", {ImageList::States, 3}},
        {"crop", {NodeKind::Job, NodeKind::CropBranch}, "Crop", "", {ImageList::States, 4}},
        {"effect of a merge job",
         {NodeKind::MergeJob, NodeKind::EffectBranch},
         "Effect",
         "",
         {ImageList::States, 1}},
        {"member",
         {NodeKind::MergeJob, NodeKind::Member},
         "a.mp4",
         "/v/a.mp4",
         {ImageList::States, 0}},
        {"member named like a branch",
         {NodeKind::MergeJob, NodeKind::Member},
         "Effect",
         "/v/Effect",
         {ImageList::States, 0}},
        {"detail line",
         {NodeKind::Job, NodeKind::EffectBranch, NodeKind::Line},
         "Brightness = 10",
         "",
         {ImageList::States, 5}},
        {"detail line that reads like a branch",
         {NodeKind::Job, NodeKind::ClipBranch, NodeKind::Line},
         "Effect",
         "",
         {ImageList::States, 5}},
        {"detail line holding a path",
         {NodeKind::Job, NodeKind::ClipBranch, NodeKind::Line},
         "/v/a.mp4",
         "/v/a.mp4",
         {ImageList::States, 5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        JobTree tree;
        JobNode* node = nullptr;
        // Each kind is added below the node made before it, starting from null for the top level.
        // A path of three kinds therefore ends at level 2, its length minus one.
        for (const NodeKind kind : row.path) {
            node = tree.add(node, kind);
        }
        node->record.DisplayName = row.name;
        node->record.SourceFile = row.source;
        EXPECT_EQ(node->kind(), row.path.back());
        // List and index count together: index 1 means a merge job in Jobs but an effect branch in
        // States.
        EXPECT_EQ(node_image(*node), row.image);
        EXPECT_EQ(node->level(), static_cast<int>(row.path.size()) - 1);
    }
}

// Tries every listed kind under each possible parent, 8 rows by 7 kinds, so a pair wrongly
// accepted fails just like one wrongly refused. An empty optional stands for the top level. A new
// NodeKind has to be added to the list of all kinds and given a row, or it goes untested.
TEST(JobTree, KindsHangOnlyWhereTheyBelong) {
    using K = NodeKind;
    const std::vector<K> all{K::Job,        K::MergeJob,   K::Member, K::EffectBranch,
                             K::ClipBranch, K::CropBranch, K::Line};
    const std::vector<K> branches{K::EffectBranch, K::ClipBranch, K::CropBranch};
    const struct {
        const char* what;
        std::optional<K> parent;
        std::vector<K> allowed;
    } rows[] = {
        {"the jobs' level", std::nullopt, {K::Job, K::MergeJob}},
        {"a job", K::Job, branches},
        {"a merge job", K::MergeJob, {K::Member, K::EffectBranch, K::ClipBranch, K::CropBranch}},
        {"a member", K::Member, {}},
        {"an effect branch", K::EffectBranch, {K::Line}},
        {"a clip branch", K::ClipBranch, {K::Line}},
        {"a crop branch", K::CropBranch, {K::Line}},
        {"a line", K::Line, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const K kind : all) {
            const bool allowed =
                std::find(row.allowed.begin(), row.allowed.end(), kind) != row.allowed.end();
            EXPECT_EQ(kind_fits_under(kind, row.parent), allowed) << static_cast<int>(kind);
        }
    }
    EXPECT_STREQ(branch_caption(K::EffectBranch), "Effect");
    EXPECT_STREQ(branch_caption(K::ClipBranch), "Clip");
    EXPECT_STREQ(branch_caption(K::CropBranch), "Crop");
    EXPECT_STREQ(branch_caption(K::Line), "");
}

TEST(JobTree, ColumnsShowTheSixTexts) {
    TTree r;
    r.DisplayName = "clip.mp4";
    r.DurationText = "00:01:30";
    r.SizeText = "12.34 MB";
    r.ProfileName = "MP4 Video";
    r.EstimatedSizeText = "10.08 MB";
    r.State = JobState::Ready;
    const char* headers[] = {"File Name", "Duration",       "Size",
                             "Profile",   "Estimated Size", "States"};
    const char* texts[] = {"clip.mp4", "00:01:30", "12.34 MB", "MP4 Video", "10.08 MB", "Ready"};
    // The loop is bounded by kJobColumnCount, so a new column needs an entry in both arrays.
    for (int c = 0; c < kJobColumnCount; ++c) {
        EXPECT_STREQ(column_header(c), headers[c]);
        EXPECT_EQ(column_text(r, c), texts[c]);
    }
    EXPECT_STREQ(column_header(6), "");
    EXPECT_EQ(column_text(r, -1), "");
}

// Two things keep a job from converting: the state Done, and kNoProfileText as its profile name.
// The state NoProfile alone does not, as its row shows with a profile name set.
TEST(JobTree, StatesColumnTextsAndWhichJobsConvert) {
    const struct {
        JobState state;
        const char* text;
        bool convertible; // with a profile applied
    } rows[] = {
        {JobState::Blank, "", true},
        {JobState::NoProfile, "---", true},
        {JobState::Ready, "Ready", true},
        {JobState::Waiting, "Waiting", true},
        {JobState::Converting, "Converting", true},
        {JobState::Done, "Done", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        TTree r;
        r.ProfileName = "MP4 Video";
        r.State = row.state;
        EXPECT_EQ(column_text(r, 5), row.text);
        EXPECT_EQ(is_convertible(r), row.convertible);
        r.ProfileName = kNoProfileText;
        EXPECT_FALSE(is_convertible(r));
    }
}

TEST(JobTree, SelectionRunsInTreeOrderAndCounts) {
    SmallTree t;
    ShadowObserver shadow(t.tree);
    EXPECT_EQ(t.tree.first_selected(), nullptr);
    t.tree.select(t.f);
    t.tree.select(t.b2);
    t.tree.select(t.a);
    t.tree.select(t.a); // twice is once
    EXPECT_EQ(t.tree.selected_count(), 3);
    // Four calls but three changes: selecting a again neither counts nor notifies.
    EXPECT_EQ(shadow.selection_changes, 3);
    std::vector<JobNode*> order;
    for (JobNode* n = t.tree.first_selected(); n != nullptr; n = t.tree.next_selected(n)) {
        order.push_back(n);
    }
    EXPECT_EQ(order, (std::vector<JobNode*>{t.a, t.b2, t.f}));

    t.tree.deselect(t.a);
    EXPECT_EQ(t.tree.first_selected(), t.b2);
    EXPECT_EQ(t.tree.selected_count(), 2);

    t.tree.select_all();
    EXPECT_EQ(t.tree.selected_count(), 8);
    EXPECT_TRUE(t.e->selected());
    t.tree.clear_selection();
    EXPECT_EQ(t.tree.selected_count(), 0);
    EXPECT_FALSE(t.e->selected());
    EXPECT_EQ(t.tree.first_selected(), nullptr);
    EXPECT_EQ(shadow.selection_resets, 2);

    // A later pair for the same node wins: c is switched on and then off, so only d stays
    // selected.
    t.tree.set_selection({{t.c, true}, {t.d, true}, {t.c, false}});
    EXPECT_EQ(t.tree.selected_count(), 1);
    EXPECT_EQ(t.tree.first_selected(), t.d);
}

TEST(JobTree, RemovingSelectedNodesTakesTheirDescendants) {
    const struct {
        const char* what;
        std::vector<std::string> selected;
        std::vector<std::string> left;
    } rows[] = {
        {"one job", {"d"}, {"a", "b", "b1", "b2", "c", "f"}},
        {"a job and one of its children", {"a", "b1"}, {"d", "e", "f"}},
        {"children of different parents", {"b2", "e"}, {"a", "b", "b1", "c", "d", "f"}},
        {"neighbouring jobs", {"d", "f"}, {"a", "b", "b1", "b2", "c"}},
        {"everything", {"a", "b", "b1", "b2", "c", "d", "e", "f"}, {}},
        {"nothing", {}, {"a", "b", "b1", "b2", "c", "d", "e", "f"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SmallTree t;
        for (const std::string& name : row.selected) {
            for (JobNode* n = t.tree.first_node(); n != nullptr; n = t.tree.next_node(n)) {
                if (n->record.DisplayName == name) {
                    t.tree.select(n);
                }
            }
        }
        ShadowObserver shadow(t.tree);
        // A selected node may lie below another selected one. With a and b1 selected, removing a
        // already takes b1, which must not be removed a second time.
        t.tree.remove_selected();
        EXPECT_EQ(names_in_order(t.tree), row.left);
        EXPECT_EQ(t.tree.selected_count(), 0);
        EXPECT_EQ(t.tree.first_selected(), nullptr);
        // Without a reset, these small removals are told as row ranges and so pass through the
        // shadow's count checks.
        EXPECT_EQ(shadow.resets, 0);
    }
}

// Counterpart to the small removals above: 500 selected jobs, none next to another, have to arrive
// as a single reset without any row ranges. Observers then read the shape once instead of
// following 500 changes.
TEST(JobTree, ScatteredRemovalInALongListIsOneReset) {
    JobTree tree;
    for (int i = 0; i < 1000; ++i) {
        JobNode* job = add_named(tree, nullptr, NodeKind::Job, std::to_string(i));
        job->record.JobId = i;
        add_named(tree, job, NodeKind::ClipBranch, "Clip");
        if (i % 2 == 1) {
            tree.select(job);
        }
    }
    ShadowObserver shadow(tree);
    tree.remove_selected();
    EXPECT_EQ(shadow.resets, 1);
    EXPECT_EQ(shadow.removals, 0);
    ASSERT_EQ(tree.root_count(), 500);
    for (int r = 0; r < tree.root_count(); ++r) {
        // The odd ids are gone, so row r holds id 2r; row 3, for example, holds id 6.
        EXPECT_EQ(tree.root(r)->record.JobId, 2 * r);
        EXPECT_EQ(tree.root(r)->row(), r);
        EXPECT_EQ(tree.root(r)->child_count(), 1);
    }
    EXPECT_EQ(tree.selected_count(), 0);
}

// A refused request returns false, leaves the focus on b and tells observers nothing, which is why
// b1 is absent from focus_told.
TEST(JobTree, FocusNeverGoesToADetailLine) {
    SmallTree t;
    ShadowObserver shadow(t.tree);
    EXPECT_TRUE(t.tree.set_focus(t.b));
    EXPECT_FALSE(t.tree.set_focus(t.b1)); // level 2
    EXPECT_EQ(t.tree.focused(), t.b);
    EXPECT_TRUE(t.tree.set_focus(t.d));
    EXPECT_EQ(t.tree.focused(), t.d);
    EXPECT_EQ(shadow.focus_told, (std::vector<JobNode*>{t.b, t.d}));

    // Deleting the focused node (here with its job) leaves no focus behind.
    t.tree.set_focus(t.e);
    // e has the focus and goes along with d. The tree has to let go of it and tell observers null,
    // or they would keep a pointer to a node that is gone.
    t.tree.remove(t.d);
    EXPECT_EQ(t.tree.focused(), nullptr);
    EXPECT_EQ(shadow.focus_told.back(), nullptr);
}

TEST(JobTree, ChecksOfAllJobsLeaveDetailNodesAlone) {
    SmallTree t;
    // b gets no check box here, which the end of the test relies on. c gets one although it is a
    // branch, to show that set_job_checks passes it by.
    for (JobNode* n : {t.a, t.d, t.f, t.c}) {
        t.tree.set_check_type(n, CheckType::CheckBox);
    }
    t.tree.set_check_state(t.c, CheckState::Checked);
    ShadowObserver shadow(t.tree);
    t.tree.set_job_checks(CheckState::Checked);
    EXPECT_TRUE(t.a->checked());
    EXPECT_TRUE(t.d->checked());
    EXPECT_TRUE(t.f->checked());
    // All jobs change under one all_changed call. No node_changed comes with it, as the final
    // count of 1 shows.
    EXPECT_EQ(shadow.repaints, 1);
    t.tree.set_job_checks(CheckState::Unchecked);
    EXPECT_FALSE(t.a->checked());
    EXPECT_TRUE(t.c->checked()); // a detail node keeps its own
    // A node without a check box is never "checked", whatever its state.
    t.tree.set_check_state(t.b, CheckState::Checked);
    EXPECT_FALSE(t.b->checked());
    // The one change comes from b: observers are told of its new state although checked() stays
    // false.
    EXPECT_EQ(shadow.node_changes, 1);
}

TEST(JobTree, ClearEmptiesEverything) {
    SmallTree t;
    t.tree.select(t.b);
    t.tree.set_focus(t.b);
    ShadowObserver shadow(t.tree);
    t.tree.clear();
    EXPECT_EQ(t.tree.root_count(), 0);
    EXPECT_EQ(t.tree.first_node(), nullptr);
    EXPECT_EQ(t.tree.last_node(), nullptr);
    EXPECT_EQ(t.tree.selected_count(), 0);
    EXPECT_EQ(t.tree.focused(), nullptr);
    EXPECT_EQ(shadow.resets, 1);
    // The tree is usable afterwards.
    JobNode* n = t.tree.add();
    // The shadow is still attached and read the empty tree at the reset, so it also checks that
    // this add starts at row 0.
    EXPECT_EQ(n->row(), 0);
    EXPECT_EQ(t.tree.root_count(), 1);
}

TEST(JobTree, TwoJobsOfOneFileAreIndependent) {
    JobTree tree;
    JobNode* one = tree.add();
    JobNode* two = tree.add();
    for (auto [node, id] : {std::pair{one, 4}, {two, 5}}) {
        node->record.SourceFile = "/v/clip.mp4";
        node->record.JobId = id;
    }
    // A record shared between the two nodes would show 640 in both.
    one->record.Width = 640;
    EXPECT_EQ(two->record.Width, 0);
    tree.remove(one);
    EXPECT_EQ(tree.FindJobById(5), two);
    EXPECT_EQ(two->row(), 0);
}

} // namespace
} // namespace movara
