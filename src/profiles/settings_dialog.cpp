/*
 * Lays out the profile settings dialog and edits the selected job through it. The constructor only
 * creates the controls; FormCreate must then hand over the program's state and bind the boxes to
 * the JobSettings models before the dialog is of use. Each time it is shown, FormActivate copies
 * the job's settings into snapshot_, which "Cancel" later puts back. The job is looked up in the
 * tree anew by each handler and not remembered. "Default" and "Cancel" change the job's record
 * first and then have showJob bring the models in line with it.
 */
#include "profiles/settings_dialog.h"

#include "base/app_state.h"
#include "base/sound_tracks.h"
#include "jobs/job_tree.h"
#include "profiles/combo_binding.h"
#include "profiles/job_settings.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/user_profiles.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace movara {

namespace {

// Makes a caption and its box side by side, both owned by `parent`. The label gets an object name
// because the constructor finds some labels again by it.
QComboBox* row(QWidget* parent, const char* name, const char* label_name, const QString& label,
               int y) {
    auto* l = new QLabel(label, parent);
    l->setObjectName(QString::fromLatin1(label_name));
    // Three pixels lower than the box, which puts a 16-high caption about in the middle of a
    // 21-high box.
    l->setGeometry(12, y + 3, 80, 16);
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(94, y, 150, 21);
    l->setBuddy(box);
    // Drops the last character whatever it is, so a caption passed in has to end with its colon.
    box->setAccessibleName(label.chopped(1)); // without the colon
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int x, int y) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, 75, 24);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a box would
    // press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TForm_seting::TForm_seting(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_seting"));
    setWindowTitle(QStringLiteral("Profile settings"));
    setModal(true);
    // All controls are placed by fixed coordinates, so nothing would follow a change of size.
    setFixedSize(530, 378);

    auto* video = new QGroupBox(QStringLiteral("Video"), this);
    video->setObjectName(QStringLiteral("GroupVideo"));
    video->setGeometry(8, 8, 254, 190);
    Video_size1 = row(video, "Video_size1", "Label_size", QStringLiteral("Resolution:"), 22);
    video_quality1 =
        row(video, "video_quality1", "Label_vbitrate", QStringLiteral("Bit Rate:"), 50);
    Video_Encoder = row(video, "Video_Encoder", "Label_vencoder", QStringLiteral("Encoder:"), 78);
    Video_FrameRate =
        row(video, "Video_FrameRate", "Label_framerate", QStringLiteral("Frame Rate:"), 106);
    AspectRatio = row(video, "AspectRatio", "Label_aspect", QStringLiteral("Aspect Ratio:"), 134);
    Norm = row(video, "Norm", "Label_norm", QStringLiteral("Norm:"), 162);
    // Hidden together with its label but still created, because FormCreate binds it to its model
    // like the others.
    Norm->hide();
    video->findChild<QLabel*>(QStringLiteral("Label_norm"))->hide();

    auto* audio = new QGroupBox(QStringLiteral("Audio"), this);
    audio->setObjectName(QStringLiteral("GroupAudio"));
    audio->setGeometry(268, 8, 254, 190);
    audio_quality1 =
        row(audio, "audio_quality1", "Label_abitrate", QStringLiteral("Bit Rate:"), 22);
    Audio_SampleRate =
        row(audio, "Audio_SampleRate", "Label_samplerate", QStringLiteral("Sample Rate:"), 50);
    Channels = row(audio, "Channels", "Label_channels", QStringLiteral("Channels:"), 78);
    Audio_Encoder = row(audio, "Audio_Encoder", "Label_aencoder", QStringLiteral("Encoder:"), 106);
    Audio_Volume = row(audio, "Audio_Volume", "Label_volume", QStringLiteral("Volume:"), 134);
    Sound_Tracks =
        row(audio, "Sound_Tracks", "Label_soundtracks", QStringLiteral("Sound tracks:"), 162);
    // "Sound tracks:" is the longest caption: the audio column's boxes make room for it.
    for (QLabel* label : audio->findChildren<QLabel*>()) {
        label->resize(86, label->height());
    }
    // The labels now end at 12 + 86 = 98, so the boxes start at 100 instead of 94; with a width of
    // 148 they end at 248, inside the 254-wide group.
    for (QComboBox* box : audio->findChildren<QComboBox*>()) {
        box->setGeometry(100, box->y(), 148, box->height());
    }
    Sound_Tracks->setToolTip(QStringLiteral(
        "Default writes the source's default sound track; All writes every track, each with "
        "its language, where the format holds several"));
    // Both groups have a "Bit Rate:" and an "Encoder:" box, and row() gave each pair the same
    // accessible name; these tell them apart for a screen reader.
    video_quality1->setAccessibleName(QStringLiteral("Video Bit Rate"));
    Video_Encoder->setAccessibleName(QStringLiteral("Video Encoder"));
    audio_quality1->setAccessibleName(QStringLiteral("Audio Bit Rate"));
    Audio_Encoder->setAccessibleName(QStringLiteral("Audio Encoder"));

    auto* subtitles = new QGroupBox(QStringLiteral("Subtitles"), this);
    subtitles->setObjectName(QStringLiteral("GroupSubtitles"));
    subtitles->setGeometry(8, 204, 514, 52);
    Subtitles = row(subtitles, "Subtitles", "Label_subtitles", QStringLiteral("Subtitles:"), 22);
    Burn_Subtitles = row(subtitles, "Burn_Subtitles", "Label_burn", QStringLiteral("Burn in:"), 22);
    // Side by side with the first, in line with the audio boxes above.
    Burn_Subtitles->move(Burn_Subtitles->x() + 260, Burn_Subtitles->y());
    auto* burn_label = subtitles->findChild<QLabel*>(QStringLiteral("Label_burn"));
    burn_label->move(burn_label->x() + 260, burn_label->y());
    // Positions inside a group count from that group's corner, so the audio box's place is
    // converted: 268 + 100 - 8 = 360. This replaces the x set by the move above and keeps its y.
    Burn_Subtitles->setGeometry(audio->x() + Sound_Tracks->x() - subtitles->x(),
                                Burn_Subtitles->y(), Sound_Tracks->width(),
                                Burn_Subtitles->height());
    Burn_Subtitles->setAccessibleName(QStringLiteral("Burn in subtitles"));

    auto* tracksLabel = new QLabel(QStringLiteral("Source's sound tracks:"), this);
    tracksLabel->setObjectName(QStringLiteral("Label_sourcetracks"));
    tracksLabel->setGeometry(12, 264, 250, 16);
    SourceTracks = new QPlainTextEdit(this);
    SourceTracks->setObjectName(QStringLiteral("SourceTracks"));
    SourceTracks->setGeometry(8, 282, 514, 52);
    SourceTracks->setReadOnly(true);
    SourceTracks->setLineWrapMode(QPlainTextEdit::NoWrap);
    SourceTracks->setAccessibleName(QStringLiteral("Source's sound tracks"));
    tracksLabel->setBuddy(SourceTracks);

    bsSkinButton3 = button(this, "bsSkinButton3", QStringLiteral("Save as"), 8, 344);
    bsSkinButton1 = button(this, "bsSkinButton1", QStringLiteral("Default"), 91, 344);
    Button_OK = button(this, "Button_OK", QStringLiteral("OK"), 364, 344);
    bsSkinButton2 = button(this, "bsSkinButton2", QStringLiteral("Cancel"), 447, 344);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TForm_seting::bsSkinButton3Click);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TForm_seting::bsSkinButton1Click);
    // OK has nothing to copy: the choices are in the job already, so closing the dialog is enough.
    connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TForm_seting::bsSkinButton2Click);
}

