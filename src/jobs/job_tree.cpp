/*
 * Holds the job list as an owned tree under a hidden root and tells registered observers about
 * changes to it. Structural changes are announced in pairs, before and after the nodes move, while
 * flag changes are announced once, after the flag is set. The nodes carry their own selected flag
 * and row, but the number of selected nodes and the focused node are kept in the tree, so code
 * that deletes nodes must settle both before the memory goes. Depth-first stepping from node to
 * node carries the searches and the selection walks.
 */
#include "jobs/job_tree.h"

#include <algorithm>
#include <cassert>

namespace movara {

namespace {

// Above this many separate runs of selected siblings, one reset is cheaper for a view
// than a removal per run (each of which moves every row behind it).
constexpr int kMaxRemovalRuns = 8;

const std::string kNoText;

} // namespace

// Allows jobs at the top, members below a merge job, branches below either kind of job, and lines
// below a branch. A job kind with a parent passes the first tests and fails the last one, so jobs
// never nest; nothing fits below a member or a line.
bool kind_fits_under(NodeKind kind, std::optional<NodeKind> parent) {
    if (!parent) {
        return is_job(kind);
    }
    if (kind == NodeKind::Member) {
        return *parent == NodeKind::MergeJob;
    }
    if (is_branch(kind)) {
        return is_job(*parent);
    }
    return kind == NodeKind::Line && is_branch(*parent);
}

const char* branch_caption(NodeKind kind) {
    switch (kind) {
    case NodeKind::EffectBranch:
        return "Effect";
    case NodeKind::ClipBranch:
        return "Clip";
    case NodeKind::CropBranch:
        return "Crop";
    case NodeKind::Job:
    case NodeKind::MergeJob:
    case NodeKind::Member:
    case NodeKind::Line:
        break;
    }
    // Reached by jobs, members and lines. The switch has no default, so a compiler that warns
    // about unhandled enumerators will point here when a kind is added.
    return "";
}

// A job's parent_ is the hidden root, recognised by its level of -1. Reporting it as null keeps
// the root out of callers' hands.
JobNode* JobNode::parent() const {
    return parent_ != nullptr && parent_->level_ >= 0 ? parent_ : nullptr;
}

// A row out of range gives null. next_sibling depends on this when it asks for the row after the
// last child.
JobNode* JobNode::child(int row) const {
    return row >= 0 && row < child_count() ? children_[static_cast<std::size_t>(row)].get()
                                           : nullptr;
}

// The root keeps the default kind, Job, so its level is the only thing that tells it from a real
// job. With -1 here, add gives the jobs level 0 by the same sum as for other nodes.
JobTree::JobTree() : root_(new JobNode) {
    root_->level_ = -1;
    root_->expanded_ = true;
}

JobTree::~JobTree() = default;

void JobTree::add_observer(JobTreeObserver* observer) {
    observers_.push_back(observer);
}

// Takes out all entries for the observer, even if it was added twice. The tree does not own its
// observers, so each must be removed before it is destroyed.
void JobTree::remove_observer(JobTreeObserver* observer) {
    std::erase(observers_, observer);
}

// Calls the observers in the order they were added. The loop runs over observers_ itself, so an
// observer must not add or remove observers from inside a call.
void JobTree::notify(auto&& call) {
    for (JobTreeObserver* observer : observers_) {
        call(*observer);
    }
}

int JobTree::child_count(const JobNode* parent) const {
    return (parent != nullptr ? parent : root_.get())->child_count();
}

JobNode* JobTree::child(const JobNode* parent, int row) const {
    return (parent != nullptr ? parent : root_.get())->child(row);
}

JobNode* JobTree::add(JobNode* parent, NodeKind kind) {
    assert(kind_fits_under(kind, parent != nullptr ? std::optional(parent->kind_) : std::nullopt));
    JobNode* holder = parent != nullptr ? parent : root_.get();
    const int row = holder->child_count();
    notify([&](JobTreeObserver& o) { o.nodes_about_to_be_added(parent, row, row); });
    // JobNode's constructor is private and open to JobTree as a friend; std::make_unique could not
    // call it.
    std::unique_ptr<JobNode> node(new JobNode);
    node->parent_ = holder;
    node->level_ = holder->level_ + 1;
    node->kind_ = kind;
    node->row_ = row;
    JobNode* added = node.get();
    // The node is complete, with level, kind and row, before it joins the list, so nodes_added
    // finds it ready to read.
    holder->children_.push_back(std::move(node));
    notify([&](JobTreeObserver& o) { o.nodes_added(parent, row, row); });
    return added;
}

int JobTree::count_selected(const JobNode* subtree) const {
    int count = subtree->selected_ ? 1 : 0;
    for (const auto& child : subtree->children_) {
        count += count_selected(child.get());
    }
    return count;
}

// Climbs from the node towards the root, so the cost depends on the depth and not on the size of
// the subtree. A node counts as containing itself.
bool JobTree::contains(const JobNode* subtree, const JobNode* node) const {
    for (const JobNode* n = node; n != nullptr; n = n->parent_) {
        if (n == subtree) {
            return true;
        }
    }
    return false;
}

// Drops what the tree remembers about a subtree that is about to go.
void JobTree::forget(const JobNode* subtree) {
    // Selected descendants go with the subtree, so they are subtracted too. This has to run while
    // the nodes still exist.
    selected_count_ -= count_selected(subtree);
    if (focused_ != nullptr && contains(subtree, focused_)) {
        focused_ = nullptr;
    }
}

// Restores the rule that row_ equals the index in the parent's children. Rows before `from` are
// taken to be right already.
void JobTree::renumber(JobNode* parent, int from) {
    for (int r = from; r < parent->child_count(); ++r) {
        parent->children_[static_cast<std::size_t>(r)]->row_ = r;
    }
}

// Removed nodes leave the selection without a selection notification of their own:
// nodes_removed says it. Losing the focus is told.
void JobTree::erase_children(JobNode* parent, int first, int last) {
    JobNode* shown = parent->level_ >= 0 ? parent : nullptr;
    notify([&](JobTreeObserver& o) { o.nodes_about_to_be_removed(shown, first, last); });
    // May point to a deleted node after the erase below, so it is only compared and never
    // followed.
    const JobNode* focus_before = focused_;
    for (int r = first; r <= last; ++r) {
        forget(parent->children_[static_cast<std::size_t>(r)].get());
    }
    // `last` is inclusive but the end of an erase range is not, hence the + 1: rows 2 to 3 erase
    // from begin + 2 up to begin + 4.
    parent->children_.erase(parent->children_.begin() + first,
                            parent->children_.begin() + last + 1);
    // Must come before nodes_removed, since observers may read the rows of the siblings that moved
    // up.
    renumber(parent, first);
    notify([&](JobTreeObserver& o) { o.nodes_removed(shown, first, last); });
    if (focus_before != focused_) {
        notify([](JobTreeObserver& o) { o.focus_changed(nullptr); });
    }
}

void JobTree::remove(JobNode* node) {
    if (node == nullptr) {
        return;
    }
    erase_children(node->parent_, node->row_, node->row_);
}

// Counts the removals that remove_selected_ranges would make. Siblings selected, selected, not,
// selected give 2 runs, plus any runs below the unselected one. Nothing is counted below a
// selected node, because its descendants go with it.
int JobTree::count_removal_runs(const JobNode* parent) const {
    int runs = 0;
    bool in_run = false;
    for (const auto& child : parent->children_) {
        if (child->selected_) {
            runs += in_run ? 0 : 1;
            in_run = true;
        } else {
            in_run = false;
            runs += count_removal_runs(child.get());
        }
    }
    return runs;
}

// Each run of selected siblings goes with one removal; from the back, so the rows of
// the runs still to come stay as they are.
void JobTree::remove_selected_ranges(JobNode* parent) {
    for (const auto& child : parent->children_) {
        if (!child->selected_) {
            remove_selected_ranges(child.get());
        }
    }
    // With rows 0, 1 and 3 of four selected, this removes 3 to 3 first and then 0 to 1.
    int last = parent->child_count() - 1;
    while (last >= 0) {
        if (!parent->children_[static_cast<std::size_t>(last)]->selected_) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && parent->children_[static_cast<std::size_t>(first - 1)]->selected_) {
            --first;
        }
        erase_children(parent, first, last);
        last = first - 1;
    }
}

