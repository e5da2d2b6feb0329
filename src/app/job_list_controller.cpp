/*
 * Wires the window's job list widgets to the objects that hold its rules: JobAdder turns paths
 * into jobs, SelectionRules handles selecting, checking and removing, and both call back through
 * the private JobListView interface. Clicks, dialogs and drops become path lists for the adder,
 * which probes them off the GUI thread and posts its results back to this one. Command enabling is
 * worked out in one place, updateEnabling, which stands back while a batch is being added or while
 * heldOff answers true. The constructor must build the adder, rules, adapter and pop-up menu
 * before it connects commands and first applies the enabling.
 */
#include "app/job_list_controller.h"

#include "base/app_state.h"
#include "base/settings.h"
#include "editing/merge_job.h"
#include "jobs/add_files.h"
#include "jobs/available_commands.h"
#include "jobs/info_dialog.h"
#include "jobs/job_tree.h"
#include "jobs/job_tree_adapter.h"
#include "jobs/selection_rules.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "profiles/combo_binding.h"
#include "profiles/job_settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace movara {

namespace {

// The local files a drag carries, in its order; addresses of other kinds are left out.
std::vector<std::string> localPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            // cleanPath drops a trailing slash and doubled separators, so a folder dropped as
            // "/v/clips/" goes on as "/v/clips".
            paths.push_back(QDir::cleanPath(url.toLocalFile()).toStdString());
        }
    }
    return paths;
}

} // namespace

