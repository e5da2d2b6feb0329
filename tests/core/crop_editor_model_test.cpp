// The crop rectangle as plain logic: grabbing and dragging it (kept inside the
// picture), its mapping between the left picture and the source frame, the four edge
// fields with their ranges, the 10-pixel rule and EditsLocked, OK, and the "Crop"
// branch.

#include "editing/crop_editor_model.h"
#include "jobs/job_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace movara {
namespace {

// The left picture control is 280 x 209. A 640 x 360 frame stands in it at
// 0,25 - 280,183; a 640 x 480 frame at 0,0 - 279,209.
constexpr PicturePlace kWide{0, 25, 280, 183};
// Here the height is the limit: 209 * 640 / 480 is 278.67, which becomes a width of 279. For the
// wide frame the width is the limit: 280 * 360 / 640 is 157.5, which becomes a height of 158 and
// leaves a black band above and below.
constexpr PicturePlace kFour3{0, 0, 279, 209};

using Fields = std::array<int, 4>; // Left, Right, Top, Bottom

// Reads the four edge fields in the order Left, Right, Top, Bottom. RectF, PicturePlace and Region
// go left, top, right, bottom, so numbers cannot be copied from one to the other without swapping
// the middle two.
Fields fields(const CropEditorModel& m) {
    return {m.edit(EditLeft), m.edit(EditRight), m.edit(EditTop), m.edit(EditBottom)};
}

// The square frame is scaled to 209 x 209, which leaves 280 - 209 = 71 spare columns. Half of that
// is 35.5 and the left edge lands on 35, so the odd column ends up on the right.
TEST(CropPlace, PicturesFitCentred) {
    EXPECT_EQ(fit_picture(280, 209, 640, 360), kWide);
    EXPECT_EQ(fit_picture(280, 209, 640, 480), kFour3);
    EXPECT_EQ(fit_picture(280, 209, 480, 480), (PicturePlace{35, 0, 244, 209}));
}

// One press of the mouse and the grip it should give. Grips are bit flags: a corner is two edges
// joined with |, while GripMove stands for the inside and GripNone for a press that takes nothing.
struct GripRow {
    const char* name;
    double x;
    double y;
    int grip;
};

class CropGrips : public ::testing::TestWithParam<GripRow> {};

// The last argument is the reach of an edge, 5 pixels to either side and inclusive: (45, 105) is
// exactly 5 away from both edges of the bottom left corner and still takes it. An edge also ends
// with the rectangle, so (50, 30), in line with the left edge but 20 above the top, takes nothing.
TEST_P(CropGrips, WhatAPressTakes) {
    const RectF band{50, 50, 150, 100};
    EXPECT_EQ(band_grip_at(band, GetParam().x, GetParam().y, 5), GetParam().grip);
}

// The lambda turns the row's name into the test's name. GoogleTest accepts only letters and digits
// there and needs the names to differ, which is why the rows are called "LeftEdge" and not "left
// edge".
INSTANTIATE_TEST_SUITE_P(
    CropRect, CropGrips,
    ::testing::Values(GripRow{"Inside", 100, 75, GripMove}, GripRow{"LeftEdge", 53, 75, GripLeft},
                      GripRow{"RightEdge", 146, 75, GripRight},
                      GripRow{"TopEdge", 100, 46, GripTop},
                      GripRow{"BottomEdge", 100, 104, GripBottom},
                      GripRow{"TopLeftCorner", 48, 52, GripLeft | GripTop},
                      GripRow{"BottomRightCorner", 152, 101, GripRight | GripBottom},
                      GripRow{"TopRightCorner", 150, 50, GripRight | GripTop},
                      GripRow{"BottomLeftCorner", 45, 105, GripLeft | GripBottom},
                      GripRow{"OutsideLeft", 40, 75, GripNone},
                      GripRow{"BesideTheEdgeButAboveIt", 50, 30, GripNone},
                      GripRow{"FarAway", 250, 200, GripNone}),
    [](const ::testing::TestParamInfo<GripRow>& row) { return std::string(row.param.name); });

// One drag: the grip held, the distance moved, and the rectangle that results. Distances count
// from the rectangle at the start of the drag, not from an earlier step.
struct DragRow {
    const char* name;
    int grip;
    double dx;
    double dy;
    RectF expected;
};

class CropDrags : public ::testing::TestWithParam<DragRow> {};

TEST_P(CropDrags, StayInsideThePicture) {
    // The picture of a 640 x 360 frame; the rectangle starts inside it.
    const RectF bounds{0, 25, 280, 183};
    const RectF start{50, 50, 150, 100};
    // The last argument is the smallest width and height. Pulling the left edge by 200 would put
    // it at 250, past the right edge at 150, so it stops at 150 - 4 = 146; the edge that is not
    // held never gives way. Moving by 500 stops with the right edge at 280, and the width of 100
    // then puts the left edge at 180.
    EXPECT_EQ(drag_band(start, GetParam().grip, GetParam().dx, GetParam().dy, bounds, 4),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    CropRect, CropDrags,
    ::testing::Values(
        DragRow{"Move", GripMove, 20, -10, {70, 40, 170, 90}},
        // Moving stops at the picture's edges, the size kept: not into the black band.
        DragRow{"MoveIntoTheBlackBand", GripMove, -80, -60, {0, 25, 100, 75}},
        DragRow{"MovePastTheBottomRight", GripMove, 500, 500, {180, 133, 280, 183}},
        DragRow{"LeftEdgeOut", GripLeft, -70, 0, {0, 50, 150, 100}},
        DragRow{"LeftEdgeOverTheRight", GripLeft, 200, 0, {146, 50, 150, 100}},
        DragRow{"RightEdgeOut", GripRight, 300, 0, {50, 50, 280, 100}},
        DragRow{"RightEdgeOverTheLeft", GripRight, -300, 0, {50, 50, 54, 100}},
        DragRow{"TopEdgeIntoTheBand", GripTop, 0, -40, {50, 25, 150, 100}},
        DragRow{"BottomEdgeDown", GripBottom, 0, 30, {50, 50, 150, 130}},
        DragRow{"BottomEdgeOut", GripBottom, 0, 300, {50, 50, 150, 183}},
        DragRow{"TopLeftCorner", GripLeft | GripTop, -10, -10, {40, 40, 150, 100}},
        DragRow{"BottomRightCornerOut", GripRight | GripBottom, 500, 500, {50, 50, 280, 183}},
        DragRow{"Nothing", GripNone, 30, 30, {50, 50, 150, 100}}),
    [](const ::testing::TestParamInfo<DragRow>& row) { return std::string(row.param.name); });

TEST(CropRect, ARectangleLargerThanTheBoundsShrinksToThem) {
    const RectF bounds{0, 25, 280, 183};
    // Even a move by nothing brings the rectangle into the bounds. This one cannot keep its size,
    // since it is 209 high and the picture only 158.
    EXPECT_EQ(drag_band({0, 0, 280, 209}, GripMove, 0, 0, bounds, 4), bounds);
    // Bounds smaller than the minimum size: the rectangle keeps within them.
    const RectF tiny{10, 10, 12, 12};
    // The bounds win over the minimum size. Dragging the right edge to 7 would be corrected to 10
    // + 4 = 14, but the picture ends at 12, so the edge stays there.
    EXPECT_EQ(drag_band(tiny, GripRight, -5, 0, tiny, 4), tiny);
}

// A fresh job has no stored rectangle, so Open takes the picture's place as the rectangle and
// fills the fields at once, without a preview. Both horizontal fields range up to the full width
// and both vertical ones up to the full height; keeping the edges apart is a separate rule.
TEST(CropEditor, FirstCropCoversTheWholePicture) {
    struct Row {
        int w;
        int h;
        PicturePlace place;
    };
    for (const Row& row : {Row{640, 480, kFour3}, Row{640, 360, kWide}}) {
        CropEditorModel m;
        TTree job;
        m.Open(job, row.w, row.h, row.place);
        const PicturePlace& p = row.place;
        EXPECT_EQ(m.rect(), (RectF{static_cast<double>(p.left), static_cast<double>(p.top),
                                   static_cast<double>(p.right), static_cast<double>(p.bottom)}));
        EXPECT_EQ(fields(m), (Fields{0, row.w, 0, row.h})) << row.w << "x" << row.h;
        EXPECT_EQ(m.edit_x(), row.w);
        EXPECT_EQ(m.edit_y(), row.h);
        EXPECT_EQ(m.maximum(EditLeft), row.w);
        EXPECT_EQ(m.maximum(EditRight), row.w);
        EXPECT_EQ(m.maximum(EditTop), row.h);
        EXPECT_EQ(m.maximum(EditBottom), row.h);
    }
}

// A rectangle in screen coordinates and the source pixels it stands for, the latter in the order
// used by fields().
struct MapRow {
    const char* name;
    RectF rect; // on the left picture of a 640 x 360 frame
    Fields source;
};

class CropMapping : public ::testing::TestWithParam<MapRow> {};

// A screen position becomes a source pixel by subtracting the picture's corner, multiplying by the
// scale and rounding. For "Inside", 70 * 640 / 280 is 160 across, and (60 - 25) * 360 / 158 is
// 79.7, which gives 80 down. Leaving out the 25 of the black band would shift every vertical
// value.
TEST_P(CropMapping, ScreenToSourcePixels) {
    CropEditorModel m;
    TTree job;
    m.Open(job, 640, 360, kWide);
    m.SetRect(GetParam().rect);
    // PreviewRegion writes the rectangle into the fields as well as returning the region, so it
    // has to run before the fields are read.
    const CropEditorModel::Region shown = m.PreviewRegion();
    const Fields& f = GetParam().source;
    EXPECT_EQ(fields(m), f);
    EXPECT_EQ(m.edit_x(), f[1] - f[0]);
    EXPECT_EQ(m.edit_y(), f[3] - f[2]);
    EXPECT_EQ(shown, (CropEditorModel::Region{f[0], f[2], f[1], f[3]}));
    // The scales differ slightly, 2.286 across and 2.278 down, because the picture's height on the
    // screen was rounded to 158. Each direction therefore needs its own.
    EXPECT_DOUBLE_EQ(m.scale_x(), 640.0 / 280);
    EXPECT_DOUBLE_EQ(m.scale_y(), 360.0 / 158);
}

INSTANTIATE_TEST_SUITE_P(
    CropEditor, CropMapping,
    ::testing::Values(MapRow{"Whole", {0, 25, 280, 183}, {0, 640, 0, 360}},
                      MapRow{"Inside", {70, 60, 210, 150}, {160, 480, 80, 285}},
                      // Not rounded to screen pixels first: 70.5 is 161.1 source pixels.
                      MapRow{"Fractional", {70.5, 100.5, 210, 150}, {161, 480, 172, 285}},
                      // Beyond the picture (in the black bands): cut to it.
                      MapRow{"Beyond", {-10, 0, 300, 209}, {0, 640, 0, 360}}),
    [](const ::testing::TestParamInfo<MapRow>& row) { return std::string(row.param.name); });

// One value typed into one edge field of an already cropped frame. The expected fields are those
// after the next preview, when range, distance rule and rounding have all had their effect.
struct TypedRow {
    const char* name;
    int field;
    int typed;
    Fields after; // the fields once the preview has run
};

class CropTyping : public ::testing::TestWithParam<TypedRow> {};

TEST_P(CropTyping, FieldsClampKeepTheirDistanceAndMoveTheRectangle) {
    // A 640 x 360 frame, cropped to 100..540 x 50..300 by typing first.
    CropEditorModel m;
    TTree job;
    m.Open(job, 640, 360, kWide);
    ASSERT_TRUE(m.EditChanged(EditLeft, 100));
    ASSERT_TRUE(m.EditChanged(EditRight, 540));
    ASSERT_TRUE(m.EditChanged(EditTop, 50));
    ASSERT_TRUE(m.EditChanged(EditBottom, 300));
    // A round trip through the screen: 100 becomes 43.75 there and must come back as 100. This
    // works because the rectangle keeps fractions; rounding it to whole screen pixels would alter
    // what the user typed.
    m.PreviewRegion();
    ASSERT_EQ(fields(m), (Fields{100, 540, 50, 300})) << "typed values come back as typed";

    const TypedRow& row = GetParam();
    EXPECT_TRUE(m.EditChanged(row.field, row.typed));
    // The rectangle follows the fields at once.
    const Fields before = fields(m);
    // The mapping run backwards, with the 25 of the black band added for the vertical edges. Left
    // typed as 333 stands at 333 * 280 / 640 = 145.6875. The small tolerance only allows for
    // floating-point error.
    EXPECT_NEAR(m.rect().left, before[0] * 280.0 / 640, 1e-9);
    EXPECT_NEAR(m.rect().right, before[1] * 280.0 / 640, 1e-9);
    EXPECT_NEAR(m.rect().top, before[2] * 158.0 / 360 + 25, 1e-9);
    EXPECT_NEAR(m.rect().bottom, before[3] * 158.0 / 360 + 25, 1e-9);
    m.PreviewRegion();
    EXPECT_EQ(fields(m), row.after);
    EXPECT_EQ(m.edit_x(), row.after[1] - row.after[0]);
    EXPECT_EQ(m.edit_y(), row.after[3] - row.after[2]);
}

// When two opposite edges come within 10 pixels, the typed one is put 20 away from the other,
// which stays. Left 531 against Right 540 becomes 540 - 20 = 520, and so does Left 600, which is
// past it. The limit is inclusive: Right 110 against Left 100 is exactly 10 apart and becomes 120.
// Values outside the frame are first held to its size.
INSTANTIATE_TEST_SUITE_P(
    CropEditor, CropTyping,
    ::testing::Values(TypedRow{"Left", EditLeft, 333, {333, 540, 50, 300}},
                      TypedRow{"LeftWithin10OfRight", EditLeft, 531, {520, 540, 50, 300}},
                      TypedRow{"LeftPastRight", EditLeft, 600, {520, 540, 50, 300}},
                      TypedRow{"LeftBelowZero", EditLeft, -40, {0, 540, 50, 300}},
                      TypedRow{"RightOutsideThePicture", EditRight, 700, {100, 640, 50, 300}},
                      TypedRow{"RightWithin10OfLeft", EditRight, 110, {100, 120, 50, 300}},
                      TypedRow{"Top", EditTop, 7, {100, 540, 7, 300}},
                      TypedRow{"TopWithin10OfBottom", EditTop, 295, {100, 540, 280, 300}},
                      TypedRow{"BottomWithin10OfTop", EditBottom, 55, {100, 540, 50, 70}},
                      TypedRow{"BottomOutsideThePicture", EditBottom, 361, {100, 540, 50, 360}}),
    [](const ::testing::TestParamInfo<TypedRow>& row) { return std::string(row.param.name); });

// The range has the last word over the distance rule, so near the border the edges may end up
// closer than 20: here 625 and 640, only 15 apart, and likewise 0 and 15.
TEST(CropEditor, TheRuleClampsToTheFieldsRange) {
    CropEditorModel m;
    TTree job;
    m.Open(job, 640, 360, kWide);
    // Left at 625: Right typed 635 would come within 10, so Right := 645, clamped.
    m.EditChanged(EditLeft, 625);
    m.EditChanged(EditRight, 635);
    m.PreviewRegion();
    EXPECT_EQ(fields(m), (Fields{625, 640, 0, 360}));
    // Bottom at 15: Top typed 10 would come within 10, so Top := -5, clamped to 0.
    m.EditChanged(EditBottom, 15);
    m.EditChanged(EditTop, 10);
    m.PreviewRegion();
    EXPECT_EQ(fields(m), (Fields{625, 640, 0, 15}));
}

// While EditsLocked is set, a field change is refused with false and touches neither the field nor
// the rectangle. That lets the fields be written by the program without the write being taken for
// typing.
TEST(CropEditor, LockedFieldsDoNothing) {
    CropEditorModel m;
    TTree job;
    m.Open(job, 640, 360, kWide);
    const RectF before = m.rect();
    m.EditsLocked = true;
    EXPECT_FALSE(m.EditChanged(EditLeft, 200));
    EXPECT_EQ(m.edit(EditLeft), 0);
    EXPECT_EQ(m.rect(), before);
    m.EditsLocked = false;
    // The preview's own writes leave the lock off afterwards.
    m.PreviewRegion();
    EXPECT_FALSE(m.EditsLocked);
    EXPECT_TRUE(m.EditChanged(EditLeft, 200));
}

TEST(CropEditor, DefaultIsTheWholePictureAgain) {
    CropEditorModel m;
    TTree job;
    m.Open(job, 640, 360, kWide);
    m.SetRect({70, 60, 210, 150});
    m.PreviewRegion();
    // RestoreRect resets the rectangle alone. The fields show the old numbers until PreviewRegion
    // runs, so a caller that needs them at once has to run it.
    m.RestoreRect();
    EXPECT_EQ(m.rect(), (RectF{0, 25, 280, 183}));
    EXPECT_EQ(fields(m), (Fields{160, 480, 80, 285})) << "the fields follow at the next update";
    m.PreviewRegion();
    EXPECT_EQ(fields(m), (Fields{0, 640, 0, 360}));
}

// Open reads the job, the editor then works on its own copy, and Ok writes the result back. Ok
// computes the source pixels from the current rectangle itself and does not depend on a preview
// having run.
TEST(CropEditor, OkStoresSourcePixelsAndReopeningRestoresTheRectangle) {
    CropEditorModel m;
    TTree job;
    const CropFields untouched = CropFields::of(job);
    m.Open(job, 640, 360, kWide);
    m.SetRect({70, 60, 210, 150});
    m.PreviewRegion();
    EXPECT_EQ(CropFields::of(job), untouched) << "nothing reaches the job before OK";
    // Dragged again after the last preview (the timer has not ticked yet): OK takes
    // the rectangle the user sees.
    m.SetRect({70.2, 60, 140, 104});
    ASSERT_TRUE(m.Ok(job));
    EXPECT_FALSE(job.HasCrop) << "the main window switches the crop on";
    // The left edge at 70.2 gives 160.46, stored as 160, and the bottom at 104 gives (104 - 25) *
    // 360 / 158 = 180. The same four numbers are also stored as the last rectangle, which Open
    // looks at later.
    EXPECT_EQ((Fields{job.CropLeft, job.CropRight, job.CropTop, job.CropBottom}),
              (Fields{160, 320, 80, 180}));
    EXPECT_EQ((Fields{job.CropLastLeft, job.CropLastRight, job.CropLastTop, job.CropLastBottom}),
              (Fields{160, 320, 80, 180}));
    // The on-screen rectangle is stored in whole pixels, so 70.2 becomes 70 and the reopened
    // editor starts there. Here both positions map to source pixel 160, so the fields come back
    // unchanged.
    EXPECT_EQ((Fields{job.CropViewLeft, job.CropViewRight, job.CropViewTop, job.CropViewBottom}),
              (Fields{70, 140, 60, 104}));
    EXPECT_DOUBLE_EQ(job.CropScaleX, 640.0 / 280);
    EXPECT_DOUBLE_EQ(job.CropScaleY, 360.0 / 158);

    // Reopening shows the stored on-screen rectangle.
    CropEditorModel again;
    again.Open(job, 640, 360, kWide);
    EXPECT_EQ(again.rect(), (RectF{70, 60, 140, 104}));
    EXPECT_EQ(fields(again), (Fields{160, 320, 80, 180}));
}

// The stored view may not suit the picture now shown, so Open cuts it to the picture. With the
// left at -30 and the right at 400, the result runs from 0 to 280. If nothing is left after
// cutting, the whole picture is taken, so that the editor never opens with an empty rectangle.
TEST(CropEditor, AStoredRectangleIsClampedIntoThePicture) {
    struct Row {
        const char* name;
        std::array<int, 4> view; // CropViewLeft, CropViewTop, CropViewRight, CropViewBottom
        RectF expected;
    };
    const Row rows[] = {
        {"inside", {20, 40, 200, 150}, {20, 40, 200, 150}},
        {"over the black bands", {0, 0, 280, 209}, {0, 25, 280, 183}},
        {"partly beyond", {-30, 30, 400, 190}, {0, 30, 280, 183}},
        // From another picture and entirely outside this one: the whole picture.
        {"outside", {0, 0, 280, 20}, {0, 25, 280, 183}},
    };
    for (const Row& row : rows) {
        TTree job;
        // These values only mark the job as cropped before, by having left and right differ. They
        // do not match the views in the table, which shows that the rectangle is taken from the
        // view fields.
        job.CropLastLeft = 10;
        job.CropLastRight = 300;
        job.CropLastTop = 10;
        job.CropLastBottom = 200;
        job.CropViewLeft = row.view[0];
        job.CropViewTop = row.view[1];
        job.CropViewRight = row.view[2];
        job.CropViewBottom = row.view[3];
        CropEditorModel m;
        m.Open(job, 640, 360, kWide);
        EXPECT_EQ(m.rect(), row.expected) << row.name;
    }
    // Left equal to right in the last rectangle: never cropped, whatever the view says.
    TTree never;
    never.CropViewLeft = 20;
    never.CropViewTop = 40;
    never.CropViewRight = 200;
    never.CropViewBottom = 150;
    // Top and bottom differ here while left and right are both still at their default. Equal left
    // and right are enough to have the view ignored.
    never.CropLastTop = 5;
    never.CropLastBottom = 50;
    CropEditorModel m;
    m.Open(never, 640, 360, kWide);
    EXPECT_EQ(m.rect(), (RectF{0, 25, 280, 183}));
}

TEST(CropEditor, AnEmptyRectangleStoresNothing) {
    TTree job;
    job.HasCrop = true;
    job.CropLeft = 10;
    job.CropRight = 630;
    job.CropTop = 0;
    job.CropBottom = 360;
    job.CropLastLeft = 10;
    job.CropLastRight = 630;
    job.CropLastBottom = 360;
    const CropFields before = CropFields::of(job);
    CropEditorModel m;
    m.Open(job, 640, 360, kWide);
    // Left and right are both 100. Ok has to refuse before its first write, so that the crop
    // stored earlier survives complete.
    m.SetRect({100, 60, 100, 150}); // no width
    EXPECT_FALSE(m.Ok(job));
    EXPECT_EQ(CropFields::of(job), before);
}

// RebuildCropBranch drops the old branch with its lines, appends a new one after the job's other
// branches and switches the crop on in the record. "Clip" therefore moves up to index 0 and the
// crop branch becomes index 1.
TEST(CropEditorBranch, FiveLinesUnderAFreshCheckedBranch) {
    JobTree tree;
    JobNode* job = tree.add();
    job->record.DisplayName = "clip.mp4";
    tree.add(job, NodeKind::CropBranch)->record.DisplayName = "Crop"; // an older branch goes
    tree.add(job->child(0), NodeKind::Line)->record.DisplayName = "Left = 1";
    tree.add(job, NodeKind::ClipBranch)->record.DisplayName = "Clip";
    JobNode* other = tree.add();
    // Another job is selected first, so the test can tell that the rebuild moves the selection to
    // the new branch instead of adding to it: one selected node must remain.
    tree.select(other);
    job->record.CropLeft = 10;
    job->record.CropRight = 630;
    job->record.CropTop = 0;
    job->record.CropBottom = 480;

    RebuildCropBranch(tree, *job);
    EXPECT_TRUE(job->record.HasCrop);
    ASSERT_EQ(job->child_count(), 2);
    EXPECT_EQ(job->child(0)->record.DisplayName, "Clip");
    JobNode* branch = job->child(1);
    EXPECT_EQ(branch->kind(), NodeKind::CropBranch);
    EXPECT_EQ(branch->record.DisplayName, "Crop");
    EXPECT_EQ(branch->check_type(), CheckType::CheckBox);
    EXPECT_EQ(branch->check_state(), CheckState::Checked);
    EXPECT_TRUE(branch->selected());
    EXPECT_EQ(tree.selected_count(), 1);
    EXPECT_TRUE(branch->expanded());
    EXPECT_TRUE(job->expanded());
    // The texts are compared exactly, including the three spaces after "Right". The size is worked
    // out from the edges: 630 - 10 = 620 and 480 - 0 = 480.
    const char* lines[] = {"Left = 10", "Right   = 630", "Top = 0", "Bottom = 480",
                           "Cropped area size = 620 X 480"};
    ASSERT_EQ(branch->child_count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(branch->child(i)->record.DisplayName, lines[i]) << i;
    }
}

} // namespace
} // namespace movara
