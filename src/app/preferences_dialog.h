#pragma once
// The program's preferences. Created once at start-up and shown modally. Its
// controls show the live Preferences model and write every change into it; the
// model keeps the values, their keys and the copy Cancel restores.

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace movara {

class DesktopOpen;
class Preferences;
class TKivButton;

class TForm_Preferences : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Preferences(QWidget* parent = nullptr);

    // The model the controls show and change, and the desktop that opens the
    // snapshot folder.
    void attach(Preferences& preferences, DesktopOpen& desktop);
    // Shows the model's values in the controls.
    void refresh();

    QComboBox* ComboBox1 = nullptr;
    QGroupBox* grpPriority = nullptr;
    QButtonGroup* grpPriorityItems = nullptr;
    QLineEdit* Edit2 = nullptr;
    TKivButton* KivButton1 = nullptr;
    QPushButton* bsSkinButton4 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QSpinBox* Edit4 = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    QCheckBox* Sound_complete = nullptr;
    QLineEdit* Edit3 = nullptr;
    TKivButton* KivButton2 = nullptr;
    QRadioButton* Clip_1 = nullptr;
    QRadioButton* Clip_2 = nullptr;
    QCheckBox* update_check = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QComboBox* ComboAppearance = nullptr;   // ours: System, Light, Dark
    QComboBox* ComboSimultaneous = nullptr; // ours: Automatic, 1, 2, ...
    QPushButton* Button_now = nullptr;
    QPushButton* DefaultButton = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* button_cancel = nullptr;

    // Chooses a folder or a file; replaced by tests, which must not open dialogs
    // that wait for a user.
    std::function<QString(const QString& start)> chooseFolder;
    std::function<QString()> chooseSoundFile;

    // Cancel, Esc and the title bar's close: every value back as it was at opening.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void connectControls();
    // The counts up to `most` are in the list.
    void offerSimultaneous(int most);
    void KivButton1Click();
    void KivButton2Click();
    QFileDialog* soundDialog();
    void button_cancelClick();

    Preferences* prefs_ = nullptr;
    DesktopOpen* desktop_ = nullptr;
    bool refreshing_ = false;
    QFileDialog* OpenDialog1 = nullptr; // the sound file's, once used
};

} // namespace movara
