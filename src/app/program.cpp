/*
 * Assembles the program: it makes the windows and controllers, gives each the widgets and services
 * it needs, and links them with callbacks. The constructor makes only the main window; FormCreate
 * runs the creation sequence and then the create functions, and FormShown offers the last session
 * and opens the given files. Later create functions use what earlier ones made, so their order is
 * part of the design, and the destructor takes things down in an order of its own. The controllers
 * share state_ and mostly meet through the job list's tree.
 */
#include "app/program.h"

#include "app/clip_controller.h"
#include "app/crop_controller.h"
#include "app/effects_controller.h"
#include "app/job_list_controller.h"
#include "app/job_list_keeper.h"
#include "app/last_session.h"
#include "app/main_window.h"
#include "app/merge_controller.h"
#include "app/preferences_controller.h"
#include "app/preferences_dialog.h"
#include "app/profile_controller.h"
#include "app/run_controller.h"
#include "app/startup.h"
#include "base/app_state.h"
#include "base/preferences.h"
#include "base/window_geometry.h"
#include "conversion/output_folder.h"
#include "conversion/progress_window.h"
#include "editing/clip_editor.h"
#include "editing/crop_editor.h"
#include "editing/effects_editor.h"
#include "editing/merge_editor.h"
#include "jobs/info_dialog.h"
#include "media/frame_reader.h"
#include "media/image_writer.h"
#include "media/media_api.h"
#include "media/player.h"
#include "platform/desktop_open.h"
#include "platform/http.h"
#include "platform/media_library.h"
#include "platform/power.h"
#include "preview/preview_pane.h"
#include "profiles/job_settings.h"
#include "profiles/profile_bar.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "update/about_dialog.h"
#include "update/help_menu.h"
#include "update/update_controller.h"
#include "update/update_dialog.h"
#include "update/update_prompts.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>

namespace movara {

// The snapshot settings of the live preferences.
class Program::SnapshotPrefs final : public SnapshotSettings {
public:
    // Holds a reference and no copies, so a reader gets the preference as it is now and a new
    // count goes straight into the live values.
    explicit SnapshotPrefs(Preferences& prefs) : prefs_(prefs) {}

    std::string snapshot_folder() const override { return prefs_.snapshot_folder(); }
    int snapshot_format() const override { return prefs_.snapshot_format(); }
    int64_t snapshot_count() const override { return prefs_.snapshot_count(); }
    void set_snapshot_count(int64_t count) override { prefs_.set_snapshot_count(count); }
    std::string default_snapshot_folder() const override {
        return prefs_.default_snapshot_folder();
    }

private:
    Preferences& prefs_;
};

// SnapshotPrefs is defined in this source file alone, so the delete has to stand here, where the
// type is complete.
void Program::SnapshotPrefsDeleter::operator()(SnapshotPrefs* prefs) const {
    delete prefs;
}

// Each window has the main window as its Qt parent and a unique_ptr as its owner. Deleting a child
// takes it off its parent's list, so there is no double delete as long as these go before the main
// window.
Program::Windows::Windows(TForm1& main, DesktopOpen& desktop)
    : convert(std::make_unique<TForm_Convert>(&main)),
      seting(std::make_unique<TForm_seting>(&main)), effect(std::make_unique<TForm_effect>(&main)),
      merge(std::make_unique<TForm_Merge>(&main)), savePro(std::make_unique<TForm_SavePro>(&main)),
      clip(std::make_unique<TForm_clip>(&main)),
      preferences(std::make_unique<TForm_Preferences>(&main)),
      info(std::make_unique<TForm_info>(&main, &desktop)),
      about(std::make_unique<TForm_About>(&main, &desktop)),
      crop(std::make_unique<TForm_crop>(&main)), update(std::make_unique<TForm_Update>(&main)) {}

Program::Windows::~Windows() = default;

Program::Program(AppState& state, MediaLibrary& media, ProgramPorts ports)
    : state_(state), media_(media), ports_(std::move(ports)), form_(std::make_unique<TForm1>()) {
    TForm1& f = *form_;
    QObject::connect(f.KivButton5, &QAbstractButton::clicked, &f, [this] {
        TForm1& w = *form_;
        const QString folder =
            QFileDialog::getExistingDirectory(&w, QStringLiteral("Output"), w.video_name1->text());
        // An empty path means the dialog was cancelled. Otherwise the field and the run's output
        // folder change together, so that the field shows where the next files go.
        if (!folder.isEmpty()) {
            w.video_name1->setText(folder);
            set_output_dir(state_.run, state_.paths, folder.toStdString());
        }
    });
    QObject::connect(f.bsSkinButton1, &QPushButton::clicked, &f, [this] {
        open_output_folder(form_->video_name1->text().toStdString(), ports_.desktop);
    });
}

Program::~Program() {
    // The update check first (it may be fetching), then the windows, children of the
    // main window, then the main window: the widgets go before the models they show.
    updates_.reset();
    // The update controller was given a bare pointer to these prompts, so it has to be gone first.
    updatePrompts_.reset();
    windows_.reset();
    form_.reset();
    // The engine's worker reads the film clip through the frame hook: the run stops
    // before the clip goes.
    run_.reset();
    // state_ belongs to the caller and outlives this object, so the bare pointer to the reader
    // that film_ owns must not stay behind in it.
    state_.run.OldFilm.film = nullptr;
}

// Returns false, after showing the message, when the creation sequence failed. No controller
// exists then, so FormShown, which uses the job list and the keeper without a check, may follow
// only a true result.
bool Program::FormCreate() {
    TForm1& f = *form_;
    f.placeOnScreen(read_window_place(state_.paths));
    const StartupOutcome outcome = run_creation_sequence(state_, media_);
    if (!outcome.ok) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"),
                        QString::fromStdString(outcome.message), QMessageBox::Ok, &f);
        box.setObjectName(QStringLiteral("StartupFailure"));
        box.exec();
        return false;
    }
    f.video_name1->setText(QString::fromStdString(state_.run.OutputDir));

    // Created once, in this order, and kept until the program ends.
    windows_ = std::make_unique<Windows>(f, ports_.desktop);
    // The order follows the needs: the preview reads its snapshot settings from the preferences,
    // the job list takes the preview, and the profiles, the run and the editors take the job
    // list's tree. All of them but the preview and the film clip also take dialogs or controls
    // tied to the windows made just above.
    createPreferences();
    createPreview();
    createJobList();
    createProfiles();
    createOldFilm();
    createRun();
    createEditors();
    createHelpAndUpdates();
    connectClosing();
    return true;
}

