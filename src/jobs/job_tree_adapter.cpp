/*
 * Keeps a QTreeView and a JobTree in step in both directions. Qt pulls rows and texts through the
 * model methods, the view's signals write selection, current node and expansion into the tree, and
 * the tree's observer callbacks push its own changes out again. Two flags stop the echo: fromView_
 * while the tree takes a change from the view, and programChange while the selection model takes
 * one from the tree. Structure changes must come in pairs, an "about to" call and its end, because
 * each pair opens and closes a Qt begin/end bracket. Before attach() the pushes return at once and
 * the class is a plain model.
 */
#include "jobs/job_tree_adapter.h"

#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace movara {

// The view's selection model, which refuses detail lines (level 2) as the user's
// current node or selection. What the program pushes from the tree goes through as is.
class JobSelectionModel : public QItemSelectionModel {
public:
    // The adapter is passed twice: as the model the selection refers to, and as the QObject parent
    // that owns this object.
    explicit JobSelectionModel(JobTreeAdapter* adapter)
        : QItemSelectionModel(adapter, adapter), adapter_(adapter) {}

    // Set through ProgramChange while tree state is pushed out. It lifts the refusal of detail
    // lines here and makes the adapter's two view handlers ignore the signals that follow.
    bool programChange = false;

    // The base version also applies the command as a selection, so returning early leaves both the
    // current index and the selection as they were.
    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override {
        if (!programChange && refused(index)) {
            return;
        }
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    using QItemSelectionModel::select;
    // The base overload that takes a single index ends up here as well, so both ways of selecting
    // pass the filter.
    void select(const QItemSelection& selection, SelectionFlags command) override {
        if (programChange) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        // A range holds siblings only, so its first index tells the level of all.
        QItemSelection kept;
        for (const QItemSelectionRange& range : selection) {
            if (!refused(range.topLeft())) {
                kept.append(range);
            }
        }
        // A selection that came in empty is let through, since with a clearing flag it is a proper
        // way to deselect everything. Only one that the filter emptied stops here.
        if (kept.isEmpty() && !selection.isEmpty()) {
            return; // only detail lines: the previous selection stays
        }
        QItemSelectionModel::select(kept, command);
    }

private:
    // An invalid index gives a null node and is not refused, so the current index can still be
    // cleared.
    bool refused(const QModelIndex& index) const {
        const JobNode* node = adapter_->nodeOf(index);
        return node != nullptr && node->level() >= 2;
    }

    JobTreeAdapter* adapter_;
};

namespace {

// Program changes of the view's selection model, which the adapter must not take back
// as the user's.
class ProgramChange {
public:
    // A null model is accepted and makes the guard do nothing. The end clears the flag instead of
    // restoring its earlier value, so guards on one model must not be nested: the inner one would
    // end the outer one's effect.
    explicit ProgramChange(JobSelectionModel* model) : model_(model) {
        if (model_ != nullptr) {
            model_->programChange = true;
        }
    }
    ~ProgramChange() {
        if (model_ != nullptr) {
            model_->programChange = false;
        }
    }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;

private:
    JobSelectionModel* model_;
};

// The state list's entries 0, 1, 3, 4 and 5 have pictures (2 is unused).
bool hasPicture(NodeImage image) {
    if (image.list == ImageList::Jobs) {
        return true;
    }
    return image.index >= 0 && image.index <= 5 && image.index != 2;
}

// The perforations start 1.5 in from the left and repeat every 3 units, in a top and a bottom row.
// A frame 11 wide at x = 0.5 gets holes at 2, 5 and 8; the next, at 11, is past the limit of 10.5.
void drawFilmFrame(QPainter& p, const QRectF& frame, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(frame, 1.5, 1.5);
    p.setBrush(Qt::white);
    for (qreal x = frame.left() + 1.5; x < frame.right() - 1; x += 3) {
        p.drawRect(QRectF(x, frame.top() + 1, 1.5, 1.5));
        p.drawRect(QRectF(x, frame.bottom() - 2.5, 1.5, 1.5));
    }
}

// The pictures of the two image lists, drawn at 16 x 16 when the program has none.
QPixmap drawnPicture(NodeImage image) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x2f, 0x6d, 0xb5);
    if (image.list == ImageList::Jobs) {
        if (image.index == 1) {
            // The lighter frame goes first, so the darker one covers part of it and the two look
            // stacked.
            drawFilmFrame(p, QRectF(0.5, 1.5, 11, 9), blue.lighter(150));
            drawFilmFrame(p, QRectF(4.5, 5.5, 11, 9), blue);
        } else {
            drawFilmFrame(p, QRectF(1.5, 2.5, 13, 11), blue);
        }
        return pixmap;
    }
    switch (image.index) {
    case 0: // a member file
        drawFilmFrame(p, QRectF(3.5, 4.5, 10, 8), QColor(0x6b, 0x8a, 0xa8));
        break;
    case 1: { // effect: a star
        // Ten points in steps of 36 degrees, with radius 7 for the even ones and 3 for the odd.
        // The start at -90 degrees is straight up, as y grows downwards: point 0 is (8, 1.5).
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 == 0 ? 7.0 : 3.0;
            const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const QPointF point(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
            i == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(0xb0, 0x7a, 0x00), 1));
        p.setBrush(QColor(0xf2, 0xb7, 0x05));
        p.drawPath(star);
        break;
    }
    case 3: { // clip: scissors
        p.setPen(QPen(QColor(0xa8, 0x2a, 0x2a), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 2), QPointF(11, 10));
        p.drawLine(QPointF(12, 2), QPointF(5, 10));
        p.drawEllipse(QPointF(4, 12), 2.2, 2.2);
        p.drawEllipse(QPointF(12, 12), 2.2, 2.2);
        break;
    }
    case 4: { // crop: two corner marks
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3e), 2));
        p.drawPolyline(QPolygonF({QPointF(4, 1), QPointF(4, 12), QPointF(15, 12)}));
        p.drawPolyline(QPolygonF({QPointF(1, 4), QPointF(12, 4), QPointF(12, 15)}));
        break;
    }
    case 5: // a detail line: a bullet
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x70, 0x70, 0x70));
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

