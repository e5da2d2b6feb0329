/*
 * Gives the media tests a listener that records what an engine reports and a set of readers that
 * examine the files it wrote. The engine's notifications append to the listener's records under
 * one mutex; the waits sleep on one condition variable until a record satisfies them, and an end
 * entry with task index -1 counts as the end of the whole run. A single-file conversion is driven
 * through that listener from adding the task to picking out its end entry. The readers build an
 * ffprobe or ffmpeg command, collect its standard output and parse it line by line. Errors of
 * those tools are not reported as such: they show up as empty output, and so as missing or
 * fallback values.
 */
#include "engine_harness.h"

#include "media/media_api.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace movara::test {

void RecordingListener::progress(int task, int64_t current_us, int64_t total_us) {
    {
        std::lock_guard lock(mutex_);
        progress_.push_back({task, current_us, total_us});
        sequence_.emplace_back('p', task);
        ++notifications_;
        // Under the lock: a waiter that sees this may destroy the listener at once.
        changed_.notify_all();
    }
    // The callbacks run after the lock is released. The getters take the same mutex, which is not
    // recursive, so a callback that called one of them under the lock would deadlock.
    if (on_progress) {
        on_progress();
    }
    if (on_progress_at) {
        on_progress_at(current_us);
    }
}

// Keeps a count and the latest picture only. None of the waits reads either of them, so changed_
// is not notified here; a wait for previews would need that added.
void RecordingListener::preview(int, const media::RgbPicture& picture) {
    std::lock_guard lock(mutex_);
    ++previews_;
    ++notifications_;
    last_preview_ = picture;
}

// Counts every call, but stores each picture size and each calling thread once, in order of first
// appearance. Sizes 640x480, 320x240, 640x480 leave two entries in hook_sizes_ and a hook count of
// 3.
void RecordingListener::frame_hook(int task, const media::RgbPictureView& picture) {
    {
        std::lock_guard lock(mutex_);
        ++hooks_;
        ++notifications_;
        std::pair<int, int> size{picture.width, picture.height};
        if (std::find(hook_sizes_.begin(), hook_sizes_.end(), size) == hook_sizes_.end()) {
            hook_sizes_.push_back(size);
        }
        auto thread = std::this_thread::get_id();
        if (std::find(hook_threads_.begin(), hook_threads_.end(), thread) == hook_threads_.end()) {
            hook_threads_.push_back(thread);
        }
        changed_.notify_all();
    }
    // Runs on the thread that delivered the picture, with the lock released, so a hook that blocks
    // does not stop other notifications from being recorded or the getters from answering.
    if (on_hook) {
        on_hook(task, picture);
    }
}

// Stores the entry for a single task and the one with index -1 alike; the waits treat a -1 in the
// last place as the end of the run. The 'e' in sequence_ places it among the 'p' entries of
// progress, which shows whether any progress came after an end.
void RecordingListener::end(const media::TTerminateInfo& info) {
    {
        std::lock_guard lock(mutex_);
        ends_.push_back(info);
        sequence_.emplace_back('e', info.task_index);
        ++notifications_;
        // Under the lock: the waiter for the last end may destroy the listener at once.
        changed_.notify_all();
    }
}

// Returns true at once if the run has already ended, as the condition is tested before the first
// sleep, and false if the timeout passes first.
bool RecordingListener::wait_all_ended(std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [this] { return !ends_.empty() && ends_.back().task_index == -1; });
}

// The end of the run also wakes this wait, so a test does not sit out the timeout for hooks that
// can no longer come.
bool RecordingListener::wait_hooks(int count, std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] {
        return hooks_ >= count || (!ends_.empty() && ends_.back().task_index == -1);
    });
    // Tested again because the wait has two ways to succeed: with count 5 and a run that ended
    // after 3 hooks, the wait is over but the answer is false.
    return hooks_ >= count;
}

// Compares the newest progress entry only, whichever task it belongs to; a higher position
// reported earlier does not count once a lower one has followed it.
bool RecordingListener::wait_progress(int64_t current_us, std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] {
                                 // The first part is the position asked for, the second the end of
                                 // the run. The test after the wait tells them apart: asked for
                                 // 1000000 with the last report at 900000, the end wakes the wait
                                 // and the result is false.
                                 return (!progress_.empty() &&
                                         progress_.back().current_us >= current_us) ||
                                        (!ends_.empty() && ends_.back().task_index == -1);
                             }) &&
           !progress_.empty() && progress_.back().current_us >= current_us;
}

