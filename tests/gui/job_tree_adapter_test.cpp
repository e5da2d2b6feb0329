// The job tree in a QTreeView: the item model over the tree, check boxes, pictures,
// and the selection, current node and expanded nodes kept in step both ways.

#include "base/app_state.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/job_tree_adapter.h"
#include "jobs/selection_rules.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "profiles/job_settings.h"
#include "support/idle_preview.h"
#include "support/test_env.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace movara;

// Sets a real JobTree, a JobTreeAdapter and a QTreeView against each other, changes one side and
// reads the result on the other. init() builds a fresh set for each run, the add helpers fill the
// tree, and showView() attaches the adapter and waits for the window. Program changes go in
// through JobTree calls, user changes through mouse clicks, setData() or calls on the view. Signal
// spies on nodeChecked and userSelectionChanged tell the two apart. Two tests also put
// SelectionRules on top, to follow a user action through to the job records and the list.
Q_DECLARE_METATYPE(movara::JobNode*)

namespace {

// The fixed texts are the ones columnsHeadersAndWidths() expects back, so a change here must be
// made there too. The node belongs to the tree; the pointer stays usable while other nodes are
// removed, which several tests rely on.
JobNode* addJob(JobTree& tree, const std::string& name, bool checkBox = true,
                NodeKind kind = NodeKind::Job) {
    JobNode* node = tree.add(nullptr, kind);
    node->record.DisplayName = name;
    node->record.SourceFile = "/v/" + name;
    node->record.DurationText = "00:00:02";
    node->record.SizeText = "1.00 KB";
    node->record.ProfileName = "MP4 Video";
    node->record.EstimatedSizeText = "0.20 MB";
    node->record.State = JobState::Ready;
    if (checkBox) {
        tree.set_check_type(node, CheckType::CheckBox);
        tree.set_check_state(node, CheckState::Checked);
    }
    return node;
}

// Sets only DisplayName, so the other columns of a child show whatever an untouched record gives.
// Pass checkBox as false for kinds that must not be checkable, such as lines and merge members.
JobNode* addChild(JobTree& tree, JobNode* parent, NodeKind kind, const std::string& name,
                  bool checkBox) {
    JobNode* node = tree.add(parent, kind);
    node->record.DisplayName = name;
    if (checkBox) {
        tree.set_check_type(node, CheckType::CheckBox);
        tree.set_check_state(node, CheckState::Checked);
    }
    return node;
}

// A job with a "Clip" detail node holding one detail line, all expanded.
struct JobWithLine {
    JobNode* job;
    JobNode* detail;
    JobNode* line;
};

JobWithLine addJobWithLine(JobTree& tree, const std::string& name) {
    JobWithLine j;
    j.job = addJob(tree, name);
    j.detail = addChild(tree, j.job, NodeKind::ClipBranch, "Clip", true);
    j.line = addChild(tree, j.detail, NodeKind::Line, "StartTime = 00:00:01", false);
    // Expansion is set on the tree, not on the view, so the adapter has to carry it over. Both
    // levels must be open, or the line has no rectangle in the view and click() fails on it.
    tree.set_expanded(j.job, true);
    tree.set_expanded(j.detail, true);
    return j;
}

// The media layer stays loaded for the whole run; a prober is made per test.
std::unique_ptr<media::Prober> makeProber() {
    // Static, so the library outlives the probers, which are locals of the tests. The first
    // successful call loads it and later ones skip that. On failure the reason is logged and null
    // comes back, which callers must check before they dereference it.
    static MediaLibrary library;
    if (!library.loaded() && !library.load((test::program_dir() / "LibAV").string())) {
        qWarning("%s", library.error().c_str());
        return nullptr;
    }
    return library.api().create_prober();
}

// QIcon has no comparison of its own, so icons are rendered to images and compared by pixels. The
// size is the same for all, since images of different sizes would differ anyway.
QImage pictureOf(const QVariant& decoration) {
    return decoration.value<QIcon>().pixmap(16, 16).toImage();
}

} // namespace

class JobTreeAdapterTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void columnsHeadersAndWidths();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it: the first
    // fills a table, the second runs once per row, with init() and cleanup() around each run.
    void allColumnsFitAtTheFirstSize_data();
    void allColumnsFitAtTheFirstSize();
    void fileNameTakesTheRoomAndTheUsersWidthsStay();
    void modelStaysConsistentThroughChanges();
    void checkBoxes_data();
    void checkBoxes();
    void detailChecksReachTheRules();
    void theNameColumnShowsWholeInItsToolTip();
    void picturesByLevelAndName();
    void programSelectionShowsInTheView();
    void clicksSelectInTheTree();
    void aDetailLineNeverTakesTheSelection();
    void expandedNodesFollowBothWays();
    void removingSelectedJobsKeepsTheViewInStep();

private:
    void showView();
    void click(const JobNode* node, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton);

    std::unique_ptr<JobTree> tree_;
    std::unique_ptr<JobTreeAdapter> adapter_;
    std::unique_ptr<QTreeView> view_;
};

void JobTreeAdapterTest::init() {
    // QSignalSpy keeps signal arguments as QVariant, so the pointer type must be known to the
    // meta-type system before a test reads a node back with value<JobNode*>().
    qRegisterMetaType<movara::JobNode*>();
    tree_ = std::make_unique<JobTree>();
    adapter_ = std::make_unique<JobTreeAdapter>(*tree_);
    view_ = std::make_unique<QTreeView>();
    view_->resize(640, 400);
}

void JobTreeAdapterTest::cleanup() {
    // The reverse of the order in init(): the view uses the adapter as its model and the adapter
    // works on the tree, so each goes before what it depends on.
    view_.reset();
    adapter_.reset();
    tree_.reset();
}

