#pragma once
// The main window and the controllers that drive it, created and wired in the order
// the program starts them: the window first, then (once the creation sequence has
// loaded the media layer and the catalogue) the job list, profile choosing and, when
// its windows exist, the run. main() makes one; the window tests make one the same way.

#include <memory>
#include <string>
#include <vector>

namespace movara::media {
class ImageWriter;
class Player;
} // namespace movara::media

namespace movara {

struct AppState;
class ClipController;
class CropController;
class DesktopOpen;
class EffectsController;
class HelpMenu;
class JobListController;
class JobListKeeper;
class MergeController;
class MediaLibrary;
class Power;
class PreviewController;
class ProfileController;
class RunController;
class TForm1;
class TForm_About;
class TForm_Convert;
class TForm_info;
class TForm_Preferences;
class TForm_SavePro;
class TForm_Merge;
class TForm_clip;
class TForm_crop;
class TForm_effect;
class TForm_seting;

class Program {
public:
    Program(AppState& state, MediaLibrary& media, DesktopOpen& desktop);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs the creation sequence and creates the job list and profile choosing. False
    // when the program cannot run: the user has been told why and the program must end.
    bool FormCreate();

    // The windows created after the main window, handed over once each.
    void setDialogs(TForm_info* info, TForm_About* about);
    void setProfileDialogs(TForm_seting* seting, TForm_SavePro* savePro);
    // Until this is called the run and the preferences do nothing.
    void setRunWindows(TForm_Convert* convert, TForm_Preferences* preferences, Power& power);
    // The effects editor; after setRunWindows (it shares the run's film clip).
    void setEffectEditor(TForm_effect* editor);
    // The merge editor.
    void setMergeEditor(TForm_Merge* editor);
    void setCropEditor(TForm_crop* editor);
    // The clip editor; it borrows the preview's player.
    void setClipEditor(TForm_clip* editor);

    // After the main window first shows: reports damaged settings files, offers the
    // jobs a crashed session left, starts keeping the job list's copy (unless the
    // program was asked to end meanwhile) and adds the command line's `files`.
    void FormShown(const std::vector<std::string>& files);
    // The clean end of the program: the copy of the job list goes. Not called when the
    // program is killed or crashes, which is what the copy is for.
    void endSession();

    TForm1& form() const { return *form_; }
    // Valid after a successful FormCreate.
    JobListController& jobList() const { return *jobList_; }
    ProfileController& profiles() const { return *profiles_; }
    // The preview pane's handlers (the clip editor borrows the player through them).
    PreviewController& preview() const;
    // Keeps the copy of the job list; valid after a successful FormCreate.
    JobListKeeper& keeper() const { return *keeper_; }
    // Valid after setRunWindows.
    RunController& run() const { return *run_; }

private:
    AppState& state_;
    MediaLibrary& media_;
    DesktopOpen& desktop_;
    // The snapshot's settings: the run's live preferences once it exists.
    class SnapshotPrefs;
    struct SnapshotPrefsDeleter {
        void operator()(SnapshotPrefs* prefs) const;
    };
    void createPreview();
    // The player and the snapshot writer outlive the pane that drives them.
    std::unique_ptr<media::Player> player_;
    std::unique_ptr<media::ImageWriter> imageWriter_;
    std::unique_ptr<SnapshotPrefs, SnapshotPrefsDeleter> snapshotPrefs_;
    // The controllers outlive the window: its widgets show their models and go first.
    std::unique_ptr<JobListController> jobList_;
    std::unique_ptr<JobListKeeper> keeper_;
    std::unique_ptr<ProfileController> profiles_;
    std::unique_ptr<RunController> run_;
    std::unique_ptr<EffectsController> effects_;
    std::unique_ptr<MergeController> merge_;
    std::unique_ptr<CropController> crop_;
    std::unique_ptr<ClipController> clip_;
    std::unique_ptr<TForm1> form_;
};

} // namespace movara
