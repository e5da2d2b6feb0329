// The main window's job list: the tree, adding files and folders, the quick settings,
// selection, removal, the pop-up menu and the command enabling that follows every
// repaint of the list. The rules live in the job list logic; this only connects them.

#include "app/main_window.h"
#include "base/app_state.h"
#include "jobs/add_files.h"
#include "jobs/info_dialog.h"
#include "jobs/job_list_menus.h"
#include "jobs/job_tree.h"
#include "jobs/job_tree_adapter.h"
#include "jobs/selection_rules.h"
#include "media/image_writer.h"
#include "media/media_api.h"
#include "media/player.h"
#include "media/prober.h"
#include "platform/desktop_open.h"
#include "platform/media_library.h"
#include "profiles/combo_binding.h"
#include "profiles/job_settings.h"
#include "profiles/profile_menu_model.h"
#include "update/help_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstring>

namespace movara {

namespace {

// Commands whose windows are not in the program yet: they stay disabled whatever the
// job list would allow, so that nothing offers an action that does nothing.
constexpr const char* kNotYetAvailable[] = {
    "button_merge", "button_clip", "Button_Crop", "button_effect", "Merge1",   "Clip1",
    "Crop1",        "Effects1",    "Effect1",     "AddClip1",      "AddCrop1", "Button_profile"};

// Works on its own copy of the list and only ever turns entries off: {"Merge1", true} comes back
// false, {"Clear1", true} comes back unchanged, and a command the rules disabled stays disabled.
// Both the window's enabling and the pop-up menu's pass through here last, so the two agree.
std::vector<std::pair<const char*, bool>>
available(std::vector<std::pair<const char*, bool>> items) {
    for (auto& [name, enabled] : items) {
        for (const char* missing : kNotYetAvailable) {
            // The names are C strings, so == would compare addresses and not the text.
            if (std::strcmp(name, missing) == 0) {
                enabled = false;
            }
        }
    }
    return items;
}

} // namespace

// The window as the job list logic sees it: the logic calls this interface and needs to know
// nothing of the widgets. It holds a plain reference to the form, which owns it through host_ and
// so outlives it.
class TForm1::Host final : public JobListHost {
public:
    explicit Host(TForm1& form) : form_(form) {}

    // Runs whatever events are waiting, clicks and the queued enabling update included, so
    // handlers of this window can run in the middle of the caller's work.
    void process_messages() override { QCoreApplication::processEvents(); }
    void set_busy_cursor(bool busy) override {
        // Qt keeps override cursors on a stack, so each call with true needs one with false; a
        // missing one leaves the wait cursor on for the whole application.
        busy ? QApplication::setOverrideCursor(Qt::WaitCursor)
             : QApplication::restoreOverrideCursor();
    }
    void show_start_panel(bool shown) override { form_.MAIN_LOGO->setVisible(shown); }
    void show_display_panel() override { form_.Panel1->show(); }
    void set_add_commands_enabled(bool enabled) override {
        for (const char* name : {"KivButton_add", "KivButton_ADD1"}) {
            if (auto* button = form_.findChild<QAbstractButton*>(QString::fromLatin1(name))) {
                button->setEnabled(enabled);
            }
        }
        // Unlike the buttons above, the two menu items are used without a null check, so
        // buildMenus must have made them.
        form_.action("N1231")->setEnabled(enabled);
        form_.action("N34531")->setEnabled(enabled);
    }
    void set_total_time(const std::string& text) override {
        form_.Label7->setText(QString::fromStdString(text));
    }
    void set_position_time(const std::string& text) override {
        form_.Label8->setText(QString::fromStdString(text));
    }
    void focus_tree() override { form_.Tree1->setFocus(); }
    void log(const std::string& line) override {
        form_.mmoLog->appendPlainText(QString::fromStdString(line));
    }

private:
    TForm1& form_;
};

// Builds only the widgets and menus. The job list comes later from createJobList; until then
// rules_ is empty and updateEnabling applies nothing.
TForm1::TForm1(AppState& state, MediaLibrary& media, QWidget* parent)
    : QWidget(parent), state_(state), media_(media) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Movara"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));
    setFixedSize(824, 528);
    buildControls();
    buildMenus();
}

