/*
 * Keeps one clip selection in step in three forms: times in microseconds, marker pixels and field
 * texts. FileOpened must come before Open, because the markers are placed by the duration it
 * stores. Drags turn pixels into times, typed and taken times turn into pixels, and both then
 * place the bar again. Position and State take the player's reports, set the buttons and return
 * what the window has to do. Ok copies the times into the job, and RebuildClipBranch shows them in
 * the tree.
 */
#include "editing/clip_editor_model.h"

#include "base/number_text.h"
#include "jobs/job_branch.h"
#include "jobs/job_tree.h"
#include "preview/preview_logic.h"
#include "profiles/apply_profile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace movara {

namespace {

// Tabs and line breaks count as blanks too; c > 0 keeps out NUL and, where char is signed,
// non-ASCII bytes.
bool blank(char c) {
    return c > 0 && c <= ' ';
}

// The parts of a delimited list with ':' as the delimiter: blanks split too, runs of
// blanks and blanks around a colon count once, two colons in a row leave an empty part
// and a colon at the end adds one.
std::vector<std::string_view> time_parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < text.size() && blank(text[i])) {
            ++i;
        }
    };
    skip_blanks();
    while (i < text.size()) {
        const std::size_t first = i;
        while (i < text.size() && !blank(text[i]) && text[i] != ':') {
            ++i;
        }
        parts.push_back(text.substr(first, i - first));
        skip_blanks();
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (i == text.size()) {
                parts.emplace_back();
            }
            skip_blanks();
        }
    }
    return parts;
}

// Each term of a time stays far below the range of 64 bits, so their sum does too.
constexpr double kTermLimit = 3e18;

} // namespace

// -1 can mean a refused text because an accepted time is never negative. Minutes and seconds may
// pass 59: "0:90:0" gives 5,400,000,000 us, the same as "1:30:0".
int64_t ParsePlayTime(std::string_view text) {
    const std::vector<std::string_view> parts = time_parts(text);
    if (parts.size() != 3) {
        return -1;
    }
    constexpr double kUnits[3] = {3600e6, 60e6, 1e6};
    int64_t total = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::optional<double> value = parse_real(parts[k]);
        // A negative part would give a time before the start of the file.
        if (!value || *value < 0 || *value * kUnits[k] > kTermLimit) {
            return -1;
        }
        total += round_half_even(*value * kUnits[k]);
    }
    return total;
}

// An 8 s file gives 8,000,000 / 399 = 20,050.125, so 20,050. The rounding error grows with the
// distance from the first pixel.
int64_t MarkerScaleFor(int64_t duration_us) {
    return round_half_even(static_cast<double>(duration_us) / kClipMarkerSpan);
}

// Divides by the unrounded scale, so no error builds up along the bar. In an 8 s file, 2 s lies at
// 99.75 pixels, rounded to 100, which is 122 from origin 22.
int MarkerPlaceFor(int64_t time_us, int64_t duration_us, int origin) {
    if (duration_us <= 0) {
        return origin;
    }
    const double pixels =
        static_cast<double>(time_us) / (static_cast<double>(duration_us) / kClipMarkerSpan);
    // A typed end far beyond the file puts the marker far right, but inside int.
    return origin + static_cast<int>(round_half_even(std::clamp(pixels, -1e6, 1e6)));
}

int ClipPlayBarWidth(int value) {
    // v - 0.075 v = 37 v / 40, rounded in whole numbers so that halves are exact.
    const int64_t n = int64_t{37} * value;
    int64_t whole = n / 40;
    int64_t rest = n % 40;
    // Division cuts toward zero, so a negative n leaves a negative rest. This makes it a floor
    // with a rest from 0 to 39, as the rounding below expects.
    if (rest < 0) {
        rest += 40;
        whole -= 1;
    }
    if (rest * 2 > 40 || (rest * 2 == 40 && whole % 2 != 0)) {
        whole += 1;
    }
    return static_cast<int>(whole);
}

std::string ClipEditorModel::length_text() const {
    return FormatPlayTime(MarkLength());
}

void ClipEditorModel::FileOpened(int64_t duration_us) {
    ClipDuration_ = duration_us;
    MarkerScale_ = MarkerScaleFor(duration_us);
    buttons_.play = true;
    buttons_.play_selection = false;
    buttons_.pause = false;
    buttons_.stop = false;
    buttons_.take_end = false;
    buttons_.slider = true;
    buttons_.volume = true;
}

void ClipEditorModel::Open(const TTree& job) {
    MarkerDragging_ = false;
    PlaySelection_ = false;
    if (job.HasClip) {
        MarkStart_ = job.ClipStart;
        MarkEnd_ = job.ClipEnd;
        startText_ = FormatPlayTime(MarkStart_);
        endText_ = FormatPlayTime(MarkEnd_);
        startX_ = MarkerPlaceFor(MarkStart_, ClipDuration_);
        endX_ = MarkerPlaceFor(MarkEnd_, ClipDuration_);
        // A short stretch would put the end marker on top of the start marker. In an 8 s file,
        // 1.00 s to 1.05 s gives 72 and 74, so the end is placed from origin 28 instead and lands
        // on 80.
        if (endX_ < startX_ + 6) {
            endX_ = MarkerPlaceFor(MarkEnd_, ClipDuration_, kClipMarkerFirst + 6);
        }
        PlaceBar();
    } else {
        WholeFile();
    }
    buttons_.take_start = false;
    buttons_.take_end = false;
    // A stored stretch can be played at once.
    RuleA();
    RuleB();
}