// Needs the preview, which preview() reaches through the pane. The heldOff function names run_,
// merge_ and clip_, which are made only later, so files may be handed to the job list only after
// FormCreate has finished.
void Program::createJobList() {
    TForm1& f = *form_;
    JobListWidgets jobs;
    jobs.window = &f;
    jobs.Tree1 = f.Tree1;
    jobs.MAIN_LOGO = f.MAIN_LOGO;
    jobs.Panel1 = f.Panel1;
    jobs.Label7 = f.Label7;
    jobs.Label8 = f.Label8;
    jobs.Video_size = f.Video_size;
    jobs.video_quality = f.video_quality;
    jobs.audio_quality = f.audio_quality;
    jobs.KivButton_add = f.KivButton_add;
    jobs.KivButton_ADD1 = f.KivButton_ADD1;
    jobs.N1231 = f.menu.N1231;
    jobs.N34531 = f.menu.N34531;
    // A function and not a pointer: the window is asked for its file dialog when the controller
    // needs it, not here.
    jobs.OpenDialog1 = [&f] { return f.openDialog(); };
    jobs.mmoLog = f.mmoLog;
    jobs.profile_bar = f.profile_bar;
    CommandControls& c = jobs.commands;
    c.KivButton_remove = f.KivButton_remove;
    c.button_effect = f.button_effect;
    c.button_merge = f.button_merge;
    c.button_clip = f.button_clip;
    c.Button_Crop = f.Button_Crop;
    c.KivButton_RUN = f.KivButton_RUN;
    c.Information1 = f.menu.Information1;
    c.Remove2 = f.menu.Remove2;
    c.Clear1 = f.menu.Clear1;
    c.SelectAll1 = f.menu.SelectAll1;
    c.CheckAll1 = f.menu.CheckAll1;
    c.UncheckAll1 = f.menu.UncheckAll1;
    c.casdf1 = f.menu.casdf1;
    c.Merge1 = f.menu.Merge1;
    c.Clip1 = f.menu.Clip1;
    c.Crop1 = f.menu.Crop1;
    c.Effects1 = f.menu.Effects1;
    c.StartConversion1 = f.menu.StartConversion1;
    jobList_ = std::make_unique<JobListController>(state_.jobs, state_.profiles, media_, preview(),
                                                   *windows_->info, jobs);
    jobList_->dialogPaths = &state_.paths;
    // Files handed over while one of these shows wait until it has closed.
    jobList_->heldOff = [this] { return run_->showing() || merge_->showing() || clip_->showing(); };
    QObject::connect(&f, &TForm1::treePainted, jobList_.get(), &JobListController::treePainted);
    // The keeper is only made here. FormShown starts it, once the user has been asked about the
    // last session.
    keeper_ = std::make_unique<JobListKeeper>(jobList_->tree(), state_.paths.job_list_copy());
}

