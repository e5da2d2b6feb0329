/*
 * Picks the dark or light scheme, holds the two colour tables and fills a style sheet's "@name"
 * marks from one of them. read_gtk_settings puts what a GTK settings text says into a
 * DesktopScheme, and wants_dark weighs that after the user's choice and the portal's answer. The
 * colours then come from light_colours or dark_colours and go through fill_style_sheet, which
 * finds members by the names in kNames. A new colour therefore needs a value in both tables, and a
 * row in kNames before a sheet can use it.
 */
#include "base/look.h"

#include "base/ascii_text.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace movara {

namespace {

// Takes 0xRRGGBB; each cast keeps the low eight bits, so 0x2670cc gives r 0x26, g 0x70, b 0xcc.
constexpr Rgb rgb(uint32_t v) {
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

// The result is a view into the caller's text and lives only as long as that text. A "\r" is cut
// at the end only, which makes lines ending in "\r\n" read like those ending in "\n".
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Turns an sRGB byte into linear light from 0 to 1. The curve is a straight line near black and a
// power above it: 10 (0.0392) is divided by 12.92 and gives about 0.0030, while 11 (0.0431)
// already takes the power branch.
double channel(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(Rgb c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The members a style sheet may name.
const std::pair<const char*, Rgb LookColours::*> kNames[] = {
    {"field_readonly", &LookColours::field_readonly},
    {"field_alt", &LookColours::field_alt},
    {"field", &LookColours::field},
    {"window", &LookColours::window},
    {"text", &LookColours::text},
    {"muted", &LookColours::muted},
    {"disabled_button", &LookColours::disabled_button},
    {"disabled", &LookColours::disabled},
    {"border", &LookColours::border},
    {"button_top", &LookColours::button_top},
    {"button_bottom", &LookColours::button_bottom},
    {"button_pressed", &LookColours::button_pressed},
    {"menu_selected", &LookColours::menu_selected},
    {"menu_chosen", &LookColours::menu_chosen},
    {"menu", &LookColours::menu},
    {"accent_text", &LookColours::accent_text},
    {"accent", &LookColours::accent},
    {"selection", &LookColours::selection},
    {"header_top", &LookColours::header_top},
    {"header_bottom", &LookColours::header_bottom},
    {"groove", &LookColours::groove},
    {"disabled_plate", &LookColours::disabled_plate},
    {"disabled_mark", &LookColours::disabled_mark},
};

// The characters that make up the names in kNames. Anything else ends a name, so a member with a
// digit or capital in its name could not be found unless this is widened too.
bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
}

} // namespace

bool wants_dark(Appearance choice, const DesktopScheme& desktop) {
    switch (choice) {
    case Appearance::Light:
        return false;
    case Appearance::Dark:
        return true;
    case Appearance::System:
        break;
    }
    // An empty optional equals no number, so a missing portal answer, 0 and unknown values all
    // fall through to the GTK settings.
    if (desktop.portal == 1u) {
        return true;
    }
    if (desktop.portal == 2u) {
        return false;
    }
    // "Adwaita:dark" (GTK_THEME's variant form), "Adwaita-dark", "Yaru-dark", ...
    const std::string theme = lower(desktop.gtk_theme);
    // The flag alone is enough, whatever the theme is called. The hyphen or colon is part of the
    // match, so a theme named "Darkroom" does not count as dark.
    return desktop.gtk_prefers_dark || theme.ends_with(":dark") || theme.ends_with("-dark") ||
           theme.find("-dark-") != std::string::npos;
}

// Sets only the fields whose keys occur in the text, so the caller's earlier values stay for the
// others; when a key comes twice, the later line wins.
void read_gtk_settings(std::string_view text, DesktopScheme& into) {
    bool in_settings = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // A last line without "\n" gives npos: substr above has then taken the whole rest, and the
        // empty view ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            // Any other section header switches this off again, so equal keys in other sections
            // are passed over.
            in_settings = lower(line) == "[settings]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!in_settings || eq == std::string_view::npos) {
            continue;
        }
        const std::string key = lower(trimmed(line.substr(0, eq)));
        const std::string_view value = trimmed(line.substr(eq + 1));
        if (key == "gtk-theme-name") {
            into.gtk_theme = std::string(value);
        } else if (key == "gtk-application-prefer-dark-theme") {
            const std::string v = lower(value);
            // Any other value, an empty one included, sets the flag to false and does not keep
            // what the caller had.
            into.gtk_prefers_dark = v == "1" || v == "true";
        }
    }
}

