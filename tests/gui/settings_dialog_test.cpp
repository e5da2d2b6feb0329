// The profile settings dialog: its boxes and fixed items, the snapshot it takes when it
// becomes active, "Default", "Cancel", and "Save as" with the name dialog.

#include "base/app_state.h"
#include "jobs/job_tree.h"
#include "profiles/apply_profile.h"
#include "profiles/job_settings.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "profiles/user_profiles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace movara;

namespace {

// Works the settings dialog on a job tree with one selected video job and a table of one built-in
// and one user profile. A choice goes from a box through its activated signal into the job's
// record, and the tests compare the record, the box texts and the estimated size. Showing the
// dialog takes the snapshot that Cancel brings back, while Default goes back to the profile, so it
// matters whether a choice is made before or after show(). Saving passes through the name dialog
// into the table and the user ini file.
TFormat videoProfile() {
    TFormat p;
    p.Name = "Surround Video";
    p.OutputExt = ".mp4";
    p.Category = 2;
    p.SizeList = "320*240, 640*480, 1280*720";
    p.VideoBitrateList = "768 kbps, 1024 kbps";
    p.FrameRateList = "25 fps, 29.97 fps";
    p.AudioBitrateList = "128 kbps, 192 kbps";
    p.SampleRateList = "44100 Hz, 48000 Hz";
    p.ChannelList = "1 Channel Mono, 2 Channels Stereo, 6 Channels";
    p.VideoEncoderList = "Default, libx264";
    p.Width = 640;
    p.Height = 480;
    p.VideoBitrate = 1024000;
    p.FrameRate = 25;
    p.SampleRate = 48000;
    p.AudioBitrate = 192000;
    p.Channels = 6;
    return p;
}

// The dialog on a job list of one video job with the surround profile.
struct Fixture {
    QTemporaryDir dir;
    AppState state;
    JobTree tree;
    // Built from state and tree, so both must be declared above it: members are initialised in the
    // order of their declaration and destroyed in reverse.
    JobSettings settings{state.profiles, state.jobs, tree};
    TForm_SavePro savePro;
    TForm_seting dialog;
    JobNode* node = nullptr;

    Fixture() {
        state.paths = AppPaths::for_program_dir(dir.path().toStdString());
        state.profiles.ProfileTable = {videoProfile()};
        TFormat user = videoProfile();
        user.Name = "Saved";
        user.Category = 4;
        state.profiles.ProfileTable.push_back(user);
        state.profiles.LastBuiltInProfile = 0;
        state.profiles.UserProfileSlots.assign(kUserProfileSlots, -1);
        dialog.FormCreate(state.profiles, state.jobs, state.paths, tree, settings, savePro);
        node = tree.add();
        node->record.HasVideo = true;
        node->record.Duration = 90'000'000;
        node->record.AudioVolume = -1;
        node->record.HasAudio = true;
        node->record.SourceSoundTracks = {{"eng", "aac", 2, true}, {"deu", "ac3", 6, false}};
        tree.select(node);
        settings.ApplyProfile(0);
        state.jobs.UpdatingControls = false;
    }
    TTree& job() { return node->record; }
    // What a user's choice in a box does: the box changes and says it was activated.
    static void choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

// Keeps the order of the box, so a comparison with a list checks the sequence as well as the
// texts.
QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void labelsAndFixedItems_data();
    void labelsAndFixedItems();
    void choicesGoIntoTheJob();
    void defaultResetsToTheProfileAndStaysOpen();
    void cancelRestoresTheSnapshotAndCloses();
    void saveAsIsOnlyForBuiltInProfiles();
    void saveAsStoresAUserProfile();
};

void SettingsDialogTest::labelsAndFixedItems_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::newRow("resolution") << "Video_size1"
                                << "Resolution:";
    QTest::newRow("video bit rate") << "video_quality1"
                                    << "Bit Rate:";
    QTest::newRow("video encoder") << "Video_Encoder"
                                   << "Encoder:";
    QTest::newRow("frame rate") << "Video_FrameRate"
                                << "Frame Rate:";
    QTest::newRow("aspect ratio") << "AspectRatio"
                                  << "Aspect Ratio:";
    QTest::newRow("audio bit rate") << "audio_quality1"
                                    << "Bit Rate:";
    QTest::newRow("sample rate") << "Audio_SampleRate"
                                 << "Sample Rate:";
    QTest::newRow("channels") << "Channels"
                              << "Channels:";
    QTest::newRow("audio encoder") << "Audio_Encoder"
                                   << "Encoder:";
    QTest::newRow("volume") << "Audio_Volume"
                            << "Volume:";
    QTest::newRow("sound tracks") << "Sound_Tracks"
                                  << "Sound tracks:";
    QTest::newRow("subtitles") << "Subtitles"
                               << "Subtitles:";
    QTest::newRow("burn in") << "Burn_Subtitles"
                             << "Burn in:";
}