// One pass that keeps the unselected children in order; told by the caller as a reset.
void JobTree::remove_selected_silently(JobNode* parent) {
    auto& children = parent->children_;
    for (const auto& child : children) {
        if (child->selected_) {
            // Descendants are settled here together with their selected ancestor. The recursion
            // below enters only the nodes that stay, so no node is subtracted twice.
            forget(child.get());
        }
    }
    std::erase_if(children, [](const std::unique_ptr<JobNode>& c) { return c->selected_; });
    renumber(parent, 0);
    for (const auto& child : children) {
        remove_selected_silently(child.get());
    }
}

void JobTree::remove_selected() {
    if (selected_count_ == 0) {
        return;
    }
    // Eight runs are still removed one by one; nine or more go as a single reset.
    if (count_removal_runs(root_.get()) > kMaxRemovalRuns) {
        notify([](JobTreeObserver& o) { o.about_to_reset(); });
        const JobNode* focus_before = focused_;
        remove_selected_silently(root_.get());
        notify([](JobTreeObserver& o) { o.reset(); });
        // Sent after the reset because a view has to take the new rows before it can read the
        // selection again.
        notify([](JobTreeObserver& o) { o.selection_reset(); });
        if (focus_before != focused_) {
            notify([](JobTreeObserver& o) { o.focus_changed(nullptr); });
        }
        return;
    }
    remove_selected_ranges(root_.get());
}

