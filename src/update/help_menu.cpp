/*
 * Forwards each menu action to the desktop or the about window. The link actions build a new
 * Settings on every click, so an edited address takes effect without a restart.
 */
#include "update/help_menu.h"

#include "base/settings.h"
#include "platform/desktop_open.h"
#include "update/about_dialog.h"
#include "update/help_links.h"

#include <utility>

namespace movara {

HelpMenu::HelpMenu(AppPaths paths, TForm_About& about, DesktopOpen& desktop, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), about_(about), desktop_(desktop) {}

void HelpMenu::HomePage1Click() {
    desktop_.open_url(read_help_links(Settings(paths_)).home_page);
}

void HelpMenu::ProductPage1Click() {
    desktop_.open_url(read_help_links(Settings(paths_)).product_page);
}

void HelpMenu::Help2Click() {
    desktop_.open_local(help_file_path(paths_));
}

void HelpMenu::Email1Click() {
    desktop_.open_url(mail_url(read_help_links(Settings(paths_)).email));
}

void HelpMenu::About1Click() {
    // The links are set first, because showCentred() returns only after the window is closed.
    about_.setLinks(read_help_links(Settings(paths_)));
    about_.showCentred();
}

} // namespace movara
