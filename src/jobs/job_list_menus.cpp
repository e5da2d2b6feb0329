/*
 * Builds the job tree's pop-up menu and copies enabled states onto Qt widgets and actions.
 * createTreePopupMenu hands back the menu with pointers to its items, and the two applyEnabling
 * overloads set those items and the main window's controls from the flags passed in. Nothing is
 * kept between calls, so a changed flag shows only after applyEnabling runs again.
 */
#include "jobs/job_list_menus.h"

#include "jobs/selection_rules.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace movara {

namespace {

void enable(QWidget* widget, bool enabled) {
    if (widget != nullptr) {
        widget->setEnabled(enabled);
    }
}

void enable(QAction* action, bool enabled) {
    if (action != nullptr) {
        action->setEnabled(enabled);
    }
}

} // namespace

// The items belong to the menu and the menu to parent; with a null parent the caller has to delete
// the menu.
TreePopupActions createTreePopupMenu(QWidget* parent) {
    TreePopupActions popup;
    popup.menu = new QMenu(parent);
    popup.menu->setObjectName(QStringLiteral("TreePopupMenu"));
    // Row order is menu order. The first member is the address of the popup field that receives
    // the action. The two rows without a caption become separators: they get an object name, but
    // no field holds them.
    const struct {
        QAction** action;
        const char* name;
        const char* caption;
    } items[] = {{&popup.ChangeProfile1, "ChangeProfile1", "Change Profile"},
                 {&popup.Effect1, "Effect1", "Add Effect"},
                 {&popup.AddClip1, "AddClip1", "Add Clip"},
                 {&popup.AddCrop1, "AddCrop1", "Add Crop"},
                 {nullptr, "N3", nullptr},
                 {&popup.Remove1, "Remove1", "Remove"},
                 {&popup.Clear2, "Clear2", "Clear"},
                 {&popup.CheckAll2, "CheckAll2", "Check All"},
                 {&popup.UncheckAll2, "UncheckAll2", "Uncheck All"},
                 {nullptr, "N4", nullptr},
                 {&popup.INFO1, "INFO1", "Information"}};
    for (const auto& item : items) {
        QAction* action = item.caption != nullptr
                              ? popup.menu->addAction(QString::fromLatin1(item.caption))
                              : popup.menu->addSeparator();
        action->setObjectName(QString::fromLatin1(item.name));
        if (item.action != nullptr) {
            *item.action = action;
        }
    }
    return popup;
}

void applyEnabling(const CommandEnabling& e, const CommandControls& c) {
    enable(c.KivButton_remove, e.KivButton_remove);
    enable(c.Button_profile, e.Button_profile);
    enable(c.button_effect, e.button_effect);
    enable(c.button_merge, e.button_merge);
    enable(c.button_clip, e.button_clip);
    enable(c.Button_Crop, e.Button_Crop);
    enable(c.KivButton_RUN, e.KivButton_RUN);
    enable(c.Information1, e.Information1);
    enable(c.Remove2, e.Remove2);
    enable(c.Clear1, e.Clear1);
    enable(c.SelectAll1, e.SelectAll1);
    enable(c.CheckAll1, e.CheckAll1);
    enable(c.UncheckAll1, e.UncheckAll1);
    enable(c.casdf1, e.casdf1);
    enable(c.Merge1, e.Merge1);
    enable(c.Clip1, e.Clip1);
    enable(c.Crop1, e.Crop1);
    enable(c.Effects1, e.Effects1);
    enable(c.StartConversion1, e.StartConversion1);
    // These two names also occur in TreePopupActions. If both structs hold the same actions, the
    // applyEnabling overload that runs last decides their state.
    enable(c.CheckAll2, e.CheckAll2);
    enable(c.UncheckAll2, e.UncheckAll2);
}

void applyEnabling(const PopupEnabling& e, const TreePopupActions& p) {
    enable(p.ChangeProfile1, e.ChangeProfile1);
    enable(p.Effect1, e.Effect1);
    enable(p.AddClip1, e.AddClip1);
    enable(p.AddCrop1, e.AddCrop1);
    enable(p.Remove1, e.Remove1);
    enable(p.Clear2, e.Clear2);
    enable(p.CheckAll2, e.CheckAll2);
    enable(p.UncheckAll2, e.UncheckAll2);
    enable(p.INFO1, e.INFO1);
}

} // namespace movara