void SettingsDialogTest::labelsAndFixedItems() {
    QFETCH(QString, box);
    QFETCH(QString, label);
    Fixture f;
    f.dialog.show();
    auto* combo = f.dialog.findChild<QComboBox*>(box);
    QVERIFY(combo != nullptr);
    QVERIFY(combo->isVisible());
    QLabel* labelled = nullptr;
    for (QLabel* l : f.dialog.findChildren<QLabel*>()) {
        if (l->buddy() == combo) {
            labelled = l;
        }
    }
    QVERIFY(labelled != nullptr);
    QCOMPARE(labelled->text(), label);

    QCOMPARE(f.dialog.windowTitle(), QString("Profile settings"));
    QCOMPARE(items(f.dialog.AspectRatio), QStringList({"Auto", "4:3", "16:9", "37:20", "47:20"}));
    QCOMPARE(items(f.dialog.Audio_Volume), QStringList({"Keep original volume", "255", "225", "200",
                                                        "180", "150", "100", "50", "0"}));
    QCOMPARE(items(f.dialog.Subtitles), QStringList({"None", "Keep"}));
    QCOMPARE(items(f.dialog.Burn_Subtitles).first(), QString("Off"));
    QCOMPARE(items(f.dialog.Burn_Subtitles).at(1), QString("Track 1"));
    QVERIFY(!f.dialog.Norm->isVisible());
    QCOMPARE(f.dialog.bsSkinButton3->text(), QString("Save as"));
    QCOMPARE(f.dialog.bsSkinButton1->text(), QString("Default"));
    QCOMPARE(f.dialog.Button_OK->text(), QString("OK"));
    QCOMPARE(f.dialog.bsSkinButton2->text(), QString("Cancel"));
}

void SettingsDialogTest::choicesGoIntoTheJob() {
    Fixture f;
    f.dialog.show();
    Fixture::choose(f.dialog.Video_size1, "1280*720");
    Fixture::choose(f.dialog.Video_FrameRate, "29.97 fps");
    Fixture::choose(f.dialog.Audio_Volume, "255");
    Fixture::choose(f.dialog.Video_Encoder, "libx264");
    QCOMPARE(items(f.dialog.Sound_Tracks), QStringList({"Default", "All"}));
    QCOMPARE(f.dialog.SourceTracks->toPlainText(),
             QString("1: eng, aac, stereo, default\n2: deu, ac3, 5.1"));
    QVERIFY(f.dialog.SourceTracks->isReadOnly());
    if (const QString path = qEnvironmentVariable("MOVARA_SETTINGS_SCREENSHOT"); !path.isEmpty()) {
        QVERIFY(f.dialog.grab().save(path));
    }
    Fixture::choose(f.dialog.Sound_Tracks, "All");
    QCOMPARE(f.job().SoundTracks, SoundTrackChoice::All);
    QCOMPARE(f.job().Width, 1280);
    QCOMPARE(f.job().Height, 720);
    QCOMPARE(f.job().FrameRate, 29.97);
    QCOMPARE(f.job().AudioVolume, 255);
    QCOMPARE(f.job().VideoEncoder, std::string("libx264"));
    // The main window's resolution box follows its twin in the dialog.
    QCOMPARE(f.settings.Video_size.text(), std::string("1280*720"));
    Fixture::choose(f.dialog.Audio_Volume, "Keep original volume");
    QCOMPARE(f.job().AudioVolume, -1);
    Fixture::choose(f.dialog.Subtitles, "Keep");
    Fixture::choose(f.dialog.Burn_Subtitles, "Track 2");
    QCOMPARE(f.job().Subtitles, kSubtitlesKeep);
    QCOMPARE(f.job().BurnSubtitles, 2);
    if (const QString dir = qEnvironmentVariable("MOVARA_SCREENSHOT"); !dir.isEmpty()) {
        QTest::qWait(100);
        f.dialog.grab().save(dir + "/settings_dialog.png");
    }
    Fixture::choose(f.dialog.Subtitles, "None");
    Fixture::choose(f.dialog.Burn_Subtitles, "Off");
    QCOMPARE(f.job().Subtitles, kSubtitlesNone);
    QCOMPARE(f.job().BurnSubtitles, 0);
}

void SettingsDialogTest::defaultResetsToTheProfileAndStaysOpen() {
    Fixture f;
    f.dialog.show();
    Fixture::choose(f.dialog.Channels, "2 Channels Stereo");
    Fixture::choose(f.dialog.AspectRatio, "16:9");
    Fixture::choose(f.dialog.Audio_Volume, "50");
    Fixture::choose(f.dialog.video_quality1, "768 kbps");
    Fixture::choose(f.dialog.Subtitles, "Keep");
    QCOMPARE(f.job().Channels, 2);
    QCOMPARE(f.job().AspectRatio, std::string("16:9"));

    QTest::mouseClick(f.dialog.bsSkinButton1, Qt::LeftButton);
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.job().Subtitles, kSubtitlesNone);
    QCOMPARE(f.dialog.Subtitles->currentText(), QString("None"));
    QCOMPARE(f.job().Channels, 6);
    QCOMPARE(f.dialog.Channels->currentText(), QString("6 Channels"));
    QCOMPARE(f.job().VideoBitrate, int64_t{1024000});
    QCOMPARE(f.dialog.video_quality1->currentText(), QString("1024 kbps"));
    QCOMPARE(f.job().AspectRatio, std::string("Auto"));
    QCOMPARE(f.job().AudioVolume, -1);
    QCOMPARE(f.dialog.AspectRatio->currentText(), QString("Auto"));
    QCOMPARE(f.dialog.Audio_Volume->currentText(), QString("Keep original volume"));
    QCOMPARE(f.job().EstimatedSizeText, EstimateOutputSize(f.job(), 1024000, 192000));
    QVERIFY(!f.state.jobs.UpdatingControls);
}

