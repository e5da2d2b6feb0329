/*
 * Holds the state of one editing session: Open() takes a snapshot of the job's effect fields and
 * loads the sliders and the rectangle, and PreviewRegion() turns that rectangle from left-picture
 * coordinates into frame pixels. Previews write the on-screen rectangle straight into the job,
 * which is why Cancel() needs the snapshot; the levels, the scale and the source rectangle wait
 * for Ok(). The job tree is updated separately, by RebuildEffectBranch().
 */
#include "editing/effects_editor_model.h"

#include "jobs/job_branch.h"
#include "jobs/job_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace movara {

// The row index is the tab number in sliders_, edits_, EffectFields::levels and levels(), so rows
// cannot be reordered alone. Old Film has to stay at index 8, the value of kOldFilmTab.
const std::array<EffectControl, 12>& effect_controls() {
    static const std::array<EffectControl, 12> controls = {{
        {"Brightness", "Brightness：", "Edit1", "bsSkinSlider1", "bsSkinButton1", -255, 255,
         &TTree::Brightness, "Brightness = "},
        {"Contrast", "Contrast：", "Edit3", "bsSkinSlider3", "bsSkinButton3", -255, 255,
         &TTree::Contrast, "Contrast = "},
        {"Saturation", "Saturation：", "Edit4", "bsSkinSlider4", "bsSkinButton4", -255, 255,
         &TTree::Saturation, "Saturation = "},
        {"Mosaic", "Mosaic：", "Edit2", "bsSkinSlider2", "bsSkinButton2", 0, 30, &TTree::Mosaic,
         "Mosaic = "},
        {"Blur", "Blur：", "Edit5", "bsSkinSlider5", "bsSkinButton5", 0, 10, &TTree::Blur,
         "Blur = "},
        {"Sharpen", "Sharpen：", "edit6", "bsSkinSlider6", "bsSkinButton7", 0, 10, &TTree::Sharpen,
         "Sharpen = "},
        {"Emboss", "Emboss：", "edit7", "bsSkinSlider7", "bsSkinButton8", 0, 10, &TTree::Emboss,
         "Emboss = "},
        {"Noise", "Noise：", "edit8", "bsSkinSlider8", "bsSkinButton9", 0, 255, &TTree::Noise,
         "Noise = "},
        {"Old Film", "Old Film：", "edit9", "bsSkinSlider9", "bsSkinButton10", 0, 30,
         &TTree::OldFilm, "Old Film = "},
        {"Red", "Red：", "edit10", "bsSkinSlider10", "bsSkinButton11", -255, 255, &TTree::Red,
         "Red = "},
        {"Green", "Green：", "edit11", "bsSkinSlider11", "bsSkinButton12", -255, 255, &TTree::Green,
         "Green = "},
        {"Blue", "Blue：", "edit12", "bsSkinSlider12", "bsSkinButton13", -255, 255, &TTree::Blue,
         "Blue = "},
    }};
    return controls;
}

EffectFields EffectFields::of(const TTree& j) {
    EffectFields f;
    f.HasEffect = j.HasEffect;
    f.EffectWholeFrame = j.EffectWholeFrame;
    f.EffectScaleX = j.EffectScaleX;
    f.EffectScaleY = j.EffectScaleY;
    f.rect = {j.EffectLeft, j.EffectTop, j.EffectRight, j.EffectBottom};
    f.view_rect = {j.EffectViewLeft, j.EffectViewTop, j.EffectViewRight, j.EffectViewBottom};
    for (std::size_t i = 0; i < 12; ++i) {
        f.levels[i] = j.*(effect_controls()[i].level);
    }
    return f;
}

