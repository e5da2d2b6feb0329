#include "jobs/job_list_menus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace movara {

QMenu* createTreePopupMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("TreePopupMenu"));
    const struct {
        const char* name;
        const char* caption;
    } items[] = {{"ChangeProfile1", "Change Profile"},
                 {"Effect1", "Add Effect"},
                 {"AddClip1", "Add Clip"},
                 {"AddCrop1", "Add Crop"},
                 {"N3", nullptr},
                 {"Remove1", "Remove"},
                 {"Clear2", "Clear"},
                 {"CheckAll2", "Check All"},
                 {"UncheckAll2", "Uncheck All"},
                 {"N4", nullptr},
                 {"INFO1", "Information"}};
    for (const auto& item : items) {
        QAction* action = item.caption != nullptr
                              ? menu->addAction(QString::fromLatin1(item.caption))
                              : menu->addSeparator();
        action->setObjectName(QString::fromLatin1(item.name));
    }
    return menu;
}

void applyEnabling(QObject* root, const std::vector<std::pair<const char*, bool>>& items) {
    for (const auto& [name, enabled] : items) {
        for (QObject* control : root->findChildren<QObject*>(QString::fromLatin1(name))) {
            if (auto* widget = qobject_cast<QWidget*>(control)) {
                widget->setEnabled(enabled);
            } else if (auto* action = qobject_cast<QAction*>(control)) {
                action->setEnabled(enabled);
            }
        }
    }
}

} // namespace movara
