#include "profiles/profile_menu_layout.h"

#include "base/app_paths.h"
#include "base/app_state.h"
#include "profiles/catalogue.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movara {
namespace {

// The shipped catalogue's menu: its categories are what has to fit on a screen.
struct ShippedMenu {
    ProfileState profiles;
    ProfileMenuModel menu;
    ShippedMenu() {
        const auto lines = read_text_lines((test::source_dir() / "data" / "format.dat").string());
        auto result = parse_catalogue(lines.value());
        profiles.ProfileTable = result.value().ProfileTable;
        profiles.LastBuiltInProfile = result.value().LastBuiltInProfile;
        const AppPaths paths = AppPaths::for_program_dir(test::source_dir().string());
        menu.build(profiles, paths);
    }
    std::vector<ItemSize> sizes(int root) const {
        std::vector<ItemSize> out;
        for (const ProfileMenuItem& item : menu.root(root).items) {
            const auto index = profile_index_of(item.name);
            out.push_back(MYMeasureItem(profiles.ProfileTable[static_cast<std::size_t>(*index)]));
        }
        return out;
    }
};

bool inside(const ScreenBox& box, const ScreenBox& area) {
    return box.left >= area.left && box.top >= area.top && box.right() <= area.right() &&
           box.bottom() <= area.bottom();
}

TEST(ProfileMenuLayout, RowsFillColumnsNoTallerThanTheArea) {
    const std::vector<ItemSize> sizes = {{380, 44}, {380, 61}, {380, 44}, {380, 27}, {380, 61}};
    const MenuColumns layout = lay_out_menu_rows(sizes, 110);
    // 1 + 44 + 61 = 106 fits under 110 - 1; the third row starts the second column.
    EXPECT_EQ(layout.column_of, (std::vector<int>{0, 0, 1, 1, 2}));
    EXPECT_EQ(layout.rows[2], (ScreenBox{381, 1, 380, 44}));
    EXPECT_EQ(layout.columns, 3);
    EXPECT_EQ(layout.width, 3 * 380 + 2);
    EXPECT_EQ(layout.height, 1 + 44 + 61 + 1);
    EXPECT_EQ(layout.first_row(1), 2);
    EXPECT_EQ(layout.end_row(1), 4);
    // A row taller than the area still gets a column of its own.
    EXPECT_EQ(lay_out_menu_rows({{380, 200}, {380, 44}}, 100).columns, 2);
    EXPECT_EQ(lay_out_menu_rows({}, 100).columns, 0);
}

// Every category of the shipped catalogue, opened from the profile bar and from the
// Tools menu, on screens small and large, with the window wherever it may stand.
TEST(ProfileMenuLayout, EveryCategoryStaysOnScreenBesideTheList) {
    const ShippedMenu shipped;
    const ScreenBox screens[] = {
        {0, 0, 1024, 600}, {0, 0, 1600, 1000}, {0, 0, 800, 500}, {1600, 0, 800, 500}};
    // Where the menu is asked for: the window at the screen's left, middle and right.
    for (const ScreenBox& area : screens) {
        for (int x : {area.left + 294, area.left + area.width / 2, area.right() - 140}) {
            for (int y : {area.top + 40, area.bottom() - 300, area.bottom() - 20}) {
                const ScreenBox list = place_category_list(x, y, {132, 127}, area, 380);
                ASSERT_TRUE(inside(list, area)) << x << "," << y;
                for (int root = 0; root < kMenuRoots; ++root) {
                    if (shipped.menu.root(root).items.empty()) {
                        continue;
                    }
                    const MenuColumns layout = lay_out_menu_rows(shipped.sizes(root), area.height);
                    const int item_top = list.top + 1 + 25 * root;
                    const ProfilePanelPlace place =
                        place_profile_panel(list, item_top, layout, area);
                    const std::string where = std::to_string(area.width) + "x" +
                                              std::to_string(area.height) + " at " +
                                              std::to_string(x) + "," + std::to_string(y) +
                                              ", category " + std::to_string(root);
                    EXPECT_TRUE(inside(place.box, area)) << where;
                    EXPECT_FALSE(place.box.intersects(list)) << where;
                    EXPECT_GE(place.visible_columns, 1) << where;
                    EXPECT_EQ(place.box.width, place.visible_columns * 380 + 2) << where;
                }
            }
        }
    }
}

TEST(ProfileMenuLayout, ThePanelTakesTheRightThenTheLeftThenScrolls) {
    const MenuColumns three = lay_out_menu_rows(std::vector<ItemSize>(30, {380, 61}), 620);
    ASSERT_EQ(three.columns, 3);
    const ScreenBox area{0, 0, 1600, 1000};
    // Room on the right: beside the list, level with the category's row.
    ProfilePanelPlace p = place_profile_panel({100, 300, 132, 127}, 326, three, area);
    EXPECT_EQ(p.box, (ScreenBox{232, 325, 1142, 612})); // ten rows of 61 a column
    EXPECT_FALSE(p.on_left);
    EXPECT_FALSE(p.scrolls());
    // Only the left has room.
    p = place_profile_panel({1400, 300, 132, 127}, 326, three, area);
    EXPECT_TRUE(p.on_left);
    EXPECT_EQ(p.box.left, 1400 - 1142);
    // Neither: the side with more room, as many columns as fit, the rest scrolled to.
    p = place_profile_panel({700, 300, 132, 127}, 326, three, area);
    EXPECT_FALSE(p.on_left);
    EXPECT_EQ(p.visible_columns, 2);
    EXPECT_TRUE(p.scrolls());
    // Kept above the area's bottom.
    p = place_profile_panel({100, 900, 132, 100}, 976, three, area);
    EXPECT_EQ(p.box.bottom(), 1000);
}

TEST(ProfileMenuLayout, TheListMovesOnlyToMakeRoomForOneColumn) {
    // 800 wide: at 294 neither side has the 382 pixels of one column.
    EXPECT_EQ(place_category_list(294, 100, {132, 127}, {0, 0, 800, 500}, 380),
              (ScreenBox{286, 100, 132, 127}));
    // Room already: where it was asked for, kept inside.
    EXPECT_EQ(place_category_list(100, 450, {132, 127}, {0, 0, 1024, 600}, 380),
              (ScreenBox{100, 450, 132, 127}));
    EXPECT_EQ(place_category_list(1000, -20, {132, 127}, {0, 0, 1024, 600}, 380),
              (ScreenBox{892, 0, 132, 127}));
}

TEST(ProfileMenuLayout, KeysMoveWithinAndAcrossColumns) {
    // Columns of 3, 3 and 2 rows.
    const MenuColumns layout = lay_out_menu_rows(std::vector<ItemSize>(8, {380, 44}), 140);
    ASSERT_EQ(layout.column_of, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2}));
    const struct {
        int row;
        MenuKey key;
        int expected;
    } cases[] = {
        {4, MenuKey::Home, 0},     {4, MenuKey::End, 7},      {-1, MenuKey::Home, 0},
        {0, MenuKey::PageDown, 2}, {2, MenuKey::PageDown, 5}, {6, MenuKey::PageDown, 7},
        {7, MenuKey::PageDown, 7}, {5, MenuKey::PageUp, 3},   {3, MenuKey::PageUp, 0},
        {0, MenuKey::PageUp, 0},   {1, MenuKey::Right, 4},    {5, MenuKey::Right, 7},
        {7, MenuKey::Right, 7},    {4, MenuKey::Left, 1},     {1, MenuKey::Left, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(row_after_key(layout, c.row, c.key), c.expected)
            << "row " << c.row << ", key " << static_cast<int>(c.key);
    }
    EXPECT_EQ(scroll_to_column(0, 2, 5, 3), 2);
    EXPECT_EQ(scroll_to_column(3, 2, 5, 1), 1);
    EXPECT_EQ(scroll_to_column(2, 2, 5, 2), 2);
    EXPECT_EQ(scroll_to_column(0, 3, 2, 1), 0);
}

