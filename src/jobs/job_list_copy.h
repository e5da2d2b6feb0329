#pragma once
// The copy of the job list kept against a crash ($XDG_STATE_HOME/movara/jobs): every
// node of the job tree with its record, check box and expand flag, in tree order, as
// text of our own. The next start reads it back when the program did not end cleanly.
//
// The text, UTF-8, "\n" line ends:
//
//   Movara job list
//   version=2
//   nodes=<count of the nodes that follow>
//   [node]
//   level=0                   0 job, 1 member or branch, 2 detail line
//   kind=job                  job | merge | member | effect | clip | crop | line
//   check=checked             none | unchecked | checked
//   expanded=1                only when expanded
//   SourceFile=/videos/a.mp4  one line per record field that differs from a fresh record
//   ...
//   [end]
//
// Version 1 had no "kind": such a node takes the kind its place says (a job or, with
// IsMerge, a merge job; a file below a merge job is a member; a branch is named by its
// caption; level 2 is a line). A node whose kind does not fit where it hangs is damaged.
//
// Values are escaped: "\\" for a backslash, "\n" and "\r" for line breaks, "\xHH" for
// any other byte below 0x20. Numbers are written so that they read back bit for bit.
//
// The reader takes outside input: it never fails on any bytes, and reads as far as the
// file goes: every node up to the first damaged or unfinished one.

#include "base/job_record.h"
#include "jobs/job_tree.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace movara {

struct JobListState;

inline constexpr int kJobListCopyVersion = 2;

struct SavedNode {
    int level = 0;
    TTree record;
    bool check_box = false;
    bool checked = false;
    bool expanded = false;
    NodeKind kind = NodeKind::Job;

    bool operator==(const SavedNode&) const = default;
};

// Every node of `tree`, depth first.
std::vector<SavedNode> snapshot_job_list(const JobTree& tree);
std::string format_job_list(const std::vector<SavedNode>& nodes);

struct JobListReading {
    std::vector<SavedNode> nodes;
    // False when the text is no job list, of another version, or ends or breaks off
    // before the count of nodes it announces.
    bool complete = false;
    // Jobs (level 0) among `nodes`.
    int job_count() const;
};
JobListReading parse_job_list(std::string_view text);

// A larger copy is read up to this size: some hundred thousand jobs.
inline constexpr std::size_t kMaxJobListCopyBytes = std::size_t{256} << 20;

// What a restore brought back and left out.
struct RestoredJobs {
    int jobs = 0;
    // Files that are no longer there, in list order: jobs and merge members left out.
    std::vector<std::string> missing;
    // Merge jobs that lost members: their duration and size facts need working out anew.
    std::vector<JobNode*> shortened_merges;
};

// Appends the saved nodes to `tree`, each of its saved kind. A job or merge member whose
// file `exists` denies is left out with what hangs below it; so is a node whose kind
// does not fit below its parent, and a merge job left without members. A job
// caught "Converting" or "Waiting" comes back "Ready": its run did not end. The saved
// JobIds of jobs and members are kept when the tree was empty (and they are unique);
// otherwise each gets a fresh one. NextJobId goes past every restored id.
RestoredJobs restore_job_list(JobTree& tree, JobListState& jobs,
                              const std::vector<SavedNode>& nodes,
                              const std::function<bool(const std::string&)>& exists);

// Puts the copy on the disk on a thread of its own, so that the flush never holds up
// the window: each request replaces the copy as one piece (base/file_text.h), creating
// its folder. A request made while another waits replaces it: only the newest counts.
class JobListCopyWriter {
public:
    explicit JobListCopyWriter(std::string path);
    // Carries out what is still waiting, then ends the thread.
    ~JobListCopyWriter();
    JobListCopyWriter(const JobListCopyWriter&) = delete;
    JobListCopyWriter& operator=(const JobListCopyWriter&) = delete;

    const std::string& path() const { return path_; }
    void write(std::string text);
    void remove();
    // The clean end of a session: drops what waits, lets a write under way end, and
    // removes the copy. Nothing is written afterwards.
    void discard();

    // Runs on the writer's thread after each request carried out, with whether it
    // worked. Set before the first request.
    std::function<void(bool)> done;

private:
    void run();

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // The text to write; an empty optional asks for a removal.
    std::optional<std::optional<std::string>> waiting_;
    bool stopping_ = false;
    bool discarded_ = false;
    std::thread thread_;
};

} // namespace movara