JobTreeAdapter::JobTreeAdapter(JobTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    tree_.add_observer(this);
}

// The tree must outlive the adapter, because the adapter still calls it here to unregister.
JobTreeAdapter::~JobTreeAdapter() {
    tree_.remove_observer(this);
}

// Columns 3 and 5 and numbers out of range give -1, which attach() skips, so those sections keep
// the header's default size.
int JobTreeAdapter::columnWidth(int column) {
    static const int widths[kJobColumnCount] = {180, 60, 60, -1, 86, -1};
    return column >= 0 && column < kJobColumnCount ? widths[column] : -1;
}

Qt::Alignment JobTreeAdapter::columnAlignment(int column) {
    return column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
}

QIcon JobTreeAdapter::imageIcon(NodeImage image) {
    static QHash<int, QIcon> cache;
    // The offset keeps the two lists apart in one cache: entry 1 of the Jobs list has key 1, entry
    // 1 of the other list key 101.
    const int key = (image.list == ImageList::Jobs ? 0 : 100) + image.index;
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    QIcon icon;
    if (hasPicture(image)) {
        icon = QIcon(drawnPicture(image));
    }
    // An entry without a picture is stored as a null icon, so the next request for it also ends at
    // the lookup.
    cache.insert(key, icon);
    return icon;
}

// The internal pointer is the node itself, so an index is good only as long as its node lives. The
// model check comes before the cast because another model's index carries a pointer of some other
// type.
JobNode* JobTreeAdapter::nodeOf(const QModelIndex& index) const {
    return index.isValid() && index.model() == this ? static_cast<JobNode*>(index.internalPointer())
                                                    : nullptr;
}

// A null node becomes the invalid index, which is Qt's name for the invisible root. The observer
// callbacks rely on this when they pass a null parent for top-level rows.
QModelIndex JobTreeAdapter::indexOf(const JobNode* node, int column) const {
    return node != nullptr ? createIndex(node->row(), column, node) : QModelIndex();
}

QModelIndex JobTreeAdapter::index(int row, int column, const QModelIndex& parent) const {
    // Children hang under column 0 alone, the usual Qt convention; rowCount() and parent() follow
    // the same rule, and the three must agree.
    if (column < 0 || column >= kJobColumnCount || (parent.isValid() && parent.column() != 0)) {
        return {};
    }
    // An invalid parent gives a null node here, which asks the tree for a top-level job.
    JobNode* node = tree_.child(nodeOf(parent), row);
    return node != nullptr ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex JobTreeAdapter::parent(const QModelIndex& child) const {
    const JobNode* node = nodeOf(child);
    return node != nullptr ? indexOf(node->parent()) : QModelIndex();
}

int JobTreeAdapter::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return tree_.child_count(nodeOf(parent));
}

int JobTreeAdapter::columnCount(const QModelIndex&) const {
    return kJobColumnCount;
}

