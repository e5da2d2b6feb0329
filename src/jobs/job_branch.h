#pragma once
// The "Effect", "Clip" and "Crop" branches of a job: one switch node with its detail
// lines, made the same way by every editor and by the merge editor's rebuild.

#include <string>
#include <vector>

namespace movara {

class JobNode;
class JobTree;
enum class NodeKind;

// How a new branch is shown: an editor's OK selects it alone and expands it and its
// job, so that it is seen at all; the merge editor's rebuild leaves both as they are.
enum class BranchShown { SelectedAndExpanded, AsItIs };

// Replaces `job`'s branch of `kind` (EffectBranch, ClipBranch or CropBranch) with a
// fresh checked one at the end of its children, captioned branch_caption(kind), with
// one detail line per text of `lines`. So a job never holds two branches of one kind.
// Returns the new branch; null, with nothing changed, for a kind that is no branch.
JobNode* RebuildBranch(JobTree& tree, JobNode& job, NodeKind kind,
                       const std::vector<std::string>& lines, BranchShown shown);

// `job`'s branch of `kind`, or null.
JobNode* FindBranch(const JobNode& job, NodeKind kind);

} // namespace movara
