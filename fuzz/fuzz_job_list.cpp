// The copy of the job list as a crash, a disk fault or anyone could have left it.
// Reading never crashes and gives only nodes that can be placed in a tree; what is
// read is written back to a text that reads the same; restoring it never places more
// jobs than were read, and every node it places is of a kind that fits where it hangs.

#include "base/app_state.h"
#include "jobs/job_list_copy.h"
#include "jobs/job_tree.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const movara::JobListReading reading = movara::parse_job_list(text);
    int previous = -1;
    for (const movara::SavedNode& node : reading.nodes) {
        FUZZ_CHECK(node.level >= 0 && node.level <= previous + 1);
        previous = node.level;
    }

    // Compared as text: a number read as "nan" never equals itself.
    const std::string written = movara::format_job_list(reading.nodes);
    const movara::JobListReading again = movara::parse_job_list(written);
    FUZZ_CHECK(again.complete);
    FUZZ_CHECK(movara::format_job_list(again.nodes) == written);

    movara::JobListState jobs;
    movara::JobTree tree;
    const movara::RestoredJobs restored = movara::restore_job_list(
        tree, jobs, reading.nodes, [](const std::string& file) { return file.size() % 3 != 0; });
    FUZZ_CHECK(restored.jobs == tree.root_count());
    FUZZ_CHECK(tree.root_count() <= reading.job_count());
    for (const movara::JobNode* node = tree.first_node(); node != nullptr;
         node = tree.next_node(node)) {
        const movara::JobNode* parent = node->parent();
        FUZZ_CHECK(movara::kind_fits_under(
            node->kind(), parent != nullptr ? std::optional(parent->kind()) : std::nullopt));
        FUZZ_CHECK(!movara::is_job(node->kind()) ||
                   node->record.IsMerge == (node->kind() == movara::NodeKind::MergeJob));
    }
    return 0;
}
