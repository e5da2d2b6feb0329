#pragma once
// The crop editor without its widgets: the rectangle on the left picture and its
// mapping onto the source frame, the four edge fields (Left, Right, Top, Bottom) with
// their ranges, the 10-pixel rule and the EditsLocked guard, the two size fields,
// Default, and OK storing the rectangle in source pixels. Nothing reaches the job
// before OK, so Cancel, Esc and closing leave it exactly as it was. The window only
// forwards its controls' events here and shows what this holds.

#include "base/job_record.h"
#include "editing/picture_place.h"

#include <array>
#include <cstdint>

namespace movara {

class JobTree;
class JobNode;

// Every crop field of a job.
struct CropFields {
    bool HasCrop = false;
    std::array<int32_t, 4> last{}; // CropLastLeft, CropLastRight, CropLastTop, CropLastBottom
    std::array<int32_t, 4> view{}; // CropViewLeft, CropViewRight, CropViewTop, CropViewBottom
    double CropScaleX = 0;
    double CropScaleY = 0;
    std::array<int32_t, 4> rect{}; // CropLeft, CropRight, CropTop, CropBottom

    static CropFields of(const TTree& job);
    bool operator==(const CropFields&) const = default;
};

// The four edge fields in their order on the window.
enum CropEdit { EditLeft = 0, EditRight = 1, EditTop = 2, EditBottom = 3 };

class CropEditorModel {
public:
    // The editor opens on `job` with a source frame of frame_w x frame_h shown at
    // `place` in the left picture: the rectangle covers the whole picture when the job
    // was never cropped, else the stored on-screen one clamped into the picture; the
    // fields take the frame's size as their maxima and show the rectangle.
    void Open(const TTree& job, int frame_w, int frame_h, PicturePlace place);

    // The rectangle, in the left picture's coordinates.
    const RectF& rect() const { return rect_; }
    // The user moved or resized it (the view keeps it inside the picture).
    void SetRect(const RectF& r) { rect_ = r; }
    // Default: the whole picture again.
    void RestoreRect();
    const PicturePlace& place() const { return place_; }
    double scale_x() const { return ScaleX; }
    double scale_y() const { return ScaleY; }

    // The edge fields and the two read-only size fields, as shown.
    int edit(int field) const { return edits_[static_cast<std::size_t>(field)]; }
    int maximum(int field) const { return field <= EditRight ? frameW_ : frameH_; }
    int edit_x() const { return editX_; }
    int edit_y() const { return editY_; }

    // The user set a field to `value`. Unless EditsLocked: the value is clamped to
    // the field's range, an edge that comes within 10 pixels of its opposite edge is
    // put 20 pixels from it (clamped again), and the rectangle follows the fields.
    // True when the rectangle was set from the fields (a preview is then due when the
    // timer is off).
    bool EditChanged(int field, int value);

    // A preview update's arithmetic: the rectangle in source pixels (RectLeft ..
    // RectBottom) goes into the fields under EditsLocked and the size fields; returns
    // the part of the frame to show on the right, at least 1 x 1 and inside the frame.
    struct Region {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Region&) const = default;
    };
    Region PreviewRegion();
    // RectLeft, RectTop, RectRight, RectBottom of the last update.
    const Region& last() const { return last_; }

    // OK: the fields, the last rectangle, the scale and the on-screen rectangle go into
    // `job`. The rectangle as it stands now is taken first, so what is stored is what
    // the window shows. False (and the job untouched) when it is empty: width or
    // height 0.
    bool Ok(TTree& job);

    bool EditsLocked = false;

private:
    void RectFromEdits();

    int frameW_ = 0;
    int frameH_ = 0;
    PicturePlace place_;
    double ScaleX = 1;
    double ScaleY = 1;
    RectF rect_;
    Region last_;
    std::array<int, 4> edits_{};
    int editX_ = 0;
    int editY_ = 0;
};

// After OK: HasCrop on, a fresh checked "Crop" child at the end of the job's children
// with its five detail lines, selected alone and expanded, the job expanded too.
void RebuildCropBranch(JobTree& tree, JobNode& job);

} // namespace movara
