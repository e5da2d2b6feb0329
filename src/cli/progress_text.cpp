#include "cli/progress_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

namespace movara::cli {

std::optional<int> percent_done(int64_t current_us, int64_t total_us) {
    if (total_us <= 0) {
        return std::nullopt;
    }
    const int64_t clamped = std::clamp<int64_t>(current_us, 0, total_us);
    // A broken input can report times near the top of the range: 128 bits hold x 100.
    __extension__ using Wide = __int128;
    return static_cast<int>(static_cast<Wide>(clamped) * 100 / total_us);
}

std::string clock_text(int64_t us) {
    const int64_t seconds = std::max<int64_t>(us, 0) / 1000000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return buffer;
}

namespace {

// `name` in at most `room` characters: cut from the left behind "...", never inside a
// UTF-8 sequence. Rooms below 4 keep the name's last characters only.
std::string shorten_left(const std::string& name, int room) {
    if (static_cast<int>(name.size()) <= room) {
        return name;
    }
    const bool dots = room >= 4;
    size_t cut = name.size() - static_cast<size_t>(std::max(room - (dots ? 3 : 0), 0));
    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        ++cut;
    }
    return (dots ? "..." : "") + name.substr(cut);
}

} // namespace

std::vector<std::string> distinct_names(const std::vector<std::string>& paths) {
    std::vector<std::vector<std::string>> parts(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::size_t start = 0;
        while (start <= paths[i].size()) {
            const std::size_t slash = std::min(paths[i].find('/', start), paths[i].size());
            if (slash > start) {
                parts[i].push_back(paths[i].substr(start, slash - start));
            }
            start = slash + 1;
        }
    }
    const auto last_parts = [&](std::size_t i, std::size_t count) {
        const auto& p = parts[i];
        std::string name;
        for (std::size_t k = p.size() - std::min(count, p.size()); k < p.size(); ++k) {
            name += (name.empty() ? "" : "/") + p[k];
        }
        return name;
    };
    // Names that differ in their last k parts differ in more of them too: only files
    // that still share a name need a longer one.
    std::vector<std::string> names(paths.size());
    std::vector<std::size_t> open(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        open[i] = i;
    }
    for (std::size_t count = 1; !open.empty(); ++count) {
        std::map<std::string, int> uses;
        for (std::size_t i : open) {
            names[i] = last_parts(i, count);
            ++uses[names[i]];
        }
        std::vector<std::size_t> still;
        for (std::size_t i : open) {
            if (uses[names[i]] > 1 && count < parts[i].size()) {
                still.push_back(i);
            }
        }
        open.swap(still);
    }
    return names;
}

std::string several_progress_line(const std::vector<RunningFile>& running, std::size_t done,
                                  std::size_t total, int columns) {
    std::string line = std::to_string(done) + "/" + std::to_string(total) + " done";
    if (!running.empty()) {
        // " | " + name + " " + "100%" or " ..." per file.
        constexpr int kPerFile = 3 + 1 + 4;
        constexpr int kMinName = 8;
        const int room = std::max(columns - 1, 0) - static_cast<int>(line.size());
        const int name_room =
            std::max(room / static_cast<int>(running.size()) - kPerFile, kMinName);
        for (const RunningFile& file : running) {
            const auto percent = percent_done(file.current_us, file.total_us);
            char percent_text[8];
            std::snprintf(percent_text, sizeof percent_text, "%3d%%", percent.value_or(0));
            line += " | " + shorten_left(file.name, name_room) + " " +
                    (percent ? percent_text : " ...");
        }
    }
    if (static_cast<int>(line.size()) >= columns && columns > 0) {
        // Too many files for the width: the line ends at the edge, on a whole character.
        size_t end = static_cast<size_t>(columns - 1);
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
            --end;
        }
        line.resize(end);
    }
    return line;
}

std::string progress_bar(const std::string& name, int64_t current_us, int64_t total_us,
                         int columns) {
    const auto percent = percent_done(current_us, total_us);
    char percent_text[8];
    std::snprintf(percent_text, sizeof percent_text, "%3d%%", percent.value_or(0));
    const std::string tail = std::string("  ") + (percent ? percent_text : " ...") + "  " +
                             clock_text(current_us) + " / " +
                             (total_us > 0 ? clock_text(total_us) : std::string("--:--:--"));
    // The bar gets what is left after the tail and the name, within sensible bounds.
    constexpr int kMinBar = 10;
    constexpr int kMaxBar = 40;
    constexpr int kMinName = 12;
    const int room = std::max(columns - 1, 0) - static_cast<int>(tail.size()) - 3; // " []"
    const int bar_width = std::clamp(room - static_cast<int>(name.size()), kMinBar, kMaxBar);
    const int name_room = std::max(room - bar_width, kMinName);
    std::string shown = name;
    if (static_cast<int>(shown.size()) > name_room) {
        size_t cut = shown.size() - static_cast<size_t>(name_room - 3);
        // Never start inside a UTF-8 sequence.
        while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
        shown = "..." + shown.substr(cut);
    }
    const int filled = bar_width * percent.value_or(0) / 100;
    std::string line = shown + " [" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(bar_width - filled), '.') + "]" + tail;
    if (static_cast<int>(line.size()) >= columns && columns > 0) {
        line.resize(static_cast<size_t>(std::max(columns - 1, 0)));
    }
    return line;
}

bool looks_cut_short(int64_t written_us, int64_t total_us) {
    // Half a second and a tenth of the length: streams of one file end a few frames
    // apart, and containers round their durations.
    constexpr int64_t kSlack_us = 500000;
    return total_us > 0 && written_us + kSlack_us < total_us && written_us < total_us / 10 * 9;
}

std::string cut_short_text(int64_t written_us, int64_t total_us) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
                  "only %.2f s of %.2f s could be read; the file may be cut short or damaged",
                  static_cast<double>(std::max<int64_t>(written_us, 0)) / 1e6,
                  static_cast<double>(total_us) / 1e6);
    return buffer;
}

std::optional<std::string> ProgressLines::update(int64_t current_us, int64_t total_us) {
    const auto percent = percent_done(current_us, total_us);
    const int step = percent ? *percent / 10 : 0;
    if (step <= last_step_) {
        return std::nullopt;
    }
    last_step_ = step;
    return name_ + ": " + std::to_string(step * 10) + "%";
}

} // namespace movara::cli