void ClipEditorModel::WholeFile() {
    startX_ = kClipMarkerFirst;
    endX_ = kClipMarkerLast;
    barLeft_ = kClipMarkerFirst + 6;
    barWidth_ = 395;
    MarkStart_ = 0;
    MarkEnd_ = EndAt(kClipMarkerLast);
    startText_ = FormatPlayTime(MarkStart_);
    endText_ = FormatPlayTime(MarkEnd_);
}

int64_t ClipEditorModel::WithinFile(int64_t t) const {
    return ClipDuration_ > 0 ? std::min(t, ClipDuration_) : t;
}

int64_t ClipEditorModel::EndAt(int end_x) const {
    // The bar's last pixel is the file's last microsecond: 399 scales fall short of
    // the duration or pass it by up to 199 us, which would show 07.999 for an 8 s file.
    if (end_x >= kClipMarkerLast && ClipDuration_ > 0) {
        return ClipDuration_;
    }
    return WithinFile((end_x - kClipMarkerFirst) * MarkerScale_);
}

void ClipEditorModel::Reset() {
    WholeFile();
    buttons_.play_selection = false;
}

void ClipEditorModel::PlaceBar() {
    barLeft_ = startX_ + 6;
    // At the drag limit of 7 pixels the bar is 2 wide. Typed times can put both markers on one
    // pixel, where the difference is -5 and the width becomes 0.
    barWidth_ = std::max(endX_ - startX_ - 5, 0);
}

// RuleA watches the start marker and RuleB the end marker. If only the other marker has left its
// end of the bar, a rule leaves the button alone and so does not undo what the other switched on.
void ClipEditorModel::RuleA() {
    if (startX_ > kClipMarkerFirst) {
        buttons_.play_selection = true;
    } else if (startX_ == kClipMarkerFirst && endX_ == kClipMarkerLast) {
        buttons_.play_selection = false;
    }
}

void ClipEditorModel::RuleB() {
    if (endX_ <= kClipMarkerLast - 1) {
        buttons_.play_selection = true;
    } else if (startX_ == kClipMarkerFirst && endX_ == kClipMarkerLast) {
        buttons_.play_selection = false;
    }
}

void ClipEditorModel::MarkerDown(int screen_x) {
    MarkerDragging_ = true;
    LastCursorX_ = screen_x;
}

void ClipEditorModel::MarkerUp() {
    MarkerDragging_ = false;
}

void ClipEditorModel::StartMarkerMove(int screen_x) {
    if (!MarkerDragging_) {
        return;
    }
    if (startX_ < endX_ - 6) {
        // A fast drag past the bar's start stops there instead of short of it.
        startX_ = std::max(startX_ + (screen_x - LastCursorX_), kClipMarkerFirst);
    }
    // Updated even when the marker was stopped at a limit, so it follows as soon as the pointer
    // turns back.
    LastCursorX_ = screen_x;
    // The gap of 7 is one more than the 6 tested, so a marker parked here passes the test above
    // and the next move can pull it away. With the end at 200, a start dragged to 250 lands on
    // 193.
    if (startX_ >= endX_ - 6) {
        startX_ = endX_ - kClipMarkerGap;
    }
    PlaceBar();
    // The pixel now decides the time, so even a move of 0 pixels drops a finer typed time: in an 8
    // s file a start of 1 s stands at 72 and becomes 50 * 20,050 = 1,002,500 us.
    MarkStart_ = (startX_ - kClipMarkerFirst) * MarkerScale_;
    startText_ = FormatPlayTime(MarkStart_);
    RuleA();
}

void ClipEditorModel::EndMarkerMove(int screen_x) {
    if (!MarkerDragging_) {
        return;
    }
    if (endX_ > startX_ + 6) {
        endX_ = std::min(endX_ + (screen_x - LastCursorX_), kClipMarkerLast);
    }
    LastCursorX_ = screen_x;
    if (endX_ <= startX_ + 6) {
        endX_ = startX_ + kClipMarkerGap;
    }
    PlaceBar();
    MarkEnd_ = EndAt(endX_);
    endText_ = FormatPlayTime(MarkEnd_);
    RuleB();
}

void ClipEditorModel::ApplyStartText(std::string_view text) {
    const int64_t t = ParsePlayTime(text);
    if (t != -1 && t < MarkEnd_) {
        MarkStart_ = t;
    }
    startText_ = FormatPlayTime(MarkStart_);
    startX_ = MarkerPlaceFor(MarkStart_, ClipDuration_);
    PlaceBar();
    RuleA();
}

