// The main window's profile choosing: the profile menu and where it opens, the profile
// bar, the settings dialog behind "Advanced" and the user profiles it saves. The rules
// live in the profile logic; this only connects them.

#include "app/main_window.h"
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

void TForm1::buildProfileMenu() {
    menuModel_ = std::make_unique<ProfileMenuModel>();
    chooser_ = std::make_unique<ProfileChooser>(state_, *jobTree_, *jobSettings_, *menuModel_);
    proMenu_ = new PROMenu(state_, *menuModel_, this);
    menuModel_->on_rebuilt = [this](int root) { proMenu_->refresh(root); };
    menuModel_->build(state_);
    chooser_->on_bar_changed = [this] {
        showProfileOnBar();
        profile_bar->repaint(); // the bar shows the choice before the jobs are repainted
    };
    connect(proMenu_, &PROMenu::itemChosen, this, &TForm1::PROMENUClick);
    connect(proMenu_, &PROMenu::closed, profile_bar, [this] {
        profile_bar->setBand(profile_bar->underMouse() ? ProfileBar::Band::Hover
                                                       : ProfileBar::Band::Normal);
    });
    connect(profile_bar, &ProfileBar::menuRequested, this, [this] { openProfileMenu(true); });
    connect(action("casdf1"), &QAction::triggered, this, [this] { openProfileMenu(false); });
    if (QAction* change = findChild<QAction*>(QStringLiteral("ChangeProfile1"))) {
        connect(change, &QAction::triggered, this, [this] { openProfileMenu(false); });
    }

    jobSettings_->on_settings_enabled = [this](bool enabled) {
        Button_set->setEnabled(enabled);
        action("ProfileSettings1")->setEnabled(enabled);
    };
    jobSettings_->on_settings_enabled(jobSettings_->settings_enabled());
    connect(Button_set, &QPushButton::clicked, this, &TForm1::Button_setClick);
    connect(action("ProfileSettings1"), &QAction::triggered, this, [this] {
        if (Button_set->isEnabled()) {
            Button_setClick();
        }
    });
}

void TForm1::openProfileMenu(bool fromBar) {
    // Screen positions from the window's outer corner and the bar's place in it.
    const QRect outer = frameGeometry();
    const QPoint at(outer.x() + profile_bar->x() + 200,
                    outer.y() + profile_bar->y() + (fromBar ? -105 : -330));
    if (fromBar) {
        proMenu_->AutoOpenCategory = true;
    }
    proMenu_->popup(at);
}

void TForm1::PROMENUClick(int root, int position) {
    chooser_->PROMENUClick(root, position);
    updateEnabling();
}

void TForm1::setProfileDialogs(TForm_seting* seting, TForm_SavePro* savePro) {
    Form_seting = seting;
    seting->FormCreate(state_, *jobTree_, *jobSettings_, *savePro);
    connect(seting, &TForm_seting::profileSaved, this, [this] {
        menuModel_->rebuild_user_defined(
            user_profile_items(state_.paths.user_ini(), state_.UserProfileSlots));
    });
}

void TForm1::Button_setClick() {
    if (Form_seting != nullptr) {
        Form_seting->exec();
    }
}

PROMenu* TForm1::profileMenu() const {
    return proMenu_;
}

} // namespace movara