// Returns a copy made under the lock, as the other getters do, so the caller can walk through it
// while notifications keep arriving.
std::vector<ProgressCall> RecordingListener::progress_calls() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<media::TTerminateInfo> RecordingListener::ends() const {
    std::lock_guard lock(mutex_);
    return ends_;
}

int RecordingListener::preview_count() const {
    std::lock_guard lock(mutex_);
    return previews_;
}

media::RgbPicture RecordingListener::last_preview() const {
    std::lock_guard lock(mutex_);
    return last_preview_;
}

int RecordingListener::hook_count() const {
    std::lock_guard lock(mutex_);
    return hooks_;
}

std::vector<std::pair<int, int>> RecordingListener::hook_sizes() const {
    std::lock_guard lock(mutex_);
    return hook_sizes_;
}

std::vector<std::thread::id> RecordingListener::hook_threads() const {
    std::lock_guard lock(mutex_);
    return hook_threads_;
}

// Holds progress and end notifications only, in order of arrival; previews and frame hooks leave
// no entry here, though they do raise the notification count.
std::vector<std::pair<char, int>> RecordingListener::sequence() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

int RecordingListener::notification_count() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::unique_ptr<media::Engine> make_engine() {
    return media::media_api().create_engine();
}

// Runs one conversion to its end and returns that task's end entry. A step that fails before that
// yields a made-up entry with index -2, which is neither a task nor the -1 of the whole run, and a
// text that names the step. A listener passed in must hold no end entries from an earlier run,
// because a trailing -1 would satisfy the wait at once.
media::TTerminateInfo convert(const std::filesystem::path& input, const media::InputOptions& in,
                              const std::filesystem::path& output, const media::OutputOptions& out,
                              RecordingListener* listener) {
    // Declared before the engine and so destroyed after it: the engine is given a pointer to this
    // listener and must not outlive it.
    RecordingListener own;
    RecordingListener* used = listener != nullptr ? listener : &own;
    auto engine = make_engine();
    media::TTerminateInfo failed;
    failed.task_index = -2;
    failed.exception = true;
    engine->set_listener(used);
    int task = engine->AddTask(input.string(), in);
    if (task < 0) {
        failed.error_text = "AddTask: " + engine->last_error();
        return failed;
    }
    if (!engine->SetOutputFile(task, output.string(), out)) {
        failed.error_text = "SetOutputFile: " + engine->last_error();
        return failed;
    }
    if (!engine->StartTask()) {
        failed.error_text = "StartTask: " + engine->last_error();
        return failed;
    }
    if (!used->wait_all_ended()) {
        failed.error_text = "the run did not end";
        return failed;
    }
    engine->stop(true);
    // The records also hold the -1 entry of the run, so the task's own entry is looked up by index
    // instead of taking the last one.
    for (const auto& info : used->ends()) {
        if (info.task_index == task) {
            return info;
        }
    }
    failed.error_text = "no end notification for the task";
    return failed;
}

// Runs the command through the shell and returns what it wrote to standard output. The exit status
// is dropped and a pipe that cannot be opened gives an empty string, so callers can judge success
// only by the text.
std::string run_command(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buf{};
    size_t n = 0;
    // The last block is usually shorter than the buffer, so just the n bytes read are appended; 0
    // means end of output or a read error.
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        output.append(buf.data(), n);
    }
    pclose(pipe);
    return output;
}

namespace {

// Inside single quotes the shell treats every character literally except the single quote itself.
// That one is written as: close the quotes, an escaped quote, open them again, so it's becomes
// 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Reads the number at the start of the text and ignores what follows, so "25/1" gives 25 and a
// trailing newline does no harm. Empty text, "N/A" and values out of range make stod throw and
// give the fallback.
double to_double(const std::string& text, double fallback) {
    try {
        size_t used = 0;
        double v = std::stod(text, &used);
        return used > 0 ? v : fallback;
    } catch (...) {
        return fallback;
    }
}

// Goes through double and cuts off the fraction, so "48.00" gives 48; text without a number gives
// 0, which callers cannot tell from a real zero.
int to_int(const std::string& text) {
    return static_cast<int>(to_double(text, 0));
}

} // namespace

