#pragma once
// The numbers and texts of the progress window: percentages, the overall figure over
// all tasks, elapsed and remaining time, the shortened file text and where a preview
// picture goes in its box. Pure functions.

#include <cstdint>
#include <optional>
#include <string>

namespace movara {

// Longest file text the progress window shows in full.
inline constexpr std::size_t kFileTextLimit = 63;

// "Current Clip [" number "/" count "]: " and the output file, with the folders next
// to the file replaced, innermost first, by "..", until it fits kFileTextLimit
// characters; a text that still does not fit is cut there and gets "..". Counts
// characters, not bytes, and never cuts inside one.
std::string ShortenFileText(int task_number, int task_count, const std::string& output_file);

// Whole seconds of `us` as "hh:mm:ss", truncated; hours go on past 99.
std::string format_hms(int64_t us);

// The task's percentage, rounded halves to even; nothing when the total is unknown.
std::optional<int> task_percent(int64_t current_us, int64_t total_us);

// The run's percentage with `task_count` tasks, during task `task_index`.
int overall_percent(int percent, int task_index, int task_count);
// The same for tasks that run side by side: `percent_sum` adds what each task has
// done, an ended one counting 100.
int overall_percent_of(int64_t percent_sum, int task_count);

// The time still to go when `done` of `maximum` took `elapsed_us`: nothing when it
// cannot be known yet (nothing done).
std::optional<int64_t> remaining_us(int done, int maximum, int64_t elapsed_us);

// Where a picture of pw x ph goes in a box of bw x bh: scaled to fit with its aspect
// kept, centred.
struct PreviewRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PreviewRect&) const = default;
};
PreviewRect preview_placement(int box_width, int box_height, int picture_width, int picture_height);

} // namespace movara