void JobTreeAdapterTest::showView() {
    // Called by the tests after any resize() that should count as the first size. Waiting for
    // exposure matters because column widths and visualRect() are read straight afterwards and
    // need a view that has been laid out.
    adapter_->attach(view_.get());
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void JobTreeAdapterTest::click(const JobNode* node, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButton button) {
    // Column 2 is clicked because column 0 also holds the expand arrow and the check box, which
    // would take the click for themselves. A node under a collapsed parent has no rectangle, so
    // expand its ancestors first.
    const QRect rect = view_->visualRect(adapter_->indexOf(node, 2));
    QVERIFY(rect.isValid());
    QTest::mouseClick(view_->viewport(), button, modifiers, rect.center());
}

void JobTreeAdapterTest::columnsHeadersAndWidths() {
    addJob(*tree_, "clip.mp4");
    showView();
    const char* headers[] = {"File Name", "Duration",       "Size",
                             "Profile",   "Estimated Size", "States"};
    const char* texts[] = {"clip.mp4", "00:00:02", "1.00 KB", "MP4 Video", "0.20 MB", "Ready"};
    QCOMPARE(adapter_->columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(adapter_->headerData(c, Qt::Horizontal).toString(), QString(headers[c]));
        QCOMPARE(adapter_->index(0, c).data().toString(), QString(texts[c]));
        const Qt::Alignment expected = c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        QCOMPARE(adapter_->index(0, c).data(Qt::TextAlignmentRole).toInt(), int(expected));
        QCOMPARE(adapter_->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(expected));
    }
    // -1 stands for a column without a fixed width. Only columns 1, 2 and 4 are compared in the
    // live header: 3 and 5 have no number to compare with, and column 0 starts from 180 but is
    // then fitted to the view.
    const int widths[] = {180, 60, 60, -1, 86, -1};
    for (int c : {1, 2, 4}) {
        QCOMPARE(view_->header()->sectionSize(c), widths[c]);
    }
    QCOMPARE(JobTreeAdapter::columnWidth(0), 180);
    QCOMPARE(JobTreeAdapter::columnWidth(3), -1);
    QCOMPARE(JobTreeAdapter::columnWidth(5), -1);
    QVERIFY(view_->header()->sectionsMovable());
    // Interactive rather than Stretch, because a stretched section cannot be dragged by the user.
    // The adapter therefore has to do the fitting of File Name itself.
    QCOMPARE(view_->header()->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(view_->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(view_->rootIsDecorated());
}

// File Name takes what the other five columns leave, so that all six fit at the first
// size, even once a long list brings a vertical scroll bar; the user can still widen it.
void JobTreeAdapterTest::allColumnsFitAtTheFirstSize_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("main window's list") << 518;
    QTest::newRow("wide") << 900;
    // The fixed columns alone take 60 + 60 + 86 = 206 of the 300 pixels, which leaves 94 for File
    // Name, Profile, States and the scroll bar. This row is meant for the branch where File Name
    // stops at its minimum width.
    QTest::newRow("too narrow for all") << 300;
}

void JobTreeAdapterTest::allColumnsFitAtTheFirstSize() {
    QFETCH(int, width);
    // Sixty rows do not fit into a height of 368, so the vertical scroll bar is there when the
    // columns are first fitted.
    for (int i = 0; i < 60; ++i) {
        addJob(*tree_, "clip" + std::to_string(i) + ".mp4");
    }
    view_->resize(width, 368);
    showView();
    QHeaderView* header = view_->header();
    QVERIFY(view_->verticalScrollBar()->isVisible());
    int others = 0;
    for (int c = 1; c < 6; ++c) {
        others += header->sectionSize(c);
    }
    // The viewport's width already excludes the vertical scroll bar, so this is the room File Name
    // can really use. Measured against the view's own width, the columns would seem to have more
    // space than they do.
    const int left = view_->viewport()->width() - others;
    if (left >= JobTreeAdapter::kMinFileNameWidth) {
        QVERIFY(header->length() <= view_->viewport()->width());
        QCOMPARE(view_->horizontalScrollBar()->maximum(), 0);
        QVERIFY(header->sectionSize(0) >= left - 2); // nothing wasted either
    } else {
        QCOMPARE(header->sectionSize(0), JobTreeAdapter::kMinFileNameWidth);
    }
    // Fitted once: the user's width stays when the view changes size.
    header->resizeSection(0, 400);
    view_->resize(width + 50, 368);
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(0), 400);
    QVERIFY(header->sectionsMovable());
}

// A larger window gives the list more room: File Name takes it and gives it back, the
// other columns keep their widths, also those the user set. Once the user sizes File
// Name, that width stays too.
void JobTreeAdapterTest::fileNameTakesTheRoomAndTheUsersWidthsStay() {
    addJob(*tree_, "clip.mp4");
    view_->resize(518, 368);
    showView();
    QHeaderView* header = view_->header();
    // Sections are read by logical index, so the list keeps the model's column order even if the
    // user moves a section.
    auto widths = [header] {
        QList<int> sizes;
        for (int c = 0; c < 6; ++c) {
            sizes << header->sectionSize(c);
        }
        return sizes;
    };
    // Both halves are needed: equal widths show that no room is left over or missing, and a scroll
    // maximum of 0 shows that nothing is cut off at the side.
    auto fillsTheView = [&] {
        return header->length() == view_->viewport()->width() &&
               view_->horizontalScrollBar()->maximum() == 0;
    };
    const QList<int> designed = widths();
    QVERIFY(fillsTheView());
    // Profile and States have no fixed width, so their entries are compared with themselves. What
    // is really checked here is 60, 60 and 86.
    QCOMPARE(designed.mid(1), (QList<int>{60, 60, designed[3], 86, designed[5]}));

    // Wider and back: File Name alone takes and returns the room.
    for (int width : {900, 1400, 700, 518}) {
        view_->resize(width, 368);
        QCoreApplication::processEvents();
        QVERIFY2(fillsTheView(), qPrintable(QString::number(width)));
        // The whole difference goes to column 0: at 900 it is 900 - 518 = 382 pixels wider than at
        // the start, and at 518 it is back at its first width. The sizes go up and down so that
        // both directions are covered.
        QCOMPARE(header->sectionSize(0), designed[0] + width - 518);
        QCOMPARE(widths().mid(1), designed.mid(1));
    }

    // A vertical scroll bar takes its room from File Name as well.
    for (int i = 0; i < 60; ++i) {
        addJob(*tree_, "more" + std::to_string(i) + ".mp4");
    }
    // The view lays out added rows later, from the event loop, so the scroll bar and the new fit
    // are waited for instead of read at once.
    QTRY_VERIFY(view_->verticalScrollBar()->isVisible());
    QTRY_VERIFY(fillsTheView());
    QVERIFY(header->sectionSize(0) < designed[0]);

    // The user widens Profile: it keeps that width through resizes, File Name fills.
    view_->resize(900, 368);
    QCoreApplication::processEvents();
    const int wide = header->sectionSize(0);
    // Resizing a section by code stands in for the user's drag. The fit has to follow at once,
    // with no events processed in between: 70 pixels more for Profile are 70 fewer for File Name.
    header->resizeSection(3, designed[3] + 70);
    QVERIFY(fillsTheView());
    QCOMPARE(header->sectionSize(0), wide - 70);
    for (int width : {1000, 518}) {
        view_->resize(width, 368);
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(3), designed[3] + 70);
        // Either the columns fill the view, or File Name has reached its minimum and the row is
        // wider than the view. The wider Profile and the scroll bar use up the room at 518.
        QVERIFY(fillsTheView() || header->sectionSize(0) == JobTreeAdapter::kMinFileNameWidth);
    }
    QCOMPARE(header->sectionSize(0), JobTreeAdapter::kMinFileNameWidth); // none left at 518

    // The user sizes File Name: every width stays, the room sits at the right.
    view_->resize(900, 368);
    QCoreApplication::processEvents();
    header->resizeSection(0, 150);
    // From here File Name counts as sized by the user, so all six widths are compared, at wider
    // and narrower sizes alike. The last size is 900 again, where 150 for File Name leaves free
    // space at the right.
    const QList<int> chosen = widths();
    for (int width : {1300, 600, 900}) {
        view_->resize(width, 368);
        QCoreApplication::processEvents();
        QCOMPARE(widths(), chosen);
    }
    QVERIFY(header->length() < view_->viewport()->width());
}

