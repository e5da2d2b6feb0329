/*
 * Builds a merge job's member nodes and derives the job's own facts from them. Adding a member
 * leaves the merge job's record alone, so SumMergeMembers has to run after the children change. It
 * recounts from zero, so calling it again does not add anything twice.
 */
#include "editing/merge_job.h"

#include "jobs/job_tree.h"
#include "profiles/apply_profile.h"

#include <cstdio>

namespace movara {

std::string merge_duration_text(int64_t duration_us) {
    // Whole division drops the fraction: 3725900000 microseconds give 3725 seconds, shown as
    // 01:02:05.
    const int64_t s = duration_us / 1000000;
    char text[48];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60));
    return text;
}

JobNode* AddMergeMember(JobTree& tree, JobNode& merge, const TTree& file) {
    JobNode* node = tree.add(&merge, NodeKind::Member);
    TTree& r = node->record;
    r.SourceFile = file.SourceFile;
    r.DisplayName = file.DisplayName;
    r.JobId = file.JobId;
    r.DurationText = file.DurationText;
    r.SizeText = file.SizeText;
    r.Duration = file.Duration;
    r.HasAudio = file.HasAudio;
    r.HasVideo = file.HasVideo;
    r.SourceWidth = file.SourceWidth;
    r.SourceHeight = file.SourceHeight;
    r.SourceSampleAspect = file.SourceSampleAspect;
    r.AudioVolume = -1;
    // Comes after the last field is set, so the tree is told about a complete record.
    tree.changed(node);
    return node;
}

void SumMergeMembers(JobNode& merge) {
    TTree& job = merge.record;
    int64_t total = 0;
    bool any_video = false;
    int32_t kept_w = 0;
    int32_t kept_h = 0;
    for (int i = 0; i < merge.child_count(); ++i) {
        const JobNode* child = merge.child(i);
        if (child->kind() != NodeKind::Member) {
            continue;
        }
        const TTree& member = child->record;
        total += member.Duration;
        any_video = any_video || member.HasVideo;
        // A file without a picture reports no size, which counts as none here.
        if (kept_w + kept_h == 0 && member.HasVideo) {
            // Both numbers come from one member; a 0 x 0 picture leaves the choice open for the
            // next.
            kept_w = member.SourceWidth;
            kept_h = member.SourceHeight;
        }
    }
    job.Duration = total;
    job.DurationText = merge_duration_text(total);
    job.HasVideo = any_video;
    job.SourceWidth = kept_w;
    job.SourceHeight = kept_h;
    if (job.ProfileIndex != -1) {
        // Takes the job itself, so the new duration and source size must be stored first.
        job.EstimatedSizeText = EstimateOutputSize(job, job.VideoBitrate, job.AudioBitrate);
    }
}

} // namespace movara