// The pointers refer to elements of tracks, so they hold only while this object lives and its
// tracks are not changed. Calling this on a temporary leaves them dangling.
std::vector<const ProbedTrack*> ProbedMarks::of_type(const std::string& type) const {
    std::vector<const ProbedTrack*> found;
    for (const auto& t : tracks) {
        if (t.codec_type == type) {
            found.push_back(&t);
        }
    }
    return found;
}

ProbedMarks ffprobe_marks(const std::filesystem::path& file) {
    // "compact" output: one line per stream, chapter and the format, fields split by '|'.
    std::string text =
        run_command("ffprobe -v error -show_chapters -show_entries "
                    "format_tags:stream=codec_type,codec_name,avg_frame_rate:stream_tags=language:"
                    "stream_disposition=default,forced -of compact " +
                    shell_quoted(file.string()) + " 2>/dev/null");
    ProbedMarks marks;
    std::istringstream lines(text);
    std::string line;
    // A transport stream's program repeats its streams, from a line that begins with
    // "program|" up to an empty one; each stream counts once.
    bool in_program = false;
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        if (line.rfind("program|", 0) == 0) {
            in_program = true;
        }
        if (line.empty()) {
            in_program = false;
        }
        if (in_program) {
            continue;
        }
        // A line such as "stream|codec_type=audio|tag:language=eng" gives the kind "stream" and
        // two fields. Each part is cut at its first '=', so a value may contain further ones.
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string kind, part;
        std::getline(parts, kind, '|');
        while (std::getline(parts, part, '|')) {
            size_t eq = part.find('=');
            if (eq != std::string::npos) {
                fields[part.substr(0, eq)] = part.substr(eq + 1);
            }
        }
        if (kind == "stream") {
            ProbedTrack t;
            // Looking up a field that ffprobe did not print yields an empty string, so a track
            // without a language tag gets "" and a missing disposition reads as not set.
            t.codec_type = fields["codec_type"];
            t.codec_name = fields["codec_name"];
            t.language = fields["tag:language"];
            t.is_default = fields["disposition:default"] == "1";
            t.forced = fields["disposition:forced"] == "1";
            t.avg_frame_rate = fields["avg_frame_rate"];
            marks.tracks.push_back(t);
        } else if (kind == "chapter") {
            // A start or end time that is missing or unreadable becomes -1, so it cannot be
            // mistaken for a chapter that starts at 0.
            marks.chapters.push_back({fields["tag:title"], to_double(fields["start_time"], -1),
                                      to_double(fields["end_time"], -1)});
        } else if (kind == "format") {
            for (const auto& [key, value] : fields) {
                if (key.rfind("tag:", 0) == 0) {
                    std::string name = key.substr(4);
                    // Tag names are lowercased so that tests need not know how a container spells
                    // them: "tag:TITLE" is stored under "title". The unsigned char parameter
                    // matters, as tolower is undefined for negative values.
                    std::transform(name.begin(), name.end(), name.begin(),
                                   [](unsigned char c) { return std::tolower(c); });
                    marks.tags[name] = value;
                }
            }
        }
    }
    return marks;
}

// Returns the first stream of that type, or nullptr if there is none. The pointer refers into
// streams and is valid only as long as this object and its list stay as they are.
const ProbedStream* ProbedFile::stream(const std::string& type) const {
    for (const auto& s : streams) {
        if (s.codec_type == type) {
            return &s;
        }
    }
    return nullptr;
}