// Only addresses are kept, so everything passed in has to outlive the dialog. Until this has run,
// job() returns null and the handlers stop there or merely close the dialog.
void TForm_seting::FormCreate(ProfileState& profiles, JobListState& jobs, const AppPaths& paths,
                              JobTree& tree, JobSettings& settings, TForm_SavePro& savePro) {
    profiles_ = &profiles;
    jobs_ = &jobs;
    paths_ = &paths;
    tree_ = &tree;
    settings_ = &settings;
    savePro_ = &savePro;
    // Each box is paired with the model of the same name. A new box needs a line here, or it stays
    // without a model.
    const std::pair<QComboBox*, ComboModel*> boxes[] = {
        {Video_size1, &settings.Video_size1},
        {video_quality1, &settings.video_quality1},
        {Video_Encoder, &settings.Video_Encoder},
        {Video_FrameRate, &settings.Video_FrameRate},
        {AspectRatio, &settings.AspectRatio},
        {Norm, &settings.Norm},
        {audio_quality1, &settings.audio_quality1},
        {Audio_SampleRate, &settings.Audio_SampleRate},
        {Channels, &settings.Channels},
        {Audio_Encoder, &settings.Audio_Encoder},
        {Audio_Volume, &settings.Audio_Volume},
        {Sound_Tracks, &settings.Sound_Tracks},
        {Subtitles, &settings.Subtitles},
        {Burn_Subtitles, &settings.Burn_Subtitles},
    };
    for (const auto& [box, model] : boxes) {
        bindComboBox(box, *model);
    }
}

