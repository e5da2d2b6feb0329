/*
 * Connects the profile bar, the menu actions, the profile pop-up and the settings dialog. The bar
 * and two actions open the same pop-up; an item chosen there goes to the chooser, which reports a
 * changed bar through on_bar_changed, and profileApplied then tells the owner. The menu's model is
 * shared by the pop-up and the chooser, and it is also updated when the settings dialog saves a
 * profile.
 */
#include "app/profile_controller.h"

#include "base/app_state.h"
#include "jobs/job_tree.h"
#include "profiles/job_settings.h"
#include "profiles/profile_bar.h"
#include "profiles/profile_menu.h"
#include "profiles/profile_menu_model.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "profiles/user_profiles.h"

#include <QAction>
#include <QPushButton>

namespace movara {

ProfileController::ProfileController(ProfileState& profiles, JobListState& jobs,
                                     const AppPaths& paths, JobTree& tree, JobSettings& settings,
                                     const ProfileWidgets& widgets, TForm_seting& seting,
                                     TForm_SavePro& savePro, QObject* parent)
    : QObject(parent), profiles_(profiles), jobs_(jobs), paths_(paths), tree_(tree),
      settings_(settings), w_(widgets), menuModel_(std::make_unique<ProfileMenuModel>()),
      chooser_(
          std::make_unique<ProfileChooser>(profiles, jobs, paths, tree, settings, *menuModel_)),
      Form_seting(seting) {
    showProfileOnBar();
    // The pop-up is the window's: it goes with the window's widgets.
    proMenu_ = new PROMenu(profiles_, paths_, *menuModel_, w_.window);
    // The callback uses proMenu_, so the pop-up is made before it, and it is in place before build
    // so that a root reported from there on is refreshed.
    menuModel_->on_rebuilt = [this](int root) { proMenu_->refresh(root); };
    menuModel_->build(profiles_, paths_);
    chooser_->on_bar_changed = [this] {
        showProfileOnBar();
        w_.profile_bar->repaint(); // the bar shows the choice before the jobs are repainted
    };
    connect(proMenu_, &PROMenu::itemChosen, this, &ProfileController::PROMENUClick);
    ProfileBar* bar = w_.profile_bar;
    connect(proMenu_, &PROMenu::closed, bar, [bar] {
        // The menu may close with the pointer over the bar or elsewhere, so the band is chosen
        // from where the pointer is now.
        bar->setBand(bar->underMouse() ? ProfileBar::Band::Hover : ProfileBar::Band::Normal);
    });
    connect(bar, &ProfileBar::menuRequested, this, [this] { openProfileMenu(true); });
    connect(w_.casdf1, &QAction::triggered, this, [this] { openProfileMenu(false); });
    connect(w_.ChangeProfile1, &QAction::triggered, this, [this] { openProfileMenu(false); });

    settings_.on_settings_enabled = [this](bool enabled) {
        w_.Button_set->setEnabled(enabled);
        w_.ProfileSettings1->setEnabled(enabled);
    };
    // Called once by hand, so that the button and the menu item start in the present state and not
    // only after the next change.
    settings_.on_settings_enabled(settings_.settings_enabled());
    connect(w_.Button_set, &QPushButton::clicked, this, &ProfileController::Button_setClick);
    connect(w_.ProfileSettings1, &QAction::triggered, this, [this] {
        if (w_.Button_set->isEnabled()) {
            Button_setClick();
        }
    });

    Form_seting.FormCreate(profiles_, jobs_, paths_, tree_, settings_, savePro);
    connect(&Form_seting, &TForm_seting::profileSaved, this, [this] {
        // A saved profile affects the user's own items alone, so these are read again and the rest
        // of the menu stays.
        menuModel_->rebuild_user_defined(
            user_profile_items(paths_.user_ini(), profiles_.UserProfileSlots));
    });
}

// Defined here because the unique_ptr members need the complete types to delete them, and the
// header only declares those.
ProfileController::~ProfileController() = default;

void ProfileController::showProfileOnBar() {
    w_.profile_bar->setProfile(QString::fromStdString(profiles_.BarCaption), profiles_.BarCategory);
}

void ProfileController::openProfileMenu(bool fromBar) {
    // Screen positions from the window's outer corner and the bar's place in it.
    const QRect outer = w_.window->frameGeometry();
    // With the window at (100, 400) and the bar at (10, 500) inside it, the bar opens the menu at
    // (310, 795) and the other commands at (310, 570).
    const QPoint at(outer.x() + w_.profile_bar->x() + 200,
                    outer.y() + w_.profile_bar->y() + (fromBar ? -105 : -330));
    if (fromBar) {
        proMenu_->AutoOpenCategory = true;
    }
    proMenu_->popup(at);
}

void ProfileController::PROMENUClick(int root, int position) {
    // The chooser goes first, so the callback finds its work done.
    chooser_->PROMENUClick(root, position);
    if (profileApplied) {
        profileApplied();
    }
}

void ProfileController::Button_setClick() {
    Form_seting.exec();
}

} // namespace movara