ProbedFile ffprobe(const std::filesystem::path& file) {
    // "flat" output: one key=value per line, easy to read without a JSON parser.
    std::string text = run_command(
        "ffprobe -v error -show_entries "
        "format=format_name,duration:stream=codec_type,codec_name,codec_tag_string,width,height,"
        "sample_aspect_ratio,display_aspect_ratio,sample_rate,channels,duration,bit_rate,avg_frame_"
        "rate "
        "-of flat " +
        shell_quoted(file.string()) + " 2>/dev/null");
    ProbedFile probed;
    std::istringstream lines(text);
    std::string line;
    std::map<int, ProbedStream> streams;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // The flat format puts strings in quotes and leaves numbers bare; the quotes are removed
        // here so both kinds compare as plain text.
        if (value.size() >= 2 && value.front() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (key == "format.format_name") {
            // The format name doubles as the sign of success: if ffprobe cannot open the file,
            // this key never appears and ok is not set.
            probed.format_name = value;
            probed.ok = true;
        } else if (key == "format.duration") {
            probed.duration = to_double(value, -1);
        } else if (key.rfind("streams.stream.", 0) == 0) {
            // 15 is the length of "streams.stream.". For "streams.stream.1.width" the next dot is
            // at 16, which gives index 1 and field "width"; searching for the dot also handles
            // indexes of several digits.
            size_t dot = key.find('.', 15);
            int index = to_int(key.substr(15, dot - 15));
            std::string field = key.substr(dot + 1);
            // Creates the entry on the first field of a stream and finds it again for the
            // following ones.
            ProbedStream& s = streams[index];
            if (field == "codec_type") {
                s.codec_type = value;
            } else if (field == "codec_name") {
                s.codec_name = value;
            } else if (field == "codec_tag_string") {
                s.codec_tag = value;
            } else if (field == "width") {
                s.width = to_int(value);
            } else if (field == "height") {
                s.height = to_int(value);
            } else if (field == "sample_aspect_ratio") {
                s.sample_aspect_ratio = value;
            } else if (field == "display_aspect_ratio") {
                s.display_aspect_ratio = value;
            } else if (field == "sample_rate") {
                s.sample_rate = to_int(value);
            } else if (field == "channels") {
                s.channels = to_int(value);
            } else if (field == "duration") {
                s.duration = to_double(value, -1);
            } else if (field == "bit_rate") {
                s.bit_rate = static_cast<int64_t>(to_double(value, 0));
            } else if (field == "avg_frame_rate") {
                s.avg_frame_rate = value;
            }
        }
    }
    // The map is ordered by its integer key, so streams come out in index order, with 10 after 2.
    for (auto& [index, s] : streams) {
        probed.streams.push_back(s);
    }
    if (probed.ok && probed.duration < 0) {
        // Some containers (SWF) state no length: the end of the last packet tells it.
        std::string packets =
            run_command("ffprobe -v error -show_entries packet=pts_time,duration_time "
                        "-of csv=p=0 " +
                        shell_quoted(file.string()) + " 2>/dev/null");
        std::istringstream rows(packets);
        while (std::getline(rows, line)) {
            // A row is "pts,duration": "4.96,0.04" ends at 5.0. The largest end over all rows is
            // kept, since packets of several streams, or pictures stored out of display order,
            // need not finish with the latest one. A row without a comma counts with length 0.
            size_t comma = line.find(',');
            double pts = to_double(line.substr(0, comma), -1);
            double length = comma == std::string::npos ? 0 : to_double(line.substr(comma + 1), 0);
            probed.duration = std::max(probed.duration, pts + length);
        }
    }
    return probed;
}

namespace {

// "00:00:01,521" in seconds.
double srt_time(const std::string& text) {
    int h = 0, m = 0, sec = 0, ms = 0;
    // All four numbers must be read, otherwise the time is -1. "01:02:03,500" gives 3600 + 120 + 3
    // + 0.5 = 3723.5 seconds.
    if (std::sscanf(text.c_str(), "%d:%d:%d,%d", &h, &m, &sec, &ms) != 4) {
        return -1;
    }
    return h * 3600.0 + m * 60.0 + sec + ms / 1000.0;
}

} // namespace

