#pragma once
// The clip editor without its widgets: the two markers on the bar and the times they
// stand for, typed times, the take-position buttons, Reset, the play-selection
// button's rules and what each player event does to the editor's controls. Nothing
// reaches the job before OK, so Cancel, Esc and closing leave its clip exactly as it
// was. The window forwards its controls' and the player's events here, shows what
// this holds and does the player calls this asks for.

#include "base/job_record.h"
#include "media/player.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace movara {

class JobTree;
class JobNode;

// Left edges of the markers, in pixels of the editor's client area: the start marker
// at 22 and the end marker at 421 stand for the start and the end of the file.
inline constexpr int kClipMarkerFirst = 22;
inline constexpr int kClipMarkerLast = 421;
inline constexpr int kClipMarkerSpan = kClipMarkerLast - kClipMarkerFirst; // 399
// The markers never stand closer than this.
inline constexpr int kClipMarkerGap = 7;
// The editor's position slider runs from 0 to this.
inline constexpr int kClipSliderMax = 406;

// A typed time "h:m:s" in microseconds, or -1. Colons and blanks split the text (runs
// of blanks and blanks around a colon count once, two colons in a row leave an empty
// part); exactly three parts, each a plain decimal number with "." as the decimal
// point and not negative; the result is round(h * 3600e6) + round(m * 60e6) +
// round(s * 1e6), each term rounded on its own, halves to even.
int64_t ParsePlayTime(std::string_view text);

// The file's duration per marker pixel: duration / 399 rounded to whole microseconds.
int64_t MarkerScaleFor(int64_t duration_us);
// Where a marker stands for `time_us`: origin + round(time / (duration / 399)).
// `origin` is 22, or 28 where the take-end button and the opening place the end
// marker. A file of unknown duration puts every marker at the origin.
int MarkerPlaceFor(int64_t time_us, int64_t duration_us, int origin = kClipMarkerFirst);
// The progress bar behind the slider's thumb: v - 0.075 v, halves to even.
int ClipPlayBarWidth(int value);

// The editor's buttons and slider as the handlers enable them.
struct ClipButtons {
    bool play = false;
    bool pause = false;
    bool stop = false;
    bool play_selection = false; // KivButton_play1
    bool take_start = false;     // KivButton1
    bool take_end = false;       // KivButton2
    bool slider = false;
    bool volume = false;
    bool operator==(const ClipButtons&) const = default;
};

// What a player event asks of the window beyond what the model now holds.
struct ClipEventEffect {
    bool pause = false;      // pause the player
    bool rewind = false;     // seek to 0, then pause
    bool clear = false;      // wipe the display
    int slider_value = -1;   // set the slider to this; -1: leave it
    int play_bar_width = -1; // -1: leave it
    bool operator==(const ClipEventEffect&) const = default;
};

// The clip fields of a job, to compare before and after a visit.
struct ClipFields {
    bool HasClip = false;
    int64_t ClipStart = 0;
    int64_t ClipEnd = 0;
    static ClipFields of(const TTree& job) { return {job.HasClip, job.ClipStart, job.ClipEnd}; }
    bool operator==(const ClipFields&) const = default;
};

class ClipEditorModel {
public:
    // OnFileOpen: the duration becomes the scale of the markers and the slider.
    void FileOpened(int64_t duration_us);
    // The rest of the opening, once the file is open: the job's stored clip when it
    // has one, else the whole file. The take-position buttons start off.
    void Open(const TTree& job);

    // The markers, the bar between them and the times.
    int start_x() const { return startX_; }
    int end_x() const { return endX_; }
    int bar_left() const { return barLeft_; }
    int bar_width() const { return barWidth_; }
    int64_t ClipDuration() const { return ClipDuration_; }
    int64_t MarkerScale() const { return MarkerScale_; }
    int64_t MarkStart() const { return MarkStart_; }
    int64_t MarkEnd() const { return MarkEnd_; }
    int64_t MarkLength() const { return MarkEnd_ - MarkStart_; }
    // Edit1, Edit2 and Label3 as the model last wrote them.
    const std::string& start_text() const { return startText_; }
    const std::string& end_text() const { return endText_; }
    std::string length_text() const;
    const ClipButtons& buttons() const { return buttons_; }
    bool PlaySelection() const { return PlaySelection_; }
    bool MarkerDragging() const { return MarkerDragging_; }

    // Reset: the whole file again, ending at the file's duration.
    void Reset();

    // A marker was pressed (pointer's screen x), dragged, released. A drag moves the
    // marker by the pointer's motion, never past its end of the bar nor closer than 7
    // pixels to the other marker (an overshoot stops at the limit).
    void MarkerDown(int screen_x);
    void MarkerUp();
    void StartMarkerMove(int screen_x);
    void EndMarkerMove(int screen_x);

    // The apply buttons of the typed times: a time that is no time, or not before the
    // end (start) or not after the start (end), is discarded and the field shows the
    // time before again. A typed end past the file's duration becomes the duration.
    void ApplyStartText(std::string_view text);
    void ApplyEndText(std::string_view text);

    // The take-position buttons with the player's current position: only a position
    // before the end (start) or after the start (end) counts.
    void TakeStart(int64_t position_us);
    void TakeEnd(int64_t position_us);

    // The transport: play pressed (after the open or the resume); play-selection
    // pressed (after its seek and play); stop pressed; the slider released after a
    // drag that paused playback.
    void PlayPressed();
    void PlaySelectionPressed();
    void StopPressed();
    void ResumedAfterDrag();

    // The player's events while the editor is shown. `slider_held`: the left button
    // is held on the slider or a seek by dragging is under way.
    ClipEventEffect Position(int64_t pts_us, bool slider_held);
    ClipEventEffect State(media::TPlayState state);
    // The elapsed time the last position report showed.
    const std::string& position_text() const { return positionText_; }

    // OK: the chosen start and end go into the job's ClipStart and ClipEnd. A field
    // whose text was typed but not applied is applied first, so what is stored is what
    // the fields show.
    void Ok(TTree& job, std::string_view start_field, std::string_view end_field);

private:
    // A time no later than the file's end (when the player told its duration).
    int64_t WithinFile(int64_t t) const;
    // The end time the end marker stands for at left edge `end_x`.
    int64_t EndAt(int end_x) const;
    void PlaceBar();
    void RuleA();
    void RuleB();
    void WholeFile();

    int64_t ClipDuration_ = 0;
    int64_t MarkerScale_ = 0;
    int64_t MarkStart_ = 0;
    int64_t MarkEnd_ = 0;
    int startX_ = kClipMarkerFirst;
    int endX_ = kClipMarkerLast;
    int barLeft_ = kClipMarkerFirst + 6;
    int barWidth_ = 395;
    bool MarkerDragging_ = false;
    int LastCursorX_ = 0;
    bool PlaySelection_ = false;
    std::string startText_ = "00:00:00.000";
    std::string endText_ = "00:00:00.000";
    std::string positionText_ = "00:00:00.000";
    ClipButtons buttons_;
};

// After OK with a start or an end that is not zero: HasClip on, the estimated size of
// the chosen stretch, a fresh checked "Clip" child at the end of the job's children
// with its three time lines, selected alone and expanded, the job expanded too.
void RebuildClipBranch(JobTree& tree, JobNode& job);

} // namespace movara
