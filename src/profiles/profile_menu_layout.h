#pragma once
// Where the profile menu's panels go and how the keys move in them, as plain
// arithmetic on screen rectangles. The categories stand in one panel; the open
// category's profiles in another, in columns no taller than the screen's available
// area. That panel always stands beside the categories, never over them, and inside
// the area: on the right when it fits there, else on the left, else on the side with
// more room showing as many columns as fit, the others reached by scrolling. GUI
// thread only, though nothing here needs it.

#include "base/window_geometry.h"
#include "profiles/profile_menu_model.h"

#include <vector>

namespace movara {

inline constexpr int kMenuFrameWidth = 1;

// Rows laid out top to bottom, a new column whenever the next row would pass
// `max_height`. Row boxes are local to the panel, the frame included.
struct MenuColumns {
    std::vector<ScreenBox> rows;
    std::vector<int> column_of; // the column of each row
    int columns = 0;
    int column_width = 0; // the widest row
    int width = 0;        // the panel with every column and the frame
    int height = 0;       // the panel's height with the frame

    // The first row of `column`, and the row after its last; both the row count for
    // a column that is not there.
    int first_row(int column) const;
    int end_row(int column) const;
};
MenuColumns lay_out_menu_rows(const std::vector<ItemSize>& sizes, int max_height);

// Where the categories' panel of `size` goes when asked for with its corner at
// (`x`, `y`): there, kept inside `area`, and moved sideways only as far as needed for
// one column of profiles (`column_width` wide, frame apart) to fit beside it.
ScreenBox place_category_list(int x, int y, ItemSize size, const ScreenBox& area, int column_width);

// The open category's panel: on screen, the columns it shows and the side it is on.
struct ProfilePanelPlace {
    ScreenBox box;
    int columns = 0;         // of the whole layout
    int visible_columns = 0; // fewer when the panel scrolls
    bool on_left = false;
    bool scrolls() const { return visible_columns < columns; }
};
// `list` is the categories' panel on screen, `item_top` the screen top of the
// category's row in it.
ProfilePanelPlace place_profile_panel(const ScreenBox& list, int item_top,
                                      const MenuColumns& layout, const ScreenBox& area);

// The first column to show so that `column` is shown, moving the view as little as
// possible from `first`.
int scroll_to_column(int first, int visible, int columns, int column);

// The keys in the open category. Each returns the row the key moves to, or -1 when
// the key leaves the panel that way (Left from the first column: back to the
// categories).
enum class MenuKey { Home, End, PageUp, PageDown, Left, Right };
int row_after_key(const MenuColumns& layout, int row, MenuKey key);

} // namespace movara
