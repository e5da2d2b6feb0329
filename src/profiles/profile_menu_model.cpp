/*
 * Turns the profile table and the stored recent list into five lists of menu items, and carries a
 * click on an item back to the jobs. The link between the two is the item's name: a letter
 * followed by the profile's index in the table, which the click handler reads back. Items made
 * before the table is reordered would therefore point at other profiles. Rebuilding a submenu
 * replaces its items and then tells the window through on_rebuilt. The search functions work on
 * the same lists and change nothing in them.
 */
#include "profiles/profile_menu_model.h"

#include "base/app_state.h"
#include "base/number_text.h"
#include "base/settings.h"
#include "jobs/job_tree.h"
#include "profiles/catalogue.h"
#include "profiles/job_settings.h"

#include <algorithm>
#include <limits>

namespace movara {

namespace {

// Counts the bytes that are not of the form 10xxxxxx. "é" is C3 A9 in UTF-8: only C3 is counted,
// so it is one character.
std::size_t character_count(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Continuation bytes belong to the character before them.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

ProfileMenuItem item_for(char letter, const TProfileTable& table, int index) {
    return {letter + std::to_string(index), table[static_cast<std::size_t>(index)].Name};
}

} // namespace

ItemSize MYMeasureItem(bool top_level, std::string_view description) {
    if (top_level) {
        return kRootItemSize;
    }
    // Adding 62 before the whole-number division rounds up: 63 characters give 125 / 63 = 1 line,
    // 64 give 126 / 63 = 2. An empty description gives 62 / 63 = 0 lines and so a height of 27.
    const int lines = static_cast<int>((character_count(description) + 62) / 63);
    return {380, 27 + 17 * lines};
}

ItemSize MYMeasureItem(const TFormat& profile) {
    return MYMeasureItem(false, profile.Description);
}

std::string strip_ampersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '&') {
            out += c;
        }
    }
    return out;
}

