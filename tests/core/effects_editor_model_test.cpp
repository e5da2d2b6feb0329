/*
 * Drives the effects editor's model without a window: typed numbers, sliders, the rectangle, and
 * OK or Cancel. The model is opened on a job and keeps working on it, so Ok and Cancel take no
 * job, and previews already write to it before either is called. Twelve levels are addressed by
 * tab number, 0 to 11, each with a slider and a text field that follow one another. Old film lines
 * live in a separate state shared with the model. The last tests check the tree branch that lists
 * the levels.
 */
#include "editing/effects_editor_model.h"
#include "jobs/job_tree.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

// The left picture control is 280 x 209; a 640 x 360 frame stands in it at
// 0,25 - 280,183 (scale 640 / 280 across, 360 / 158 down).
constexpr PicturePlace kPlace{0, 25, 280, 183};

// The model is built on film, so film has to be declared before it: members are initialised in the
// order of declaration. Each test gets its own fixture and so starts with a fresh job and all
// levels at 0.
struct Editor : ::testing::Test {
    media::OldFilmState film;
    EffectEditorModel model{film};
    TTree job;

    // The order matters. The first preview comes before Activated, while the editor is still
    // inactive, so it leaves the job's EffectWholeFrame as it was; previews after that update it.
    void open() {
        model.Open(job, 640, 360, kPlace);
        model.PreviewRegion();
        model.Activated();
    }
};

TEST(EffectEditorPlace, PictureFitsCentred) {
    EXPECT_EQ(fit_picture(280, 209, 640, 360), (PicturePlace{0, 25, 280, 183}));
    EXPECT_EQ(fit_picture(280, 209, 100, 209), (PicturePlace{90, 0, 190, 209}));
    // A frame without a size gives the whole control, so the scale is not computed by dividing by
    // zero.
    EXPECT_EQ(fit_picture(280, 209, 0, 0), (PicturePlace{0, 0, 280, 209}));
}

// One text typed into a tab's number field. The result is true only when the slider moved, and the
// text is rewritten only then.
struct TypedRow {
    int tab;
    const char* typed;
    int slider;        // afterwards
    const char* shown; // the number field afterwards
    bool changed;
};

// Editor is already a GoogleTest fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class Typing : public Editor, public ::testing::WithParamInterface<TypedRow> {};

TEST_P(Typing, FieldAndSlider) {
    open();
    const TypedRow& row = GetParam();
    EXPECT_EQ(model.EditChanged(row.tab, row.typed), row.changed);
    EXPECT_EQ(model.slider(row.tab), row.slider);
    EXPECT_EQ(model.edit(row.tab), row.shown);
}

// The text is read as a number, rounded, and held to the tab's own range. "-5" for Mosaic is held
// to 0, where the slider already stands, so nothing changes and the text stays as typed. "45"
// moves the slider to 30 and the text follows. Halves go to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
INSTANTIATE_TEST_SUITE_P(
    EffectEditor, Typing,
    ::testing::Values(TypedRow{0, "300", 255, "255", true},    // Brightness clamps at 255
                      TypedRow{3, "-5", 0, "-5", false},       // Mosaic: the slider stays at 0
                      TypedRow{3, "45", 30, "30", true},       // Mosaic's own range
                      TypedRow{4, "2.5", 2, "2", true},        // rounded, halves to even
                      TypedRow{4, "3.5", 4, "4", true},        //
                      TypedRow{7, "abc", 0, "abc", false},     // not a number: nothing
                      TypedRow{1, "-999", -255, "-255", true}, // the field's own range
                      TypedRow{11, "-40", -40, "-40", true}));

// Slider and field update one another, and the lock keeps that from going round in circles: the
// slider's write to the field must not come back as typing. It must also be released afterwards,
// or later typing would be ignored.
TEST_F(Editor, TheSliderWritesTheFieldUnderTheLock) {
    open();
    EXPECT_TRUE(model.SliderChanged(5, 7));
    EXPECT_EQ(model.edit(5), "7");
    EXPECT_FALSE(model.EditsLocked);
    // While locked, a field change (the slider's own write) does not reach the slider.
    model.EditsLocked = true;
    EXPECT_FALSE(model.EditChanged(5, "3"));
    EXPECT_EQ(model.slider(5), 7);
    model.EditsLocked = false;
    EXPECT_FALSE(model.SliderChanged(5, 7)) << "an unchanged slider does nothing";
}