// Members are initialised in the header's order, not this list's: tree_ must be declared before
// settings_, which is built on *tree_.
JobListController::JobListController(JobListState& jobs, ProfileState& profiles,
                                     MediaLibrary& media, PreviewPort& preview, TForm_info& info,
                                     const JobListWidgets& widgets, QObject* parent)
    : QObject(parent), jobs_(jobs), w_(widgets), prober_(media.api().create_prober()),
      tree_(std::make_unique<JobTree>()),
      settings_(std::make_unique<JobSettings>(profiles, jobs, *tree_)), preview_(preview),
      info_(info) {
    // JobListView is a private base, so the conversion is allowed only inside this class;
    // make_unique could not do it from a plain *this.
    JobListView& host = *this;
    adder_ = std::make_unique<JobAdder>(jobs, profiles, *tree_, *settings_, *prober_, host);
    rules_ = std::make_unique<SelectionRules>(jobs, *tree_, *settings_, *prober_, preview_, host);
    // rules_ already exists here, but the callback reads it through this when called, and it hands
    // on what the adder has probed along with the node.
    adder_->selection_changed = [this](JobNode* node, const ProbedFile* probed) {
        rules_->Tree1Change(node, probed);
    };
    // Files are probed off the GUI thread; their jobs are added here, in order.
    adder_->make_prober = [&media] { return media.api().create_prober(); };
    // The queued call runs on this object's thread from its event loop. With the controller as
    // context, calls still waiting when it is destroyed are dropped instead of touching dead
    // members.
    adder_->post = [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    // heldOff is looked up at each call, so the main window may set it after construction; while
    // it is unset, no run counts as under way.
    adder_->run_under_way = [this] { return heldOff && heldOff(); };

    adapter_ = std::make_unique<JobTreeAdapter>(*tree_);
    adapter_->attach(w_.Tree1);
    connect(adapter_.get(), &JobTreeAdapter::userSelectionChanged, this,
            [this](JobNode* node) { rules_->Tree1Change(node); });
    connect(adapter_.get(), &JobTreeAdapter::nodeChecked, this,
            [this](JobNode* node) { rules_->Tree1Checked(node); });

    bindComboBox(w_.Video_size, settings_->Video_size);
    bindComboBox(w_.video_quality, settings_->video_quality);
    bindComboBox(w_.audio_quality, settings_->audio_quality);

    // The pop-up's check commands are copied into w_.commands so that the general enabling reaches
    // them too. This has to come before connectCommands, which uses popup_, and before the first
    // updateEnabling.
    popup_ = createTreePopupMenu(w_.window);
    w_.commands.CheckAll2 = popup_.CheckAll2;
    w_.commands.UncheckAll2 = popup_.UncheckAll2;
    w_.Tree1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w_.Tree1, &QWidget::customContextMenuRequested, this,
            &JobListController::Tree1ContextPopup);
    connectCommands();
    set_add_commands_enabled(true);
    updateEnabling();

    // The start panel covers the empty list: both take files and folders dropped on
    // them. The viewport is where a tree view receives its drags.
    for (QWidget* target : {w_.Tree1->viewport(), w_.MAIN_LOGO}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the complete types.
JobListController::~JobListController() = default;

void JobListController::connectCommands() {
    for (QAbstractButton* add : {w_.KivButton_add, w_.KivButton_ADD1}) {
        connect(add, &QAbstractButton::clicked, this, &JobListController::AddFilesClick);
    }
    connect(w_.Tree1, &QAbstractItemView::clicked, this, [this] { rules_->Tree1Click(); });
    // The slot is a template parameter so that both member functions and lambdas fit; this is the
    // context, so the connections end with the controller.
    const auto onTrigger = [this](QAction* action, auto slot) {
        connect(action, &QAction::triggered, this, slot);
    };
    // The remove control is not necessarily a button by its declared type. If the cast gives null,
    // there is no click to connect and the control is only enabled and disabled.
    if (auto* remove = qobject_cast<QAbstractButton*>(w_.commands.KivButton_remove)) {
        connect(remove, &QAbstractButton::clicked, this, [this] { rules_->Remove(); });
    }
    onTrigger(w_.N1231, &JobListController::AddFilesClick);
    onTrigger(w_.N34531, &JobListController::AddFolderClick);
    onTrigger(w_.commands.Information1, &JobListController::InformationClick);
    onTrigger(w_.commands.Remove2, [this] { rules_->Remove2Click(); });
    onTrigger(w_.commands.Clear1, [this] { rules_->Clear(); });
    onTrigger(w_.commands.SelectAll1, [this] { rules_->SelectAll(); });
    onTrigger(w_.commands.CheckAll1, [this] { rules_->CheckAll(); });
    onTrigger(w_.commands.UncheckAll1, [this] { rules_->UncheckAll(); });
    onTrigger(popup_.Remove1, [this] { rules_->Remove(); });
    onTrigger(popup_.Clear2, [this] { rules_->Clear(); });
    onTrigger(popup_.CheckAll2, [this] { rules_->CheckAll(); });
    onTrigger(popup_.UncheckAll2, [this] { rules_->UncheckAll(); });
    onTrigger(popup_.INFO1, &JobListController::InformationClick);
}

void JobListController::AddFilesClick() {
    QStringList filters;
    for (const auto& filter : open_dialog_filters()) {
        filters << QString::fromStdString(filter_line(filter));
    }
    QFileDialog* dialog = w_.OpenDialog1();
    dialog->setNameFilters(filters);
    // kInitialOpenFilter is an index into open_dialog_filters() and must stay within it when
    // filters are added or removed. The choice is made anew on each opening, so the last filter
    // used does not carry over.
    dialog->selectNameFilter(filters.at(kInitialOpenFilter));
    if (dialogPaths != nullptr) {
        dialog->setDirectory(QString::fromStdString(dialog_start_folder(Settings(*dialogPaths))));
    }
    if (dialog->exec() != QDialog::Accepted) {
        return;
    }
    std::vector<std::string> paths;
    for (const QString& file : dialog->selectedFiles()) {
        paths.push_back(file.toStdString());
    }
    if (dialogPaths != nullptr && !paths.empty()) {
        Settings settings(*dialogPaths);
        // The folder of the first chosen file is remembered: after picking "/v/a.avi" and
        // "/v/b.avi", the next dialog starts in "/v". A cancelled dialog has returned above and
        // changes nothing.
        remember_dialog_folder(
            settings,
            QFileInfo(QString::fromStdString(paths.front())).absolutePath().toStdString());
    }
    startAddFiles(paths);
}

void JobListController::AddFolderClick() {
    const QString start = dialogPaths != nullptr
                              ? QString::fromStdString(dialog_start_folder(Settings(*dialogPaths)))
                              : QString();
    // An empty string means the dialog was cancelled. Unlike Add Files, the chosen folder itself
    // is remembered, not its parent.
    const QString folder = QFileDialog::getExistingDirectory(
        w_.window, QString::fromLatin1(kFolderBrowserTitle), start);
    if (!folder.isEmpty()) {
        if (dialogPaths != nullptr) {
            Settings settings(*dialogPaths);
            remember_dialog_folder(settings, folder.toStdString());
        }
        startAddFolder(folder.toStdString());
    }
}

// If the adder is busy after the call, updateEnabling changes nothing and the end of the batch
// brings the commands back; if no batch has started, the enabling is refreshed here.
void JobListController::startAddFiles(const std::vector<std::string>& paths) {
    adder_->AddFiles(paths);
    updateEnabling();
}

void JobListController::openFiles(const std::vector<std::string>& paths) {
    adder_->Open(paths);
    updateEnabling();
}

void JobListController::dropFiles(const std::vector<std::string>& paths) {
    // Asked again here because this is a public entry too; a drop that comes at the wrong time is
    // ignored without a message.
    if (takesDrops()) {
        adder_->AddDropped(paths);
        updateEnabling();
    }
}

// KivButton_ADD1 stands for all the add commands, since set_add_commands_enabled switches them
// together. A new add command should be switched there as well, or drops and menus would disagree.
bool JobListController::takesDrops() const {
    return !addingFiles() && (!heldOff || !heldOff()) && w_.KivButton_ADD1->isEnabled();
}

// Returning true ends the event here, so the tree view's own drag handling never sees drags over
// its viewport. Other events go on as usual.
bool JobListController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != w_.Tree1->viewport() && watched != w_.MAIN_LOGO) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (takesDrops() && !localPaths(drag->mimeData()).empty()) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> paths = localPaths(drop->mimeData());
        // The answer given during the drag may be out of date by now, for instance if a batch or a
        // run has started, so both conditions are tested again.
        if (paths.empty() || !takesDrops()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        dropFiles(paths);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void JobListController::startAddFolder(const std::string& folder) {
    adder_->AddFolder(folder);
    updateEnabling();
}

bool JobListController::addingFiles() const {
    return adder_->busy();
}

void JobListController::cancelAdding() {
    adder_->Cancel();
}

void JobListController::stopAdding() {
    adder_->CancelAll();
}

// While a batch is probed off the GUI thread the window stays live, but nothing may
// change the list or the profile under it: the profile bar, the list's commands and the
// tree's pop-up menu are off. A batch that lasts more than a second shows its progress
// with a Cancel.
void JobListController::batch_running(bool running) {
    if (running) {
        if (w_.profile_bar != nullptr) {
            w_.profile_bar->setEnabled(false);
        }
        applyEnabling(CommandEnabling{}, w_.commands);
        w_.Tree1->setContextMenuPolicy(Qt::NoContextMenu);
        progress_ = new QProgressDialog(w_.window);
        progress_->setObjectName(QStringLiteral("AddProgress"));
        progress_->setWindowTitle(QStringLiteral("Adding Files"));
        progress_->setAccessibleName(QStringLiteral("Adding files"));
        progress_->setCancelButtonText(QStringLiteral("Cancel"));
        // Without these two the dialog would reset and hide itself as soon as the value reached
        // the maximum. It has to stay until the adder reports the end of the batch.
        progress_->setAutoReset(false);
        progress_->setAutoClose(false);
        progress_->setMinimumDuration(1000);
        connect(progress_, &QProgressDialog::canceled, this, &JobListController::cancelAdding);
        return;
    }
    if (progress_ != nullptr) {
        // The dialog lives on until the event loop deletes it, so it is disconnected first: a late
        // cancel must not stop the next batch. Deleting it later also lets a call that came from
        // its own signal return.
        progress_->disconnect(this);
        progress_->deleteLater();
        progress_ = nullptr;
    }
    if (w_.profile_bar != nullptr) {
        w_.profile_bar->setEnabled(true);
    }
    w_.Tree1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Left to the event loop because updateEnabling does nothing while addingFiles() is still
    // true, which it may be during this call.
    QTimer::singleShot(0, this, &JobListController::updateEnabling);
}

void JobListController::batch_progress(std::size_t done, std::size_t total) {
    if (progress_ == nullptr) {
        return;
    }
    // The maximum goes first so that the new value lies within the range. With 3 and 12 the label
    // reads "Adding files: 3 of 12".
    progress_->setMaximum(static_cast<int>(total));
    progress_->setValue(static_cast<int>(done));
    progress_->setLabelText(QStringLiteral("Adding files: %1 of %2").arg(done).arg(total));
}

void JobListController::InformationClick() {
    // The information is about the file in the preview, not the tree's selection as such; with no
    // file there the command does nothing.
    if (!preview_.PreviewFile().empty()) {
        info_.showFor(preview_.PreviewFile(), *prober_);
    }
}

void JobListController::Tree1ContextPopup(const QPoint& pos) {
    // The position is in the viewport's coordinates, which is why the viewport also maps it to the
    // screen. The entries are enabled for the node under the pointer before the menu shows, and
    // popup() returns without waiting for a choice.
    const JobNode* node = adapter_->nodeOf(w_.Tree1->indexAt(pos));
    applyEnabling(available(rules_->TreePopup(node)), popup_);
    popup_.menu->popup(w_.Tree1->viewport()->mapToGlobal(pos));
}

void JobListController::updateEnabling() {
    // Cleared before the test, so that a pass skipped during a batch or a run does not keep later
    // paints from queueing another.
    enablingQueued_ = false;
    // A batch being added keeps the commands off until it ends.
    if ((!heldOff || !heldOff()) && !addingFiles()) {
        applyEnabling(available(rules_->AfterTreePaint()), w_.commands);
    }
}

void JobListController::treePainted() {
    // Several paints before the event loop comes round share one pass: the first queues it and the
    // others find the flag set.
    if (!enablingQueued_) {
        enablingQueued_ = true;
        QTimer::singleShot(0, this, &JobListController::updateEnabling);
    }
}

RestoredJobs JobListController::restoreJobs(const std::vector<SavedNode>& nodes,
                                            const std::function<bool(const std::string&)>& exists) {
    RestoredJobs restored = restore_job_list(*tree_, jobs_, nodes, exists);
    // A merge job that lost members takes its facts from the members left, as the
    // merge editor's rebuild gives them.
    for (JobNode* merge : restored.shortened_merges) {
        // The sums come before the repaint and the enabling below, so neither works from totals
        // that still count the lost members.
        SumMergeMembers(*merge);
        tree_->changed(merge);
    }
    // The start panel is hidden only when the list has jobs; if every file was left out and the
    // list was empty, the panel stays.
    if (tree_->root_count() > 0) {
        show_start_panel(false);
    }
    tree_->repaint();
    updateEnabling();
    return restored;
}

void JobListController::process_messages() {
    // Clicks, timers and queued calls run inside this call, so the caller must expect the list to
    // have changed when it returns.
    QCoreApplication::processEvents();
}

void JobListController::set_busy_cursor(bool busy) {
    // Qt keeps override cursors on a stack: each call with true needs one with false, or the wait
    // cursor stays.
    busy ? QApplication::setOverrideCursor(Qt::WaitCursor) : QApplication::restoreOverrideCursor();
}

void JobListController::show_start_panel(bool shown) {
    // The keyboard stays with the list: Add Files while it is empty, the list after.
    QWidget* focused = QApplication::focusWidget();
    // Read before the panel is shown or hidden, because hiding the focused widget makes Qt move
    // the focus elsewhere. Focus outside the list and the panel is left where it is.
    const bool hadFocus = focused != nullptr && (focused == w_.Tree1 || focused == w_.MAIN_LOGO ||
                                                 w_.MAIN_LOGO->isAncestorOf(focused));
    w_.MAIN_LOGO->setVisible(shown);
    if (hadFocus) {
        QWidget* next = shown ? static_cast<QWidget*>(w_.KivButton_add) : w_.Tree1;
        // A disabled widget cannot take the keyboard, for example the add button while adding is
        // off.
        if (next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
        }
    }
}

void JobListController::show_display_panel() {
    w_.Panel1->show();
}

void JobListController::set_add_commands_enabled(bool enabled) {
    w_.KivButton_add->setEnabled(enabled);
    w_.KivButton_ADD1->setEnabled(enabled);
    w_.N1231->setEnabled(enabled);
    w_.N34531->setEnabled(enabled);
}

void JobListController::set_total_time(const std::string& text) {
    w_.Label7->setText(QString::fromStdString(text));
}

void JobListController::set_position_time(const std::string& text) {
    w_.Label8->setText(QString::fromStdString(text));
}

void JobListController::focus_tree() {
    w_.Tree1->setFocus();
}

void JobListController::log(const std::string& line) {
    w_.mmoLog->appendPlainText(QString::fromStdString(line));
}

void JobListController::files_left_out(const std::string& message) {
    // Opened, not run: the batch has ended and nothing waits for the answer, and a
    // drop of several batches may stack one message for each.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Movara"),
                                QString::fromStdString(message), QMessageBox::Ok, w_.window);
    box->setObjectName(QStringLiteral("FilesLeftOut"));
    // The box outlives this function, so closing it is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace movara