// Has ffmpeg convert one subtitle track to SRT, whatever its own format, and parses that. The
// track number counts subtitle streams only, from 0. A track that does not exist gives no output
// and so an empty list.
std::vector<SubtitleEvent> subtitle_events(const std::filesystem::path& file, int track) {
    std::string text = run_command("ffmpeg -v error -nostdin -i " + shell_quoted(file.string()) +
                                   " -map 0:s:" + std::to_string(track) + " -f srt - 2>/dev/null");
    std::vector<SubtitleEvent> events;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The line with the arrow starts an event; the running number above it has no arrow and is
        // skipped. The arrow with its spaces is 5 characters long, hence the offset for the end
        // time.
        const size_t arrow = line.find(" --> ");
        if (arrow == std::string::npos) {
            continue;
        }
        SubtitleEvent e{srt_time(line.substr(0, arrow)), srt_time(line.substr(arrow + 5)), {}};
        // The text runs to the next empty line, which may still hold a carriage return. Several
        // lines are joined with a newline, and an event without text is kept with an empty one.
        while (std::getline(lines, line) && !line.empty() && line != "\r") {
            e.text += (e.text.empty() ? "" : "\n") + line;
        }
        events.push_back(e);
    }
    return events;
}

// Subtracts the two videos picture by picture and returns the largest luma difference of each, in
// order. 0 means that the picture has the same luma in both; one altered pixel is enough to raise
// the value, which an average would hide.
std::vector<int> ffprobe_changed_most(const std::filesystem::path& a,
                                      const std::filesystem::path& b) {
    const std::string graph = "movie=" + a.string() + "[a];movie=" + b.string() +
                              "[b];[a][b]blend=all_mode=difference,signalstats";
    const std::string text = run_command("ffprobe -v error -f lavfi -i " + shell_quoted(graph) +
                                         " -show_entries frame_tags=lavfi.signalstats.YMAX "
                                         "-of csv=p=0 2>/dev/null");
    std::vector<int> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            values.push_back(static_cast<int>(to_double(line, -1)));
        }
    }
    return values;
}

// Times of the first stream of the given type, in the order ffprobe lists its packets. With
// B-frames that is decoding order, so the values can step backwards. Packets without a time are
// left out, so the list may be shorter than the number of packets.
std::vector<double> ffprobe_packet_times(const std::filesystem::path& file,
                                         const std::string& type) {
    std::string text = run_command("ffprobe -v error -select_streams " + type +
                                   ":0 -show_entries packet=pts_time -of csv=p=0 " +
                                   shell_quoted(file.string()) + " 2>/dev/null");
    std::vector<double> times;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line != "N/A") {
            times.push_back(to_double(line, -1));
        }
    }
    return times;
}

// With -count_frames ffprobe decodes the video stream and counts the pictures, so the result does
// not rely on a number stated in the header. No output gives 0.
int ffprobe_frame_count(const std::filesystem::path& file) {
    std::string text = run_command("ffprobe -v error -count_frames -select_streams v:0 "
                                   "-show_entries stream=nb_read_frames -of csv=p=0 " +
                                   shell_quoted(file.string()) + " 2>/dev/null");
    return to_int(text);
}

// Returns the mean luma of each picture, of the whole picture unless both w and h are positive.
// The crop filter wants the size before the position: x 10, y 20, w 64, h 48 becomes
// "crop=64:48:10:20".
std::vector<double> ffprobe_luma(const std::filesystem::path& file, int x, int y, int w, int h) {
    std::string graph = "movie=" + file.string();
    if (w > 0 && h > 0) {
        graph += ",crop=" + std::to_string(w) + ":" + std::to_string(h) + ":" + std::to_string(x) +
                 ":" + std::to_string(y);
    }
    graph += ",signalstats";
    std::string text = run_command("ffprobe -v error -f lavfi -i " + shell_quoted(graph) +
                                   " -show_entries frame_tags=lavfi.signalstats.YAVG -of csv=p=0 "
                                   "2>/dev/null");
    std::vector<double> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            values.push_back(to_double(line, -1));
        }
    }
    return values;
}