TEST(ProfileMenuTypeAhead, FindsNamesAcrossCategories) {
    const ShippedMenu shipped;
    const auto caption = [&](const MenuRow& r) {
        return strip_ampersands(
            shipped.menu.root(r.root).items[static_cast<std::size_t>(r.row)].caption);
    };
    // From the start of the first category, anywhere in the menu.
    const auto hevc = find_in_menu(shipped.menu, "4K 2160", {1, 0}, false);
    ASSERT_TRUE(hevc.has_value());
    EXPECT_NE(caption(*hevc).find("4K 2160"), std::string::npos);
    const auto typed = find_in_menu(shipped.menu, "hevc mkv (h.265 4k", {1, 0}, false);
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(caption(*typed), "HEVC MKV (H.265 4K 2160p)");
    // Case does not matter; the row it starts on counts unless asked for the next.
    const auto first = find_in_menu(shipped.menu, "MP4", {2, 0}, false);
    ASSERT_TRUE(first.has_value());
    const auto again = find_in_menu(shipped.menu, "mp4", *first, false);
    EXPECT_EQ(again, first);
    const auto next = find_in_menu(shipped.menu, "mp4", *first, true);
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(next, first);
    // Nothing has it; nothing to look for.
    EXPECT_FALSE(find_in_menu(shipped.menu, "no such profile", {1, 0}, false).has_value());
    EXPECT_FALSE(find_in_menu(shipped.menu, "", {1, 0}, false).has_value());
    EXPECT_FALSE(find_in_menu(ProfileMenuModel{}, "a", {1, 0}, false).has_value());
}

TEST(ProfileMenuTypeAhead, TypingGoesOnUntilAPause) {
    MenuTypeAhead typing;
    EXPECT_EQ(typing.type("h", 1000).text, "h");
    EXPECT_EQ(typing.type("e", 1500).text, "he");
    EXPECT_EQ(typing.type("v", 2400).text, "hev");
    EXPECT_EQ(typing.type("x", 3401).text, "x"); // more than a second later
    // The same letter again asks for the next row with it.
    MenuTypeAhead repeat;
    EXPECT_FALSE(repeat.type("m", 0).next);
    const MenuTypeAhead::Search second = repeat.type("M", 100);
    EXPECT_TRUE(second.next);
    EXPECT_EQ(second.text, "m");
    repeat.reset();
    EXPECT_FALSE(repeat.type("m", 200).next);
}

} // namespace
} // namespace movara
