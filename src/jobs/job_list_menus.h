#pragma once
// The job list's widgets that are plain Qt: the tree's pop-up menu and the applying of
// the enabled states the job list rules compute.

#include <utility>
#include <vector>

class QMenu;
class QObject;
class QWidget;

namespace movara {

// TreePopupMenu with its items, named and captioned: "Change Profile", "Add Effect",
// "Add Clip", "Add Crop", a separator, "Remove", "Clear", "Check All", "Uncheck All",
// a separator, "Information".
QMenu* createTreePopupMenu(QWidget* parent);

// Enables or disables every widget and action below `root` that has one of the names
// (CommandEnabling::items(), PopupEnabling::items()). Names with no control are passed
// over.
void applyEnabling(QObject* root, const std::vector<std::pair<const char*, bool>>& items);

} // namespace movara
