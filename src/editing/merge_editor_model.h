#pragma once
// The merge editor without its widgets: the three lists with their companion JobId
// lists, the member lists of every merge job, Merge, Split, adding to and removing
// from the current merge job, Move Up/Down, choosing the current merge job, renaming,
// the enabling of the six buttons, and the two ends of an editing session: Prepare
// copies the job list into the lists, Rebuild (after OK) makes the job list again
// from them. Cancel is simply not calling Rebuild. The window TForm_Merge shows these
// lists and forwards clicks, keys and focus changes here. GUI thread only.

#include "base/job_record.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace movara {

namespace media {
class Prober;
}

struct JobListState;
class JobListView;
class JobSettingsPort;
class JobTree;

// One list box of the editor: its texts and, index for index, the JobId of each entry
// as decimal text (the hidden companion list). ItemIndex is the entry with the caret
// (-1 = none); in a list of single selection it is also the selected entry. Selected
// is used by the list of several selection.
struct MergeListBox {
    std::vector<std::string> Items;
    std::vector<std::string> Ids;
    std::vector<bool> Selected;
    int ItemIndex = -1;

    int count() const { return static_cast<int>(Items.size()); }
    bool empty() const { return Items.empty(); }
    int SelCount() const;
    void clear();
    void append(const std::string& text, const std::string& id);
    void erase(int index);
    void deselect_all();
};

// Which control of the editor has the keyboard focus, as the model sees it.
enum class MergeFocus { None, ListBox1, ListBox2, ListBox3, Edit1 };

class MergeEditorModel {
public:
    // The editor window is created once per program run: MergeNameCounter starts at 1
    // here and is never reset.
    explicit MergeEditorModel(JobListState& jobs) : jobs_(jobs) {}

    // The main window's Merge command, before the window shows: clears the tree's
    // selection and copies the job list into the lists. False when a merge job has an
    // empty name: the window is not to be shown.
    bool Prepare(JobTree& tree);

    // OK: the job list made again from the lists. Kept plain jobs stay in their order,
    // then the files that came back out of merge jobs (new jobs with the default
    // profile), then every merge job in the order of ListBox2. A file the prober
    // cannot open is left out. `host` (may be null) is told the duration of each
    // file that comes back, as adding a file tells it.
    void Rebuild(JobTree& tree, media::Prober& prober, JobSettingsPort& settings,
                 int DefaultProfile, JobListView* host = nullptr);

    // The buttons.
    void Merge();
    void Split();
    void AddToCurrent();      // KivButton_1
    void RemoveFromCurrent(); // KivButton2
    void MoveUp();
    void MoveDown();

    // The user changed a list's selection (mouse or keyboard). For ListBox1 the
    // selected rows and the caret; the others take the one row (-1 = none).
    void SetSourceSelection(const std::vector<int>& rows, int item_index);
    void SetMergeIndex(int row);
    void SetMemberIndex(int row);

    // Events that the enabling follows.
    void FormActivate();
    // A control gets the keyboard focus. Nothing happens when it has it already.
    void Enter(MergeFocus control);
    void ListBox1Click();
    void ListBox2Click(); // SelectMergeJob
    void ListBox3Click();

    // Renaming the selected merge job: a double click, Enter or F2 in ListBox2 opens
    // the edit box with the entry's text (true when it opened). EndRename takes the
    // text when the box loses the focus; CancelRename (Esc) keeps the old name.
    bool BeginRename();
    void EndRename(const std::string& text);
    void CancelRename();
    bool EditShown() const { return editShown_; }
    const std::string& EditText() const { return editText_; }

    MergeFocus focus() const { return focus_; }

    // What the merge leaves out: merging joins whole files, so a Clip, Crop or Effect
    // that a file of the current merge job had as a job of its own is not used. Empty
    // when there is none; otherwise one text naming each such file and what it had.
    std::string UnusedEditsText() const;

    // ListBox1 (plain jobs) with ListBox11, ListBox2 (merge jobs) with ListBox22, and
    // ListBox3 (members of the current merge job) with ListBox33.
    MergeListBox ListBox1;
    MergeListBox ListBox2;
    MergeListBox ListBox3;
    std::vector<std::vector<std::string>> MergeMemberFiles;
    std::vector<std::vector<std::string>> MergeMemberIds;
    std::vector<TTree> SavedMergeJobs;
    std::vector<std::string> SavedMergeIds;
    int MergeNameCounter = 1;
    int CurrentMergeIndex = 0;

    // Enabling of the buttons, in the window's names.
    bool button_merge = false;
    bool button_split = false;
    bool KivButton_1 = false;
    bool KivButton2 = false;
    bool Button_up = false;
    bool button_down = false;

private:
    // Rebuild's steps 3 and 4, with UpdatingControls on: the files that came out of
    // merge jobs, then the merge jobs.
    void AddBackJobs(JobTree& tree, media::Prober& prober, JobSettingsPort& settings,
                     int DefaultProfile, JobListView* host);
    void MoveSelectedSourcesToMembers();
    void StoreCurrentMembers();
    void LoadCurrentMembers();
    bool ValidCurrent() const;
    void SwapMembers(int a, int b);
    void ListBox3Enabling();

    JobListState& jobs_;
    MergeFocus focus_ = MergeFocus::None;
    // JobId (as in the companion lists) -> "Clip, Crop" for the plain jobs that had
    // branches when the editor opened.
    std::map<std::string, std::string> branchesOf_;
    bool editShown_ = false;
    std::string editText_;
};

} // namespace movara
