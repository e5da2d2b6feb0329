#pragma once
// The main window's job list: the tree, adding files and folders, the quick settings,
// selection, removal, the pop-up menu, the information dialog and the command
// enabling that follows every repaint of the list. It owns the job list's model and
// rules and drives the widgets it is given. GUI thread only.

#include "jobs/job_list_copy.h"
#include "jobs/job_list_menus.h"
#include "jobs/job_list_ports.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QProgressDialog;
class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPoint;
class QTreeView;
class QWidget;

namespace movara {

namespace media {
class Prober;
}

struct JobListState;
struct ProfileState;
class JobAdder;
class JobNode;
class JobSettings;
struct AppPaths;
class JobTree;
class JobTreeAdapter;
class MediaLibrary;
class SelectionRules;
class TForm_info;

// The widgets the job list drives, made by the main window.
struct JobListWidgets {
    QWidget* window = nullptr; // parent of the folder dialog
    QTreeView* Tree1 = nullptr;
    QWidget* MAIN_LOGO = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* Video_size = nullptr;
    QComboBox* video_quality = nullptr;
    QComboBox* audio_quality = nullptr;
    QAbstractButton* KivButton_add = nullptr;
    QAbstractButton* KivButton_ADD1 = nullptr;
    QAction* N1231 = nullptr;                  // File -> "Add Files"
    QAction* N34531 = nullptr;                 // File -> "Add Folder"
    std::function<QFileDialog*()> OpenDialog1; // the Add Files dialog, made when first asked
    QPlainTextEdit* mmoLog = nullptr;
    QWidget* profile_bar = nullptr; // off while a batch of files is being added
    // Every control the enabling reaches; the commands are connected through it too.
    CommandControls commands;
};

class JobListController : public QObject, private JobListView {
    Q_OBJECT
public:
    // The prober comes from the loaded media layer. The preview pane plays the
    // selected file; it and the information dialog outlive the controller.
    JobListController(JobListState& jobs, ProfileState& profiles, MediaLibrary& media,
                      PreviewPort& preview, TForm_info& info, const JobListWidgets& widgets,
                      QObject* parent = nullptr);
    ~JobListController() override;

    // Where the add dialogs open and remember their folder (Setup.ini's LastFolder);
    // without it they open where Qt chooses.
    const AppPaths* dialogPaths = nullptr;

    JobTree& tree() const { return *tree_; }
    JobSettings& settings() const { return *settings_; }
    media::Prober& prober() const { return *prober_; }
    // The tree's pop-up menu.
    const TreePopupActions& popup() const { return popup_; }
    // The file the preview shows, for the windows that open on the selected job.
    const PreviewPort& preview() const { return preview_; }
    PreviewPort& preview() { return preview_; }

    // While it answers true (the progress window shows), the run holds the window's
    // controls off and the list's repaints must not bring them back.
    std::function<bool()> heldOff;

    // The user's commands.
    void AddFilesClick();
    void AddFolderClick();
    // Add Files and Add Folder as the commands do them: the files are probed off the
    // GUI thread and the jobs added as results come back; these return at once.
    void startAddFiles(const std::vector<std::string>& paths);
    void startAddFolder(const std::string& folder);
    // A batch of files is being added; stopping it adds no further job of it (files
    // handed over meanwhile are added next). stopAdding also forgets those: the window
    // is closing.
    bool addingFiles() const;
    void cancelAdding();
    void stopAdding();
    // Files from the command line or a later start: jobs as with Add Files, once no
    // batch or run is under way.
    void openFiles(const std::vector<std::string>& paths);
    // Jobs of a session that ended without closing (jobs/job_list_copy.h), appended to
    // the list; a file no longer there is left out (`exists` tells). Returns what came
    // back and what was left out.
    RestoredJobs restoreJobs(const std::vector<SavedNode>& nodes,
                             const std::function<bool(const std::string&)>& exists);
    // Files and folders dropped on the list or the start panel: files as Add Files
    // adds them, folders as Add Folder does, in the drop's order; returns at once.
    // Both take drops only while the add commands are on.
    void dropFiles(const std::vector<std::string>& paths);
    bool takesDrops() const;
    void InformationClick();
    // Applies the command enabling now (it otherwise follows each repaint of the list).
    void updateEnabling();
    // The tree has been painted: the enabling follows once the paint is done, so that
    // it sees the list as the user sees it.
    void treePainted();

protected:
    // Drags and drops on the tree's viewport and the start panel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // JobListView.
    void process_messages() override;
    void set_busy_cursor(bool busy) override;
    void show_start_panel(bool shown) override;
    void show_display_panel() override;
    void set_add_commands_enabled(bool enabled) override;
    void set_total_time(const std::string& text) override;
    void set_position_time(const std::string& text) override;
    void focus_tree() override;
    void log(const std::string& line) override;
    void batch_running(bool running) override;
    void files_left_out(const std::string& message) override;
    void batch_progress(std::size_t done, std::size_t total) override;

    void connectCommands();
    void Tree1ContextPopup(const QPoint& pos);

    JobListState& jobs_;
    JobListWidgets w_;
    std::unique_ptr<media::Prober> prober_;
    std::unique_ptr<JobTree> tree_;
    std::unique_ptr<JobSettings> settings_;
    PreviewPort& preview_;
    std::unique_ptr<JobAdder> adder_;
    std::unique_ptr<SelectionRules> rules_;
    // Observes the tree: goes before it.
    std::unique_ptr<JobTreeAdapter> adapter_;
    TreePopupActions popup_;
    TForm_info& info_;
    bool enablingQueued_ = false;
    QProgressDialog* progress_ = nullptr;
};

} // namespace movara
