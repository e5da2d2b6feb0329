#pragma once
// What movara-convert shows while a file converts: a bar redrawn in place on a
// terminal, or a plain line at every tenth of the way when the output is a file or a
// pipe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace movara::cli {

// 0..100, or nothing while the length is unknown.
std::optional<int> percent_done(int64_t current_us, int64_t total_us);

// "name [#########...........]  45%  00:00:09 / 00:00:20", fitted into `columns`
// characters (the name is shortened from the left first). No line ending.
std::string progress_bar(const std::string& name, int64_t current_us, int64_t total_us,
                         int columns);

// How the progress names each file: its name, or as many of its last path parts as
// tell it apart from the other files of the run ("a/clip.mp4" and "b/clip.mp4").
std::vector<std::string> distinct_names(const std::vector<std::string>& paths);

// One file of several converting at once, as the status line shows it.
struct RunningFile {
    std::string name;
    int64_t current_us = 0;
    int64_t total_us = 0;
};

// The status line of several files converting at once, redrawn in place:
// "2/9 done | clip.mp4  45% | ...er_long_name.mkv  12%", fitted into `columns`
// characters (each name shortened from the left to its share). No line ending.
std::string several_progress_line(const std::vector<RunningFile>& running, std::size_t done,
                                  std::size_t total, int columns);

// Plain progress lines for a log: one at 0 %, then at each further tenth.
class ProgressLines {
public:
    explicit ProgressLines(std::string name) : name_(std::move(name)) {}
    // The line to print now, if any: "name: 30%".
    std::optional<std::string> update(int64_t current_us, int64_t total_us);

private:
    std::string name_;
    int last_step_ = -1;
};

// Whether a conversion that ended normally wrote clearly less than the source said it
// holds: the sign of a file cut short or damaged, which FFmpeg reads up to the break.
bool looks_cut_short(int64_t written_us, int64_t total_us);

// "only 0.97 s of 2.00 s could be read; the file may be cut short or damaged"
std::string cut_short_text(int64_t written_us, int64_t total_us);

// "hh:mm:ss" of a time in microseconds; negative times show as 00:00:00.
std::string clock_text(int64_t us);

} // namespace movara::cli