void SettingsDialogTest::cancelRestoresTheSnapshotAndCloses() {
    Fixture f;
    // Settings of the job's own before the dialog opens belong to the snapshot.
    Fixture::choose(f.dialog.audio_quality1, "128 kbps");
    f.dialog.show();
    const std::string before = f.job().EstimatedSizeText;
    Fixture::choose(f.dialog.Video_size1, "320*240");
    Fixture::choose(f.dialog.Video_FrameRate, "29.97 fps");
    Fixture::choose(f.dialog.video_quality1, "768 kbps");
    Fixture::choose(f.dialog.audio_quality1, "192 kbps");
    Fixture::choose(f.dialog.Sound_Tracks, "All");
    QVERIFY(f.job().EstimatedSizeText != before);

    QTest::mouseClick(f.dialog.bsSkinButton2, Qt::LeftButton);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.job().Width, 640);
    QCOMPARE(f.job().Height, 480);
    QCOMPARE(f.job().FrameRate, 25.0);
    QCOMPARE(f.job().VideoBitrate, int64_t{1024000});
    QCOMPARE(f.job().AudioBitrate, int64_t{128000});
    QCOMPARE(f.dialog.Video_size1->currentText(), QString("640*480"));
    QCOMPARE(f.dialog.Video_FrameRate->currentText(), QString("25 fps"));
    QCOMPARE(f.dialog.audio_quality1->currentText(), QString("128 kbps"));
    QCOMPARE(f.job().SoundTracks, SoundTrackChoice::Default);
    QCOMPARE(f.dialog.Sound_Tracks->currentText(), QString("Default"));
    QCOMPARE(f.job().EstimatedSizeText, before);
    QCOMPARE(f.job().EstimatedSizeText, EstimateOutputSize(f.job(), 1024000, 128000));
}

void SettingsDialogTest::saveAsIsOnlyForBuiltInProfiles() {
    Fixture f;
    f.dialog.show();
    QVERIFY(f.dialog.bsSkinButton3->isEnabled());
    // The button's state is checked after a new show(), so the dialog is hidden while the profile
    // changes.
    f.dialog.hide();
    f.settings.ApplyProfile(1); // the user profile
    f.state.jobs.UpdatingControls = false;
    f.dialog.show();
    QVERIFY(!f.dialog.bsSkinButton3->isEnabled());
}

void SettingsDialogTest::saveAsStoresAUserProfile() {
    Fixture f;
    f.dialog.show();
    Fixture::choose(f.dialog.Video_size1, "1280*720");
    Fixture::choose(f.dialog.Sound_Tracks, "All");
    QSignalSpy saved(&f.dialog, &TForm_seting::profileSaved);
    const std::string ini = f.state.paths.user_ini();

    // Cancel in the name dialog stores nothing.
    QTimer::singleShot(0, &f.savePro, [&] {
        QCOMPARE(f.savePro.Edit1->text(), QString("Surround Video"));
        QTest::mouseClick(f.savePro.bsSkinButton2, Qt::LeftButton);
    });
    QTest::mouseClick(f.dialog.bsSkinButton3, Qt::LeftButton);
    QCOMPARE(saved.count(), 0);
    QVERIFY(!std::filesystem::exists(ini));

    QTimer::singleShot(0, &f.savePro, [&] {
        f.savePro.Edit1->setText("Big Surround");
        QTest::mouseClick(f.savePro.Button_OK, Qt::LeftButton);
    });
    QTest::mouseClick(f.dialog.bsSkinButton3, Qt::LeftButton);
    QCOMPARE(saved.count(), 1);
    const int index = saved.at(0).at(0).toInt();
    QCOMPARE(index, 2);
    QCOMPARE(f.state.profiles.ProfileTable[2].Name, std::string("Big Surround"));
    QCOMPARE(f.state.profiles.ProfileTable[2].Width, 1280);
    QCOMPARE(f.state.profiles.ProfileTable[2].Category, 4);
    QCOMPARE(f.state.profiles.UserProfileSlots[0], 2);
    QCOMPARE(read_user_profile(ini, 1).Name, std::string("Big Surround"));
    QCOMPARE(read_user_profile(ini, 1).Index, 0);
    QCOMPARE(read_user_profile(ini, 1).SoundTracks, std::string("All"));
    QCOMPARE(f.state.profiles.ProfileTable[2].SoundTracks, SoundTrackChoice::All);
    // The job keeps its profile.
    QCOMPARE(f.job().ProfileIndex, 0);
    QCOMPARE(f.job().ProfileName, std::string("Surround Video"));
    QVERIFY(f.dialog.isVisible());
}

QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
