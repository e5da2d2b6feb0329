#pragma once
// A merge job in the job tree: its member nodes, and the facts it takes from them.
// The merge editor's rebuild and the restored job list both use these. GUI thread only.

#include "base/job_record.h"

#include <cstdint>
#include <string>

namespace movara {

class JobNode;
class JobTree;

// "%.2d:%.2d:%.2d" of whole seconds; the hours are not wrapped at 24.
std::string merge_duration_text(int64_t duration_us);

// A member node at the end of `merge`'s children carrying only the facts of the file
// that `file` describes (path, name, id, texts, streams, duration); it has no profile,
// no state, and leaves the source volume as it is.
JobNode* AddMergeMember(JobTree& tree, JobNode& merge, const TTree& file);

// The merge job's duration (the members' sum, and its text), whether it has a picture,
// and its source size (the first member with a picture gives it), from the members it
// holds now; with a profile, the size estimate follows the new duration.
void SumMergeMembers(JobNode& merge);

} // namespace movara