QVariant JobTreeAdapter::data(const QModelIndex& index, int role) const {
    const JobNode* node = nodeOf(index);
    if (node == nullptr) {
        return {};
    }
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(column_text(node->record, column));
    case Qt::ToolTipRole:
        // The name column gives up room to the others, and a long name or a detail line
        // deep in a branch ("Cropped area size = 1280 X 720") is cut: hovering shows it.
        return column == 0 ? QVariant(QString::fromStdString(column_text(node->record, 0)))
                           : QVariant();
    case Qt::DecorationRole:
        return column == 0 ? QVariant(imageIcon(node_image(*node))) : QVariant();
    case Qt::CheckStateRole:
        // An empty value makes the view draw no check box at all, whereas Unchecked would draw an
        // empty one.
        if (column == 0 && node->check_type() == CheckType::CheckBox) {
            return node->check_state() == CheckState::Checked ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        return static_cast<int>(columnAlignment(column));
    default:
        return {};
    }
}

QVariant JobTreeAdapter::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kJobColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(column_header(section));
    }
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>(columnAlignment(section));
    }
    return {};
}

// Show is taken from the view and Resize from its viewport, whose width also changes when a scroll
// bar comes or goes. Resizes of a hidden view are passed over, since the later Show does the
// fitting. The event is handed on in either case.
bool JobTreeAdapter::eventFilter(QObject* watched, QEvent* event) {
    const bool shown = watched == view_ && event->type() == QEvent::Show;
    const bool resized = view_ && watched == view_->viewport() && event->type() == QEvent::Resize;
    if (shown || (resized && view_->isVisible())) {
        fitFileNameColumn();
    }
    return QAbstractItemModel::eventFilter(watched, event);
}

// Spans the given rows and everything beneath them. The recursion is needed because Qt reports the
// inserted rows themselves, not the descendants they bring along. Top-level rows have an invalid
// parent and keep their six columns. An empty tree arrives as 0 to -1, and the loop does not run.
void JobTreeAdapter::spanBranchRows(const QModelIndex& parent, int first, int last) {
    if (!view_) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        if (parent.isValid()) {
            view_->setFirstColumnSpanned(row, parent, true);
        }
        const QModelIndex child = index(row, 0, parent);
        const int children = rowCount(child);
        if (children > 0) {
            spanBranchRows(child, 0, children - 1);
        }
    }
}

// With the other columns at 400 together, a viewport of 700 gives File Name 300; one of 430 would
// leave 30, which is raised to the minimum of 60.
void JobTreeAdapter::fitFileNameColumn() {
    if (!view_ || fileNameWidthSet_) {
        return;
    }
    QHeaderView* header = view_->header();
    int others = 0;
    for (int c = 1; c < kJobColumnCount; ++c) {
        others += header->sectionSize(c);
    }
    // The viewport's width: a vertical scroll bar that a longer list brings makes it
    // narrower, and File Name gives up that room too rather than push the last column out.
    const int width = std::max(kMinFileNameWidth, view_->viewport()->width() - others);
    if (width != header->sectionSize(0)) {
        // resizeSection() emits sectionResized before it returns. Without the flag the handler in
        // attach() would take this width for the user's and end the fitting for good.
        fitting_ = true;
        header->resizeSection(0, width);
        fitting_ = false;
    }
}

// Detail lines are reported as selectable too; it is JobSelectionModel that keeps the user from
// selecting them.
Qt::ItemFlags JobTreeAdapter::flags(const QModelIndex& index) const {
    const JobNode* node = nodeOf(index);
    if (node == nullptr) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && node->check_type() == CheckType::CheckBox) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool JobTreeAdapter::setData(const QModelIndex& index, const QVariant& value, int role) {
    JobNode* node = nodeOf(index);
    if (node == nullptr || role != Qt::CheckStateRole || index.column() != 0 ||
        node->check_type() != CheckType::CheckBox) {
        return false;
    }
    // A value other than Checked, partially checked included, counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    tree_.set_check_state(node, checked ? CheckState::Checked : CheckState::Unchecked);
    // Emitted after the tree has the new state, so a listener can read it from the node. The
    // dataChanged for the view comes from node_changed(), not from here.
    emit nodeChecked(node);
    return true;
}