std::string last_line(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

double ffprobe_rms_db(const std::filesystem::path& file) {
    std::string graph = "amovie=" + file.string() + ",astats=metadata=1:reset=0";
    std::string text = run_command("ffprobe -v error -f lavfi -i " + shell_quoted(graph) +
                                   " -show_entries frame_tags=lavfi.astats.Overall.RMS_level "
                                   "-of csv=p=0 2>/dev/null");
    // Running statistics: the last line covers the whole file.
    const std::string last = last_line(text);
    // Digital silence is printed as "-inf", which stod would accept as an infinity; -1000 keeps it
    // finite and below any real level. A failed measurement gives 1000 instead, so it cannot pass
    // for silence.
    return last == "-inf" ? -1000.0 : to_double(last, 1000.0);
}

// Estimates the frequency of a steady tone from how often its first channel crosses zero. The rate
// is per sample and a sine crosses twice per cycle: 440 Hz at 48000 samples per second gives about
// 0.01833, and 0.01833 * 48000 / 2 is about 440. The resampling makes kRate hold for any source;
// the first 0.1 s is left out. Without a reading the result is 0.
double ffprobe_tone_hz(const std::filesystem::path& file, int track) {
    constexpr int kRate = 48000;
    const std::string text = run_command(
        "ffmpeg -v error -i " + shell_quoted(file.string()) + " -map 0:a:" + std::to_string(track) +
        " -af atrim=start=0.1,aresample=" + std::to_string(kRate) +
        ",astats=metadata=1:reset=0,ametadata=print:key=lavfi.astats.1.Zero_crossings_rate:"
        "file=- -f null - 2>/dev/null");
    // Running statistics: the last line covers the whole track.
    const std::string last = last_line(text);
    const size_t eq = last.find('=');
    return eq == std::string::npos ? 0.0 : to_double(last.substr(eq + 1), 0.0) * kRate / 2;
}

// Returns the value as ffprobe prints it, or an empty string if there is no such stream. Taking
// the last line yields one value even if the stream is listed more than once.
std::string ffprobe_stream_value(const std::filesystem::path& file, const std::string& type,
                                 const std::string& entry) {
    return last_line(run_command("ffprobe -v error -select_streams " + type +
                                 ":0 -show_entries stream=" + entry + " -of csv=p=0 " +
                                 shell_quoted(file.string()) + " 2>/dev/null"));
}

std::string ffprobe_rotation(const std::filesystem::path& file) {
    return last_line(run_command("ffprobe -v error -select_streams v:0 -show_entries "
                                 "stream_side_data=rotation -of csv=p=0 " +
                                 shell_quoted(file.string()) + " 2>/dev/null"));
}

namespace {

// The last value of each frame tag of a filter graph read by ffprobe, by tag name.
std::map<std::string, std::string> last_frame_tags(const std::string& graph,
                                                   const std::string& tags) {
    std::string text = run_command("ffprobe -v error -f lavfi -i " + shell_quoted(graph) +
                                   " -show_entries frame_tags=" + tags +
                                   " -of default=noprint_wrappers=1 2>/dev/null");
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        const auto colon = line.find(':');
        // Tags are printed as "TAG:name=value"; the name is what stands between the first colon
        // and the first '='. Each picture overwrites the values of the one before it, so the last
        // picture's remain.
        if (eq != std::string::npos && colon != std::string::npos && colon < eq) {
            values[line.substr(colon + 1, eq - colon - 1)] = line.substr(eq + 1);
        }
    }
    return values;
}

} // namespace

FieldCounts ffprobe_fields(const std::filesystem::path& file) {
    // The counts add up over the pictures: the last picture's tags cover them all.
    auto tags = last_frame_tags("movie=" + file.string() + ",idet",
                                "lavfi.idet.multiple.tff,lavfi.idet.multiple.bff,"
                                "lavfi.idet.multiple.progressive");
    FieldCounts counts;
    // Both field orders count as interlaced. Pictures that idet cannot decide on are in neither
    // count, so the two may add up to less than the number of pictures.
    counts.interlaced =
        to_int(tags["lavfi.idet.multiple.tff"]) + to_int(tags["lavfi.idet.multiple.bff"]);
    counts.progressive = to_int(tags["lavfi.idet.multiple.progressive"]);
    return counts;
}

// With reset=0 the detected area only grows from picture to picture, so the last tags cover
// everything brighter than the limit in the pictures examined. round=2 keeps the size even. If
// nothing was detected the result is 0 by 0.
std::pair<int, int> ffprobe_active_size(const std::filesystem::path& file) {
    auto tags = last_frame_tags("movie=" + file.string() + ",cropdetect=limit=24:round=2:reset=0",
                                "lavfi.cropdetect.w,lavfi.cropdetect.h");
    return {to_int(tags["lavfi.cropdetect.w"]), to_int(tags["lavfi.cropdetect.h"])};
}

} // namespace movara::test