// Restore resets one tab and leaves the rest, Default resets all twelve. Both report whether
// anything changed, so a second Default returns false.
TEST_F(Editor, RestoreAndDefault) {
    open();
    model.SliderChanged(0, 40);
    model.SliderChanged(9, -20);
    EXPECT_TRUE(model.Restore(0));
    EXPECT_EQ(model.slider(0), 0);
    EXPECT_EQ(model.slider(9), -20);
    EXPECT_TRUE(model.Default());
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(model.slider(i), 0) << i;
        EXPECT_EQ(model.edit(i), "0") << i;
    }
    EXPECT_FALSE(model.Default());
}

// Moving the slider rebuilds the lines in the shared film state at once, without a preview: three
// lines at level 12, and still one at level 0. Their positions are in screen pixels, hence the
// limit of 280 and not the frame's 640.
TEST_F(Editor, OldFilmSliderRebuildsTheScratchLines) {
    open();
    model.SliderChanged(kOldFilmTab, 12);
    ASSERT_EQ(film.ScratchLines.size(), 3u);
    for (const auto& line : film.ScratchLines) {
        EXPECT_LT(line.position, 280) << "width of the rectangle on the screen";
    }
    model.SliderChanged(kOldFilmTab, 0);
    EXPECT_EQ(film.ScratchLines.size(), 1u);
}

struct RectRow {
    const char* name;
    RectF rect;
    bool whole;
    std::array<int, 4> frame_rect;
};

class Rectangles : public Editor, public ::testing::WithParamInterface<RectRow> {};

// The preview sets the whole-frame flag and Ok stores the rectangle in source pixels. Unlike the
// crop editor, this one rounds on the screen before scaling: 70.5 becomes 70 and then 160, where
// the crop editor gets 161 from the same position.
TEST_P(Rectangles, MapOntoTheFrame) {
    open();
    model.SetRect(GetParam().rect);
    model.PreviewRegion();
    EXPECT_EQ(job.EffectWholeFrame, GetParam().whole);
    model.Ok();
    EXPECT_EQ(
        (std::array<int, 4>{job.EffectLeft, job.EffectTop, job.EffectRight, job.EffectBottom}),
        GetParam().frame_rect);
    EXPECT_DOUBLE_EQ(job.EffectScaleX, 640.0 / 280);
    EXPECT_DOUBLE_EQ(job.EffectScaleY, 360.0 / 158);
}

INSTANTIATE_TEST_SUITE_P(
    EffectEditor, Rectangles,
    ::testing::Values(RectRow{"Whole", {0, 25, 280, 183}, true, {0, 0, 640, 360}},
                      // From the top-left corner, not reaching right or bottom.
                      RectRow{"TopLeftPart", {0, 25, 140, 104}, false, {0, 0, 320, 180}},
                      // Beyond the picture: cut to it.
                      RectRow{"Beyond", {0, 0, 280, 209}, true, {0, 0, 640, 360}},
                      // Rounded halves to even on the screen: 70.5 -> 70, 100.5 -> 100.
                      RectRow{"Inside", {70.5, 100.5, 210, 150}, false, {160, 171, 480, 285}}),
    [](const ::testing::TestParamInfo<RectRow>& row) { return std::string(row.param.name); });

// The source rectangle and the view do not match each other here, which shows that Open takes the
// rectangle from the view fields. HasEffect is not set, and the stored values are restored all the
// same.
TEST_F(Editor, OpeningRestoresTheStoredRectangleAndLevels) {
    job.EffectLeft = 10;
    job.EffectRight = 20;
    job.EffectTop = 10;
    job.EffectBottom = 30;
    job.EffectViewLeft = 30;
    job.EffectViewTop = 40;
    job.EffectViewRight = 100;
    job.EffectViewBottom = 120;
    job.Contrast = -70;
    job.Noise = 9;
    model.Open(job, 640, 360, kPlace);
    EXPECT_EQ(model.rect(), (RectF{30, 40, 100, 120}));
    EXPECT_EQ(model.slider(1), -70);
    EXPECT_EQ(model.edit(7), "9");
    EXPECT_FALSE(model.active()) << "a preview during opening leaves EffectWholeFrame";

    TTree fresh;
    model.Open(fresh, 640, 360, kPlace);
    EXPECT_EQ(model.rect(), (RectF{0, 25, 280, 183})) << "no rectangle stored: all of it";
}

