#pragma once
// The job tree shown by a QTreeView: a thin item model over JobTree. Rows are nodes,
// the six columns are the record's column texts; column 0 carries the check box and
// the picture. The tree stays the one place of truth: check changes, the user's
// selection, the current node and expanded nodes go into it, and what the program
// changes in it is forwarded to the view. GUI thread only.

#include "jobs/job_tree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QPointer>

class QItemSelection;
class QTreeView;

namespace movara {

class JobSelectionModel;

class JobTreeAdapter : public QAbstractItemModel, private JobTreeObserver {
    Q_OBJECT
public:
    explicit JobTreeAdapter(JobTree& tree, QObject* parent = nullptr);
    ~JobTreeAdapter() override;

    // Width of a column in pixels, or -1 for the view's default.
    static int columnWidth(int column);
    static Qt::Alignment columnAlignment(int column);
    // The picture of an image list entry, drawn here.
    static QIcon imageIcon(NodeImage image);

    JobTree& tree() const { return tree_; }
    JobNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const JobNode* node, int column = 0) const;

    // Makes `view` the job list: this model; the six columns with their widths,
    // resizable and movable; multiple selection, also by right click; expand buttons.
    // From then on the view and the tree keep each other's selection, current node and
    // expanded nodes; a detail line (level 2) never becomes current or selected by the
    // user: a click on it keeps the previous selection. File Name takes the width the
    // other columns leave, so that all six fit the view: when it is shown, whenever it
    // grows or shrinks (the window was resized, a vertical scroll bar came or went) and
    // whenever the user resizes another column, which then keeps its width. Once the
    // user resizes File Name itself, it keeps that width as well, and the fitting ends.
    void attach(QTreeView* view);
    // The narrowest File Name column the fitting gives.
    static constexpr int kMinFileNameWidth = 60;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The user changed the selection. `node` is the selected node when exactly one is,
    // the current node when several are, null when none is. The window hands it to
    // SelectionRules::Tree1Change.
    void userSelectionChanged(movara::JobNode* node);
    // The user toggled a check box; the tree holds the new state. The window hands it
    // to SelectionRules::Tree1Checked.
    void nodeChecked(movara::JobNode* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows under a job (its Clip, Crop and Effect branches and their lines) hold one
    // text and no column values: they take the whole row, so they are read in full.
    void spanBranchRows(const QModelIndex& parent, int first, int last);
    void fitFileNameColumn();
    void nodes_about_to_be_added(JobNode* parent, int first, int last) override;
    void nodes_added(JobNode* parent, int first, int last) override;
    void nodes_about_to_be_removed(JobNode* parent, int first, int last) override;
    void nodes_removed(JobNode* parent, int first, int last) override;
    void node_changed(JobNode* node) override;
    void all_changed() override;
    void about_to_reset() override;
    void reset() override;
    void selection_changed(JobNode* node, bool selected) override;
    void selection_reset() override;
    void expanded_changed(JobNode* node) override;
    void focus_changed(JobNode* node) override;

    void viewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void viewCurrentChanged(const QModelIndex& current);
    void pushSelection();
    void pushFocus();
    void pushExpanded();
    bool viewQuiet() const { return structureChanging_ || fromView_; }

    JobTree& tree_;
    QPointer<QTreeView> view_;
    QPointer<JobSelectionModel> selection_;
    bool structureChanging_ = false; // between a change's "about to" and its end
    bool fromView_ = false;          // the tree is taking what the view did
    bool fitting_ = false;           // File Name is being fitted (not the user's width)
    bool fileNameWidthSet_ = false;  // the user sized File Name: no more fitting
};

} // namespace movara