// The widgets show the job list and call into it; they go before the list does.
TForm1::~TForm1() {
    // The base class would delete the children only after this class's members are gone, so it is
    // done here while the job tree and the rules still exist. The list is a copy because each
    // deletion changes children(), and QPointer turns null when deleting one child takes another
    // with it, which makes that delete do nothing.
    QList<QPointer<QObject>> children;
    for (QObject* child : this->children()) {
        children.append(child);
    }
    for (const QPointer<QObject>& child : children) {
        delete child.data();
    }
}

// Finds an item by its object name at any depth below the window; the result is null when there is
// none, and callers that use it directly rely on the name being present.
QAction* TForm1::action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

// The order matters: each object is given references to ones made before it, and the log widget
// comes first because the host writes to it.
void TForm1::createJobList() {
    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    mmoLog->hide();

    host_ = std::make_unique<Host>(*this);
    prober_ = media_.api().create_prober();
    jobTree_ = std::make_unique<JobTree>();
    jobSettings_ = std::make_unique<JobSettings>(state_, *jobTree_);
    adder_ = std::make_unique<JobAdder>(state_, *jobTree_, *jobSettings_, *prober_, *host_);
    // Has to come before the rules: preview() returns the pane's controller only once the pane is
    // attached, and idlePreview_ before that.
    createPreview();
    rules_ = std::make_unique<SelectionRules>(state_, *jobTree_, *jobSettings_, *prober_, preview(),
                                              *host_);
    // The adder is made before the rules, so its callback is set here. A selection made by adding
    // files and one made by the user thus both end in Tree1Change.
    adder_->selection_changed = [this](JobNode* node) { rules_->Tree1Change(node); };

    // Owned by the window as its Qt parent, so the destructor's loop deletes it while the job tree
    // it refers to is still there.
    adapter_ = new JobTreeAdapter(*jobTree_, this);
    adapter_->attach(Tree1);
    connect(adapter_, &JobTreeAdapter::userSelectionChanged, this,
            [this](JobNode* node) { rules_->Tree1Change(node); });
    connect(adapter_, &JobTreeAdapter::nodeChecked, this,
            [this](JobNode* node) { rules_->Tree1Checked(node); });
    // A tree view paints on its viewport, so the paint events arrive there and not at Tree1
    // itself.
    Tree1->viewport()->installEventFilter(this);

    bindComboBox(Video_size, jobSettings_->Video_size);
    bindComboBox(video_quality, jobSettings_->video_quality);
    bindComboBox(audio_quality, jobSettings_->audio_quality);

    TreePopupMenu = createTreePopupMenu(this);
    Tree1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Tree1, &QWidget::customContextMenuRequested, this, &TForm1::Tree1ContextPopup);
    connectJobCommands();
    host_->set_add_commands_enabled(true);
    updateEnabling();
}

void TForm1::connectJobCommands() {
    // Accepts a member function or a lambda as the slot, and skips a button that is not found. The
    // lambdas below read rules_ when the command fires.
    const auto onClick = [this](const char* name, auto slot) {
        if (auto* button = findChild<QAbstractButton*>(QString::fromLatin1(name))) {
            connect(button, &QAbstractButton::clicked, this, slot);
        }
    };
    const auto onTrigger = [this](const char* name, auto slot) {
        connect(action(name), &QAction::triggered, this, slot);
    };
    onClick("KivButton_add", &TForm1::AddFilesClick);
    onClick("KivButton_ADD1", &TForm1::AddFilesClick);
    onClick("KivButton_remove", [this] { rules_->Remove(); });
    onTrigger("N1231", &TForm1::AddFilesClick);
    onTrigger("N34531", &TForm1::AddFolderClick);
    onTrigger("Information1", &TForm1::InformationClick);
    onTrigger("Remove2", [this] { rules_->Remove2Click(); });
    onTrigger("Clear1", [this] { rules_->Clear(); });
    onTrigger("SelectAll1", [this] { rules_->SelectAll(); });
    onTrigger("CheckAll1", [this] { rules_->CheckAll(); });
    onTrigger("UncheckAll1", [this] { rules_->UncheckAll(); });
    onTrigger("Remove1", [this] { rules_->Remove(); });
    onTrigger("Clear2", [this] { rules_->Clear(); });
    onTrigger("CheckAll2", [this] { rules_->CheckAll(); });
    onTrigger("UncheckAll2", [this] { rules_->UncheckAll(); });
    onTrigger("INFO1", &TForm1::InformationClick);
    // A click on the row already selected changes no selection, so it reaches the rules only
    // through this connection.
    connect(Tree1, &QAbstractItemView::clicked, this, [this] { rules_->Tree1Click(); });
}

