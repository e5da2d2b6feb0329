/*
 * A method that changes the box remembers the old index, updates its fields and ends in
 * shown_changed, which tells the window first and the settings logic second.
 */
#include "profiles/combo_model.h"

#include "profiles/list_syntax.h"

namespace movara {

void ComboModel::shown_changed(int old_index) {
    if (on_shown_changed) {
        on_shown_changed();
    }
    // Selecting the index already selected runs no change event. This ends the exchange between
    // two twin boxes that select each other's index.
    if (old_index != index_ && on_change) {
        on_change();
    }
}

void ComboModel::set_items(std::vector<std::string> items) {
    const int old_index = index_;
    items_ = std::move(items);
    index_ = -1;
    shown_changed(old_index);
}

void ComboModel::select_text(std::string_view text) {
    const int found = find_list_item(items_, text);
    if (found < 0) {
        const int old_index = index_;
        index_ = -1;
        shown_changed(old_index);
        return;
    }
    // The text is then taken from the list, so its spelling wins over that of the argument.
    select_index(found);
}

void ComboModel::select_index(int index) {
    const int old_index = index_;
    if (index >= 0 && index < static_cast<int>(items_.size())) {
        index_ = index;
        text_ = items_[static_cast<std::size_t>(index)];
    } else {
        index_ = -1;
        text_.clear();
    }
    shown_changed(old_index);
}

void ComboModel::clear() {
    const int old_index = index_;
    items_.clear();
    index_ = -1;
    text_.clear();
    shown_changed(old_index);
}

} // namespace movara