void JobTreeAdapterTest::modelStaysConsistentThroughChanges() {
    // The tester listens to the model's signals and checks its structure on every change,
    // reporting breaches as test failures. It is made before the view is attached and before any
    // row exists, so that every insertion and removal below passes through it.
    QAbstractItemModelTester tester(adapter_.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    showView();
    std::vector<JobNode*> jobs;
    for (int i = 0; i < 40; ++i) {
        jobs.push_back(addJob(*tree_, "job" + std::to_string(i)));
        // Adds a nested job after every third plain one, for i = 0, 3, ..., 39. That is 14 more,
        // so the tree starts with 54 top-level nodes, and removals also meet nodes with children.
        if (i % 3 == 0) {
            addJobWithLine(*tree_, "lined" + std::to_string(i));
        }
    }
    QCOMPARE(adapter_->rowCount(), tree_->root_count());
    // One node, a few neighbours (ranges), then many scattered ones (a reset).
    tree_->remove(jobs[5]);
    for (int i : {10, 11, 12, 20}) {
        tree_->select(jobs[static_cast<std::size_t>(i)]);
    }
    tree_->remove_selected();
    // Of the 54 top-level nodes 49 are left, one having been removed alone and four together.
    // Every second row, 0 to 48, is 25 separate rows with no two adjacent, so they cannot be
    // joined into ranges.
    for (int r = 0; r < tree_->root_count(); r += 2) {
        tree_->select(tree_->root(r));
    }
    tree_->remove_selected();
    QCOMPARE(adapter_->rowCount(), tree_->root_count());
    for (int r = 0; r < tree_->root_count(); ++r) {
        const QModelIndex index = adapter_->index(r, 0);
        QCOMPARE(adapter_->nodeOf(index), tree_->root(r));
        QCOMPARE(adapter_->rowCount(index), tree_->root(r)->child_count());
        QCOMPARE(index.data().toString(),
                 QString::fromStdString(tree_->root(r)->record.DisplayName));
    }
    QSignalSpy changed(adapter_.get(), &QAbstractItemModel::dataChanged);
    // Writing to the record is a plain assignment and tells nobody. The view learns of it through
    // changed(), and the two together must give exactly one dataChanged.
    tree_->root(0)->record.State = JobState::Done;
    tree_->changed(tree_->root(0));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(adapter_->index(0, 5).data().toString(), QString("Done"));
    // A repaint of the whole tree is a single further signal, however many nodes there are, so the
    // count goes from 1 to 2.
    tree_->repaint();
    QCOMPARE(changed.count(), 2);
    tree_->clear();
    QCOMPARE(adapter_->rowCount(), 0);
}

void JobTreeAdapterTest::checkBoxes_data() {
    // The enum travels as an int because test data columns need a type known to the meta-type
    // system; checkBoxes() turns it back into a NodeKind.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checkable");
    QTest::newRow("job") << int(NodeKind::Job) << "clip.mp4" << true;
    QTest::newRow("effect node") << int(NodeKind::EffectBranch) << "Effect" << true;
    QTest::newRow("merge member") << int(NodeKind::Member) << "part.mp4" << false;
    QTest::newRow("detail line") << int(NodeKind::Line) << "Brightness = 3" << false;
}

void JobTreeAdapterTest::checkBoxes() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, checkable);
    const auto k = NodeKind(kind);
    const std::string text = name.toStdString();
    // Each kind is placed where it belongs in the tree: a member under a merge job, a line two
    // levels down under an effect node, an effect node directly under the job.
    JobNode* job =
        addJob(*tree_, "job.mp4", true, k == NodeKind::Member ? NodeKind::MergeJob : NodeKind::Job);
    JobNode* node = job;
    if (k == NodeKind::Line) {
        node = addChild(*tree_, addChild(*tree_, job, NodeKind::EffectBranch, "Effect", true), k,
                        text, checkable);
    } else if (k != NodeKind::Job) {
        node = addChild(*tree_, job, k, text, checkable);
    }
    const QModelIndex index = adapter_->indexOf(node);
    QCOMPARE(bool(adapter_->flags(index) & Qt::ItemIsUserCheckable), checkable);
    QVERIFY(!(adapter_->flags(adapter_->indexOf(node, 1)) & Qt::ItemIsUserCheckable));
    QSignalSpy checked(adapter_.get(), &JobTreeAdapter::nodeChecked);
    QSignalSpy changed(adapter_.get(), &QAbstractItemModel::dataChanged);
    // For a node without a box, setData() must refuse: it returns false and nodeChecked stays
    // silent. For the others, one call gives one nodeChecked and one dataChanged, counted before
    // the box is checked again.
    const bool accepted = adapter_->setData(index, Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(accepted, checkable);
    QCOMPARE(checked.count(), checkable ? 1 : 0);
    if (checkable) {
        QCOMPARE(node->check_state(), CheckState::Unchecked);
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(checked.at(0).at(0).value<JobNode*>(), node);
        QCOMPARE(changed.count(), 1);
        QVERIFY(adapter_->setData(index, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(node->checked());
    } else {
        // An invalid value for this role is what makes a view draw no box at all; Unchecked would
        // show an empty one.
        QVERIFY(!index.data(Qt::CheckStateRole).isValid());
    }
}

void JobTreeAdapterTest::detailChecksReachTheRules() {
    auto prober = makeProber();
    QVERIFY(prober != nullptr);
    AppState state;
    JobSettings settings(state.profiles, state.jobs, *tree_);
    test::IdlePreview preview;
    JobListView host;
    SelectionRules rules(state.jobs, *tree_, settings, *prober, preview, host);
    // The adapter only announces the check; this connection hands it to the rules, which update
    // the job's record. The rules are captured by reference, so boxes may be changed only while
    // they are in scope.
    connect(adapter_.get(), &JobTreeAdapter::nodeChecked, this,
            [&rules](JobNode* node) { rules.Tree1Checked(node); });

    JobNode* job = addJob(*tree_, "clip.mp4");
    JobNode* crop = addChild(*tree_, job, NodeKind::CropBranch, "Crop", true);
    // Set to match the checked Crop box, so that unchecking has something to clear.
    job->record.HasCrop = true;
    showView();
    view_->expand(adapter_->indexOf(job));
    // A click on the check box, as the user does it.
    QStyleOptionViewItem option;
    // Rebuilds enough of the view's item option for the style to say where it draws the box.
    // Without HasCheckIndicator the style reserves no place for one, and the click would miss. The
    // rectangle is in viewport coordinates, hence the click on the viewport.
    option.initFrom(view_.get());
    option.rect = view_->visualRect(adapter_->indexOf(crop));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        view_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view_.get());
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(crop->check_state(), CheckState::Unchecked);
    QVERIFY(!job->record.HasCrop);
    adapter_->setData(adapter_->indexOf(crop), Qt::Checked, Qt::CheckStateRole);
    QVERIFY(job->record.HasCrop);
}

// The name column is the one that gives up room: what it cuts, its tool tip shows.
void JobTreeAdapterTest::theNameColumnShowsWholeInItsToolTip() {
    JobNode* job = addJob(*tree_, "a holiday film with a long name.mp4");
    JobNode* crop = addChild(*tree_, job, NodeKind::CropBranch, "Crop", true);
    JobNode* line = addChild(*tree_, crop, NodeKind::Line, "Cropped area size = 1280 X 720", false);
    for (const JobNode* node : {job, line}) {
        QCOMPARE(adapter_->indexOf(node, 0).data(Qt::ToolTipRole).toString(),
                 QString::fromStdString(node->record.DisplayName));
    }
    for (int c = 1; c < 6; ++c) {
        QVERIFY(!adapter_->indexOf(job, c).data(Qt::ToolTipRole).isValid());
    }
}

void JobTreeAdapterTest::picturesByLevelAndName() {
    JobNode* job = addJob(*tree_, "clip.mp4");
    JobNode* merge = addJob(*tree_, "together", true, NodeKind::MergeJob);
    merge->record.IsMerge = true;
    JobNode* member = addChild(*tree_, merge, NodeKind::Member, "a.mp4", false);
    member->record.SourceFile = "/v/a.mp4";
    JobNode* effect = addChild(*tree_, job, NodeKind::EffectBranch, "Effect", true);
    JobNode* clip = addChild(*tree_, job, NodeKind::ClipBranch, "Clip", true);
    JobNode* crop = addChild(*tree_, job, NodeKind::CropBranch, "Crop", true);
    JobNode* line = addChild(*tree_, effect, NodeKind::Line, "Brightness = 3", false);
    // The position in this list is the number in a failure message: "1 and 2" means that the merge
    // job and its member look the same. Seven pictures give 21 pairs, and each pair is compared.
    const std::vector<JobNode*> nodes = {job, merge, member, effect, clip, crop, line};
    std::vector<QImage> pictures;
    for (const JobNode* n : nodes) {
        const QVariant decoration = adapter_->indexOf(n, 0).data(Qt::DecorationRole);
        QVERIFY(decoration.canConvert<QIcon>());
        QVERIFY(!decoration.value<QIcon>().isNull());
        pictures.push_back(pictureOf(decoration));
        for (int c = 1; c < 6; ++c) {
            QVERIFY(!adapter_->indexOf(n, c).data(Qt::DecorationRole).isValid());
        }
    }
    // Seven kinds of node, seven different pictures.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            QVERIFY2(pictures[i] != pictures[j], qPrintable(QString("%1 and %2").arg(i).arg(j)));
        }
    }
    // A second job shares the first one's picture.
    JobNode* other = addJob(*tree_, "other.mp4");
    QCOMPARE(pictureOf(adapter_->indexOf(other).data(Qt::DecorationRole)), pictures[0]);
}