void ClipEditorModel::ApplyEndText(std::string_view text) {
    const int64_t t = ParsePlayTime(text);
    if (t != -1 && t > MarkStart_) {
        MarkEnd_ = WithinFile(t);
    }
    endText_ = FormatPlayTime(MarkEnd_);
    endX_ = MarkerPlaceFor(MarkEnd_, ClipDuration_);
    PlaceBar();
    RuleB();
}

void ClipEditorModel::TakeStart(int64_t p) {
    if (p >= MarkEnd_) {
        return;
    }
    MarkStart_ = p;
    startText_ = FormatPlayTime(p);
    startX_ = MarkerPlaceFor(p, ClipDuration_);
    PlaceBar();
    // The taken position is now the start itself, which cannot also be the end. The next report
    // past it turns the button on again.
    buttons_.take_end = false;
}

void ClipEditorModel::TakeEnd(int64_t p) {
    if (p <= MarkStart_) {
        return;
    }
    MarkEnd_ = p;
    endText_ = FormatPlayTime(p);
    endX_ = MarkerPlaceFor(p, ClipDuration_, kClipMarkerFirst + 6);
    PlaceBar();
    buttons_.take_start = false;
}

void ClipEditorModel::PlayPressed() {
    // Plain play must run on past MarkEnd_. As this clears the flag, PlaySelectionPressed has to
    // follow it when both are called.
    PlaySelection_ = false;
    buttons_.slider = true;
    buttons_.play = false;
    buttons_.pause = true;
    buttons_.stop = true;
}

void ClipEditorModel::PlaySelectionPressed() {
    PlaySelection_ = true;
}

void ClipEditorModel::StopPressed() {
    buttons_.take_start = false;
    buttons_.take_end = false;
}

void ClipEditorModel::ResumedAfterDrag() {
    buttons_.play = false;
    buttons_.pause = true;
    buttons_.stop = true;
    buttons_.play_selection = false;
}

ClipEventEffect ClipEditorModel::Position(int64_t pts_us, bool slider_held) {
    ClipEventEffect effect;
    if (ClipDuration_ <= 0) {
        return effect;
    }
    positionText_ = FormatPlayTime(pts_us);
    if (!slider_held) {
        effect.slider_value = SliderValueFor(pts_us, ClipDuration_, kClipSliderMax);
    }
    // The flag stays set here, so each report at or past the end asks for the pause again until
    // PlayPressed or Open clears it.
    effect.pause = PlaySelection_ && pts_us >= MarkEnd_;
    buttons_.take_start = pts_us < MarkEnd_;
    buttons_.take_end = pts_us > MarkStart_;
    return effect;
}

ClipEventEffect ClipEditorModel::State(media::TPlayState state) {
    using media::TPlayState;
    ClipEventEffect effect;
    switch (state) {
    case TPlayState::psPause:
    case TPlayState::psStep:
        buttons_.play = true;
        buttons_.play_selection = true;
        buttons_.stop = true;
        buttons_.pause = false;
        break;
    case TPlayState::psStop:
        buttons_.play = true;
        buttons_.pause = false;
        buttons_.stop = false;
        buttons_.slider = false;
        positionText_ = FormatPlayTime(0);
        effect.clear = true;
        effect.slider_value = 0;
        effect.play_bar_width = 1;
        break;
    case TPlayState::psEnd:
        effect.rewind = true;
        break;
    case TPlayState::psPlay:
    case TPlayState::psResume:
        break;
    }
    return effect;
}

void ClipEditorModel::Ok(TTree& job, std::string_view start_field, std::string_view end_field) {
    // Both flags are taken before ApplyStartText rewrites startText_. An untouched field is not
    // parsed, which would cut its mark to the digits shown.
    const bool start_typed = start_field != startText_;
    const bool end_typed = end_field != endText_;
    // The start goes first so that a clip can move earlier: from 5-8 s to 1-3 s, the end 3 s is
    // valid only after the new start. From 0-2 s to 5-8 s this first try is refused, and the one
    // after the end succeeds.
    if (start_typed) {
        ApplyStartText(start_field);
    }
    if (end_typed) {
        ApplyEndText(end_field);
        if (start_typed) {
            ApplyStartText(start_field); // it may only fit before the new end
        }
    }
    job.ClipStart = MarkStart_;
    job.ClipEnd = MarkEnd_;
}

// Ok must have stored the times first, as they are read from the record. Ok leaves HasClip alone;
// it is set here.
void RebuildClipBranch(JobTree& tree, JobNode& job) {
    TTree& r = job.record;
    r.HasClip = true;
    // A job without a profile has no bit rates to estimate with; it keeps "---".
    if (r.ProfileName != kNoProfileText) {
        r.EstimatedSizeText =
            EstimateSizeText(r.ClipEnd - r.ClipStart, r.VideoBitrate, r.AudioBitrate);
    }
    RebuildBranch(tree, job, NodeKind::ClipBranch,
                  {
                      "StartTime = " + FormatPlayTime(r.ClipStart),
                      "EndTime   = " + FormatPlayTime(r.ClipEnd),
                      "TotalTime = " + FormatPlayTime(r.ClipEnd - r.ClipStart),
                  },
                  BranchShown::SelectedAndExpanded);
    tree.changed(&job); // the estimated size
}

} // namespace movara
