#pragma once
// The job list as a model of its own: a tree of job records with levels, check boxes,
// a selection, a focused node and expand flags. The window's tree view only displays
// it through an adapter; every rule of the list is stated on this model.
//
// Levels: 0 = jobs; 1 = members of a merge job and the "Effect", "Clip" and "Crop"
// branches; 2 = detail lines under a branch. Each node is told its kind when it is made
// and keeps it; nothing tells nodes apart by their captions.
//
// A JobNode* stays valid until its node (or an ancestor) is deleted, so the adapter can
// keep it inside a QModelIndex. GUI thread only.

#include "base/job_record.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace movara {

enum class CheckType { None, CheckBox };

enum class NodeKind {
    Job,          // level 0
    MergeJob,     // level 0; its members are its first children
    Member,       // level 1 under a merge job: one of its files
    EffectBranch, // level 1 under a job: the switch of a setting, with its detail lines
    ClipBranch,
    CropBranch,
    Line, // level 2: a detail line under a branch
};

constexpr bool is_job(NodeKind kind) {
    return kind == NodeKind::Job || kind == NodeKind::MergeJob;
}
constexpr bool is_branch(NodeKind kind) {
    return kind == NodeKind::EffectBranch || kind == NodeKind::ClipBranch ||
           kind == NodeKind::CropBranch;
}
// Whether a node of `kind` may hang below one of `parent` (none: at the jobs' level).
bool kind_fits_under(NodeKind kind, std::optional<NodeKind> parent);
// "Effect", "Clip" or "Crop" for a branch; empty for any other kind.
const char* branch_caption(NodeKind kind);
enum class CheckState { Unchecked, Checked };

// Column 0 shows a picture from one of two lists: the job list (0 job, 1 merge job) or
// the state list (0 member file, 1 effect, 3 clip, 4 crop, 5 detail line; 2 unused).
enum class ImageList { Jobs, States };

struct NodeImage {
    ImageList list = ImageList::Jobs;
    int index = 0;
    bool operator==(const NodeImage&) const = default;
};

inline constexpr int kJobColumnCount = 6;

class JobNode {
public:
    TTree record;

    JobNode(const JobNode&) = delete;
    JobNode& operator=(const JobNode&) = delete;

    NodeKind kind() const { return kind_; }
    // Null for a job (the root is not a node).
    JobNode* parent() const;
    int level() const { return level_; }
    // Position among its siblings.
    int row() const { return row_; }
    int child_count() const { return static_cast<int>(children_.size()); }
    JobNode* child(int row) const;

    bool selected() const { return selected_; }
    CheckType check_type() const { return check_type_; }
    CheckState check_state() const { return check_state_; }
    // Checked with a check box to show it.
    bool checked() const {
        return check_type_ == CheckType::CheckBox && check_state_ == CheckState::Checked;
    }
    bool expanded() const { return expanded_; }

private:
    friend class JobTree;
    JobNode() = default;

    JobNode* parent_ = nullptr; // the hidden root for jobs
    int level_ = 0;             // -1 for the hidden root
    NodeKind kind_ = NodeKind::Job;
    int row_ = 0;
    std::vector<std::unique_ptr<JobNode>> children_;
    bool selected_ = false;
    bool expanded_ = false;
    CheckType check_type_ = CheckType::None;
    CheckState check_state_ = CheckState::Unchecked;
};

// Told of every change, so a view can follow. `parent` is null for the jobs' level.
// Rows first..last are inclusive. Between an "about to" call and its partner the
// model has not changed yet; after it, it has.
class JobTreeObserver {
public:
    virtual ~JobTreeObserver() = default;
    virtual void nodes_about_to_be_added(JobNode* parent, int first, int last) = 0;
    virtual void nodes_added(JobNode* parent, int first, int last) = 0;
    virtual void nodes_about_to_be_removed(JobNode* parent, int first, int last) = 0;
    virtual void nodes_removed(JobNode* parent, int first, int last) = 0;
    // One node's texts, image or check state changed.
    virtual void node_changed(JobNode* node) = 0;
    // Anything may have changed in any node's texts or checks: repaint everything.
    virtual void all_changed() = 0;
    virtual void about_to_reset() = 0;
    virtual void reset() = 0;
    // One node was selected or deselected.
    virtual void selection_changed(JobNode* node, bool selected) = 0;
    // Any number of nodes changed at once (clear, select all, a reset). Nodes that
    // nodes_removed took away left the selection without this.
    virtual void selection_reset() = 0;
    virtual void expanded_changed(JobNode* node) = 0;
    virtual void focus_changed(JobNode* node) = 0;
};

