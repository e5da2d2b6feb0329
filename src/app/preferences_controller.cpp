/*
 * Ties one Preferences object to the dialog and the After Done menu in both directions: a
 * triggered menu item writes its index into the preferences, and the preferences' callbacks check
 * the matching item and refresh the dialog.
 */
#include "app/preferences_controller.h"

#include "app/preferences_dialog.h"

#include <QAction>

#include <iterator>

namespace movara {

PreferencesController::PreferencesController(const AppPaths& paths,
                                             const PreferencesWidgets& widgets,
                                             TForm_Preferences& dialog, DesktopOpen& desktop,
                                             QObject* parent)
    : QObject(parent), w_(widgets), dialog_(dialog), prefs_(paths) {
    dialog_.attach(prefs_, desktop);
    mirrorAfterDone();
    w_.N5671->setEnabled(true);
    connect(w_.N5671, &QAction::triggered, this, &PreferencesController::N5671Click);
}

void PreferencesController::N5671Click() {
    dialog_.exec();
}

// The After Done menu and the preferences' list always show the same choice.
void PreferencesController::mirrorAfterDone() {
    for (int i = 0; i < static_cast<int>(std::size(w_.AfterDone)); ++i) {
        connect(w_.AfterDone[i], &QAction::triggered, this,
                [this, i] { prefs_.set_after_done(i); });
    }
    prefs_.after_done_changed = [this](int index) {
        // An index outside the menu's items checks nothing; without this test it would reach past
        // the array.
        if (index >= 0 && index < static_cast<int>(std::size(w_.AfterDone))) {
            // setChecked emits toggled but not triggered, so the choice is not written back to the
            // preferences from here.
            w_.AfterDone[index]->setChecked(true);
        }
    };
    prefs_.changed = [this] { dialog_.refresh(); };
}

} // namespace movara
