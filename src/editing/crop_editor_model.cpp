/*
 * Converts a crop rectangle between control pixels, held in rect_, and frame pixels, held in last_
 * and edits_. Open works out the scales and the first rectangle. EditChanged turns a typed edge
 * into a new rect_, and PreviewRegion turns rect_ back into the numbers and the part to show.
 * Whoever changes rect_ directly must call PreviewRegion before reading the numbers; Ok does so
 * itself before it writes the job.
 */
#include "editing/crop_editor_model.h"

#include "jobs/job_branch.h"
#include "jobs/job_tree.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace movara {

// Each group of four runs left, right, top, bottom, while rect_ runs left, top, right, bottom.
CropFields CropFields::of(const TTree& j) {
    CropFields f;
    f.HasCrop = j.HasCrop;
    f.last = {j.CropLastLeft, j.CropLastRight, j.CropLastTop, j.CropLastBottom};
    f.view = {j.CropViewLeft, j.CropViewRight, j.CropViewTop, j.CropViewBottom};
    f.CropScaleX = j.CropScaleX;
    f.CropScaleY = j.CropScaleY;
    f.rect = {j.CropLeft, j.CropRight, j.CropTop, j.CropBottom};
    return f;
}

namespace {

int round_even(double v) {
    return static_cast<int>(std::nearbyint(v)); // the default mode: halves to even
}

} // namespace

void CropEditorModel::Open(const TTree& job, int frame_w, int frame_h, PicturePlace place) {
    frameW_ = std::max(frame_w, 0);
    frameH_ = std::max(frame_h, 0);
    place_ = place;
    // Frame pixels per control pixel: a frame 1120 wide shown 280 wide gives 4. The floor of 1
    // prevents a division by zero when the picture has no extent.
    ScaleX = static_cast<double>(frameW_) / std::max(1, place.right - place.left);
    ScaleY = static_cast<double>(frameH_) / std::max(1, place.bottom - place.top);
    EditsLocked = false;
    if (job.CropLastLeft == job.CropLastRight || job.CropLastTop == job.CropLastBottom) {
        RestoreRect(); // never cropped
    } else {
        // The view fields hold control pixels, as rect_ does, so they need no scaling, only
        // cutting to where the picture stands now.
        rect_ = {static_cast<double>(std::max(job.CropViewLeft, place.left)),
                 static_cast<double>(std::max(job.CropViewTop, place.top)),
                 static_cast<double>(std::min(job.CropViewRight, place.right)),
                 static_cast<double>(std::min(job.CropViewBottom, place.bottom))};
        if (rect_.right <= rect_.left || rect_.bottom <= rect_.top) {
            RestoreRect(); // the stored rectangle lies outside this picture
        }
    }
    PreviewRegion(); // the fields show the rectangle from the start
}

void CropEditorModel::RestoreRect() {
    rect_ = {static_cast<double>(place_.left), static_cast<double>(place_.top),
             static_cast<double>(place_.right), static_cast<double>(place_.bottom)};
}

// False tells the window that nothing changed. The lock keeps values the window itself writes into
// its fields from coming back as typed ones.
bool CropEditorModel::EditChanged(int field, int value) {
    if (EditsLocked || field < EditLeft || field > EditBottom) {
        return false;
    }
    const int max = maximum(field);
    value = std::clamp(value, 0, max);
    const int left = edits_[EditLeft];
    const int right = edits_[EditRight];
    const int top = edits_[EditTop];
    const int bottom = edits_[EditBottom];
    // An edge never comes within 10 pixels of its opposite one: it is put 20 away.
    switch (field) {
    // With right at 100, a left of 95 is not below 90 and becomes 80. Near the frame's edge the
    // clamp wins: with right at 15, a left of 10 becomes 0.
    case EditLeft:
        if (value >= right - 10) {
            value = std::clamp(right - 20, 0, max);
        }
        break;
    case EditRight:
        if (left + 10 >= value) {
            value = std::clamp(left + 20, 0, max);
        }
        break;
    case EditTop:
        if (value >= bottom - 10) {
            value = std::clamp(bottom - 20, 0, max);
        }
        break;
    default:
        if (top + 10 >= value) {
            value = std::clamp(top + 20, 0, max);
        }
        break;
    }
    edits_[static_cast<std::size_t>(field)] = value;
    RectFromEdits();
    return true;
}