void JobTreeAdapterTest::programSelectionShowsInTheView() {
    std::vector<JobNode*> jobs;
    for (int i = 0; i < 1000; ++i) {
        jobs.push_back(addJob(*tree_, "job" + std::to_string(i)));
    }
    tree_->select(jobs[3]);
    showView(); // a selection made before attaching is shown too
    QItemSelectionModel* selection = view_->selectionModel();
    QVERIFY(selection->isRowSelected(3, {}));
    // Created after attaching, so it counts only what follows. Changes made by the program must
    // reach the view without coming back as the user's, or each one would set off the handling
    // meant for clicks.
    QSignalSpy user(adapter_.get(), &JobTreeAdapter::userSelectionChanged);
    tree_->select(jobs[7]);
    tree_->deselect(jobs[3]);
    QVERIFY(selection->isRowSelected(7, {}));
    QVERIFY(!selection->isRowSelected(3, {}));
    tree_->select_all();
    QCOMPARE(selection->selectedRows().size(), 1000);
    tree_->clear_selection();
    QVERIFY(!selection->hasSelection());
    QCOMPARE(user.count(), 0); // none of this is the user's
    // The current node is separate from the selection: it moves here although the selection has
    // just been cleared.
    QVERIFY(tree_->set_focus(jobs[9]));
    QCOMPARE(adapter_->nodeOf(selection->currentIndex()), jobs[9]);
}

