#pragma once
// A fixed-list combo box as the settings logic sees it: items, the selected index and
// the text shown. A window binds a real combo box to it and mirrors it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

class ComboModel {
public:
    explicit ComboModel(std::string name) : name_(std::move(name)) {}
    ComboModel(const ComboModel&) = delete;
    ComboModel& operator=(const ComboModel&) = delete;

    // The control's name; the change handler tells the boxes apart by it.
    const std::string& name() const { return name_; }
    const std::vector<std::string>& items() const { return items_; }
    int index() const { return index_; } // -1 = nothing selected
    const std::string& text() const { return text_; }

    // New items, nothing selected; the text stays until something is selected.
    void set_items(std::vector<std::string> items);
    // Selects the first item equal to `text` without regard to case. When none is,
    // nothing is selected and the box keeps showing its previous text.
    void select_text(std::string_view text);
    // Selects item `index` and shows it; -1 (or any index out of range) selects
    // nothing and empties the text.
    void select_index(int index);
    // No items, nothing selected, no text.
    void clear();

    // The control's change event: runs whenever the selected index changes, whoever
    // changed it. The settings logic connects the change handler here.
    std::function<void()> on_change;
    // Runs after anything shown changed (items, index or text), for a window to mirror.
    std::function<void()> on_shown_changed;

private:
    void shown_changed(int old_index);

    std::string name_;
    std::vector<std::string> items_;
    int index_ = -1;
    std::string text_;
};

} // namespace movara
