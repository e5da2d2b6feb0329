#pragma once
// Every output setting of the selected job. Created once at start-up and shown modally.
// Its fourteen boxes show JobSettings' models and share its change handler, so every
// choice is in the job at once; "Cancel" puts back what the job had when the dialog
// became active, "Default" the job's profile, "Save as" stores a user profile.

#include "profiles/settings_snapshot.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace movara {

struct AppPaths;
struct JobListState;
struct ProfileState;
class JobSettings;
class JobTree;
class TForm_SavePro;
struct TTree;

class TForm_seting : public QDialog {
    Q_OBJECT
public:
    explicit TForm_seting(QWidget* parent = nullptr);

    // Binds the boxes to the settings models; called once, after the main window has
    // built its job list.
    void FormCreate(ProfileState& profiles, JobListState& jobs, const AppPaths& paths,
                    JobTree& tree, JobSettings& settings, TForm_SavePro& savePro);

    // The controls, under their own names.
    QComboBox* Video_size1 = nullptr;
    QComboBox* video_quality1 = nullptr;
    QComboBox* Video_Encoder = nullptr;
    QComboBox* Video_FrameRate = nullptr;
    QComboBox* AspectRatio = nullptr;
    QComboBox* Norm = nullptr;
    QComboBox* audio_quality1 = nullptr;
    QComboBox* Audio_SampleRate = nullptr;
    QComboBox* Channels = nullptr;
    QComboBox* Audio_Encoder = nullptr;
    QComboBox* Audio_Volume = nullptr;
    QComboBox* Sound_Tracks = nullptr;
    QComboBox* Subtitles = nullptr;      // ours: "None" or "Keep"
    QComboBox* Burn_Subtitles = nullptr; // ours: "Off", "Track 1" ...
    // The sound tracks of the job's source, one a line.
    QPlainTextEdit* SourceTracks = nullptr;
    QPushButton* bsSkinButton3 = nullptr; // "Save as"
    QPushButton* bsSkinButton1 = nullptr; // "Default"
    QPushButton* Button_OK = nullptr;
    QPushButton* bsSkinButton2 = nullptr; // "Cancel"

    void FormActivate();
    void bsSkinButton1Click();
    void bsSkinButton2Click();
    void bsSkinButton3Click();

signals:
    // A user profile was saved and appended to the table as entry `index`.
    void profileSaved(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TTree* job() const;
    // Shows the job's values after the program changed them.
    void showJob(TTree& job, int profile);

    ProfileState* profiles_ = nullptr;
    JobListState* jobs_ = nullptr;
    const AppPaths* paths_ = nullptr;
    JobTree* tree_ = nullptr;
    JobSettings* settings_ = nullptr;
    TForm_SavePro* savePro_ = nullptr;
    std::optional<SettingsSnapshot> snapshot_;
};

} // namespace movara