// Call it once: a second call would make another HelpMenu and each help item would then act twice.
// info may be null, which InformationClick checks, but about is dereferenced here and must exist.
void TForm1::setDialogs(TForm_info* info, TForm_About* about) {
    Form_info = info;
    helpMenu_ = new HelpMenu(state_.paths, *about, system_desktop_open(), this);
    connect(action("HomePage1"), &QAction::triggered, helpMenu_, &HelpMenu::HomePage1Click);
    connect(action("ProductPage1"), &QAction::triggered, helpMenu_, &HelpMenu::ProductPage1Click);
    connect(action("Help2"), &QAction::triggered, helpMenu_, &HelpMenu::Help2Click);
    connect(action("Email1"), &QAction::triggered, helpMenu_, &HelpMenu::Email1Click);
    connect(action("About1"), &QAction::triggered, helpMenu_, &HelpMenu::About1Click);
}

void TForm1::AddFilesClick() {
    QStringList filters;
    for (const auto& filter : open_dialog_filters()) {
        filters << QString::fromStdString(filter_line(filter));
    }
    OpenDialog1->setNameFilters(filters);
    // kInitialOpenFilter is a position in the list from open_dialog_filters, so it must stay in
    // step with that list's order. Selecting it on each call drops the filter chosen last time.
    OpenDialog1->selectNameFilter(filters.at(kInitialOpenFilter));
    if (OpenDialog1->exec() != QDialog::Accepted) {
        return;
    }
    std::vector<std::string> paths;
    for (const QString& file : OpenDialog1->selectedFiles()) {
        paths.push_back(file.toStdString());
    }
    addFiles(paths);
}

void TForm1::AddFolderClick() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QString::fromLatin1(kFolderBrowserTitle));
    if (!folder.isEmpty()) {
        addFolder(folder.toStdString());
    }
}

void TForm1::addFiles(const std::vector<std::string>& paths) {
    adder_->AddFiles(paths);
    updateEnabling();
}

void TForm1::addFolder(const std::string& folder) {
    adder_->AddFolder(folder);
    updateEnabling();
}

// Shows the file in the preview, not the tree's selection, and does nothing while the preview is
// empty.
void TForm1::InformationClick() {
    if (Form_info != nullptr && !preview().PreviewFile().empty()) {
        Form_info->showFor(preview().PreviewFile(), *prober_);
    }
}

// The position is in viewport coordinates, so both the row lookup and the mapping to the screen
// use it as it is. The items are set just before the menu opens, for the node under the mouse.
void TForm1::Tree1ContextPopup(const QPoint& pos) {
    const JobNode* node = adapter_->nodeOf(Tree1->indexAt(pos));
    applyEnabling(TreePopupMenu, available(rules_->TreePopup(node).items()));
    TreePopupMenu->popup(Tree1->viewport()->mapToGlobal(pos));
}

void TForm1::updateEnabling() {
    // Cleared before the test, so that the next paint can queue an update even when this one
    // applies nothing; left set, it would stop the updates that follow paints.
    enablingQueued_ = false;
    // While the progress window shows, the run holds the window's controls off; the
    // list's repaints must not bring them back.
    if (rules_ && !progressShowing()) {
        applyEnabling(this, available(rules_->AfterTreePaint().items()));
    }
}

// The enabling follows every repaint of the list; it is applied once the paint is
// done, so that it sees the list as the user sees it.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The flag folds paints together: three paints before the timer fires give one updateEnabling.
    // Tree1 is tested because events can arrive before it is made.
    if (Tree1 != nullptr && watched == Tree1->viewport() && event->type() == QEvent::Paint &&
        !enablingQueued_) {
        enablingQueued_ = true;
        QTimer::singleShot(0, this, &TForm1::updateEnabling);
    }
    // The event is passed on and not swallowed; returning true for a paint would leave the list
    // undrawn.
    return QWidget::eventFilter(watched, event);
}

} // namespace movara
