/*
 * Pure functions that turn row sizes and screen rectangles into menu geometry; they keep no state,
 * so the results depend on the arguments alone. Rows are first packed into columns, and that
 * layout then feeds both the placing of the profile panel and the key movement. The profile panel
 * is placed against the category list's final box, so the list has to be positioned first.
 * Scrolling deals in column indices and key movement in row indices, with the layout's column
 * numbers linking the two.
 */
#include "profiles/profile_menu_layout.h"

#include <algorithm>

namespace movara {

// Binary search, which relies on column_of never decreasing; lay_out_menu_rows appends it that
// way. With {0, 0, 1}, column 1 starts at row 2 and column 0 ends at row 2.
int MenuColumns::first_row(int column) const {
    const auto it = std::lower_bound(column_of.begin(), column_of.end(), column);
    return static_cast<int>(it - column_of.begin());
}

int MenuColumns::end_row(int column) const {
    const auto it = std::upper_bound(column_of.begin(), column_of.end(), column);
    return static_cast<int>(it - column_of.begin());
}

MenuColumns lay_out_menu_rows(const std::vector<ItemSize>& sizes, int max_height) {
    MenuColumns out;
    // The widest row must be known before any box is placed, since every later column's left edge
    // is a multiple of it.
    for (const ItemSize& s : sizes) {
        out.column_width = std::max(out.column_width, s.width);
    }
    int column = 0;
    int y = kMenuFrameWidth;
    for (const ItemSize& s : sizes) {
        // A row that does not fit under the last starts a new column (a column holds
        // at least one row, however tall).
        if (y + s.height > max_height - kMenuFrameWidth && y > kMenuFrameWidth) {
            ++column;
            y = kMenuFrameWidth;
        }
        // With max_height 100 and three rows 40 high, tops are 1 and 41; the third would end at
        // 121, past 99, so it opens column 1 at top 1. The box keeps the row's own width, not the
        // column's.
        out.rows.push_back({kMenuFrameWidth + column * out.column_width, y, s.width, s.height});
        out.column_of.push_back(column);
        y += s.height;
        out.height = std::max(out.height, y + kMenuFrameWidth);
    }
    out.columns = sizes.empty() ? 0 : column + 1;
    out.width = out.columns * out.column_width + 2 * kMenuFrameWidth;
    if (sizes.empty()) {
        out.height = 2 * kMenuFrameWidth;
    }
    return out;
}

namespace {

int clamp_into(int start, int length, int area_start, int area_length) {
    // The area's start wins when the length exceeds the area, so an oversized panel keeps its top
    // or left edge visible.
    return std::max(area_start, std::min(start, area_start + area_length - length));
}

} // namespace

ScreenBox place_category_list(int x, int y, ItemSize size, const ScreenBox& area,
                              int column_width) {
    ScreenBox box{clamp_into(x, size.width, area.left, area.width),
                  clamp_into(y, size.height, area.top, area.height), size.width, size.height};
    const int needed = column_width + 2 * kMenuFrameWidth;
    const int right_room = area.right() - box.right();
    const int left_room = box.left - area.left;
    if (right_room >= needed || left_room >= needed || size.width + needed > area.width) {
        return box; // room on a side already, or none to be made
    }
    // The smaller move of the two that make room on one side.
    const int to_left = needed - left_room;   // move right by this
    const int to_right = needed - right_room; // move left by this
    // In an area 0 to 1000, a list 200 wide at 350 with 600 needed has 350 free on the left and
    // 450 on the right. Moving right costs 250 and left 150, so it goes to 200. A tie moves right.
    box.left += to_left <= to_right ? to_left : -to_right;
    return box;
}

ProfilePanelPlace place_profile_panel(const ScreenBox& list, int item_top,
                                      const MenuColumns& layout, const ScreenBox& area) {
    ProfilePanelPlace place;
    place.columns = layout.columns;
    place.visible_columns = layout.columns;
    const int right_room = area.right() - list.right();
    const int left_room = list.left - area.left;
    int width = layout.width;
    if (width <= right_room) {
        place.on_left = false;
    } else if (width <= left_room) {
        place.on_left = true;
    } else {
        place.on_left = left_room > right_room;
        const int room = place.on_left ? left_room : right_room;
        // Whole columns only: room 500 and columns 150 wide give 498 / 150 = 3. The inner max
        // calls prevent a division by zero and keep the clamp's bounds in order for an empty
        // layout.
        place.visible_columns =
            std::clamp((room - 2 * kMenuFrameWidth) / std::max(layout.column_width, 1), 1,
                       std::max(layout.columns, 1));
        width = place.visible_columns * layout.column_width + 2 * kMenuFrameWidth;
    }
    const int left = place.on_left ? list.left - width : list.right();
    const int height = std::min(layout.height, area.height);
    // Raised by the frame so that the first row is level with the category's row, unless the clamp
    // shifts the panel.
    place.box = {left, clamp_into(item_top - kMenuFrameWidth, height, area.top, area.height), width,
                 height};
    return place;
}

int scroll_to_column(int first, int visible, int columns, int column) {
    const int last_first = std::max(columns - visible, 0);
    if (column < first) {
        first = column;
    } else if (column >= first + visible) {
        // Makes the column the last one shown: column 4 with 3 visible gives first 2.
        first = column - visible + 1;
    }
    return std::clamp(first, 0, last_first);
}

int row_after_key(const MenuColumns& layout, int row, MenuKey key) {
    const int count = static_cast<int>(layout.rows.size());
    if (count == 0) {
        return -1;
    }
    // No current row, such as -1: the keys enter at the last row or the first, depending on their
    // direction.
    if (row < 0 || row >= count) {
        return key == MenuKey::End || key == MenuKey::PageUp ? count - 1 : 0;
    }
    const int column = layout.column_of[static_cast<std::size_t>(row)];
    const int first = layout.first_row(column);
    const int end = layout.end_row(column);
    switch (key) {
    case MenuKey::Home:
        return 0;
    case MenuKey::End:
        return count - 1;
    case MenuKey::PageDown:
        // To the foot of the column, then a column's worth further.
        return row < end - 1 ? end - 1 : std::min(row + (end - first), count - 1);
    case MenuKey::PageUp:
        return row > first ? first : std::max(row - (end - first), 0);
    case MenuKey::Left:
    case MenuKey::Right: {
        const int next = column + (key == MenuKey::Right ? 1 : -1);
        if (next < 0) {
            return -1;
        }
        if (next >= layout.columns) {
            return row;
        }
        // The row of the next column level with this one's middle, or its last.
        const ScreenBox& here = layout.rows[static_cast<std::size_t>(row)];
        const int middle = here.top + here.height / 2;
        const int next_end = layout.end_row(next);
        for (int r = layout.first_row(next); r < next_end; ++r) {
            // Tops are comparable across columns because each column starts at the frame. A middle
            // of 61 skips a row ending at 61 and takes the one starting there.
            if (layout.rows[static_cast<std::size_t>(r)].bottom() > middle) {
                return r;
            }
        }
        return next_end - 1;
    }
    }
    return row;
}

} // namespace movara