void Program::createProfiles() {
    TForm1& f = *form_;
    ProfileWidgets profiles;
    profiles.window = &f;
    profiles.profile_bar = f.profile_bar;
    profiles.Button_set = f.Button_set;
    profiles.ProfileSettings1 = f.menu.ProfileSettings1;
    profiles.casdf1 = f.menu.casdf1;
    // This action belongs to the job list's pop-up menu and not to the main menu, one reason why
    // the job list comes first.
    profiles.ChangeProfile1 = jobList_->popup().ChangeProfile1;
    profiles_ = std::make_unique<ProfileController>(
        state_.profiles, state_.jobs, state_.paths, jobList_->tree(), jobList_->settings(),
        profiles, *windows_->seting, *windows_->savePro);
    // Which commands can be used may depend on the profile the jobs now have, so the enabling is
    // worked out again.
    profiles_->profileApplied = [this] { jobList_->updateEnabling(); };
}

void Program::FormShown(const std::vector<std::string>& files) {
    TForm1& f = *form_;
    report_damaged_settings(&f, state_.paths);
    // The offer uses the same path the keeper was made with, so the keeper starts only after the
    // question has been answered. If it is left unanswered the keeper stays off for now.
    if (offer_last_session(&f, *jobList_, keeper_->path()) != LastSession::Unanswered) {
        keeper_->start();
    }
    // The given files come last, whatever the answer was, so they are not mixed into the restoring
    // of the session.
    jobList_->openFiles(files);
}

void Program::endSession() {
    // keeper_ is null when FormCreate has not run or has failed, so ending the session is allowed
    // then too.
    if (keeper_) {
        keeper_->finish();
    }
}

// The player needs the media layer, which the creation sequence has loaded.
void Program::createPreview() {
    player_ = media_.api().create_player();
    imageWriter_ = media_.api().create_image_writer();
    // The wrapper refers to the Preferences inside the preferences controller, so
    // createPreferences must have run, and that controller has to outlast the wrapper's use.
    snapshotPrefs_.reset(new SnapshotPrefs(preferences()));
    PreviewPane& pane = *form_->previewPane;
    pane.attach(*player_, *imageWriter_, *snapshotPrefs_, ports_.desktop);
    // Comes after attach, which gives the pane its player, image writer and settings.
    pane.controller()->FormCreate();
}

PreviewHandlers& Program::preview() const {
    return *form_->previewPane->controller();
}

void Program::createPreferences() {
    TForm1& f = *form_;
    PreferencesWidgets w;
    w.N5671 = f.menu.N5671;
    // Copied by position: the controller passes an item's index to set_after_done, so both arrays
    // must have the same order and length.
    std::copy(std::begin(f.menu.AfterDone), std::end(f.menu.AfterDone), std::begin(w.AfterDone));
    preferences_ = std::make_unique<PreferencesController>(state_.paths, w, *windows_->preferences,
                                                           ports_.desktop);
}

Preferences& Program::preferences() const {
    return preferences_->preferences();
}