void JobTree::clear() {
    notify([](JobTreeObserver& o) { o.about_to_reset(); });
    // Deletes all nodes at once, so the count and the focus are simply set to nothing instead of
    // being worked out by forget. The hidden root stays.
    root_->children_.clear();
    selected_count_ = 0;
    const bool had_focus = focused_ != nullptr;
    focused_ = nullptr;
    notify([](JobTreeObserver& o) { o.reset(); });
    notify([](JobTreeObserver& o) { o.selection_reset(); });
    if (had_focus) {
        notify([](JobTreeObserver& o) { o.focus_changed(nullptr); });
    }
}

JobNode* JobTree::next_sibling(const JobNode* node) {
    return node->parent_ != nullptr ? node->parent_->child(node->row_ + 1) : nullptr;
}

// Goes to the first child if there is one, otherwise climbs until an ancestor, or the node itself,
// has a next sibling. From the last line of a job's last branch it climbs through the branch to
// the job and returns the next job. Null means the end.
JobNode* JobTree::next_node(const JobNode* node) const {
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->children_.empty()) {
        return node->children_.front().get();
    }
    for (const JobNode* n = node; n != nullptr && n != root_.get(); n = n->parent_) {
        if (JobNode* sibling = next_sibling(n)) {
            return sibling;
        }
    }
    return nullptr;
}

JobNode* JobTree::last_node() const {
    JobNode* node = root_->children_.empty() ? nullptr : root_->children_.back().get();
    while (node != nullptr && !node->children_.empty()) {
        node = node->children_.back().get();
    }
    return node;
}

// The count spares a walk over the whole tree when nothing is selected.
JobNode* JobTree::first_selected() const {
    if (selected_count_ == 0) {
        return nullptr;
    }
    JobNode* node = first_node();
    while (node != nullptr && !node->selected_) {
        node = next_node(node);
    }
    return node;
}

JobNode* JobTree::next_selected(const JobNode* node) const {
    JobNode* next = next_node(node);
    while (next != nullptr && !next->selected_) {
        next = next_node(next);
    }
    return next;
}

void JobTree::set_selected(JobNode* node, bool selected) {
    if (node == nullptr || node->selected_ == selected) {
        return;
    }
    node->selected_ = selected;
    // The early return above lets only real changes through, which keeps the count equal to the
    // number of set flags.
    selected_count_ += selected ? 1 : -1;
    notify([&](JobTreeObserver& o) { o.selection_changed(node, selected); });
}

// Pairs are applied in order, and null nodes and pairs that change nothing are skipped. If a node
// is named twice, the later pair wins.
void JobTree::set_selection(const std::vector<std::pair<JobNode*, bool>>& changes) {
    bool any = false;
    for (auto [node, selected] : changes) {
        if (node != nullptr && node->selected_ != selected) {
            node->selected_ = selected;
            selected_count_ += selected ? 1 : -1;
            any = true;
        }
    }
    if (any) {
        notify([](JobTreeObserver& o) { o.selection_reset(); });
    }
}

