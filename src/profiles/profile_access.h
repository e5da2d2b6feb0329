#pragma once
// What assistive tools see of the profile bar and the owner-drawn profile menu: the bar
// is a button with a menu; each panel of the menu is a pop-up menu whose rows are menu
// items with a name and, for a profile, its description, and a press action that does
// what Enter does. GUI thread only.

namespace movara {

// Installs the accessibility factory for the profile bar and the menu's panels; every
// call after the first does nothing.
void install_profile_access();

} // namespace movara
