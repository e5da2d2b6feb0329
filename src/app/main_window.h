#pragma once
// The main window: preview pane, quick settings, job list with its command buttons,
// profile bar, output folder and the start button, under the main menu.

#include "jobs/job_list_ports.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QActionGroup;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTreeView;

namespace movara {

namespace media {
class ImageWriter;
class Player;
class Prober;
} // namespace media
struct AppState;
class HelpMenu;
class JobAdder;
class JobNode;
class JobSettings;
class JobTree;
class JobTreeAdapter;
class MediaLibrary;
class ProfileBar;
class SelectionRules;
class TForm_About;
class TForm_info;
class PROMenu;
class ProfileChooser;
class ProfileMenuModel;
class TForm_SavePro;
class TForm_seting;
class DesktopOpen;
class Power;
class Preferences;
class PreviewController;
class PreviewPane;
class TForm_Convert;
class TForm_Preferences;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(AppState& state, MediaLibrary& media, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs the creation sequence. False when the program cannot run: the user has
    // been told why and the program must end.
    bool FormCreate();

    // Restores, raises and activates the window (a second start asked for it).
    void bringToFront();

    // The dialogs the main window opens; created after it, handed over once.
    void setDialogs(TForm_info* info, TForm_About* about);
    // The profile settings dialog and the name dialog it saves through; created after
    // the main window, handed over once.
    void setProfileDialogs(TForm_seting* seting, TForm_SavePro* savePro);
    // The profile pop-up; opened from the profile bar (which unfolds the remembered
    // category), Tools -> "Add Profile" and the tree's "Change Profile".
    PROMenu* profileMenu() const;
    void openProfileMenu(bool fromBar);

    // The conversion run's windows and the services it uses; created after the main
    // window, handed over once. Until then the run and the preferences do nothing.
    void setRunWindows(TForm_Convert* convert, TForm_Preferences* preferences, DesktopOpen& desktop,
                       Power& power);
    // Starts a run (the start button and Actions -> "Start Conversion").
    void KivButton_RUNClick();
    // File -> "Preferences...".
    void N5671Click();
    // The live preferences; only valid after setRunWindows.
    Preferences& preferences() const;
    // The preview pane's handlers (the clip editor borrows the player through them);
    // null until FormCreate has loaded the media layer.
    PreviewController* previewController() const;

    // The job list, for the windows that work on the selected job.
    JobTree& jobTree() const { return *jobTree_; }
    JobSettings& jobSettings() const { return *jobSettings_; }
    // Why files could not be added; never shown.
    QPlainTextEdit* mmoLog = nullptr;

    // The user's commands of the job list, also reachable from tests.
    void AddFilesClick();
    void AddFolderClick();
    void addFiles(const std::vector<std::string>& paths);
    void addFolder(const std::string& folder);
    // Applies the command enabling now (it otherwise follows each repaint of the list).
    void updateEnabling();

    // Controls other windows and tests reach by name.
    ProfileBar* profile_bar = nullptr;
    QLineEdit* video_name1 = nullptr;
    QTreeView* Tree1 = nullptr;
    QWidget* MAIN_LOGO = nullptr;
    QMenuBar* MainMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void FormClose();
    void KivButton5Click();
    void bsSkinButton1Click();
    void showProfileOnBar();
    void createJobList();
    void connectJobCommands();
    void Tree1ContextPopup(const QPoint& pos);
    void InformationClick();
    void buildProfileMenu();
    void PROMENUClick(int root, int position);
    void Button_setClick();
    QAction* action(const char* name) const;

    class Host;
    friend class Host;
    class RunHost;
    friend class RunHost;
    // Its type is only known to main_window_run.cpp.
    struct RunHostDeleter {
        void operator()(RunHost* host) const;
    };
    std::unique_ptr<RunHost, RunHostDeleter> runHost_;
    TForm_Preferences* preferencesDialog_ = nullptr;
    bool progressShowing() const;
    void stopEngine();

    AppState& state_;
    MediaLibrary& media_;
    bool closeStepDone_ = false;

    QWidget* Panel1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* Video_size = nullptr;
    QComboBox* video_quality = nullptr;
    QComboBox* audio_quality = nullptr;
    QPushButton* Button_set = nullptr;
    QAbstractButton* KivButton_RUN = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QMenu* TreePopupMenu = nullptr;

    std::unique_ptr<Host> host_;
    std::unique_ptr<media::Prober> prober_;
    std::unique_ptr<JobTree> jobTree_;
    std::unique_ptr<JobSettings> jobSettings_;
    IdlePreview idlePreview_; // until the player exists
    PreviewPort& preview();
    void createPreview();
    PreviewPane* previewPane_ = nullptr;
    std::unique_ptr<media::Player> player_;
    std::unique_ptr<media::ImageWriter> imageWriter_;
    class SnapshotPrefs;
    struct SnapshotPrefsDeleter {
        void operator()(SnapshotPrefs* prefs) const;
    };
    std::unique_ptr<SnapshotPrefs, SnapshotPrefsDeleter> snapshotPrefs_;
    DesktopOpen* desktop_ = nullptr; // the run's, once setRunWindows gave it
    std::unique_ptr<JobAdder> adder_;
    std::unique_ptr<SelectionRules> rules_;
    JobTreeAdapter* adapter_ = nullptr;
    HelpMenu* helpMenu_ = nullptr;
    TForm_info* Form_info = nullptr;
    std::unique_ptr<ProfileMenuModel> menuModel_;
    std::unique_ptr<ProfileChooser> chooser_;
    PROMenu* proMenu_ = nullptr;
    TForm_seting* Form_seting = nullptr;
    bool enablingQueued_ = false;
};

} // namespace movara