void JobTreeAdapterTest::clicksSelectInTheTree() {
    JobNode* a = addJob(*tree_, "a.mp4");
    JobNode* b = addJob(*tree_, "b.mp4");
    JobNode* c = addJob(*tree_, "c.mp4");
    showView();
    QSignalSpy user(adapter_.get(), &JobTreeAdapter::userSelectionChanged);

    click(b);
    QCOMPARE(tree_->selected_count(), 1);
    QVERIFY(b->selected());
    QCOMPARE(tree_->focused(), b);
    // The click changes both the selection and the current node, but is reported once.
    QCOMPARE(user.count(), 1);
    QCOMPARE(user.last().at(0).value<JobNode*>(), b);

    click(c, Qt::ControlModifier);
    QCOMPARE(tree_->selected_count(), 2);
    QCOMPARE(user.last().at(0).value<JobNode*>(), c); // several: the current one

    click(a, Qt::ShiftModifier); // from the last click up to a
    QVERIFY(a->selected() && b->selected() && c->selected());
    // Ctrl on a selected row takes it out again, which leaves a and b selected for the right
    // clicks below.
    click(c, Qt::ControlModifier);
    QVERIFY(!c->selected());

    // A right click on a selected node keeps the selection for the pop-up menu; on
    // another node it selects that one.
    click(b, {}, Qt::RightButton);
    QVERIFY(a->selected() && b->selected());
    click(c, {}, Qt::RightButton);
    QVERIFY(c->selected());
    QCOMPARE(tree_->selected_count(), 1);
    QCOMPARE(user.last().at(0).value<JobNode*>(), c);
}

