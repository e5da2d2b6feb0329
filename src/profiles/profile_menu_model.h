#pragma once
// The profile menu as data: "Recent" and the four categories with their profile items,
// the measuring rule of the owner-drawn items, and what choosing an item does to the
// jobs, the profile bar state, Setup.ini and the "Recent" submenu. The pop-up window
// only draws this and reports the user's choice. GUI thread only.

#include "profiles/recent_profiles.h"
#include "profiles/user_profiles.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

struct AppPaths;
struct JobListState;
struct ProfileState;
class JobSettings;
class JobTree;

inline constexpr int kMenuRoots = 5;

// A profile item: its component name ("C", "H" or "U" followed by the profile index)
// and its caption, the entry's Name as it stands (with any "&").
struct ProfileMenuItem {
    std::string name;
    std::string caption;
};

// A top-level item, "R0" .. "R4", and its submenu.
struct ProfileMenuRoot {
    std::string name;
    std::string caption;
    std::vector<ProfileMenuItem> items;
};

struct ItemSize {
    int width = 0;
    int height = 0;
    bool operator==(const ItemSize&) const = default;
};

// A top-level item is 130 x 25; a profile item 380 wide and 27 + 17 * ceil(L / 63)
// high, L the length of the description in characters (UTF-8 counted by character).
ItemSize MYMeasureItem(bool top_level, std::string_view description);
ItemSize MYMeasureItem(const TFormat& profile);
inline constexpr ItemSize kRootItemSize{130, 25};

// The text without any "&".
std::string strip_ampersands(std::string_view text);

// The profile index an item name carries: everything after its first character.
// Nothing when that is not a whole decimal number.
std::optional<int> profile_index_of(std::string_view item_name);

class ProfileMenuModel {
public:
    ProfileMenuModel();

    const std::array<ProfileMenuRoot, kMenuRoots>& roots() const { return roots_; }
    const ProfileMenuRoot& root(int n) const { return roots_[static_cast<std::size_t>(n)]; }

    // Builds every submenu: "Recent" from Setup.ini, the categories from the table.
    // With an empty table every submenu stays empty.
    void build(const ProfileState& profiles, const AppPaths& paths);
    // "Recent": one "H" item per non-empty, valid slot, in slot order.
    void rebuild_recent(const ProfileState& profiles, const AppPaths& paths);
    // "User Defined" after a save: one "U" item per listed user profile.
    void rebuild_user_defined(const std::vector<UserProfileItem>& items);

    // Called after each rebuild of a submenu, with its number (0 = "Recent").
    std::function<void(int)> on_rebuilt;

private:
    std::array<ProfileMenuRoot, kMenuRoots> roots_;
};

// A row of the menu: item `row` of submenu `root`.
struct MenuRow {
    int root = 0;
    int row = 0;
    bool operator==(const MenuRow&) const = default;
};

// The first row at `from` or after it whose caption, "&" removed, contains `typed`
// (letters of either case alike), on through the next submenus and round to `from`
// again; with `after` set the search starts with the row after `from`. Nothing when
// no row has it or `typed` is empty.
std::optional<MenuRow> find_in_menu(const ProfileMenuModel& menu, std::string_view typed,
                                    MenuRow from, bool after);

// The letters typed while the menu is open. Typing goes on for a second after each
// key; a longer pause starts a new text.
class MenuTypeAhead {
public:
    static constexpr int64_t kPauseMs = 1000;
    struct Search {
        std::string text;
        bool next = false; // the same letter again: the next row that has it
    };
    // `typed` came at `now_ms` (any steady clock in milliseconds).
    Search type(std::string_view typed, int64_t now_ms);
    void reset() { text_.clear(); }

private:
    std::string text_;
    int64_t last_ = 0;
};

// What choosing a profile item did.
struct ChoiceOutcome {
    int received = 0;             // jobs that received the profile
    bool default_changed = false; // the default, the recent list and "Recent" changed
};

// The click handler of every profile item. Works on the state, the job list and the
// menu it is given; tells the window through the callbacks.
class ProfileChooser {
public:
    ProfileChooser(ProfileState& profiles, JobListState& jobs, const AppPaths& paths, JobTree& tree,
                   JobSettings& settings, ProfileMenuModel& menu);

    // Chooses item `position` of submenu `root` (0..4). An item that is not there, or
    // whose name carries no profile index, changes nothing.
    ChoiceOutcome PROMENUClick(int root, int position);

    // The profile bar's caption and category changed: redraw it at once.
    std::function<void()> on_bar_changed;

private:
    ProfileState& profiles_;
    JobListState& jobs_;
    const AppPaths& paths_;
    JobTree& tree_;
    JobSettings& settings_;
    ProfileMenuModel& menu_;
};

} // namespace movara