// Call it once per adapter, as each call connects rowsInserted and modelReset again. The model has
// to be set before the selection model, because Qt accepts only a selection model that works on
// the view's own model.
void JobTreeAdapter::attach(QTreeView* view) {
    view_ = view;
    view->setModel(this);
    // setModel() has just made a default selection model; its pointer is fetched now because the
    // view gives it up at the replacement.
    QItemSelectionModel* made = view->selectionModel();
    auto* selection = new JobSelectionModel(this);
    view->setSelectionModel(selection);
    delete made; // the view does not delete a selection model it no longer uses
    selection_ = selection;

    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setRootIsDecorated(true);
    view->setItemsExpandable(true);
    view->setAllColumnsShowFocus(true);
    view->setUniformRowHeights(true); // long lists lay out without asking every row
    QHeaderView* header = view->header();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < kJobColumnCount; ++c) {
        if (columnWidth(c) > 0) {
            header->resizeSection(c, columnWidth(c));
        }
    }
    // File Name fills the view, not the last column; a width the user gives a column
    // stays. Once the user sizes File Name itself, it keeps that width too.
    header->setStretchLastSection(false);
    // Connected after the initial widths are set. Otherwise giving File Name its 180 pixels above
    // would count as the user's choice and the fitting would never start.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (fitting_) {
            return;
        }
        if (column == 0) {
            fileNameWidthSet_ = true;
        } else {
            fitFileNameColumn(); // File Name takes what the others leave
        }
    });
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // A view that is already on screen gets no Show event for the filter to catch, so the first
    // fit is done here.
    if (view->isVisible()) {
        fitFileNameColumn();
    }
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                spanBranchRows(parent, first, last);
            });
    // A reset makes the view forget its spanned rows, so they are all set again. The view's own
    // slot was connected earlier, in setModel(), and has therefore run by now.
    connect(this, &QAbstractItemModel::modelReset, this,
            [this] { spanBranchRows(QModelIndex(), 0, rowCount(QModelIndex()) - 1); });
    // The tree may already hold jobs, for which no rowsInserted will come.
    spanBranchRows(QModelIndex(), 0, rowCount(QModelIndex()) - 1);

    // If the tree answers with expanded_changed(), the view and the node already agree there, so
    // the exchange ends.
    connect(view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (JobNode* node = nodeOf(index)) {
            tree_.set_expanded(node, true);
        }
    });
    connect(view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (JobNode* node = nodeOf(index)) {
            tree_.set_expanded(node, false);
        }
    });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            &JobTreeAdapter::viewSelectionChanged);
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { viewCurrentChanged(current); });
    // On attaching, the tree's state wins: it is pushed to the view, and the view's empty
    // selection is not written back.
    pushExpanded();
    pushSelection();
    pushFocus();
}

// Turns the view's difference into one list of node changes and gives it to the tree in a single
// call. Rows are read through column 0, so a range six columns wide still yields one entry per
// row.
void JobTreeAdapter::viewSelectionChanged(const QItemSelection& selected,
                                          const QItemSelection& deselected) {
    // During a structure change Qt adjusts the selection itself, for example when selected rows go
    // away; that is not the user's doing and must not reach the tree.
    if (selection_ == nullptr || selection_->programChange || viewQuiet()) {
        return;
    }
    std::vector<std::pair<JobNode*, bool>> changes;
    auto take = [&](const QItemSelection& ranges, bool on) {
        for (const QItemSelectionRange& range : ranges) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                changes.emplace_back(nodeOf(index(row, 0, range.parent())), on);
            }
        }
    };
    take(deselected, false);
    take(selected, true);
    // Keeps selection_changed() and selection_reset() from pushing the same change back into the
    // selection model that is still reporting it.
    fromView_ = true;
    tree_.set_selection(changes);
    fromView_ = false;

    JobNode* node = nullptr;
    // The count is the tree's, read after it took the changes, so the node handed out fits the
    // state a listener will find there.
    if (tree_.selected_count() == 1) {
        node = tree_.first_selected();
    } else if (tree_.selected_count() > 1) {
        node = nodeOf(selection_->currentIndex());
    }
    // Sent after fromView_ is cleared, so that changes a listener makes to the tree do reach the
    // view.
    emit userSelectionChanged(node);
}

// A current index that became invalid is passed on as a null focus.
void JobTreeAdapter::viewCurrentChanged(const QModelIndex& current) {
    if (selection_ == nullptr || selection_->programChange || viewQuiet()) {
        return;
    }
    fromView_ = true;
    tree_.set_focus(nodeOf(current));
    fromView_ = false;
}

