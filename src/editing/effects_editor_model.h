#pragma once
// The effects editor without its widgets: the twelve sliders and number fields with
// their clamping and the EditsLocked guard, Restore and Default, the effect rectangle
// on the left picture and its mapping onto the frame, OK, and Cancel putting back
// every effect field of the job as it was when the editor opened. The window only
// forwards its controls' events here and shows what this holds.

#include "base/job_record.h"
#include "editing/picture_place.h"
#include "effects/frame_effects.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace movara {

class JobTree;
class JobNode;

// One tab of the editor, in the tab order (which is also the branch order).
struct EffectControl {
    const char* tab;     // "Brightness"
    const char* label;   // "Brightness：" (full-width colon)
    const char* edit;    // number field's name
    const char* slider;  // slider's name
    const char* restore; // Restore button's name
    int min;
    int max;
    int32_t TTree::*level;
    const char* branch; // "Brightness = "
};
const std::array<EffectControl, 12>& effect_controls();
inline constexpr int kOldFilmTab = 8;

// Every effect field of a job.
struct EffectFields {
    bool HasEffect = false;
    bool EffectWholeFrame = false;
    double EffectScaleX = 0;
    double EffectScaleY = 0;
    std::array<int32_t, 4> rect{};      // EffectLeft, EffectTop, EffectRight, EffectBottom
    std::array<int32_t, 4> view_rect{}; // EffectViewLeft .. EffectViewBottom
    std::array<int32_t, 12> levels{};   // in the tab order

    static EffectFields of(const TTree& job);
    void put_into(TTree& job) const;
    bool operator==(const EffectFields&) const = default;
};

class EffectEditorModel {
public:
    explicit EffectEditorModel(media::OldFilmState& old_film) : oldFilm_(old_film) {}

    // The editor opens on `job` with a source frame of frame_w x frame_h shown at
    // `place`: remembers every effect field for Cancel, sets the rectangle (the whole
    // picture when none was stored, else the stored on-screen one) and moves the
    // sliders to the job's levels.
    void Open(TTree& job, int frame_w, int frame_h, PicturePlace place);
    // Activation has finished: from now on previews decide EffectWholeFrame, until
    // Ok() or Cancel() ends the editing.
    void Activated() { EditorActive = true; }
    bool active() const { return EditorActive; }

    int slider(int tab) const { return sliders_[static_cast<std::size_t>(tab)]; }
    const std::string& edit(int tab) const { return edits_[static_cast<std::size_t>(tab)]; }

    // The slider of `tab` moved to `value` (clamped to its range). True when it
    // changed: the number field then shows it and a preview is due. The Old Film
    // slider first rebuilds the scratch lines.
    bool SliderChanged(int tab, int value);
    // The user typed into a number field. Unless EditsLocked, the slider takes the
    // value rounded and clamped; true when that changed the slider.
    bool EditChanged(int tab, const std::string& text);
    bool Restore(int tab) { return SliderChanged(tab, 0); }
    bool Default();

    // The rectangle, in the left picture's coordinates.
    const RectF& rect() const { return rect_; }
    void SetRect(const RectF& r) { rect_ = r; }
    void RestoreRect(); // the whole picture
    const PicturePlace& place() const { return place_; }

    // A preview update's arithmetic: writes EffectView* (and, once active,
    // EffectWholeFrame) into the job and gives the region in frame pixels, at least
    // 1 x 1 and inside the frame.
    struct Region {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };
    Region PreviewRegion();
    media::EffectLevels levels() const;

    // OK: the scale, the rectangle of the last preview and the levels go into the job.
    void Ok();
    // Cancel, Esc or closing: every effect field of the job as it was at Open.
    void Cancel();

    bool EditsLocked = false;

private:
    media::OldFilmState& oldFilm_;
    TTree* job_ = nullptr;
    EffectFields saved_;
    int frameW_ = 0;
    int frameH_ = 0;
    PicturePlace place_;
    double ScaleX = 1;
    double ScaleY = 1;
    RectF rect_;
    Region last_;
    bool EditorActive = false;
    std::array<int, 12> sliders_{};
    std::array<std::string, 12> edits_{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
};

// After OK: HasEffect on, a fresh checked "Effect" child under the job with one
// child per level that is not 0, selected alone and expanded, the job expanded too.
void RebuildEffectBranch(JobTree& tree, JobNode& job);
// The detail lines of a job's "Effect" branch: "Brightness = 10" for each level that
// is not 0, in the tab order.
std::vector<std::string> effect_branch_lines(const TTree& job);

} // namespace movara