// The leading letter is skipped without being looked at, so "C12", "H12" and "U12" all give 12.
std::optional<int> profile_index_of(std::string_view item_name) {
    if (item_name.empty()) {
        // Needed before substr(1), which throws on an empty view.
        return std::nullopt;
    }
    const auto value = parse_integer(item_name.substr(1));
    // The range is tested while the value is still wide; after the cast a number too large for int
    // could look like a valid index.
    if (!value || *value < 0 || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

ProfileMenuModel::ProfileMenuModel() {
    for (int n = 0; n < kMenuRoots; ++n) {
        roots_[static_cast<std::size_t>(n)] = {
            "R" + std::to_string(n), n == 0 ? std::string("Recent") : category_name(n), {}};
    }
}

void ProfileMenuModel::build(const ProfileState& profiles, const AppPaths& paths) {
    // All five are cleared before the table is looked at, so an empty table leaves no items of an
    // earlier build behind.
    for (ProfileMenuRoot& root : roots_) {
        root.items.clear();
    }
    const TProfileTable& table = profiles.ProfileTable;
    if (!table.empty()) {
        rebuild_recent(profiles, paths);
        for (int n = 1; n < kMenuRoots; ++n) {
            auto& items = roots_[static_cast<std::size_t>(n)].items;
            for (std::size_t i = 0; i < table.size(); ++i) {
                // An entry whose Category is not 1 to 4 gets no item in these submenus. Position
                // in a submenu and index in the table differ, hence the index in the name.
                if (table[i].Category == n) {
                    items.push_back(item_for('C', table, static_cast<int>(i)));
                }
            }
        }
    }
    // With a filled table "Recent" is reported here a second time, after rebuild_recent has
    // reported it, so a listener has to cope with repeats.
    if (on_rebuilt) {
        for (int n = 0; n < kMenuRoots; ++n) {
            on_rebuilt(n);
        }
    }
}

void ProfileMenuModel::rebuild_recent(const ProfileState& profiles, const AppPaths& paths) {
    auto& items = roots_[0].items;
    items.clear();
    const int size = static_cast<int>(profiles.ProfileTable.size());
    for (const int index : read_recent(Settings(paths), size)) {
        // Empty slots are left out, so a menu position is not a slot number: slots 5, -1, 7 become
        // "H5" at position 0 and "H7" at position 1.
        if (index >= 0) {
            items.push_back(item_for('H', profiles.ProfileTable, index));
        }
    }
    if (on_rebuilt) {
        on_rebuilt(0);
    }
}

// Replaces the "C" items that build() put into submenu 4. The number in the name is the table
// entry, while the order is that of the list passed in.
void ProfileMenuModel::rebuild_user_defined(const std::vector<UserProfileItem>& items) {
    auto& user = roots_[4].items;
    user.clear();
    for (const UserProfileItem& item : items) {
        user.push_back({"U" + std::to_string(item.entry), item.Name});
    }
    if (on_rebuilt) {
        on_rebuilt(4);
    }
}

ProfileChooser::ProfileChooser(ProfileState& profiles, JobListState& jobs, const AppPaths& paths,
                               JobTree& tree, JobSettings& settings, ProfileMenuModel& menu)
    : profiles_(profiles), jobs_(jobs), paths_(paths), tree_(tree), settings_(settings),
      menu_(menu) {}

ChoiceOutcome ProfileChooser::PROMENUClick(int root, int position) {
    ChoiceOutcome outcome;
    if (root < 0 || root >= kMenuRoots) {
        return outcome;
    }
    const ProfileMenuRoot& parent = menu_.root(root);
    if (position < 0 || position >= static_cast<int>(parent.items.size())) {
        return outcome;
    }
    // Copies: rebuilding "Recent" below replaces the item.
    const ProfileMenuItem item = parent.items[static_cast<std::size_t>(position)];
    const std::string parent_name = parent.name;

    // Lives until the function returns, so applying the profile, the callbacks and the repaint all
    // happen while it is held.
    const UpdatingControlsGuard updating(jobs_);
    const auto index = profile_index_of(item.name);
    if (!index || *index >= static_cast<int>(profiles_.ProfileTable.size()) ||
        tree_.first_selected() == nullptr) {
        return outcome;
    }
    outcome.received = settings_.ApplyProfile(*index);
    // When no job took the profile, the bar, Setup.ini, the default and the recent list stay as
    // they were; only the tree is repainted.
    if (outcome.received > 0) {
        profiles_.BarCategory = profiles_.ProfileTable[static_cast<std::size_t>(*index)].Category;
        profiles_.BarCaption = strip_ampersands(item.caption);
        if (on_bar_changed) {
            on_bar_changed();
        }
        Settings settings(paths_);
        settings.set_text(keys::Root, parent_name);
        settings.set_integer(keys::Subitem, position);
        // Choosing the current default again still stores the submenu and position above, but does
        // not shift the recent list.
        if (*index != profiles_.DefaultProfile) {
            profiles_.DefaultProfile = *index;
            settings.set_integer(keys::Default, *index);
            const int size = static_cast<int>(profiles_.ProfileTable.size());
            // Has to come before rebuild_recent, which reads the list back from Setup.ini and not
            // from memory.
            write_recent(settings, shift_recent(read_recent(settings, size), *index));
            menu_.rebuild_recent(profiles_, paths_);
            outcome.default_changed = true;
        }
    }
    tree_.repaint();
    return outcome;
}

namespace {

// Folds ASCII letters only. Bytes of other characters are compared as they are, so "É" does not
// match "é".
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool contains_folded(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) {
        return false;
    }
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < part.size() && same; ++i) {
            same = fold(text[at + i]) == fold(part[i]);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<MenuRow> find_in_menu(const ProfileMenuModel& menu, std::string_view typed,
                                    MenuRow from, bool after) {
    if (typed.empty() || from.root < 0 || from.root >= kMenuRoots) {
        return std::nullopt;
    }
    // Every row once, starting at `from` (or the one after it).
    int total = 0;
    for (const ProfileMenuRoot& root : menu.roots()) {
        total += static_cast<int>(root.items.size());
    }
    if (total == 0) {
        return std::nullopt;
    }
    int root = from.root;
    int row = std::max(from.row, 0) + (after ? 1 : 0);
    // Only rows looked at raise `seen`; steps to another submenu do not, and total > 0 guarantees
    // that a row turns up. With three rows in one submenu, `from` at row 0 and `after` set, the
    // rows looked at are 1, 2, 0, 1, so a single match at `from` itself is still found.
    for (int seen = 0; seen <= total;) {
        const auto& items = menu.root(root).items;
        // Also steps over empty submenus and a starting row past the end of its submenu.
        if (row >= static_cast<int>(items.size())) {
            root = (root + 1) % kMenuRoots;
            row = 0;
            continue;
        }
        if (contains_folded(strip_ampersands(items[static_cast<std::size_t>(row)].caption),
                            typed)) {
            return MenuRow{root, row};
        }
        ++seen;
        ++row;
    }
    return std::nullopt;
}

MenuTypeAhead::Search MenuTypeAhead::type(std::string_view typed, int64_t now_ms) {
    // Exactly 1000 ms after the last key still continues the text, 1001 ms starts a new one. So
    // does a clock value lower than the last one.
    if (text_.empty() || now_ms - last_ > kPauseMs || now_ms < last_) {
        text_.clear();
    }
    last_ = now_ms;
    text_ += typed;
    // "mmm": the rows with an "m", one after another.
    const bool repeated =
        text_.size() > 1 && std::all_of(text_.begin(), text_.end(),
                                        [this](char c) { return fold(c) == fold(text_[0]); });
    if (repeated) {
        return {text_.substr(0, 1), true};
    }
    return {text_, false};
}

} // namespace movara
