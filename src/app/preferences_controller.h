#pragma once
// The live preferences and what shows them: File -> "Preferences..." opens the
// preferences dialog on them, and the Actions -> After Done menu and the dialog's list
// always show the same choice. The values and their keys live in Preferences; this
// connects them to the widgets. GUI thread only.

#include "base/preferences.h"

#include <QObject>

class QAction;

namespace movara {

struct AppPaths;
class DesktopOpen;
class TForm_Preferences;

// The main window's menu items the preferences drive.
struct PreferencesWidgets {
    QAction* N5671 = nullptr; // File -> "Preferences..."
    // Actions -> After Done, in the order of the preferences' list.
    QAction* AfterDone[6] = {};
};

class PreferencesController : public QObject {
    Q_OBJECT
public:
    PreferencesController(const AppPaths& paths, const PreferencesWidgets& widgets,
                          TForm_Preferences& dialog, DesktopOpen& desktop,
                          QObject* parent = nullptr);

    // The values every part of the program reads and the dialog edits.
    Preferences& preferences() { return prefs_; }

    // File -> "Preferences...".
    void N5671Click();

private:
    void mirrorAfterDone();

    PreferencesWidgets w_;
    TForm_Preferences& dialog_;
    Preferences prefs_;
};

} // namespace movara