void JobTreeAdapterTest::aDetailLineNeverTakesTheSelection() {
    const JobWithLine first = addJobWithLine(*tree_, "a.mp4");
    const JobWithLine second = addJobWithLine(*tree_, "b.mp4");
    showView();
    QVERIFY(view_->isExpanded(adapter_->indexOf(first.detail)));

    click(first.detail);
    // Made after the click on the detail node, whose own report must not count: the click on the
    // line has to cause none.
    QSignalSpy user(adapter_.get(), &JobTreeAdapter::userSelectionChanged);
    click(first.line);
    QVERIFY(first.detail->selected());
    QVERIFY(!first.line->selected());
    QCOMPARE(tree_->focused(), first.detail);
    QCOMPARE(adapter_->nodeOf(view_->currentIndex()), first.detail);
    QVERIFY(view_->selectionModel()->isSelected(adapter_->indexOf(first.detail)));
    QCOMPARE(user.count(), 0);

    // The keyboard cannot move onto it either.
    view_->setFocus();
    // The row below first.detail is its own line, so Down has nowhere allowed to go and the
    // current node stays, rather than jumping on to the next job.
    QTest::keyClick(view_.get(), Qt::Key_Down);
    QCOMPARE(tree_->focused(), first.detail);
    QVERIFY(!first.line->selected());

    // Shift-selecting across detail lines leaves them out.
    click(second.detail, Qt::ShiftModifier);
    QVERIFY(second.job->selected());
    QVERIFY(!first.line->selected());
    QVERIFY(!second.line->selected());
}

