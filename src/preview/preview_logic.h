#pragma once
// The preview pane's rules without widgets: the time text, which controls each event
// enables, the position slider's arithmetic and the snapshot's file name.

#include <cstdint>
#include <optional>
#include <string>

namespace movara {

// Microseconds as "hh:mm:ss.mmm": hours not wrapped (more digits past 99),
// milliseconds truncated.
std::string FormatPlayTime(int64_t time_us);

// What an event does to the preview controls; an empty field leaves it as it is.
struct PreviewEnabling {
    std::optional<bool> play;
    std::optional<bool> pause;
    std::optional<bool> stop;
    std::optional<bool> snapshot;
    std::optional<bool> slider;
    std::optional<int> slider_value;
    std::optional<bool> volume;
    bool operator==(const PreviewEnabling&) const = default;
};

enum class PreviewMoment {
    ProgramStart,
    NewFile,         // the job list previews a new file
    NothingSelected, // the job list clears the preview
    FileOpen,        // the player opened a file (the volume also takes its value)
    PlayPressed,     // after the open or the resume
    Paused,          // psPause and psStep
    Stopped,         // psStop
    ResumedAfterDrag // the slider was released after a drag that paused playback
};

PreviewEnabling EnablingFor(PreviewMoment moment);

// The position slider's range at its designed width of 270 pixels: one step a pixel.
// A wider slider (in a larger window) has a range of its own width, so every caller
// passes the range of the slider it drives.
inline constexpr int kSliderMax = 270;

// The slider value for a reported position: max * position div duration, kept in
// 0..max. Only for duration > 0. The clip editor's slider has a maximum of its own.
int SliderValueFor(int64_t position_us, int64_t duration_us, int max);
// Where a slider value seeks to: duration * value div max.
int64_t SeekPositionFor(int value, int64_t duration_us, int max);
// The progress bar's width behind the thumb of a slider of range 0..max: v - 0.11 v
// on the designed 270, halves to even. The thumb keeps its size on a wider slider, so
// the part of the range it covers there stays as many pixels (0.11 * 270 = 29.7 at the
// end): v - 29.7 v / max.
int PlayBarWidth(int value, int max);

// Snapshot formats in the order of the preferences' list, with their extensions.
inline constexpr const char* kSnapshotExtensions[] = {".JPG",  ".BMP", ".TGA",
                                                      ".TIFF", ".GIF", ".PNG"};
// The extension of format `index`; the first one for an index out of range.
std::string SnapshotExtension(int index);
// folder + "/" (unless it ends with one) + the base name of `played_file` + "_" +
// (count + 1) + extension.
std::string SnapshotFileName(const std::string& folder, const std::string& played_file,
                             int64_t count, int format_index);

} // namespace movara