// The selection may be a node below a job; TopJobOf leads from it to the job whose record is
// edited. The pointer refers to the record inside the tree, so writing through it changes the job
// itself. Null when nothing is selected.
TTree* TForm_seting::job() const {
    if (tree_ == nullptr) {
        return nullptr;
    }
    JobNode* first = tree_->first_selected();
    return first != nullptr ? &TopJobOf(first)->record : nullptr;
}

void TForm_seting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TForm_seting::FormActivate() {
    const TTree* j = job();
    // A copy, so later choices in the boxes do not reach it. Without a job it is emptied, which
    // keeps an older job's settings from being restored by "Cancel".
    snapshot_ = j != nullptr ? std::optional(take_snapshot(*j)) : std::nullopt;
    SourceTracks->setPlainText(j != nullptr ? QString::fromStdString(sound_track_list(*j))
                                            : QString());
    bsSkinButton3->setEnabled(j != nullptr && profiles_ != nullptr &&
                              can_save_as(*j, profiles_->LastBuiltInProfile));
}

// To be called after restore_snapshot or reset_to_profile: the two fixed texts below match the
// automatic aspect ratio and the source volume those functions set in the job.
void TForm_seting::showJob(TTree& j, int profile) {
    {
        // The inner block ends the guard before the repaint, so it covers just the changes to the
        // models.
        const UpdatingControlsGuard updating(*jobs_);
        settings_->ShowJobSettings(j, profile);
        settings_->AspectRatio.select_text("Auto");
        settings_->Audio_Volume.select_text("Keep original volume");
    }
    tree_->repaint();
}

void TForm_seting::bsSkinButton1Click() {
    TTree* j = job();
    // The job's index may be negative or lie past the end of the table; "Default" then does
    // nothing.
    if (j == nullptr || j->ProfileIndex < 0 ||
        j->ProfileIndex >= static_cast<int>(profiles_->ProfileTable.size())) {
        return;
    }
    const int p = j->ProfileIndex;
    // snapshot_ is left alone, so "Cancel" after "Default" still returns to the settings the
    // dialog opened with.
    reset_to_profile(profiles_->ProfileTable[static_cast<std::size_t>(p)], *j);
    showJob(*j, p);
}

void TForm_seting::bsSkinButton2Click() {
    TTree* j = job();
    if (j != nullptr && snapshot_) {
        restore_snapshot(*snapshot_, *j);
        showJob(*j, j->ProfileIndex);
    }
    // Has to name the base class: a plain reject() would call the override below, which calls this
    // function again without end.
    QDialog::reject();
}

// Escape and the title bar's close button cancel like "Cancel" does.
void TForm_seting::reject() {
    bsSkinButton2Click();
}

void TForm_seting::bsSkinButton3Click() {
    const TTree* j = job();
    if (j == nullptr || savePro_ == nullptr) {
        return;
    }
    // The current profile's name is offered as a starting point for the new one.
    savePro_->Edit1->setText(QString::fromStdString(j->ProfileName));
    // exec() runs its own event loop until the name dialog closes. `j` is used again afterwards,
    // so the job's record has to stay in place meanwhile.
    if (savePro_->exec() != QDialog::Accepted) {
        return;
    }
    // The settings are taken from the job and not from the boxes. On success the table has grown
    // by one entry and `index` is its last place.
    const int index =
        save_user_profile(paths_->user_ini(), profiles_->ProfileTable, profiles_->UserProfileSlots,
                          *j, savePro_->Edit1->text().toStdString());
    if (index < 0) {
        QApplication::beep(); // User.ini could not be written; nothing was added
        return;
    }
    // Sent only after the file and the table are up to date, so a receiver can look up the entry
    // at once.
    emit profileSaved(index);
}

} // namespace movara