// The film clip of the Old Film effect, shared by the effects editor and the run; the
// effects' random numbers start from the clock.
void Program::createOldFilm() {
    film_ = media_.api().create_frame_reader();
    // film_ keeps the ownership and the run's state gets the bare pointer. The run and the effects
    // editor are both given state_.run, and that is how they come to share one clip.
    state_.run.OldFilm.film = film_.get();
    // The clock's count serves only as a seed that differs between starts; it does not have to be
    // the time of day.
    state_.run.OldFilm.random.reseed(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// Needs the job list's tree, the progress window and the preferences. When the run ends, openFiles
// gets an empty list: it names no new files and is only the signal to take up those that waited.
void Program::createRun() {
    TForm1& f = *form_;
    RunWidgets w;
    w.window = &f;
    w.Tree1 = f.Tree1;
    w.KivButton_RUN = f.KivButton_RUN;
    w.StartConversion1 = f.menu.StartConversion1;
    run_ = std::make_unique<RunController>(state_.run, state_.paths, jobList_->tree(), media_, w,
                                           *windows_->convert, preferences(), ports_.desktop,
                                           ports_.power);
    run_->outputDone = ports_.add_recent;
    // The files handed over during the run wait until it has ended.
    run_->runEnded = [this] { jobList_->openFiles({}); };
}

// Hands each editor its button, its menu item and its dialog. Effects, crop and clip report back
// through `edited`, so that the commands' enabling is worked out again; merge rebuilds the list
// itself and reports through `ended`, which also comes after a Cancel and passes an empty list as
// the run does.
void Program::createEditors() {
    TForm1& f = *form_;
    Windows& windows = *windows_;
    // The effects editor shares the film clip with the run.
    EffectsWidgets effects;
    effects.window = &f;
    effects.button_effect = f.button_effect;
    effects.Effects1 = f.menu.Effects1;
    effects.Effect1 = jobList_->popup().Effect1;
    // state_.run already holds the film pointer here, because createOldFilm runs before the
    // editors are made.
    effects_ = std::make_unique<EffectsController>(state_.run, state_.paths, jobList_->tree(),
                                                   media_, *windows.effect, effects);
    effects_->edited = [this] { jobList_->updateEnabling(); };

    MergeWidgets merge;
    merge.button_merge = f.button_merge;
    merge.Merge1 = f.menu.Merge1;
    merge_ = std::make_unique<MergeController>(state_.jobs, state_.profiles, jobList_->tree(),
                                               jobList_->settings(), jobList_->prober(),
                                               *windows.merge, merge);
    // The files handed over while the editor showed wait until it has closed.
    merge_->ended = [this] { jobList_->openFiles({}); };

    CropWidgets crop;
    crop.Button_Crop = f.Button_Crop;
    crop.Crop1 = f.menu.Crop1;
    crop.AddCrop1 = jobList_->popup().AddCrop1;
    crop_ = std::make_unique<CropController>(jobList_->tree(), jobList_->preview(), media_,
                                             *windows.crop, crop);
    crop_->edited = [this] { jobList_->updateEnabling(); };

    // The clip editor borrows the preview's player.
    ClipWidgets clip;
    clip.window = &f;
    clip.button_clip = f.button_clip;
    clip.Clip1 = f.menu.Clip1;
    clip.AddClip1 = jobList_->popup().AddClip1;
    // Gets the same preview handlers as the job list, not a second set.
    clip_ = std::make_unique<ClipController>(jobList_->tree(), preview(), *windows.clip, clip);
    clip_->edited = [this] { jobList_->updateEnabling(); };
}

void Program::createHelpAndUpdates() {
    TForm1& f = *form_;
    Windows& windows = *windows_;
    // No member keeps the help menu: the main window is its parent and deletes it.
    auto* help = new HelpMenu(state_.paths, *windows.about, ports_.desktop, &f);
    QObject::connect(f.menu.HomePage1, &QAction::triggered, help, &HelpMenu::HomePage1Click);
    QObject::connect(f.menu.ProductPage1, &QAction::triggered, help, &HelpMenu::ProductPage1Click);
    QObject::connect(f.menu.Help2, &QAction::triggered, help, &HelpMenu::Help2Click);
    QObject::connect(f.menu.Email1, &QAction::triggered, help, &HelpMenu::Email1Click);
    QObject::connect(f.menu.About1, &QAction::triggered, help, &HelpMenu::About1Click);

    // Updates: "Update Now" in the preferences, and the automatic check each time the
    // main window shows. A finished download ends the program so the helper can
    // install it.
    updatePrompts_ = std::make_unique<MessageBoxPrompts>(&f);
    // The dialog gets its services as one list in a fixed order: the maker of HTTP clients, the
    // prompts, the function that starts a program, the one that ends this program, and this
    // program's name. The prompts are passed as a bare pointer, so they are made first.
    windows.update->attach(state_.paths, {ports_.make_http, updatePrompts_.get(), start_detached,
                                          [this] {
                                              // The window is closed before the event loop is told
                                              // to quit, so that it goes through its usual
                                              // closing.
                                              form_->close();
                                              QApplication::quit();
                                          },
                                          running_program_name()});
    TForm_Preferences& preferences = *windows.preferences;
    // The last service lets the controller ask at any moment whether the preferences are showing.
    // It refers to a dialog owned by windows_, so the controller must be gone before the windows
    // are.
    updates_ = std::make_unique<UpdateController>(
        state_.paths, *windows.update,
        UpdateController::Services{ports_.make_http, updatePrompts_.get(), &ports_.desktop,
                                   [&preferences] { return preferences.isVisible(); }});
    updates_->setButton(preferences.Button_now);
    QObject::connect(preferences.Button_now, &QPushButton::clicked, updates_.get(),
                     &UpdateController::CheckNow);
    updates_->checkWhenShown(&f);
}

// Called last, because the closing handler uses the job list and the run without checking them.
// After a failed FormCreate it is not connected, and closing the window touches neither.
void Program::connectClosing() {
    TForm1& f = *form_;
    QObject::connect(&f, &TForm1::closing, &f, [this] {
        // The window opens there next time. A window never shown has no place of its own.
        if (form_->isVisible()) {
            write_window_place(state_.paths, form_->currentPlace());
        }
        // A batch of files being added stops with the window, and files waiting for
        // it are not added any more.
        jobList_->stopAdding();
        // The adding of files is stopped first, so that no more jobs are on their way into the
        // list when the run is told of the closing.
        run_->FormClose();
    });
}

} // namespace movara
