/*
 * Holds the state of the merge editor without a window: the three lists, the button flags, the
 * wanted focus and a running renaming. Prepare() copies the job tree into the lists, the editing
 * calls move path and id pairs between them while the tree's jobs stay as they are, and Rebuild()
 * writes the outcome back to the tree. MergeMemberFiles and MergeMemberIds run parallel to
 * ListBox2, one entry per merge job, and must be changed together with it. CurrentMergeIndex names
 * the merge job whose members ListBox3 shows; it outlasts ListBox2.ItemIndex, which Enter() clears
 * when the focus moves to another list.
 */
#include "editing/merge_editor_model.h"

#include "base/app_state.h"
#include "base/ascii_text.h"
#include "editing/effects_editor_model.h"
#include "editing/merge_job.h"
#include "jobs/add_files.h"
#include "jobs/job_branch.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/new_job.h"
#include "media/prober.h"

#include <algorithm>
#include <utility>

namespace movara {

namespace {

// What the rebuild writes over a ListBox1 entry whose job stays in the tree.
constexpr const char* kKeptMarker = "D!";

// "/video/a.mkv" gives "a.mkv"; a text without a slash comes back whole.
std::string file_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal with one end iterator would read past a
    // shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

bool blank(const std::string& text) {
    // An empty text counts as blank too, since all_of is true for an empty range.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

int index_of(const std::vector<std::string>& list, const std::string& text) {
    const auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Fills `job` with what the prober reads from `path`, as adding a file does.
void fill_from_prober(TTree& job, media::Prober& prober, const std::string& path, int32_t id,
                      JobListView* host) {
    // The whole record is replaced here, so the two texts have to be written after it. The prober
    // must already have `path` open; AddBackJobs() opens it before each call and closes it
    // afterwards.
    job = job_from_source(source_facts(prober, path), id);
    const ReportTexts texts = read_report(prober.report());
    job.DurationText = texts.DurationText;
    job.SizeText = texts.SizeText;
    if (host != nullptr) {
        host->set_total_time(texts.total_time);
    }
}

} // namespace

int MergeListBox::SelCount() const {
    return static_cast<int>(std::count(Selected.begin(), Selected.end(), true));
}

void MergeListBox::clear() {
    Items.clear();
    Ids.clear();
    Selected.clear();
    ItemIndex = -1;
}

// Items, Ids and Selected grow together and must keep equal lengths. The new entry is not selected
// and ItemIndex stays put.
void MergeListBox::append(const std::string& text, const std::string& id) {
    Items.push_back(text);
    Ids.push_back(id);
    Selected.push_back(false);
}

// `index` must be a valid row; it is not checked. ItemIndex keeps pointing at the same entry: with
// ItemIndex 4, erasing row 2 makes it 3, while erasing row 4 itself makes it -1.
void MergeListBox::erase(int index) {
    const auto at = static_cast<std::ptrdiff_t>(index);
    Items.erase(Items.begin() + at);
    Ids.erase(Ids.begin() + at);
    Selected.erase(Selected.begin() + at);
    if (ItemIndex == index) {
        ItemIndex = -1;
    } else if (ItemIndex > index) {
        --ItemIndex;
    }
}

void MergeListBox::deselect_all() {
    std::fill(Selected.begin(), Selected.end(), false);
}

// Goes through the members now shown in ListBox3 and names those whose plain job had branches when
// Prepare() ran, in the form "name (captions)" joined by "; ". Members without an entry in
// branchesOf_ are passed over, and with none left the text is empty, which makes the window hide
// its note.
std::string MergeEditorModel::UnusedEditsText() const {
    std::string files;
    for (std::size_t i = 0; i < ListBox3.Ids.size(); ++i) {
        const auto found = branchesOf_.find(ListBox3.Ids[i]);
        if (found == branchesOf_.end()) {
            continue;
        }
        files += files.empty() ? "" : "; ";
        files += file_name_of(ListBox3.Items[i]) + " (" + found->second + ")";
    }
    if (files.empty()) {
        return {};
    }
    return "Merging joins the whole files, so these settings are not used: " + files + ".";
}

// Reads the roots in one pass: plain jobs go to ListBox1, merge jobs to ListBox2 with their
// members stored beside them. Returns false at the first merge job with an empty name, and the
// lists then hold just what was read up to it.
bool MergeEditorModel::Prepare(JobTree& tree) {
    tree.clear_selection();
    ListBox1.clear();
    ListBox2.clear();
    ListBox3.clear();
    MergeMemberFiles.clear();
    MergeMemberIds.clear();
    SavedMergeJobs.clear();
    SavedMergeIds.clear();
    branchesOf_.clear();
    editShown_ = false;
    focus_ = MergeFocus::None;

    for (int row = 0; row < tree.root_count(); ++row) {
        const JobNode* node = tree.root(row);
        const TTree& job = node->record;
        // Entries are identified by job id, not by path, so the same file added twice remains two
        // separate entries.
        const std::string id = std::to_string(job.JobId);
        if (!job.IsMerge) {
            ListBox1.append(job.SourceFile, id);
            std::string branches;
            for (int i = 0; i < node->child_count(); ++i) {
                if (is_branch(node->child(i)->kind())) {
                    branches += (branches.empty() ? "" : ", ");
                    branches += branch_caption(node->child(i)->kind());
                }
            }
            if (!branches.empty()) {
                branchesOf_[id] = branches;
            }
            continue;
        }
        ListBox2.append(job.SourceFile, id);
        SavedMergeIds.push_back(id);
        if (job.SourceFile.empty()) {
            return false;
        }
        // A full copy, because Rebuild() removes the merge job's node and later restores its
        // settings from here. It sits at the same position as the id in SavedMergeIds.
        SavedMergeJobs.push_back(job);
        std::vector<std::string> files;
        std::vector<std::string> ids;
        for (int i = 0; i < node->child_count(); ++i) {
            // A merge job can have other children than its members, such as an effect branch;
            // those are not files to join.
            if (node->child(i)->kind() != NodeKind::Member) {
                continue;
            }
            const TTree& member = node->child(i)->record;
            files.push_back(member.SourceFile);
            ids.push_back(std::to_string(member.JobId));
        }
        MergeMemberFiles.push_back(std::move(files));
        MergeMemberIds.push_back(std::move(ids));
    }
    return true;
}

// Tests against the stored member lists, because the callers use the index on them directly.
bool MergeEditorModel::ValidCurrent() const {
    return CurrentMergeIndex >= 0 && CurrentMergeIndex < static_cast<int>(MergeMemberFiles.size());
}

// Moves the selected entries in list order, leaving the index in place after an erase because the
// next entry slides into it. With A, B, C, D and rows 0 and 2 selected, ListBox3 gains A then C,
// and ListBox1 keeps B and D.
void MergeEditorModel::MoveSelectedSourcesToMembers() {
    for (int i = 0; i < ListBox1.count();) {
        if (ListBox1.Selected[static_cast<std::size_t>(i)]) {
            ListBox3.append(ListBox1.Items[static_cast<std::size_t>(i)],
                            ListBox1.Ids[static_cast<std::size_t>(i)]);
            // Saved because erase() shifts ItemIndex. In the example above a caret at 2 stays 2
            // after the first move and becomes 1 after the second, when two entries are left; an
            // emptied list gives -1.
            const int caret = ListBox1.ItemIndex;
            ListBox1.erase(i);
            // The caret of a list of several selection stays where it was, inside the list.
            ListBox1.ItemIndex = std::min(caret, ListBox1.count() - 1);
        } else {
            ++i;
        }
    }
}

// Split() and Rebuild() read the stored lists, not ListBox3, so a change made in ListBox3 is lost
// unless it is stored.
void MergeEditorModel::StoreCurrentMembers() {
    if (ValidCurrent()) {
        MergeMemberFiles[static_cast<std::size_t>(CurrentMergeIndex)] = ListBox3.Items;
        MergeMemberIds[static_cast<std::size_t>(CurrentMergeIndex)] = ListBox3.Ids;
    }
}

// The reverse of StoreCurrentMembers(): fills ListBox3 from the stored lists, with no member
// selected. Without a valid current merge job ListBox3 ends up empty.
void MergeEditorModel::LoadCurrentMembers() {
    ListBox3.clear();
    if (!ValidCurrent()) {
        return;
    }
    const auto& files = MergeMemberFiles[static_cast<std::size_t>(CurrentMergeIndex)];
    const auto& ids = MergeMemberIds[static_cast<std::size_t>(CurrentMergeIndex)];
    for (std::size_t i = 0; i < files.size(); ++i) {
        ListBox3.append(files[i], i < ids.size() ? ids[i] : std::string());
    }
}

void MergeEditorModel::Merge() {
    if (ListBox1.SelCount() < 2) {
        return; // a merge job is made of two sources at least
    }
    ListBox3.clear();
    MoveSelectedSourcesToMembers();
    // The name is free when no merge job has it in any letter case. If the counter is 1 and
    // "merged item 1" exists, the loop settles on "Merged Item 2", and the counter stands at 3
    // after the call.
    std::string name = "Merged Item " + std::to_string(MergeNameCounter);
    while (std::any_of(ListBox2.Items.begin(), ListBox2.Items.end(),
                       [&](const std::string& n) { return same_text_ignoring_case(n, name); })) {
        ++MergeNameCounter;
        name = "Merged Item " + std::to_string(MergeNameCounter);
    }
    // The id comes from the shared job counter. Rebuild() does not find it in SavedMergeIds and so
    // knows the merge job is new.
    ListBox2.append(name, std::to_string(jobs_.NextJobId++));
    MergeMemberFiles.push_back(ListBox3.Items);
    MergeMemberIds.push_back(ListBox3.Ids);
    ++MergeNameCounter;

    // Also drops the selection in the other two lists. ItemIndex does not yet point at the new
    // entry here, so the button_split that Enter() works out is overwritten afterwards.
    Enter(MergeFocus::ListBox2);
    button_split = true;
    ListBox2.ItemIndex = ListBox2.count() - 1;
    CurrentMergeIndex = ListBox2.ItemIndex;
}

void MergeEditorModel::Split() {
    const int selected = ListBox2.ItemIndex;
    if (selected < 0 || selected >= ListBox2.count()) {
        return;
    }
    // The members of the selected merge job go back (ListBox3 shows the same list
    // whenever the selected entry is the current one, which clicking makes it).
    const auto at = static_cast<std::size_t>(selected);
    // These are references into the stored lists, so the copying has to be finished before the
    // entries are erased below.
    const auto& files = MergeMemberFiles[at];
    const auto& ids = MergeMemberIds[at];
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The files keep their ids. A plain job merged and split again before Rebuild() therefore
        // matches its old node there and keeps its settings.
        ListBox1.append(files[i], i < ids.size() ? ids[i] : std::string());
    }
    ListBox3.clear();
    // The stored lists and ListBox2 lose the same row, or later merge jobs would show each other's
    // members.
    MergeMemberFiles.erase(MergeMemberFiles.begin() + static_cast<std::ptrdiff_t>(at));
    MergeMemberIds.erase(MergeMemberIds.begin() + static_cast<std::ptrdiff_t>(at));
    ListBox2.erase(selected);
    button_split = false;
}

void MergeEditorModel::AddToCurrent() {
    if (!ValidCurrent() || ListBox1.SelCount() == 0) {
        return;
    }
    MoveSelectedSourcesToMembers();
    if (ListBox1.empty()) {
        ListBox1.ItemIndex = -1;
        KivButton_1 = false;
    }
    StoreCurrentMembers();
    // Leaves one remaining source selected so that the button can be pressed again. With A, B, C,
    // D and B added, the caret stays at row 1 and C is selected next.
    if (!ListBox1.empty()) {
        const int row = ListBox1.ItemIndex >= 0 ? ListBox1.ItemIndex : ListBox1.count() - 1;
        ListBox1.Selected[static_cast<std::size_t>(row)] = true;
        ListBox1.ItemIndex = row;
    }
}

void MergeEditorModel::RemoveFromCurrent() {
    const int row = ListBox3.ItemIndex;
    // A merge job keeps two members at least.
    if (!ValidCurrent() || row < 0 || row >= ListBox3.count() || ListBox3.count() < 3) {
        return;
    }
    // The file is appended before it is erased, since the values are read from ListBox3. It goes
    // to the end of ListBox1 and not back to its former place.
    ListBox1.append(ListBox3.Items[static_cast<std::size_t>(row)],
                    ListBox3.Ids[static_cast<std::size_t>(row)]);
    ListBox3.erase(row);
    StoreCurrentMembers();
    // With three members before the call two remain, and the next removal would be refused.
    if (ListBox3.count() < 3) {
        KivButton2 = false;
    }
    // erase() has just cleared ItemIndex because the erased row was the current one; the last
    // member takes over, so removing can go on from there.
    if (ListBox3.ItemIndex < 0) {
        ListBox3.ItemIndex = ListBox3.count() - 1;
    }
    ListBox1.deselect_all();
    ListBox1.ItemIndex = -1;
}

// Exchanges two members in the stored lists and in ListBox3 alike, so no StoreCurrentMembers() is
// needed. The callers must have checked the current merge job and both rows.
void MergeEditorModel::SwapMembers(int a, int b) {
    auto& files = MergeMemberFiles[static_cast<std::size_t>(CurrentMergeIndex)];
    auto& ids = MergeMemberIds[static_cast<std::size_t>(CurrentMergeIndex)];
    const auto i = static_cast<std::size_t>(a);
    const auto j = static_cast<std::size_t>(b);
    if (i < files.size() && j < files.size()) {
        std::swap(files[i], files[j]);
    }
    if (i < ids.size() && j < ids.size()) {
        std::swap(ids[i], ids[j]);
    }
    std::swap(ListBox3.Items[i], ListBox3.Items[j]);
    std::swap(ListBox3.Ids[i], ListBox3.Ids[j]);
}

void MergeEditorModel::MoveUp() {
    const int i = ListBox3.ItemIndex;
    if (!ValidCurrent() || i <= 0 || i >= ListBox3.count()) {
        return;
    }
    SwapMembers(i, i - 1);
    // The index follows the moved member, so repeated presses carry the same file further up. From
    // row 1 it reaches row 0, where moving up ends; a member now lies below it, so moving down
    // becomes possible.
    ListBox3.ItemIndex = i - 1;
    if (i - 1 == 0) {
        Button_up = false;
    }
    button_down = true;
}

void MergeEditorModel::MoveDown() {
    const int i = ListBox3.ItemIndex;
    if (!ValidCurrent() || i < 0 || i >= ListBox3.count() - 1) {
        return;
    }
    SwapMembers(i, i + 1);
    // With three members, moving row 1 down puts it at row 2, the last, and turns button_down off
    // while Button_up comes on.
    ListBox3.ItemIndex = i + 1;
    if (i + 1 == ListBox3.count() - 1) {
        button_down = false;
    }
    Button_up = true;
}

// `rows` is the complete new selection, so the old one is dropped first; rows outside the list are
// ignored. The caret is kept apart from the selection and becomes -1 when out of range.
void MergeEditorModel::SetSourceSelection(const std::vector<int>& rows, int item_index) {
    ListBox1.deselect_all();
    for (const int row : rows) {
        if (row >= 0 && row < ListBox1.count()) {
            ListBox1.Selected[static_cast<std::size_t>(row)] = true;
        }
    }
    ListBox1.ItemIndex = item_index >= 0 && item_index < ListBox1.count() ? item_index : -1;
}

// Sets the row only, with anything out of range becoming -1. The members are loaded by
// ListBox2Click(), which has to follow.
void MergeEditorModel::SetMergeIndex(int row) {
    ListBox2.ItemIndex = row >= 0 && row < ListBox2.count() ? row : -1;
}

void MergeEditorModel::SetMemberIndex(int row) {
    ListBox3.ItemIndex = row >= 0 && row < ListBox3.count() ? row : -1;
}

// First values for the flags, taken from the lists without regard to the focus. The move buttons
// start off because they depend on a member chosen in ListBox3.
void MergeEditorModel::FormActivate() {
    button_merge = ListBox1.SelCount() >= 2;
    button_split = ListBox2.ItemIndex >= 0;
    KivButton_1 = !ListBox3.empty() && !ListBox1.empty();
    KivButton2 = ListBox3.count() >= 3;
    Button_up = false;
    button_down = false;
}

void MergeEditorModel::Enter(MergeFocus control) {
    // Entering the control that already has the focus must not clear selections again.
    if (control == focus_) {
        return;
    }
    focus_ = control;
    switch (control) {
    case MergeFocus::ListBox1:
        button_merge = ListBox1.SelCount() >= 2;
        button_split = false;
        KivButton_1 = !ListBox3.empty() && !ListBox1.empty() && ListBox1.ItemIndex >= 0;
        KivButton2 = false;
        Button_up = false;
        button_down = false;
        // The selections in the right-hand lists go, but CurrentMergeIndex and the content of
        // ListBox3 stay, so AddToCurrent() still knows its target.
        ListBox2.ItemIndex = -1;
        ListBox3.ItemIndex = -1;
        break;
    case MergeFocus::ListBox2:
        button_merge = false;
        button_split = ListBox2.ItemIndex >= 0;
        KivButton_1 = false;
        KivButton2 = false;
        Button_up = false;
        button_down = false;
        ListBox1.deselect_all();
        ListBox1.ItemIndex = -1;
        ListBox3.ItemIndex = -1;
        break;
    case MergeFocus::ListBox3:
        ListBox3Enabling();
        break;
    // The edit box and the buttons change neither flags nor selections: the renaming needs
    // ListBox2.ItemIndex, and a pressed button needs the entry it acts on.
    case MergeFocus::Edit1:
    case MergeFocus::None:
        break;
    }
}

// Shared by entering ListBox3 and by choosing a row in it. With three members and row 0 chosen,
// removing and moving down are possible but moving up is not; without a chosen row the three flags
// are off.
void MergeEditorModel::ListBox3Enabling() {
    const int i = ListBox3.ItemIndex;
    const bool has_index = i >= 0 && i < ListBox3.count();
    button_merge = false;
    button_split = false;
    KivButton_1 = false;
    KivButton2 = has_index && ListBox3.count() >= 3;
    Button_up = has_index && i != 0;
    button_down = has_index && i != ListBox3.count() - 1;
    ListBox1.deselect_all();
    ListBox1.ItemIndex = -1;
    ListBox2.ItemIndex = -1;
}

void MergeEditorModel::ListBox1Click() {
    button_merge = ListBox1.SelCount() >= 2;
    // A non-empty ListBox3 stands for a merge job that can receive the files, so one selected
    // source is enough here, unlike for Merge().
    KivButton_1 = ListBox1.SelCount() >= 1 && !ListBox3.empty();
}

void MergeEditorModel::ListBox2Click() {
    button_split = false;
    // With nothing selected, the members shown and CurrentMergeIndex are left as they were.
    if (ListBox2.ItemIndex < 0) {
        return;
    }
    CurrentMergeIndex = ListBox2.ItemIndex;
    LoadCurrentMembers();
    button_split = true;
}

void MergeEditorModel::ListBox3Click() {
    ListBox3Enabling();
}

bool MergeEditorModel::BeginRename() {
    // Refusing a second start protects the renaming in progress from having its text replaced.
    if (editShown_ || ListBox2.ItemIndex < 0) {
        return false;
    }
    editText_ = ListBox2.Items[static_cast<std::size_t>(ListBox2.ItemIndex)];
    editShown_ = true;
    focus_ = MergeFocus::Edit1;
    return true;
}

void MergeEditorModel::EndRename(const std::string& text) {
    if (!editShown_) {
        return;
    }
    // An empty name would name the output "_(new)" and keep the editor from opening
    // again: it is not taken.
    if (ListBox2.ItemIndex >= 0 && !blank(text)) {
        // Only the name changes. The id stays, so Rebuild() still finds the saved settings of a
        // renamed merge job.
        ListBox2.Items[static_cast<std::size_t>(ListBox2.ItemIndex)] = text;
    }
    editShown_ = false;
    // focus_ was Edit1 during the renaming, so this is a real change of control and refreshes
    // button_split for the row that is still selected.
    Enter(MergeFocus::ListBox2);
}

void MergeEditorModel::CancelRename() {
    if (!editShown_) {
        return;
    }
    editShown_ = false;
    Enter(MergeFocus::ListBox2);
}

void MergeEditorModel::Rebuild(JobTree& tree, media::Prober& prober, JobSettingsPort& settings,
                               int DefaultProfile, JobListView* host) {
    // 1. Keep exactly the plain jobs still offered as sources; mark their entries.
    for (int row = 0; row < tree.root_count();) {
        JobNode* node = tree.root(row);
        // A merge job's own id stands in ListBox2, not in ListBox1, so the old merge jobs are
        // removed here as well and built anew in step 4.
        const int at = index_of(ListBox1.Ids, std::to_string(node->record.JobId));
        if (at < 0) {
            tree.remove(node);
            // The walk starts over after a removal. Kept jobs met again just get the same marker,
            // and since each restart has removed a root, the loop ends.
            row = 0;
        } else {
            // Overwriting the path does no harm to the search, which goes by Ids.
            ListBox1.Items[static_cast<std::size_t>(at)] = kKeptMarker;
            ++row;
        }
    }
    // 2. What is left are files that came out of merge jobs.
    for (int i = ListBox1.count() - 1; i >= 0; --i) {
        if (ListBox1.Items[static_cast<std::size_t>(i)] == kKeptMarker) {
            // Going from the end, an erase shifts only rows that have already been looked at.
            ListBox1.erase(i);
        }
    }

    {
        // While the jobs come back, the selection handler does nothing; it is off
        // again before the repaint.
        const UpdatingControlsGuard updating(jobs_);
        AddBackJobs(tree, prober, settings, DefaultProfile, host);
    }
    tree.repaint();
}

void MergeEditorModel::AddBackJobs(JobTree& tree, media::Prober& prober, JobSettingsPort& settings,
                                   int DefaultProfile, JobListView* host) {
    // 3. They come back as plain jobs with the default profile.
    for (int i = 0; i < ListBox1.count(); ++i) {
        const std::string& path = ListBox1.Items[static_cast<std::size_t>(i)];
        // A file that cannot be opened gets no job and so drops out of the list.
        if (!prober.open(path)) {
            prober.close();
            continue;
        }
        JobNode* node = tree.add();
        // The job takes back the id it had as a member instead of drawing a new one.
        const int32_t id =
            static_cast<int32_t>(std::stol(ListBox1.Ids[static_cast<std::size_t>(i)]));
        fill_from_prober(node->record, prober, path, id, host);
        tree.set_check_type(node, CheckType::CheckBox);
        tree.set_check_state(node, CheckState::Checked);
        // The job has to be the only selected one when ApplyProfile() is called below.
        tree.clear_selection();
        tree.select(node);
        prober.close();
        settings.ApplyProfile(DefaultProfile); // leaves UpdatingControls on
    }

    // 4. The merge jobs, in the order of ListBox2.
    for (int m = 0; m < ListBox2.count(); ++m) {
        const std::string& name = ListBox2.Items[static_cast<std::size_t>(m)];
        const std::string& id = ListBox2.Ids[static_cast<std::size_t>(m)];
        JobNode* node = tree.add(nullptr, NodeKind::MergeJob);
        TTree& job = node->record;
        // A merge job that was there at Prepare() is recognised by its id, so neither renaming nor
        // a changed row hides it.
        const int saved = index_of(SavedMergeIds, id);
        const bool existing = saved >= 0 && saved < static_cast<int>(SavedMergeJobs.size());
        if (!existing) {
            // A new merge job starts without a profile. The default one is applied further down,
            // after its members have been added.
            job.JobId = static_cast<int32_t>(std::stol(id));
            job.SourceFile = name;
            job.OutputBase = name;
            job.DisplayName = file_name_of(name);
            job.IsMerge = true;
            job.HasAudio = false;
            job.HasVideo = false;
            job.ProfileName = kNoProfileText;
            job.EstimatedSizeText = kNoProfileText;
            job.State = JobState::NoProfile;
            job.ProfileIndex = -1;
            job.AudioVolume = -1;
            tree.clear_selection();
            tree.select(node);
        } else {
            // Settings, effects and the output name of its first name stay.
            job = SavedMergeJobs[static_cast<std::size_t>(saved)];
            job.SourceFile = name;
            job.DisplayName = file_name_of(name);
            // Ready only with a profile: a merge job that never got one (its files were
            // all sound under a video profile) must not turn Start on for nothing.
            job.State = job.ProfileIndex != -1 ? JobState::Ready : JobState::NoProfile;
        }
        tree.set_check_type(node, CheckType::CheckBox);
        tree.set_check_state(node, CheckState::Checked);

        for (const std::string& path : MergeMemberFiles[static_cast<std::size_t>(m)]) {
            if (!prober.open(path)) {
                prober.close();
                continue;
            }
            TTree file;
            // Members are probed again and given fresh ids; the ids in MergeMemberIds matter just
            // for files that return to ListBox1.
            fill_from_prober(file, prober, path, jobs_.NextJobId++, host);
            prober.close();
            AddMergeMember(tree, *node, file);
        }
        // Runs after the loop because the members must be complete; files that could not be opened
        // are not among them.
        SumMergeMembers(*node);
        if (!existing) {
            settings.ApplyProfile(DefaultProfile); // the new merge job is selected alone
        }
        // The saved copy holds the job's record but not its child nodes, so the effect branch has
        // to be created again from that record.
        if (job.HasEffect) {
            RebuildBranch(tree, *node, NodeKind::EffectBranch, effect_branch_lines(job),
                          BranchShown::AsItIs);
        }
        tree.changed(node);
    }
}

} // namespace movara
