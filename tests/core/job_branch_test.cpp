// The one way a job's "Effect", "Clip" and "Crop" branches are made: the old branch of
// the kind goes, whatever the captions around it say; the new one comes last, checked,
// with its lines; the editors show it, the merge rebuild leaves the view alone.

#include "jobs/job_branch.h"
#include "jobs/job_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movara {
namespace {

// Lists the direct children in order and nothing deeper, so each comparison shows one level of the
// tree.
std::vector<std::string> captions(const JobNode& node) {
    std::vector<std::string> texts;
    for (int i = 0; i < node.child_count(); ++i) {
        texts.push_back(node.child(i)->record.DisplayName);
    }
    return texts;
}

// Three nodes carry the caption "Clip" and one of them is the old clip branch; RebuildBranch() has
// to tell it from the member and the line by its kind.
TEST(JobBranch, ReplacesOnlyTheBranchOfItsKind) {
    JobTree tree;
    JobNode* job = tree.add(nullptr, NodeKind::MergeJob);
    JobNode* member = tree.add(job, NodeKind::Member);
    member->record.DisplayName = "Clip"; // a file of that name
    JobNode* old = tree.add(job, NodeKind::ClipBranch);
    old->record.DisplayName = "Clip";
    JobNode* effect = tree.add(job, NodeKind::EffectBranch);
    effect->record.DisplayName = "Effect";
    tree.add(effect, NodeKind::Line)->record.DisplayName = "Clip";
    JobNode* other = tree.add();
    // With another node selected beforehand, the count of 1 below shows that the selection moved
    // to the new branch and did not grow.
    tree.select(other);

    JobNode* branch = RebuildBranch(tree, *job, NodeKind::ClipBranch, {"StartTime = 1", "End"},
                                    BranchShown::SelectedAndExpanded);
    ASSERT_NE(branch, nullptr);
    // The children were member, old branch, effect; the old branch goes and the new one is
    // appended, so the clip branch moves from index 1 to index 2.
    EXPECT_EQ(captions(*job), (std::vector<std::string>{"Clip", "Effect", "Clip"}));
    EXPECT_EQ(job->child(0), member);
    EXPECT_EQ(job->child(2), branch);
    EXPECT_EQ(captions(*effect), std::vector<std::string>{"Clip"});
    EXPECT_EQ(branch->kind(), NodeKind::ClipBranch);
    EXPECT_TRUE(branch->checked());
    EXPECT_EQ(captions(*branch), (std::vector<std::string>{"StartTime = 1", "End"}));
    for (int i = 0; i < branch->child_count(); ++i) {
        EXPECT_EQ(branch->child(i)->kind(), NodeKind::Line);
        EXPECT_EQ(branch->child(i)->check_type(), CheckType::None);
    }
    EXPECT_TRUE(branch->selected());
    EXPECT_EQ(tree.selected_count(), 1);
    EXPECT_TRUE(branch->expanded());
    EXPECT_TRUE(job->expanded());
    EXPECT_EQ(FindBranch(*job, NodeKind::ClipBranch), branch);
    EXPECT_EQ(FindBranch(*job, NodeKind::CropBranch), nullptr);
}

// The job has no effect branch yet, so this also covers making the first one: nothing to remove,
// and the caption comes from the kind.
TEST(JobBranch, TheMergeRebuildLeavesSelectionAndExpansion) {
    JobTree tree;
    JobNode* job = tree.add();
    JobNode* other = tree.add();
    tree.select(other);
    JobNode* branch =
        RebuildBranch(tree, *job, NodeKind::EffectBranch, {"Blur = 3"}, BranchShown::AsItIs);
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->record.DisplayName, "Effect");
    EXPECT_TRUE(other->selected());
    EXPECT_EQ(tree.selected_count(), 1);
    EXPECT_FALSE(branch->expanded());
    EXPECT_FALSE(job->expanded());
}

TEST(JobBranch, AKindThatIsNoBranchChangesNothing) {
    JobTree tree;
    JobNode* job = tree.add();
    // Even with SelectedAndExpanded asked for, a refused kind must give null and leave no trace:
    // no child is added and the selection stays empty.
    for (const NodeKind kind :
         {NodeKind::Job, NodeKind::MergeJob, NodeKind::Member, NodeKind::Line}) {
        EXPECT_EQ(RebuildBranch(tree, *job, kind, {"x"}, BranchShown::SelectedAndExpanded),
                  nullptr);
    }
    EXPECT_EQ(job->child_count(), 0);
    EXPECT_EQ(tree.selected_count(), 0);
}

} // namespace
} // namespace movara
