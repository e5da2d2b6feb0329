#include "app/window_layout.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace movara {

namespace {

// The designed sizes of the two controls that grow.
constexpr int kDisplayWidth = 280;
constexpr int kDisplayHeight = 209;
constexpr int kListWidth = 518;

constexpr ControlAnchor kBelowDisplay{MoveX::None, MoveY::WithDisplay};
constexpr ControlAnchor kBottomLeft{MoveX::None, MoveY::WithBottom};
constexpr ControlAnchor kBottomRight{MoveX::WithRight, MoveY::WithBottom};
constexpr ControlAnchor kListColumn{MoveX::WithDisplay, MoveY::None, GrowX::List, GrowY::Window};

constexpr std::pair<std::string_view, ControlAnchor> kAnchors[] = {
    {"MainMenu", {MoveX::None, MoveY::None, GrowX::Window, GrowY::None}},
    // The preview display and the controls under it.
    {"Panel1", {MoveX::None, MoveY::None, GrowX::Display, GrowY::Display}},
    {"Label8", kBelowDisplay},
    {"Label9", kBelowDisplay},
    {"Label7", kBelowDisplay},
    {"SOUND_ON", kBelowDisplay},
    {"SOUND_OFF", kBelowDisplay},
    {"SOUND_VOL", kBelowDisplay},
    // The position slider spans the display, as designed (its range follows its width).
    {"bsSkinSlider2", {MoveX::None, MoveY::WithDisplay, GrowX::Display, GrowY::None}},
    {"KivButton_play", kBelowDisplay},
    {"KivButton_pause", kBelowDisplay},
    {"KivButton_stop", kBelowDisplay},
    {"KivButton_shot", kBelowDisplay},
    {"KivButton_open", kBelowDisplay},
    // The quick settings, the profile bar and the output folder: by the bottom-left.
    {"Label4", kBottomLeft},
    {"Video_size", kBottomLeft},
    {"Label5", kBottomLeft},
    {"video_quality", kBottomLeft},
    {"Label6", kBottomLeft},
    {"audio_quality", kBottomLeft},
    {"Button_set", kBottomLeft},
    {"Label1", kBottomLeft},
    {"profile_bar", kBottomLeft},
    {"Label2", kBottomLeft},
    {"video_name1", kBottomLeft},
    {"KivButton5", kBottomLeft},
    {"bsSkinButton1", kBottomLeft},
    // The job list with the start panel over it, and the buttons under it.
    {"Tree1", kListColumn},
    {"MAIN_LOGO", kListColumn},
    {"KivButton_ADD1", {MoveX::WithDisplay, MoveY::WithBottom}},
    {"KivButton_remove", {MoveX::WithDisplay, MoveY::WithBottom}},
    {"button_merge", kBottomRight},
    {"button_clip", kBottomRight},
    {"Button_Crop", kBottomRight},
    {"button_effect", kBottomRight},
    {"KivButton_RUN", kBottomRight},
};

} // namespace

WindowGrowth window_growth(int client_width, int client_height) {
    WindowGrowth g;
    g.width = std::max(0, client_width - kFormWidth);
    g.height = std::max(0, client_height - kFormHeight);
    // The display's share of the width is its share of the designed width of the two;
    // it takes less when the height does not let it keep its shape.
    const int share = g.width * kDisplayWidth / (kDisplayWidth + kListWidth);
    g.display_width = std::min(share, g.height * kDisplayWidth / kDisplayHeight);
    g.display_height = g.display_width * kDisplayHeight / kDisplayWidth;
    g.list_width = g.width - g.display_width;
    return g;
}

ControlAnchor anchor_of(std::string_view control) {
    const auto* found = std::find_if(std::begin(kAnchors), std::end(kAnchors),
                                     [control](const auto& row) { return row.first == control; });
    return found != std::end(kAnchors) ? found->second : ControlAnchor{};
}

ScreenBox grown_box(const ScreenBox& designed, const ControlAnchor& anchor,
                    const WindowGrowth& growth) {
    ScreenBox box = designed;
    switch (anchor.move_x) {
    case MoveX::None:
        break;
    case MoveX::WithDisplay:
        box.left += growth.display_width;
        break;
    case MoveX::WithRight:
        box.left += growth.width;
        break;
    }
    switch (anchor.move_y) {
    case MoveY::None:
        break;
    case MoveY::WithDisplay:
        box.top += growth.display_height;
        break;
    case MoveY::WithBottom:
        box.top += growth.height;
        break;
    }
    switch (anchor.grow_x) {
    case GrowX::None:
        break;
    case GrowX::Display:
        box.width += growth.display_width;
        break;
    case GrowX::List:
        box.width += growth.list_width;
        break;
    case GrowX::Window:
        box.width += growth.width;
        break;
    }
    switch (anchor.grow_y) {
    case GrowY::None:
        break;
    case GrowY::Display:
        box.height += growth.display_height;
        break;
    case GrowY::Window:
        box.height += growth.height;
        break;
    }
    return box;
}

} // namespace movara