void JobTree::clear_selection() {
    if (selected_count_ == 0) {
        return;
    }
    for (JobNode* node = first_node(); node != nullptr; node = next_node(node)) {
        node->selected_ = false;
    }
    selected_count_ = 0;
    notify([](JobTreeObserver& o) { o.selection_reset(); });
}

void JobTree::select_all() {
    int count = 0;
    for (JobNode* node = first_node(); node != nullptr; node = next_node(node)) {
        node->selected_ = true;
        ++count;
    }
    // The old count equals the new one only if all nodes were selected already, so nothing is told
    // then, nor for an empty tree.
    if (count != selected_count_) {
        selected_count_ = count;
        notify([](JobTreeObserver& o) { o.selection_reset(); });
    }
}

void JobTree::set_check_type(JobNode* node, CheckType type) {
    if (node->check_type_ != type) {
        node->check_type_ = type;
        notify([&](JobTreeObserver& o) { o.node_changed(node); });
    }
}

void JobTree::set_check_state(JobNode* node, CheckState state) {
    if (node->check_state_ != state) {
        node->check_state_ = state;
        notify([&](JobTreeObserver& o) { o.node_changed(node); });
    }
}

// Writes the states directly, so a long list causes one repaint and not one node_changed per job.
// Members and branches keep their state.
void JobTree::set_job_checks(CheckState state) {
    for (const auto& job : root_->children_) {
        job->check_state_ = state;
    }
    repaint();
}

void JobTree::set_expanded(JobNode* node, bool expanded) {
    if (node->expanded_ != expanded) {
        node->expanded_ = expanded;
        notify([&](JobTreeObserver& o) { o.expanded_changed(node); });
    }
}

// Null takes the focus away and counts as success. True is also returned when the node already had
// the focus, but observers are told only of a change.
bool JobTree::set_focus(JobNode* node) {
    if (node != nullptr && node->level_ >= 2) {
        return false;
    }
    if (focused_ != node) {
        focused_ = node;
        notify([&](JobTreeObserver& o) { o.focus_changed(node); });
    }
    return true;
}

void JobTree::changed(JobNode* node) {
    notify([&](JobTreeObserver& o) { o.node_changed(node); });
}

void JobTree::repaint() {
    notify([](JobTreeObserver& o) { o.all_changed(); });
}

// Looks at nodes of all levels, not only jobs. Parents are visited before their children, so a job
// is found before anything below it with the same id.
JobNode* JobTree::FindJobById(int32_t job_id) const {
    for (JobNode* node = first_node(); node != nullptr; node = next_node(node)) {
        if (node->record.JobId == job_id) {
            return node;
        }
    }
    return nullptr;
}

JobNode* TopJobOf(JobNode* node) {
    while (node != nullptr && node->parent() != nullptr) {
        node = node->parent();
    }
    return node;
}

const JobNode* TopJobOf(const JobNode* node) {
    // Casting const away is harmless here: the walk only reads, and the result is const again.
    return TopJobOf(const_cast<JobNode*>(node));
}

NodeImage node_image(const JobNode& node) {
    switch (node.kind()) {
    case NodeKind::Job:
        return {ImageList::Jobs, 0};
    case NodeKind::MergeJob:
        return {ImageList::Jobs, 1};
    case NodeKind::Member:
        return {ImageList::States, 0};
    case NodeKind::EffectBranch:
        return {ImageList::States, 1};
    case NodeKind::ClipBranch:
        return {ImageList::States, 3};
    case NodeKind::CropBranch:
        return {ImageList::States, 4};
    case NodeKind::Line:
        break;
    }
    // Detail lines end up here.
    return {ImageList::States, 5};
}

const char* column_header(int column) {
    static const char* const headers[kJobColumnCount] = {"File Name", "Duration",       "Size",
                                                         "Profile",   "Estimated Size", "States"};
    return column >= 0 && column < kJobColumnCount ? headers[column] : "";
}

// The column numbers must stay in step with the order of the texts in column_header.
std::string column_text(const TTree& record, int column) {
    switch (column) {
    case 0:
        return record.DisplayName;
    case 1:
        return record.DurationText;
    case 2:
        return record.SizeText;
    case 3:
        return record.ProfileName;
    case 4:
        return record.EstimatedSizeText;
    case 5:
        return std::string(record.StateText());
    default:
        return kNoText;
    }
}

} // namespace movara
