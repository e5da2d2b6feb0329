#pragma once
// The front end: every window of the program and the controllers that drive them,
// created and wired in one place, in the order the program starts them. The main
// window first; once the creation sequence has loaded the media layer and the
// catalogue, the other windows in their fixed order, then the job list, profile
// choosing, the run, the editors, the help menu and the update check. main() makes
// one; the window tests make one the same way, with stand-ins for the outside world.
// GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace movara::media {
class FrameReader;
class ImageWriter;
class Player;
} // namespace movara::media

namespace movara {

struct AppState;
class ClipController;
class CropController;
class DesktopOpen;
class EffectsController;
class Http;
class JobListController;
class JobListKeeper;
class MergeController;
class MediaLibrary;
class Power;
class Preferences;
class PreferencesController;
class PreviewHandlers;
class ProfileController;
class RunController;
class TForm1;
class TForm_About;
class TForm_Convert;
class TForm_Merge;
class TForm_Preferences;
class TForm_SavePro;
class TForm_Update;
class TForm_clip;
class TForm_crop;
class TForm_effect;
class TForm_info;
class TForm_seting;
class UpdateController;
class UpdatePrompts;

// What the program reaches outside itself; each outlives the Program.
struct ProgramPorts {
    // Every web page, mail address and folder opens through this one.
    DesktopOpen& desktop;
    // Restart and power-off after a run.
    Power& power;
    // The update check's and the update download's transfers.
    std::function<std::unique_ptr<Http>()> make_http;
    // Each converted file, complete: to the desktop's recent files.
    std::function<void(const std::string& file)> add_recent;
};

class Program {
public:
    Program(AppState& state, MediaLibrary& media, ProgramPorts ports);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs the creation sequence, then creates every other window and every
    // controller and wires them. False when the program cannot run: the user has been
    // told why and the program must end.
    bool FormCreate();

    // After the main window first shows: reports damaged settings files, offers the
    // jobs a crashed session left, starts keeping the job list's copy (unless the
    // program was asked to end meanwhile) and adds the command line's `files`.
    void FormShown(const std::vector<std::string>& files);
    // The clean end of the program: the copy of the job list goes. Not called when the
    // program is killed or crashes, which is what the copy is for.
    void endSession();

    TForm1& form() const { return *form_; }
    // The rest is valid after a successful FormCreate.
    JobListController& jobList() const { return *jobList_; }
    ProfileController& profiles() const { return *profiles_; }
    // The preview pane's handlers (the clip editor borrows the player through them).
    PreviewHandlers& preview() const;
    // Keeps the copy of the job list.
    JobListKeeper& keeper() const { return *keeper_; }
    RunController& run() const { return *run_; }
    // The live preferences, which the preferences dialog edits.
    Preferences& preferences() const;

    struct Windows;
    // The windows made after the main window, for the tests that drive them.
    const Windows& windows() const { return *windows_; }

private:
    void createPreferences();
    void createPreview();
    void createOldFilm();
    void createJobList();
    void createProfiles();
    void createRun();
    void createEditors();
    void createHelpAndUpdates();
    // The main window's closing: its place is kept and the adding and the run stop.
    void connectClosing();

    AppState& state_;
    MediaLibrary& media_;
    ProgramPorts ports_;
    // The snapshot's settings: the live preferences.
    class SnapshotPrefs;
    struct SnapshotPrefsDeleter {
        void operator()(SnapshotPrefs* prefs) const;
    };
    // The player and the snapshot writer outlive the pane that drives them.
    std::unique_ptr<media::Player> player_;
    std::unique_ptr<media::ImageWriter> imageWriter_;
    std::unique_ptr<SnapshotPrefs, SnapshotPrefsDeleter> snapshotPrefs_;
    // The Old Film effect's clip, read by the effects editor's preview and the run's
    // frame hook; it outlives both.
    std::unique_ptr<media::FrameReader> film_;
    // The controllers outlive the windows: the widgets show their models and go first.
    std::unique_ptr<JobListController> jobList_;
    std::unique_ptr<JobListKeeper> keeper_;
    std::unique_ptr<ProfileController> profiles_;
    std::unique_ptr<PreferencesController> preferences_;
    std::unique_ptr<RunController> run_;
    std::unique_ptr<EffectsController> effects_;
    std::unique_ptr<MergeController> merge_;
    std::unique_ptr<CropController> crop_;
    std::unique_ptr<ClipController> clip_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<Windows> windows_;
    // The update check asks through message boxes over the main window.
    std::unique_ptr<UpdatePrompts> updatePrompts_;
    std::unique_ptr<UpdateController> updates_;
};

// The windows made after the main window, in the order the program makes them. Each
// is a child of the main window and shown from it.
struct Program::Windows {
    Windows(TForm1& main, DesktopOpen& desktop);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    std::unique_ptr<TForm_Convert> convert;
    std::unique_ptr<TForm_seting> seting;
    std::unique_ptr<TForm_effect> effect;
    std::unique_ptr<TForm_Merge> merge;
    std::unique_ptr<TForm_SavePro> savePro;
    std::unique_ptr<TForm_clip> clip;
    std::unique_ptr<TForm_Preferences> preferences;
    std::unique_ptr<TForm_info> info;
    std::unique_ptr<TForm_About> about;
    std::unique_ptr<TForm_crop> crop;
    std::unique_ptr<TForm_Update> update;
};

} // namespace movara