void EffectFields::put_into(TTree& j) const {
    j.HasEffect = HasEffect;
    j.EffectWholeFrame = EffectWholeFrame;
    j.EffectScaleX = EffectScaleX;
    j.EffectScaleY = EffectScaleY;
    j.EffectLeft = rect[0];
    j.EffectTop = rect[1];
    j.EffectRight = rect[2];
    j.EffectBottom = rect[3];
    j.EffectViewLeft = view_rect[0];
    j.EffectViewTop = view_rect[1];
    j.EffectViewRight = view_rect[2];
    j.EffectViewBottom = view_rect[3];
    for (std::size_t i = 0; i < 12; ++i) {
        j.*(effect_controls()[i].level) = levels[i];
    }
}

namespace {

int round_even(double v) {
    return static_cast<int>(std::nearbyint(v)); // the default mode: halves to even
}

} // namespace

void EffectEditorModel::Open(TTree& job, int frame_w, int frame_h, PicturePlace place) {
    EditorActive = false;
    job_ = &job;
    saved_ = EffectFields::of(job);
    frameW_ = frame_w;
    frameH_ = frame_h;
    place_ = place;
    // Frame pixels per left-picture pixel: a 720-wide frame shown 240 wide gives 3. The max()
    // avoids dividing by zero when the place is empty.
    ScaleX = static_cast<double>(frame_w) / std::max(1, place.right - place.left);
    ScaleY = static_cast<double>(frame_h) / std::max(1, place.bottom - place.top);
    // The stored source rectangle decides whether there is one to reuse: zero width or height
    // means none, and the on-screen fields are then ignored.
    if (job.EffectLeft == job.EffectRight || job.EffectTop == job.EffectBottom) {
        RestoreRect();
    } else {
        rect_ = {static_cast<double>(job.EffectViewLeft), static_cast<double>(job.EffectViewTop),
                 static_cast<double>(job.EffectViewRight),
                 static_cast<double>(job.EffectViewBottom)};
    }
    // Comes after the rectangle, since a changed Old Film level uses its width. A level outside
    // its range is clamped for the slider, for example Blur 50 to 10, but the job keeps 50 until
    // Ok().
    for (int i = 0; i < 12; ++i) {
        SliderChanged(i, job.*(effect_controls()[static_cast<std::size_t>(i)].level));
    }
}

bool EffectEditorModel::SliderChanged(int tab, int value) {
    const EffectControl& c = effect_controls()[static_cast<std::size_t>(tab)];
    value = std::clamp(value, c.min, c.max);
    int& slider = sliders_[static_cast<std::size_t>(tab)];
    if (value == slider) {
        return false;
    }
    slider = value;
    if (tab == kOldFilmTab) {
        // The second argument runs from 1 at level 0 to 7 at level 30; level 23 gives 23 / 5 + 1 =
        // 5.
        media::RebuildScratchLines(oldFilm_, value / 5 + 1, round_even(rect_.right - rect_.left));
    }
    EditsLocked = true;
    edits_[static_cast<std::size_t>(tab)] = std::to_string(value);
    EditsLocked = false;
    return true;
}

bool EffectEditorModel::EditChanged(int tab, const std::string& text) {
    edits_[static_cast<std::size_t>(tab)] = text;
    if (EditsLocked) {
        return false;
    }
    char* end = nullptr;
    // strtod reads a leading number and ignores the rest, so 12abc counts as 12, while an empty
    // text or a lone minus leaves end at the start.
    const double typed = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(typed)) {
        return false; // not a number (yet): the slider stays
    }
    // The field takes -255..255; the slider its own range.
    return SliderChanged(tab, round_even(std::clamp(typed, -255.0, 255.0)));
}

bool EffectEditorModel::Default() {
    bool changed = false;
    for (int i = 0; i < 12; ++i) {
        // The call stands left of || so that it runs for every tab; the other way round, the first
        // change would skip the remaining sliders.
        changed = SliderChanged(i, 0) || changed;
    }
    return changed;
}

void EffectEditorModel::RestoreRect() {
    rect_ = {static_cast<double>(place_.left), static_cast<double>(place_.top),
             static_cast<double>(place_.right), static_cast<double>(place_.bottom)};
}

