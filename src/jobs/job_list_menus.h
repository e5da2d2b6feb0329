#pragma once
// The job list's widgets that are plain Qt: the tree's pop-up menu and the applying of
// the enabled states the job list rules compute to the controls they name.

class QAction;
class QMenu;
class QWidget;

namespace movara {

struct CommandEnabling;
struct PopupEnabling;

// TreePopupMenu and its items, held where they are made.
struct TreePopupActions {
    QMenu* menu = nullptr;
    QAction* ChangeProfile1 = nullptr;
    QAction* Effect1 = nullptr;
    QAction* AddClip1 = nullptr;
    QAction* AddCrop1 = nullptr;
    QAction* Remove1 = nullptr;
    QAction* Clear2 = nullptr;
    QAction* CheckAll2 = nullptr;
    QAction* UncheckAll2 = nullptr;
    QAction* INFO1 = nullptr;
};

// TreePopupMenu with its items, named and captioned: "Change Profile", "Add Effect",
// "Add Clip", "Add Crop", a separator, "Remove", "Clear", "Check All", "Uncheck All",
// a separator, "Information".
TreePopupActions createTreePopupMenu(QWidget* parent);

// The main window's controls whose enabled state the job list decides. A control the
// window does not have stays null and is passed over.
struct CommandControls {
    QWidget* KivButton_remove = nullptr;
    QWidget* Button_profile = nullptr;
    QWidget* button_effect = nullptr;
    QWidget* button_merge = nullptr;
    QWidget* button_clip = nullptr;
    QWidget* Button_Crop = nullptr;
    QWidget* KivButton_RUN = nullptr;
    QAction* Information1 = nullptr;
    QAction* Remove2 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* CheckAll1 = nullptr;
    QAction* UncheckAll1 = nullptr;
    QAction* casdf1 = nullptr;
    QAction* Merge1 = nullptr;
    QAction* Clip1 = nullptr;
    QAction* Crop1 = nullptr;
    QAction* Effects1 = nullptr;
    QAction* StartConversion1 = nullptr;
    QAction* CheckAll2 = nullptr;
    QAction* UncheckAll2 = nullptr;
};

void applyEnabling(const CommandEnabling& enabling, const CommandControls& controls);
void applyEnabling(const PopupEnabling& enabling, const TreePopupActions& popup);

} // namespace movara