TEST_F(Editor, CancelPutsBackEveryEffectField) {
    job.HasEffect = true;
    job.EffectWholeFrame = false;
    job.EffectScaleX = 1.5;
    job.EffectScaleY = 2.5;
    job.EffectLeft = 100;
    job.EffectTop = 50;
    job.EffectRight = 300;
    job.EffectBottom = 200;
    job.EffectViewLeft = 40;
    job.EffectViewTop = 50;
    job.EffectViewRight = 120;
    job.EffectViewBottom = 110;
    job.Brightness = 20;
    job.OldFilm = 3;
    // The copy has to be taken before open(), because previews write into the job from then on.
    const EffectFields before = EffectFields::of(job);
    open();
    // The user makes the rectangle the whole picture and moves sliders; previews write
    // the on-screen rectangle and the whole-frame flag into the job as they go.
    model.RestoreRect();
    model.PreviewRegion();
    model.SliderChanged(0, 90);
    model.SliderChanged(4, 3);
    // Make sure that the previews really changed the job; otherwise the comparison after Cancel
    // would pass without anything having been put back.
    ASSERT_TRUE(job.EffectWholeFrame);
    ASSERT_NE(job.EffectViewLeft, 40);
    model.Cancel();
    EXPECT_EQ(EffectFields::of(job), before);
    EXPECT_FALSE(model.active()) << "the next opening starts inactive";
}

TEST_F(Editor, OkStoresTheLevels) {
    open();
    model.SliderChanged(0, 90);
    model.SliderChanged(11, -3);
    model.Ok();
    EXPECT_EQ(job.Brightness, 90);
    EXPECT_EQ(job.Blue, -3);
    EXPECT_EQ(job.Contrast, 0);
}

// Levels at 0 get no line, and negative ones do. As with the crop, the old branch is replaced by a
// new one at the end, which is checked, expanded and the sole selected node.
TEST(EffectEditorBranch, ChildrenForTheLevelsThatAreSet) {
    JobTree tree;
    JobNode* job = tree.add();
    job->record.DisplayName = "clip.mp4";
    // An older branch goes.
    tree.add(job, NodeKind::EffectBranch)->record.DisplayName = "Effect";
    tree.add(job, NodeKind::ClipBranch)->record.DisplayName = "Clip";
    job->record.Brightness = 12;
    job->record.Saturation = -7;
    job->record.OldFilm = 30;
    job->record.Blue = 255;
    RebuildEffectBranch(tree, *job);
    EXPECT_TRUE(job->record.HasEffect);
    ASSERT_EQ(job->child_count(), 2);
    EXPECT_EQ(job->child(0)->record.DisplayName, "Clip");
    JobNode* branch = job->child(1);
    EXPECT_EQ(branch->kind(), NodeKind::EffectBranch);
    EXPECT_EQ(branch->record.DisplayName, "Effect");
    EXPECT_EQ(branch->check_type(), CheckType::CheckBox);
    EXPECT_TRUE(branch->checked());
    EXPECT_TRUE(branch->expanded());
    EXPECT_TRUE(job->expanded());
    EXPECT_TRUE(branch->selected());
    EXPECT_EQ(tree.selected_count(), 1);
    std::vector<std::string> texts;
    for (int i = 0; i < branch->child_count(); ++i) {
        texts.push_back(branch->child(i)->record.DisplayName);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Brightness = 12", "Saturation = -7",
                                               "Old Film = 30", "Blue = 255"}));
}

// HasEffect does not depend on the levels: the rebuild switches effects on and adds the branch
// even when there is nothing to list under it.
TEST(EffectEditorBranch, AllLevelsZeroGivesAnEmptyBranchYetEffectsOn) {
    JobTree tree;
    JobNode* job = tree.add();
    RebuildEffectBranch(tree, *job);
    EXPECT_TRUE(job->record.HasEffect);
    ASSERT_EQ(job->child_count(), 1);
    EXPECT_EQ(job->child(0)->child_count(), 0);
}

} // namespace
} // namespace movara
