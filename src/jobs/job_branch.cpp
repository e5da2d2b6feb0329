/*
 * Finds and rebuilds the branch nodes below a job. RebuildBranch clears out what FindBranch finds,
 * adds the new branch with its lines, and selects and expands it when asked.
 */
#include "jobs/job_branch.h"

#include "jobs/job_tree.h"

namespace movara {

JobNode* FindBranch(const JobNode& job, NodeKind kind) {
    for (int i = 0; i < job.child_count(); ++i) {
        if (job.child(i)->kind() == kind) {
            return job.child(i);
        }
    }
    return nullptr;
}

JobNode* RebuildBranch(JobTree& tree, JobNode& job, NodeKind kind,
                       const std::vector<std::string>& lines, BranchShown shown) {
    if (!is_branch(kind)) {
        return nullptr;
    }
    // A loop, so that several old branches of one kind would all go; each pass searches again
    // because removing a node changes the job's children.
    while (JobNode* old = FindBranch(job, kind)) {
        tree.remove(old);
    }
    JobNode* branch = tree.add(&job, kind);
    branch->record.DisplayName = branch_caption(kind);
    tree.set_check_type(branch, CheckType::CheckBox);
    tree.set_check_state(branch, CheckState::Checked);
    for (const std::string& text : lines) {
        JobNode* line = tree.add(branch, NodeKind::Line);
        line->record.DisplayName = text;
        tree.changed(line);
    }
    if (shown == BranchShown::SelectedAndExpanded) {
        tree.clear_selection();
        tree.select(branch);
        tree.set_expanded(branch, true);
        tree.set_expanded(&job, true);
    }
    tree.changed(branch);
    return branch;
}

} // namespace movara
