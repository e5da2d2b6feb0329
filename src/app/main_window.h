#pragma once
// The main window: preview pane, quick settings, job list with its command buttons,
// profile bar, output folder and the start button, under the main menu. It only builds
// its widgets and menus; the job list, profile choosing and the run are driven by
// their controllers, which Program creates and wires.

#include "base/window_geometry.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace movara {

class FocusReturn;
class PreviewPane;
class ProfileBar;

// Every item of the main menu, held where it is made.
struct MainMenuActions {
    // File.
    QAction* N1231 = nullptr;  // "Add Files"
    QAction* N34531 = nullptr; // "Add Folder"
    QAction* Information1 = nullptr;
    QAction* N5671 = nullptr; // "Preferences..."
    QAction* Exit1 = nullptr;
    // Edit.
    QAction* Remove2 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* ProfileSettings1 = nullptr;
    QAction* CheckAll1 = nullptr;
    QAction* UncheckAll1 = nullptr;
    // Tools.
    QAction* casdf1 = nullptr; // "Add Profile"
    QAction* Merge1 = nullptr;
    QAction* Clip1 = nullptr;
    QAction* Crop1 = nullptr;
    QAction* Effects1 = nullptr;
    // Actions.
    QAction* StartConversion1 = nullptr;
    // After Done, in the order of the preferences' list.
    QAction* AfterDone[6] = {};
    // Help.
    QAction* HomePage1 = nullptr;
    QAction* ProductPage1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* Email1 = nullptr;
    QAction* About1 = nullptr;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Opens the window where it was when it last closed, inside the screens there
    // are now (maximised when it was), or at its designed size centred on the screen;
    // puts the start panel over the list.
    void placeOnScreen(const std::optional<WindowPlace>& remembered = std::nullopt);
    // Where the window is now, to be remembered: its normal place and whether it is
    // maximised.
    WindowPlace currentPlace() const;
    // Restores, raises and activates the window (a second start asked for it).
    void bringToFront();
    // Where the keyboard starts: the job list, or Add Files on the start panel while
    // the list is empty. Null when neither can take the focus now.
    QWidget* startFocus() const;

    // The controls, under their own names. The preview pane holds Panel1, Label7, Label8
    // and the player's controls.
    PreviewPane* previewPane = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* Video_size = nullptr;
    QComboBox* video_quality = nullptr;
    QComboBox* audio_quality = nullptr;
    QPushButton* Button_set = nullptr;
    QTreeView* Tree1 = nullptr;
    QWidget* MAIN_LOGO = nullptr;
    QAbstractButton* KivButton_add = nullptr;
    QAbstractButton* KivButton_ADD1 = nullptr;
    QAbstractButton* KivButton_remove = nullptr;
    QPushButton* button_merge = nullptr;
    QPushButton* button_clip = nullptr;
    QPushButton* Button_Crop = nullptr;
    QPushButton* button_effect = nullptr;
    ProfileBar* profile_bar = nullptr;
    QLineEdit* video_name1 = nullptr;
    QAbstractButton* KivButton5 = nullptr; // choose the output folder
    QPushButton* bsSkinButton1 = nullptr;  // open the output folder
    QAbstractButton* KivButton_RUN = nullptr;
    // The Add Files dialog, made at its first use by openDialog(): a file dialog runs a
    // thread of its own that reads the folders it shows, which a program that never
    // adds files by the dialog need not start.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* openDialog();
    // Why files could not be added; never shown.
    QPlainTextEdit* mmoLog = nullptr;
    QMenuBar* MainMenu = nullptr;
    MainMenuActions menu;

signals:
    // The window is closing (FormClose).
    void closing();
    // The job tree has been painted.
    void treePainted();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A new scheme: the start panel's picture of that scheme.
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    // Places every control for the window's present size.
    void layoutControls();

    FocusReturn* focusReturn_ = nullptr;
    bool shownOnce_ = false;
    // Each control of the window with its place in the designed window.
    std::vector<std::pair<QWidget*, ScreenBox>> designed_;
};

} // namespace movara