// The inverse of PreviewRegion. At scale 4 with the picture at 10, a left edge of 101 becomes
// 35.25; the kept fraction brings back exactly 101.
void CropEditorModel::RectFromEdits() {
    rect_ = {edits_[EditLeft] / ScaleX + place_.left, edits_[EditTop] / ScaleY + place_.top,
             edits_[EditRight] / ScaleX + place_.left, edits_[EditBottom] / ScaleY + place_.top};
}

CropEditorModel::Region CropEditorModel::PreviewRegion() {
    // Relative to the picture, in control pixels. The rectangle is not rounded to
    // whole control pixels first: a typed edge then comes back as typed.
    const double r = std::min(rect_.right, static_cast<double>(place_.right)) - place_.left;
    const double b = std::min(rect_.bottom, static_cast<double>(place_.bottom)) - place_.top;
    const double l = std::max(0.0, rect_.left - place_.left);
    const double t = std::max(0.0, rect_.top - place_.top);
    // At scale 4, control pixels 25 to 100 become frame pixels 100 to 400, a width of 300.
    last_ = {std::clamp(round_even(l * ScaleX), 0, frameW_),
             std::clamp(round_even(t * ScaleY), 0, frameH_),
             std::clamp(round_even(r * ScaleX), 0, frameW_),
             std::clamp(round_even(b * ScaleY), 0, frameH_)};
    EditsLocked = true;
    edits_ = {last_.left, last_.right, last_.top, last_.bottom};
    editX_ = last_.right - last_.left;
    editY_ = last_.bottom - last_.top;
    EditsLocked = false;
    // The part that is shown: inside the frame and at least one pixel.
    Region shown;
    // Only the shown part is widened. If both edges are 1120 in a frame 1120 wide, it runs from
    // 1119 to 1120, while last_ stays empty and Ok can refuse it.
    shown.left = std::clamp(last_.left, 0, std::max(frameW_ - 1, 0));
    shown.top = std::clamp(last_.top, 0, std::max(frameH_ - 1, 0));
    shown.right = std::clamp(last_.right, shown.left + 1, std::max(frameW_, shown.left + 1));
    shown.bottom = std::clamp(last_.bottom, shown.top + 1, std::max(frameH_, shown.top + 1));
    return shown;
}

bool CropEditorModel::Ok(TTree& job) {
    // RestoreRect changes only rect_, so the numbers may lag behind it until this call.
    PreviewRegion();
    if (last_.right <= last_.left || last_.bottom <= last_.top) {
        return false;
    }
    job.CropScaleX = ScaleX;
    job.CropScaleY = ScaleY;
    job.CropLastLeft = last_.left;
    job.CropLastRight = last_.right;
    job.CropLastTop = last_.top;
    job.CropLastBottom = last_.bottom;
    job.CropLeft = edits_[EditLeft];
    job.CropRight = edits_[EditRight];
    job.CropTop = edits_[EditTop];
    job.CropBottom = edits_[EditBottom];
    // Kept in control pixels for the next Open, which cuts them to the picture's place at that
    // time.
    job.CropViewLeft = round_even(rect_.left);
    job.CropViewTop = round_even(rect_.top);
    job.CropViewRight = round_even(rect_.right);
    job.CropViewBottom = round_even(rect_.bottom);
    return true;
}

// Ok must have stored the edges first. Right and bottom lie just past the last pixel, so the size
// is a plain difference: 100 to 400 is 300.
void RebuildCropBranch(JobTree& tree, JobNode& job) {
    TTree& r = job.record;
    r.HasCrop = true;
    RebuildBranch(tree, job, NodeKind::CropBranch,
                  {
                      "Left = " + std::to_string(r.CropLeft),
                      "Right   = " + std::to_string(r.CropRight),
                      "Top = " + std::to_string(r.CropTop),
                      "Bottom = " + std::to_string(r.CropBottom),
                      "Cropped area size = " + std::to_string(r.CropRight - r.CropLeft) + " X " +
                          std::to_string(r.CropBottom - r.CropTop),
                  },
                  BranchShown::SelectedAndExpanded);
}

} // namespace movara