void JobTreeAdapterTest::expandedNodesFollowBothWays() {
    std::vector<JobWithLine> jobs;
    for (int i = 0; i < 30; ++i) {
        jobs.push_back(addJobWithLine(*tree_, "j" + std::to_string(i)));
    }
    showView();
    QVERIFY(view_->isExpanded(adapter_->indexOf(jobs[4].job)));
    // First the view's direction, where collapsing must clear the node's flag, then the tree's,
    // where setting the flag must open the row again.
    view_->collapse(adapter_->indexOf(jobs[4].job));
    QVERIFY(!jobs[4].job->expanded());
    tree_->set_expanded(jobs[4].job, true);
    QVERIFY(view_->isExpanded(adapter_->indexOf(jobs[4].job)));
    tree_->set_expanded(jobs[6].job, false);

    // A scattered removal reaches the view as a reset; what was open stays open.
    for (int i = 0; i < 30; i += 2) {
        // Selects the 15 jobs with even numbers, so every removed row has a surviving neighbour. A
        // reset makes a view forget which rows were open, so the adapter has to restore them from
        // the nodes' flags.
        tree_->select(jobs[static_cast<std::size_t>(i)].job);
    }
    tree_->remove_selected();
    QCOMPARE(tree_->root_count(), 15);
    for (int r = 0; r < tree_->root_count(); ++r) {
        const JobNode* job = tree_->root(r);
        QCOMPARE(view_->isExpanded(adapter_->indexOf(job)), job->expanded());
        QVERIFY(view_->isExpanded(adapter_->indexOf(job->child(0))));
    }
    // Jobs 1, 3 and 5 are what is left in front of job 7, so it is now at row 3.
    QCOMPARE(jobs[7].job->row(), 3);
}

void JobTreeAdapterTest::removingSelectedJobsKeepsTheViewInStep() {
    auto prober = makeProber();
    QVERIFY(prober != nullptr);
    AppState state;
    JobSettings settings(state.profiles, state.jobs, *tree_);
    test::IdlePreview preview;
    JobListView host;
    SelectionRules rules(state.jobs, *tree_, settings, *prober, preview, host);

    JobNode* a = addJob(*tree_, "a.mp4");
    JobNode* b = addJob(*tree_, "b.mp4");
    JobNode* c = addJob(*tree_, "c.mp4");
    addJob(*tree_, "d.mp4");
    showView();
    // The selection is made in the view, while Remove() is given only the tree: it works on b and
    // c because the clicks have been carried over.
    click(b);
    click(c, Qt::ControlModifier);
    rules.Remove();
    QCOMPARE(adapter_->rowCount(), 2);
    QCOMPARE(adapter_->index(0, 0).data().toString(), QString("a.mp4"));
    QCOMPARE(adapter_->index(1, 0).data().toString(), QString("d.mp4"));
    // The last job is selected afterwards, in the tree and in the view.
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    // With a and d left, row 1 is d. The view has to show the selection the rules made, with
    // exactly one row.
    QCOMPARE(adapter_->nodeOf(rows.first()), tree_->root(1));
    QVERIFY(!a->selected());
    // A click after the removal must still find the right node and replace the selection of d,
    // which shows that view and tree agree on the rows.
    click(a);
    QVERIFY(a->selected());
    QCOMPARE(tree_->selected_count(), 1);
}

// Provides the QApplication that widgets need and runs the slots. The .moc file has to be included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(JobTreeAdapterTest)
#include "job_tree_adapter_test.moc"