// The table is built on the first call and kept until the program ends, so callers may hold the
// reference.
const LookColours& light_colours() {
    static const LookColours colours = [] {
        LookColours c;
        c.dark = false;
        c.window = rgb(0xeef1f4);
        c.text = rgb(0x283d51);
        c.muted = rgb(0x52606e);
        c.disabled = rgb(0x7d8995);
        c.field = rgb(0xffffff);
        c.field_alt = rgb(0xf5f8fb);
        c.field_readonly = rgb(0xf4f6f8);
        c.border = rgb(0xb3bfca);
        c.button_top = rgb(0xffffff);
        c.button_bottom = rgb(0xe3e8ed);
        c.button_pressed = rgb(0xd5dde5);
        c.disabled_button = rgb(0xf1f3f5);
        c.menu = rgb(0xf8f8f8);
        c.menu_selected = rgb(0xc7d3d8);
        c.menu_chosen = rgb(0x2876d4);
        c.accent = rgb(0x2670cc);
        c.accent_text = rgb(0xffffff);
        c.selection = rgb(0xc7d3d8);
        c.header_top = rgb(0xfbfcfd);
        c.header_bottom = rgb(0xe6ebf0);
        c.groove = rgb(0xc9d2da);
        c.disabled_plate = rgb(0xb8bec6);
        c.disabled_mark = rgb(0xf2f2f2);
        return c;
    }();
    return colours;
}

// Built and kept like the light table. A member left out here would stay at Rgb's zeros, which is
// black. menu_chosen, accent and accent_text have the same values in both tables.
const LookColours& dark_colours() {
    static const LookColours colours = [] {
        LookColours c;
        c.dark = true;
        c.window = rgb(0x1f252c);
        c.text = rgb(0xe3e8ee);
        c.muted = rgb(0xa9b6c3);
        c.disabled = rgb(0x8a96a3);
        c.field = rgb(0x161b21);
        c.field_alt = rgb(0x1b2128);
        c.field_readonly = rgb(0x232a32);
        c.border = rgb(0x46525e);
        c.button_top = rgb(0x37414c);
        c.button_bottom = rgb(0x2c343d);
        c.button_pressed = rgb(0x232a32);
        c.disabled_button = rgb(0x262d35);
        c.menu = rgb(0x262d35);
        c.menu_selected = rgb(0x34506f);
        c.menu_chosen = rgb(0x2876d4);
        c.accent = rgb(0x2670cc);
        c.accent_text = rgb(0xffffff);
        c.selection = rgb(0x2d4a6b);
        c.header_top = rgb(0x2f3842);
        c.header_bottom = rgb(0x272f38);
        c.groove = rgb(0x46525e);
        c.disabled_plate = rgb(0x343c45);
        c.disabled_mark = rgb(0x6f7b87);
        return c;
    }();
    return colours;
}

double contrast_ratio(Rgb a, Rgb b) {
    double la = luminance(a);
    double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White and
    // black give 1.05 / 0.05 = 21, two equal colours give 1.
    if (la < lb) {
        std::swap(la, lb);
    }
    return (la + 0.05) / (lb + 0.05);
}

std::string hex(Rgb colour) {
    // Exactly "#", six digits and the closing NUL; a uint8_t never needs more than two hexadecimal
    // digits.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return buffer;
}

// Goes over the sheet once and does not look at inserted colours again.
std::string fill_style_sheet(std::string_view sheet, const LookColours& colours) {
    std::string out;
    out.reserve(sheet.size());
    std::size_t i = 0;
    while (i < sheet.size()) {
        if (sheet[i] != '@') {
            out += sheet[i++];
            continue;
        }
        // The whole run of name characters is taken before comparing, so "@field_alt" is never
        // read as "@field" with a rest.
        std::size_t end = i + 1;
        while (end < sheet.size() && name_char(sheet[end])) {
            ++end;
        }
        // A lone "@" gives an empty name, which matches no row and is copied as it stands.
        const std::string_view name = sheet.substr(i + 1, end - i - 1);
        bool known = false;
        for (const auto& [member_name, member] : kNames) {
            if (name == member_name) {
                out += hex(colours.*member);
                known = true;
                break;
            }
        }
        if (!known) {
            out += sheet.substr(i, end - i);
        }
        // end is at least i + 1, so each turn moves forward.
        i = end;
    }
    return out;
}

} // namespace movara
