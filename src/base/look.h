#pragma once
// The program's two colour schemes and the rules around them: which scheme a choice of
// the user and the desktop's wishes give, the colours of each, the contrast between two
// colours as the accessibility guidelines measure it, and the style sheet with its
// colour names filled in. Plain logic; controls/look_apply.* puts it on the widgets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace movara {

// Setup.ini's "Appearance" and the Preferences list, in index order.
enum class Appearance { System = 0, Light = 1, Dark = 2 };
inline constexpr const char* kAppearanceItems[] = {"System", "Light", "Dark"};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// What the desktop says about dark and light. `portal` is the desktop portal's
// org.freedesktop.appearance color-scheme (0 no preference, 1 dark, 2 light), absent
// when no portal answered. The GTK theme (GTK_THEME, else gtk-theme-name of GTK's
// settings.ini) and GTK's gtk-application-prefer-dark-theme decide when the portal
// has no preference.
struct DesktopScheme {
    std::optional<uint32_t> portal;
    std::string gtk_theme;
    bool gtk_prefers_dark = false;
};

// Whether the windows are dark: the user's choice, and for "System" the desktop's.
bool wants_dark(Appearance choice, const DesktopScheme& desktop);

// The theme name and the dark flag of a GTK settings.ini text ([Settings] section).
void read_gtk_settings(std::string_view text, DesktopScheme& into);

// Every colour the style sheet and the painted controls take. Texts are named after
// the surface they stand on.
struct LookColours {
    bool dark = false;
    Rgb window;    // window and dialog background
    Rgb text;      // text on window, on field, on button
    Rgb muted;     // secondary text (read-only fields, disabled items) on field
    Rgb disabled;  // text of disabled buttons on disabled_button
    Rgb field;     // edits, combo boxes, lists, the job tree
    Rgb field_alt; // the tree's alternate rows
    Rgb field_readonly;
    Rgb border;
    Rgb button_top, button_bottom, button_pressed, disabled_button;
    Rgb menu, menu_selected; // menu background, the hovered item (text stays `text`)
    // The profile menu's open category and remembered profile; its text is
    // `accent_text`. The profile menu draws on `menu` with `text`, hovered profiles on
    // `menu_selected`, and its frame in `menu_selected`.
    Rgb menu_chosen;
    Rgb accent;      // focus rings, the slider, selected menu bar items
    Rgb accent_text; // text on accent
    Rgb selection;   // selected tree rows (text stays `text`)
    Rgb header_top, header_bottom;
    Rgb groove;
    // A disabled picture button drawn in code: its plate and the mark on it.
    Rgb disabled_plate, disabled_mark;
};

const LookColours& light_colours();
const LookColours& dark_colours();

// The WCAG contrast ratio of two colours, 1 to 21.
double contrast_ratio(Rgb a, Rgb b);

// "#rrggbb".
std::string hex(Rgb colour);

// `sheet` with each "@name" of a LookColours member replaced by its "#rrggbb"; an
// unknown name is left as it is.
std::string fill_style_sheet(std::string_view sheet, const LookColours& colours);

} // namespace movara
