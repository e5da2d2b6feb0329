#pragma once
// The main window's profile choosing: the profile menu and where it opens, the profile
// bar, the settings dialog behind "Advanced" and the user profiles it saves. It owns
// the profile menu's model and the click handler and drives the widgets it is given.
// GUI thread only.

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QWidget;

namespace movara {

struct AppPaths;
struct JobListState;
struct ProfileState;
class JobSettings;
class JobTree;
class PROMenu;
class ProfileBar;
class ProfileChooser;
class ProfileMenuModel;
class TForm_SavePro;
class TForm_seting;

// The widgets profile choosing drives, made by the main window.
struct ProfileWidgets {
    QWidget* window = nullptr; // the menu opens relative to its outer corner
    ProfileBar* profile_bar = nullptr;
    QPushButton* Button_set = nullptr;   // "Advanced"
    QAction* ProfileSettings1 = nullptr; // Edit -> "Profile Settings"
    QAction* casdf1 = nullptr;           // Tools -> "Add Profile"
    QAction* ChangeProfile1 = nullptr;   // the tree's "Change Profile"
};

class ProfileController : public QObject {
    Q_OBJECT
public:
    // `seting` is the profile settings dialog behind "Advanced", `savePro` the name
    // dialog it saves through; both outlive the controller.
    ProfileController(ProfileState& profiles, JobListState& jobs, const AppPaths& paths,
                      JobTree& tree, JobSettings& settings, const ProfileWidgets& widgets,
                      TForm_seting& seting, TForm_SavePro& savePro, QObject* parent = nullptr);
    ~ProfileController() override;

    // The profile pop-up; opened from the profile bar (which unfolds the remembered
    // category), Tools -> "Add Profile" and the tree's "Change Profile".
    PROMenu* profileMenu() const { return proMenu_; }
    void openProfileMenu(bool fromBar);

    // A profile was given to the selected jobs: the job list's enabling follows.
    std::function<void()> profileApplied;

private:
    void showProfileOnBar();
    void PROMENUClick(int root, int position);
    void Button_setClick();

    ProfileState& profiles_;
    JobListState& jobs_;
    const AppPaths& paths_;
    JobTree& tree_;
    JobSettings& settings_;
    ProfileWidgets w_;
    std::unique_ptr<ProfileMenuModel> menuModel_;
    std::unique_ptr<ProfileChooser> chooser_;
    PROMenu* proMenu_ = nullptr;
    TForm_seting& Form_seting;
};

} // namespace movara
