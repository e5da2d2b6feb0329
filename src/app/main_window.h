#pragma once
// The main window: preview pane, quick settings, job list with its command buttons,
// profile bar, output folder and the start button, under the main menu.

#include <QWidget>

class QAbstractButton;
class QAction;
class QActionGroup;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class QStandardItemModel;
class QTreeView;

namespace movara {

struct AppState;
class MediaLibrary;
class ProfileBar;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(AppState& state, MediaLibrary& media, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs the creation sequence. False when the program cannot run: the user has
    // been told why and the program must end.
    bool FormCreate();

    // Restores, raises and activates the window (a second start asked for it).
    void bringToFront();

    // Controls other windows and tests reach by name.
    ProfileBar* profile_bar = nullptr;
    QLineEdit* video_name1 = nullptr;
    QTreeView* Tree1 = nullptr;
    QWidget* MAIN_LOGO = nullptr;
    QMenuBar* MainMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void FormClose();
    void KivButton5Click();
    void bsSkinButton1Click();
    void showProfileOnBar();

    AppState& state_;
    MediaLibrary& media_;
    bool closeStepDone_ = false;

    QWidget* Panel1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* Video_size = nullptr;
    QComboBox* video_quality = nullptr;
    QComboBox* audio_quality = nullptr;
    QPushButton* Button_set = nullptr;
    QAbstractButton* KivButton_RUN = nullptr;
    QStandardItemModel* treeModel_ = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
};

} // namespace movara