class JobTree {
public:
    JobTree();
    ~JobTree();
    JobTree(const JobTree&) = delete;
    JobTree& operator=(const JobTree&) = delete;

    void add_observer(JobTreeObserver* observer);
    void remove_observer(JobTreeObserver* observer);

    // A fresh node (empty record, no check box) of `kind` at the end of the jobs (parent
    // null) or of `parent`'s children. The kind must fit there (kind_fits_under).
    JobNode* add(JobNode* parent, NodeKind kind);
    // A fresh job at the end of the jobs.
    JobNode* add() { return add(nullptr, NodeKind::Job); }
    // Deletes the node with its descendants.
    void remove(JobNode* node);
    // Deletes every selected node with its descendants.
    void remove_selected();
    void clear();

    int root_count() const { return root_->child_count(); }
    JobNode* root(int row) const { return root_->child(row); }
    // Children of `parent`; null = the jobs.
    int child_count(const JobNode* parent) const;
    JobNode* child(const JobNode* parent, int row) const;

    static int level(const JobNode* node) { return node->level(); }
    static JobNode* parent(const JobNode* node) { return node->parent(); }
    static JobNode* first_child(const JobNode* node) { return node->child(0); }
    static JobNode* next_sibling(const JobNode* node);
    JobNode* first_node() const { return root_->child(0); }
    // Depth-first over all levels, parents before their children.
    JobNode* next_node(const JobNode* node) const;
    // The last node in depth-first order.
    JobNode* last_node() const;

    // Selection, in tree (depth-first) order.
    JobNode* first_selected() const;
    JobNode* next_selected(const JobNode* node) const;
    int selected_count() const { return selected_count_; }
    void select(JobNode* node) { set_selected(node, true); }
    void deselect(JobNode* node) { set_selected(node, false); }
    void set_selected(JobNode* node, bool selected);
    void clear_selection();
    void select_all();
    // Several changes told as one selection_reset: (node, selected) pairs.
    void set_selection(const std::vector<std::pair<JobNode*, bool>>& changes);

    void set_check_type(JobNode* node, CheckType type);
    void set_check_state(JobNode* node, CheckState state);
    // Every job (level 0) gets `state`; told as one repaint.
    void set_job_checks(CheckState state);

    void set_expanded(JobNode* node, bool expanded);

    // The node that has the keyboard focus, or null. A detail line (level 2 or deeper)
    // never takes it: set_focus refuses it, returns false and leaves the focus as it was.
    JobNode* focused() const { return focused_; }
    bool set_focus(JobNode* node);

    // The texts of `node` changed.
    void changed(JobNode* node);
    // Texts of any node may have changed.
    void repaint();

    // The first node in depth-first order whose record has `job_id`, or null.
    JobNode* FindJobById(int32_t job_id) const;

private:
    void notify(auto&& call);
    int count_selected(const JobNode* subtree) const;
    bool contains(const JobNode* subtree, const JobNode* node) const;
    void forget(const JobNode* subtree);
    void erase_children(JobNode* parent, int first, int last);
    int count_removal_runs(const JobNode* parent) const;
    void remove_selected_ranges(JobNode* parent);
    void remove_selected_silently(JobNode* parent);
    static void renumber(JobNode* parent, int from);

    std::unique_ptr<JobNode> root_;
    std::vector<JobTreeObserver*> observers_;
    int selected_count_ = 0;
    JobNode* focused_ = nullptr;
};

// The job that holds `node`: its ancestor at level 0 (the node itself for a job).
// Null for null.
JobNode* TopJobOf(JobNode* node);
const JobNode* TopJobOf(const JobNode* node);

// The picture column 0 shows for `node`.
NodeImage node_image(const JobNode& node);

// Header text of a column: "File Name", "Duration", "Size", "Profile",
// "Estimated Size", "States".
const char* column_header(int column);
// What a column shows of a record; empty for a column out of range.
std::string column_text(const TTree& record, int column);

} // namespace movara