EffectEditorModel::Region EffectEditorModel::PreviewRegion() {
    int l = round_even(rect_.left);
    int t = round_even(rect_.top);
    int r = round_even(rect_.right);
    int b = round_even(rect_.bottom);
    if (job_ != nullptr) {
        job_->EffectViewLeft = l;
        job_->EffectViewTop = t;
        job_->EffectViewRight = r;
        job_->EffectViewBottom = b;
    }
    // The rectangle is cut to the picture, shifted to the picture's corner and then scaled. With
    // the picture at 20..260 and a scale of 3, an on-screen 50..140 becomes 30..120 and then
    // 90..360 in the frame.
    r = std::min(r, place_.right);
    b = std::min(b, place_.bottom);
    l = std::max(0, l - place_.left);
    r -= place_.left;
    t = std::max(0, t - place_.top);
    b -= place_.top;
    last_ = {round_even(l * ScaleX), round_even(t * ScaleY), round_even(r * ScaleX),
             round_even(b * ScaleY)};
    if (EditorActive && job_ != nullptr) {
        job_->EffectWholeFrame =
            last_.left <= 0 && last_.top <= 0 && last_.right >= frameW_ && last_.bottom >= frameH_;
    }
    // The region that is drawn: inside the frame and at least one pixel.
    Region drawn;
    // last_ stays as computed for Ok(); only the returned region is widened, so an empty 300..300
    // is drawn as 300..301. Capping left at frameW_ - 1 leaves room for that pixel, and the max()
    // calls keep clamp's bounds in order even for a frame of size 0.
    drawn.left = std::clamp(last_.left, 0, std::max(frameW_ - 1, 0));
    drawn.top = std::clamp(last_.top, 0, std::max(frameH_ - 1, 0));
    drawn.right = std::clamp(last_.right, drawn.left + 1, std::max(frameW_, drawn.left + 1));
    drawn.bottom = std::clamp(last_.bottom, drawn.top + 1, std::max(frameH_, drawn.top + 1));
    return drawn;
}

media::EffectLevels EffectEditorModel::levels() const {
    const auto& s = sliders_;
    // Passed by position, so this order has to match both the table and EffectLevels.
    return {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11]};
}

void EffectEditorModel::Ok() {
    if (job_ == nullptr) {
        return;
    }
    PreviewRegion(); // the rectangle as it stands now, even without a preview since
    job_->EffectScaleX = ScaleX;
    job_->EffectScaleY = ScaleY;
    job_->EffectLeft = last_.left;
    job_->EffectTop = last_.top;
    job_->EffectRight = last_.right;
    job_->EffectBottom = last_.bottom;
    for (std::size_t i = 0; i < 12; ++i) {
        job_->*(effect_controls()[i].level) = sliders_[i];
    }
    // Without the pointer, a second Ok(), a Cancel() or a late PreviewRegion() no longer touches
    // the job.
    job_ = nullptr;
    EditorActive = false;
}

void EffectEditorModel::Cancel() {
    if (job_ != nullptr) {
        saved_.put_into(*job_);
    }
    job_ = nullptr;
    EditorActive = false;
}

std::vector<std::string> effect_branch_lines(const TTree& job) {
    std::vector<std::string> lines;
    for (const EffectControl& c : effect_controls()) {
        const int32_t v = job.*(c.level);
        if (v != 0) {
            lines.push_back(c.branch + std::to_string(v));
        }
    }
    return lines;
}

void RebuildEffectBranch(JobTree& tree, JobNode& job) {
    // Ok() does not set this flag. It goes on even when every level is 0, and the list of detail
    // lines is then empty.
    job.record.HasEffect = true;
    RebuildBranch(tree, job, NodeKind::EffectBranch, effect_branch_lines(job.record),
                  BranchShown::SelectedAndExpanded);
}

} // namespace movara