// Replaces the view's whole selection with the tree's. Selected rows 0, 1, 2 and 5 of one parent
// become the ranges 0-2 and 5-5. A selected child between two selected jobs also breaks the run,
// because its parent differs.
void JobTreeAdapter::pushSelection() {
    if (selection_ == nullptr) {
        return;
    }
    // Runs of neighbouring selected siblings become one range each.
    QItemSelection ranges;
    const JobNode* first = nullptr;
    const JobNode* last = nullptr;
    auto flush = [&] {
        if (first != nullptr) {
            ranges.append(
                QItemSelectionRange(indexOf(first, 0), indexOf(last, kJobColumnCount - 1)));
        }
    };
    for (JobNode* n = tree_.first_selected(); n != nullptr; n = tree_.next_selected(n)) {
        if (last != nullptr && n->parent() == last->parent() && n->row() == last->row() + 1) {
            last = n;
            continue;
        }
        flush();
        first = last = n;
    }
    flush();
    ProgramChange change(selection_);
    // ClearAndSelect with no ranges empties the selection, which is what a tree with nothing
    // selected needs.
    selection_->select(ranges, QItemSelectionModel::ClearAndSelect);
}

// Two nulls compare equal as well, so nothing happens when neither side has a current node.
void JobTreeAdapter::pushFocus() {
    if (selection_ == nullptr || nodeOf(selection_->currentIndex()) == tree_.focused()) {
        return;
    }
    ProgramChange change(selection_);
    // NoUpdate moves the current index alone; the selection is the business of pushSelection().
    selection_->setCurrentIndex(indexOf(tree_.focused()), QItemSelectionModel::NoUpdate);
}

void JobTreeAdapter::pushExpanded() {
    if (view_ == nullptr) {
        return;
    }
    for (JobNode* n = tree_.first_node(); n != nullptr; n = tree_.next_node(n)) {
        if (n->expanded() != view_->isExpanded(indexOf(n))) {
            view_->setExpanded(indexOf(n), n->expanded());
        }
    }
}

// Must be called while the tree still has its old rows, since Qt reads the old state in
// beginInsertRows(). The flag goes up first, so that whatever the view does in between is ignored.
void JobTreeAdapter::nodes_about_to_be_added(JobNode* parent, int first, int last) {
    structureChanging_ = true;
    beginInsertRows(indexOf(parent), first, last);
}

void JobTreeAdapter::nodes_added(JobNode*, int, int) {
    // The view reacts inside this call, so the flag is lowered only afterwards; nodes_removed()
    // and reset() keep the same order.
    endInsertRows();
    structureChanging_ = false;
}

void JobTreeAdapter::nodes_about_to_be_removed(JobNode* parent, int first, int last) {
    structureChanging_ = true;
    beginRemoveRows(indexOf(parent), first, last);
}

void JobTreeAdapter::nodes_removed(JobNode*, int, int) {
    endRemoveRows();
    structureChanging_ = false;
    // The view may have moved its current row to a neighbour of the removed ones.
    pushFocus();
}

void JobTreeAdapter::node_changed(JobNode* node) {
    emit dataChanged(indexOf(node, 0), indexOf(node, kJobColumnCount - 1));
}

void JobTreeAdapter::all_changed() {
    const int rows = tree_.root_count();
    // Without jobs there is no valid corner index to put into dataChanged.
    if (rows > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, kJobColumnCount - 1));
    }
}

void JobTreeAdapter::about_to_reset() {
    structureChanging_ = true;
    beginResetModel();
}

// A model reset costs the view its expanded rows, selection and current index. structureChanging_
// kept that loss from being written into the tree, which can therefore supply all three again.
void JobTreeAdapter::reset() {
    endResetModel();
    structureChanging_ = false;
    pushExpanded();
    pushSelection();
    pushFocus();
}

// Changes one node without touching the rest of the selection; the Rows flag extends the index to
// all columns of its row.
void JobTreeAdapter::selection_changed(JobNode* node, bool selected) {
    if (selection_ == nullptr || fromView_) {
        return;
    }
    ProgramChange change(selection_);
    selection_->select(indexOf(node),
                       (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                           QItemSelectionModel::Rows);
}

void JobTreeAdapter::selection_reset() {
    if (!fromView_) {
        pushSelection();
    }
}

// The comparison ends the round trip when the change began with the user expanding or collapsing
// the row in the view.
void JobTreeAdapter::expanded_changed(JobNode* node) {
    if (view_ != nullptr && view_->isExpanded(indexOf(node)) != node->expanded()) {
        view_->setExpanded(indexOf(node), node->expanded());
    }
}

void JobTreeAdapter::focus_changed(JobNode*) {
    if (!fromView_) {
        pushFocus();
    }
}

} // namespace movara
