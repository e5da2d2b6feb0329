/*
 * Decides what follows from a selection, a check box or a job list command: which file the preview
 * loads, whose settings are shown, which job switches change and which commands are enabled.
 * Tree1Change() is the centre, and Remove(), Clear() and SelectAll() go through it too. enabling_
 * is shared state: Tree1Click() and Remove() adjust parts of it at once, and AfterTreePaint()
 * later derives most of it anew from the tree.
 */
#include "jobs/selection_rules.h"

#include "base/app_state.h"
#include "jobs/add_files.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "media/prober.h"

#include <exception>

namespace movara {

namespace {

constexpr const char* kZeroTime = "00:00:00.000";

// The switch of a job that a branch of this kind stands for.
bool* branch_flag(TTree& job, NodeKind kind) {
    switch (kind) {
    case NodeKind::EffectBranch:
        return &job.HasEffect;
    case NodeKind::ClipBranch:
        return &job.HasClip;
    case NodeKind::CropBranch:
        return &job.HasCrop;
    case NodeKind::Job:
    case NodeKind::MergeJob:
    case NodeKind::Member:
    case NodeKind::Line:
        break;
    }
    return nullptr;
}

} // namespace

// The values are copied, so a list fetched earlier does not follow later changes.
std::vector<std::pair<const char*, bool>> CommandEnabling::items() const {
    return {{"KivButton_remove", KivButton_remove},
            {"Button_profile", Button_profile},
            {"button_effect", button_effect},
            {"button_merge", button_merge},
            {"button_clip", button_clip},
            {"Button_Crop", Button_Crop},
            {"KivButton_RUN", KivButton_RUN},
            {"Information1", Information1},
            {"Remove2", Remove2},
            {"Clear1", Clear1},
            {"SelectAll1", SelectAll1},
            {"CheckAll1", CheckAll1},
            {"UncheckAll1", UncheckAll1},
            {"casdf1", casdf1},
            {"Merge1", Merge1},
            {"Clip1", Clip1},
            {"Crop1", Crop1},
            {"Effects1", Effects1},
            {"StartConversion1", StartConversion1},
            {"CheckAll2", CheckAll2},
            {"UncheckAll2", UncheckAll2}};
}

std::vector<std::pair<const char*, bool>> PopupEnabling::items() const {
    return {{"ChangeProfile1", ChangeProfile1},
            {"Effect1", Effect1},
            {"AddClip1", AddClip1},
            {"AddCrop1", AddCrop1},
            {"Remove1", Remove1},
            {"Clear2", Clear2},
            {"CheckAll2", CheckAll2},
            {"UncheckAll2", UncheckAll2},
            {"INFO1", INFO1}};
}

SelectionRules::SelectionRules(JobListState& jobs, JobTree& tree, JobSettingsPort& settings,
                               media::Prober& prober, PreviewPort& preview, JobListView& host)
    : jobs_(jobs), tree_(tree), settings_(settings), prober_(prober), preview_(preview),
      host_(host) {}

// A node under a plain job gives the job's source file, so its branches share one preview. A merge
// job has no single source and gives its first member's file, or an empty path without members; a
// member gives its own.
std::string SelectionRules::preview_path(const JobNode* node) {
    const JobNode* job = TopJobOf(node);
    if (job == nullptr) {
        return {};
    }
    if (!job->record.IsMerge) {
        return job->record.SourceFile;
    }
    if (node == job) {
        const JobNode* member = job->child(0);
        return member != nullptr ? member->record.SourceFile : std::string();
    }
    return node->record.SourceFile;
}

// With several nodes selected neither branch below runs, so the preview and the settings stay as
// they are. A null node clears the settings only if nothing is selected.
void SelectionRules::Tree1Change(JobNode* node, const ProbedFile* probed) {
    // Filling the controls can trigger this method again; the flag makes such a call return at
    // once.
    if (jobs_.UpdatingControls) {
        return;
    }
    if (node != nullptr && tree_.selected_count() <= 1) {
        const UpdatingControlsGuard updating(jobs_);
        const std::string path = preview_path(node);
        host_.set_busy_cursor(true);
        // Moving from a job to one of its branches keeps the path, so the file is not read again
        // and the preview is not reloaded.
        if (path != preview_.PreviewFile()) {
            try {
                // A result from the probe pool spares a second opening on this thread, but only if
                // it belongs to the file shown.
                if (probed != nullptr && probed->path == path) {
                    host_.set_total_time(read_report(probed->report).total_time);
                } else {
                    if (!prober_.open(path)) {
                        prober_.close();
                    }
                    host_.set_total_time(read_report(prober_.report()).total_time);
                }
                preview_.load(path);
            } catch (const std::exception&) {
                // This way out skips the reset further down, so the cursor is restored here. The
                // settings boxes are left untouched.
                host_.set_busy_cursor(false);
                return;
            }
        }
        host_.set_busy_cursor(false);
        host_.show_display_panel();
        TTree& job = TopJobOf(node)->record;
        // -1 is the index job_from_source() gives a job that has no profile yet. For a branch or a
        // member it is the top job's profile that counts.
        if (job.ProfileIndex == -1) {
            settings_.ClearQuickSettings();
        } else {
            settings_.set_settings_enabled(true);
            settings_.ShowJobSettings(job, job.ProfileIndex);
        }
    } else if (node == nullptr && tree_.selected_count() == 0) {
        settings_.ClearQuickSettings();
    }
}

void SelectionRules::Tree1Checked(JobNode* node) {
    // Only branches switch settings; a job or member whose file happens to be called
    // "Clip" does not.
    if (node == nullptr) {
        return;
    }
    // Unchecking a Clip branch sets HasClip of its job to false; the branch itself stays in the
    // tree.
    if (bool* flag = branch_flag(TopJobOf(node)->record, node->kind())) {
        *flag = node->check_state() == CheckState::Checked;
    }
}

// A partial update: merge is only ever switched on here and clip only off. AfterTreePaint() works
// out the rest, which depends on the kind of job.
void SelectionRules::Tree1Click() {
    const bool any = tree_.selected_count() > 0;
    enabling_.KivButton_remove = any;
    enabling_.Remove2 = any;
    enabling_.Button_profile = any;
    if (any) {
        enabling_.button_merge = true;
    } else {
        enabling_.button_clip = false;
    }
}

void SelectionRules::Remove() {
    // A merge job keeps at least two members: removing one of two refuses the whole
    // command before anything has changed.
    for (JobNode* n = tree_.first_selected(); n != nullptr; n = tree_.next_selected(n)) {
        if (n->kind() == NodeKind::Member && n->parent()->child_count() < 3) {
            return;
        }
    }
    // Selected branches switch off their job's setting before they are removed. The walk continues
    // from a node that may just have been deselected, so next_selected() has to go by position in
    // the tree.
    for (JobNode* n = tree_.first_selected(); n != nullptr; n = tree_.next_selected(n)) {
        if (n->kind() == NodeKind::Line) {
            tree_.deselect(n); // detail lines go only with their branch
        } else if (bool* flag = branch_flag(TopJobOf(n)->record, n->kind())) {
            *flag = false;
        }
    }
    preview_.stop(true);
    // Counted again, because the loop may have deselected everything.
    if (tree_.selected_count() > 0) {
        tree_.remove_selected();
    }
    // The last job, never the tree's last node: that may be a detail line, which the
    // view never lets the user select.
    if (tree_.root_count() > 0) {
        JobNode* last = tree_.root(tree_.root_count() - 1);
        tree_.select(last);
        // Called directly, because a selection made by the program does not raise the adapter's
        // userSelectionChanged signal.
        Tree1Change(last);
    }
    // These come after Tree1Change(), so the zeros replace a total time it has just set.
    host_.set_total_time(kZeroTime);
    host_.set_position_time(kZeroTime);
    tree_.repaint();
    if (tree_.selected_count() == 0) {
        enabling_.KivButton_remove = false;
        enabling_.Remove2 = false;
        enabling_.Button_profile = false;
        enabling_.button_effect = false;
        enabling_.button_clip = false;
        const UpdatingControlsGuard updating(jobs_);
        settings_.deselect_quick_settings();
        settings_.ClearQuickSettings();
    }
    if (tree_.root_count() == 0) {
        enabling_.button_merge = false;
        enabling_.Merge1 = false;
    }
}

void SelectionRules::Remove2Click() {
    // The menu command follows the button's state, so it does nothing while the button is
    // disabled.
    if (enabling_.KivButton_remove) {
        Remove();
    }
}

void SelectionRules::Clear() {
    // The tree is emptied first, since Tree1Change(nullptr) clears the settings only when the
    // selected count is 0.
    tree_.clear();
    preview_.stop(true);
    preview_.reset_controls();
    host_.show_start_panel(true);
    // Nothing is left to show in the settings boxes.
    Tree1Change(nullptr);
}

void SelectionRules::SelectAll() {
    tree_.select_all();
    // A single node is treated like an ordinary selection. With several, null is passed and the
    // preview and settings stay.
    Tree1Change(tree_.selected_count() == 1 ? tree_.first_selected() : nullptr);
}

void SelectionRules::CheckAll() {
    tree_.set_job_checks(CheckState::Checked);
}

void SelectionRules::UncheckAll() {
    tree_.set_job_checks(CheckState::Unchecked);
}

// Starts from whether the clicked node is selected, then only takes entries away. A selected plain
// job with sound but no video keeps AddClip1 and loses Effect1 and AddCrop1.
PopupEnabling SelectionRules::TreePopup(const JobNode* node) const {
    const bool s = node != nullptr && node->selected();
    PopupEnabling p;
    p.ChangeProfile1 = s;
    p.Effect1 = s;
    p.AddClip1 = s;
    p.AddCrop1 = s;
    p.Remove1 = s;
    p.INFO1 = s;
    p.Clear2 = true;
    p.CheckAll2 = true;
    p.UncheckAll2 = true;
    if (node != nullptr) {
        if (node->record.IsMerge) {
            p.AddClip1 = false;
            p.AddCrop1 = false;
            p.INFO1 = false;
        }
        if (!node->record.HasVideo) {
            p.Effect1 = false;
            p.AddCrop1 = false;
        }
    }
    return p;
}

// While the progress window shows, the last result is returned unchanged and the preview is left
// alone.
const CommandEnabling& SelectionRules::AfterTreePaint(bool progress_window_showing) {
    if (progress_window_showing) {
        return enabling_;
    }
    CommandEnabling& e = enabling_;
    const bool has_jobs = tree_.root_count() > 0;
    e.Clear1 = has_jobs;
    e.SelectAll1 = has_jobs;
    e.CheckAll1 = has_jobs;
    e.CheckAll2 = has_jobs;
    e.UncheckAll1 = has_jobs;
    e.UncheckAll2 = has_jobs;

    // The first selected node alone decides: if its job has video, the effect and crop commands
    // are on even if a later one has none.
    const JobNode* first = tree_.first_selected();
    // The merge entries are missing from this branch, so they keep their value; Remove() turns
    // them off with the last job.
    if (first == nullptr) {
        preview_.unload();
        preview_.reset_controls();
        e.KivButton_remove = false;
        e.Button_profile = false;
        e.button_effect = false;
        e.button_clip = false;
        e.Button_Crop = false;
        e.Information1 = false;
        e.Remove2 = false;
        e.casdf1 = false;
        e.Effects1 = false;
        e.Clip1 = false;
        e.Crop1 = false;
    } else {
        e.KivButton_remove = true;
        e.Remove2 = true;
        e.Button_profile = true;
        e.button_merge = true;
        e.Information1 = true;
        e.casdf1 = true;
        e.Merge1 = true;
        // Going through the top job gives a selected branch the same commands as its job.
        const TTree& job = TopJobOf(first)->record;
        const bool video = job.HasVideo && !job.IsMerge;
        e.button_effect = video;
        e.Effects1 = video;
        e.Crop1 = video;
        e.Button_Crop = video;
        e.button_clip = !job.IsMerge;
        e.Clip1 = !job.IsMerge;
    }

    // One checked job in state Ready is enough, selected or not, and the loop stops there. A fresh
    // job starts as NoProfile and does not count.
    bool ready = false;
    for (int r = 0; r < tree_.root_count() && !ready; ++r) {
        const JobNode* job = tree_.root(r);
        ready = job->checked() && job->record.State == JobState::Ready;
    }
    e.KivButton_RUN = ready;
    e.StartConversion1 = ready;
    return e;
}

} // namespace movara
