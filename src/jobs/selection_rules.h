#pragma once
// The job list between the big operations: what follows a selection change (the
// preview file and the settings boxes), what the check boxes of detail nodes switch,
// removing and clearing, select/check/uncheck all, and which buttons and menu items
// are enabled. GUI thread only.

#include <string>
#include <utility>
#include <vector>

namespace movara {

namespace media {
class Prober;
}

struct JobListState;
class JobListView;
class JobNode;
class JobSettingsPort;
class JobTree;
class PreviewPort;
struct ProbedFile;

// The enabled state of every button and menu item the job list decides, by control
// name. The window applies all of it after every repaint of the tree.
struct CommandEnabling {
    // Buttons below the list, and the start button.
    bool KivButton_remove = false;
    bool Button_profile = false;
    bool button_effect = false;
    bool button_merge = false;
    bool button_clip = false;
    bool Button_Crop = false;
    bool KivButton_RUN = false;
    // File menu.
    bool Information1 = false;
    // Edit menu.
    bool Remove2 = false;
    bool Clear1 = false;
    bool SelectAll1 = false;
    bool CheckAll1 = false;
    bool UncheckAll1 = false;
    // Tools menu.
    bool casdf1 = false;
    bool Merge1 = false;
    bool Clip1 = false;
    bool Crop1 = false;
    bool Effects1 = false;
    // Actions menu.
    bool StartConversion1 = false;
    // The tree's pop-up menu.
    bool CheckAll2 = false;
    bool UncheckAll2 = false;

    // Every item as (control name, enabled).
    std::vector<std::pair<const char*, bool>> items() const;
    bool operator==(const CommandEnabling&) const = default;
};

// The tree's pop-up menu TreePopupMenu as it opens.
struct PopupEnabling {
    bool ChangeProfile1 = false;
    bool Effect1 = false;
    bool AddClip1 = false;
    bool AddCrop1 = false;
    bool Remove1 = false;
    bool Clear2 = false;
    bool CheckAll2 = false;
    bool UncheckAll2 = false;
    bool INFO1 = false;

    std::vector<std::pair<const char*, bool>> items() const;
    bool operator==(const PopupEnabling&) const = default;
};

class SelectionRules {
public:
    SelectionRules(JobListState& jobs, JobTree& tree, JobSettingsPort& settings,
                   media::Prober& prober, PreviewPort& preview, JobListView& host);

    // The tree's selection notification, with the node that became selected or none.
    // Does nothing while UpdatingControls is set. With one node selected, the preview
    // and the settings boxes follow its job; with none, the boxes are emptied. `probed`
    // is the node's file as adding has just probed it: its report stands in for
    // opening the file again.
    void Tree1Change(JobNode* node, const ProbedFile* probed = nullptr);
    // The tree's check notification: an "Effect", "Clip" or "Crop" node switches its
    // job's HasEffect, HasClip or HasCrop.
    void Tree1Checked(JobNode* node);
    // A mouse click in the tree.
    void Tree1Click();

    // KivButton_remove and the pop-up's "Remove": the selected nodes go, except detail
    // lines (deselected) and, refusing the whole command, a member whose merge job
    // would keep fewer than two nodes. Removed detail nodes switch their setting off.
    void Remove();
    // The Edit menu's "Remove": only while KivButton_remove is enabled.
    void Remove2Click();
    // Edit "Clear" and the pop-up's "Clear": every node goes, the start panel returns.
    void Clear();
    void SelectAll();
    void CheckAll();
    void UncheckAll();

    // The pop-up menu opened over `node` (null: over empty space).
    PopupEnabling TreePopup(const JobNode* node) const;

    // Recomputes the enabling after a repaint of the tree, also stopping and emptying
    // the preview while nothing is selected. Skipped (the last result kept) while the
    // progress window shows.
    const CommandEnabling& AfterTreePaint(bool progress_window_showing = false);
    const CommandEnabling& enabling() const { return enabling_; }

    // The file the preview shows for `node`: its job's file; under a merge job the
    // first member's for the job itself and the node's own for a member.
    static std::string preview_path(const JobNode* node);

private:
    JobListState& jobs_;
    JobTree& tree_;
    JobSettingsPort& settings_;
    media::Prober& prober_;
    PreviewPort& preview_;
    JobListView& host_;
    CommandEnabling enabling_;
};

} // namespace movara
