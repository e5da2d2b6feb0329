#pragma once
// The program with every one of its windows, created in the order the program creates
// them, in a folder of its own with the catalogue, the media layer, the film clip and
// the chime: for tests that go through the windows as a user does. Nothing opens a
// browser, powers off or reaches the network.

#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "conversion/progress_window.h"
#include "editing/clip_editor.h"
#include "editing/crop_editor.h"
#include "editing/effects_editor.h"
#include "editing/merge_editor.h"
#include "jobs/info_dialog.h"
#include "platform/media_library.h"
#include "platform/power.h"
#include "preferences/preferences_dialog.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "support/recording_desktop.h"
#include "update/about_dialog.h"
#include "update/update_dialog.h"

#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace movara::test {

// Never powers anything off.
class NoPower final : public Power {
public:
    void reboot() override {}
    void power_off() override {}
};

inline std::string fixture_file(const char* name) {
    return (std::filesystem::path(qEnvironmentVariable("MOVARA_FIXTURES").toStdString()) / name)
        .string();
}

struct WholeProgram {
    QTemporaryDir dir;
    AppState state;
    MediaLibrary media;
    RecordingDesktop desktop;
    NoPower power;
    std::unique_ptr<Program> program;
    TForm1* form = nullptr;
    std::unique_ptr<TForm_Convert> Form_Convert;
    std::unique_ptr<TForm_seting> Form_seting;
    std::unique_ptr<TForm_effect> Form_effect;
    std::unique_ptr<TForm_Merge> Form_Merge;
    std::unique_ptr<TForm_SavePro> Form_SavePro;
    std::unique_ptr<TForm_clip> Form_clip;
    std::unique_ptr<TForm_Preferences> Form_Preferences;
    std::unique_ptr<TForm_info> Form_info;
    std::unique_ptr<TForm_About> Form_About;
    std::unique_ptr<TForm_crop> Form_crop;
    std::unique_ptr<TForm_Update> Form_Update;

    // `setup` is added to Setup.ini after the output folder and the default profile.
    explicit WholeProgram(int default_profile = 0, const std::string& setup = {}) {
        namespace fs = std::filesystem;
        const fs::path programDir = qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString();
        const fs::path here = dir.path().toStdString();
        fs::create_directory_symlink(programDir / "LibAV", here / "LibAV");
        fs::copy_file(programDir / "format.dat", here / "format.dat");
        fs::create_directories(here / "data");
        fs::copy_file(programDir / "data" / "oldfilm.dat", here / "data" / "oldfilm.dat");
        fs::copy_file(programDir / "Complete.wav", here / "Complete.wav");
        fs::create_directories(here / "out");
        std::ofstream(here / "Setup.ini") << "[Setup]\nOutputDir=" << (here / "out").string()
                                          << "\n[ProFiles]\nDefault=" << default_profile << "\n"
                                          << setup;
        state.paths = AppPaths::for_program_dir(here.string());
        program = std::make_unique<Program>(state, media, desktop);
        form = &program->form();
        if (!program->FormCreate()) {
            throw std::runtime_error("the main window did not start");
        }
        Form_Convert = std::make_unique<TForm_Convert>(form);
        Form_seting = std::make_unique<TForm_seting>(form);
        Form_effect = std::make_unique<TForm_effect>(form);
        Form_Merge = std::make_unique<TForm_Merge>(form);
        Form_SavePro = std::make_unique<TForm_SavePro>(form);
        Form_clip = std::make_unique<TForm_clip>(form);
        Form_Preferences = std::make_unique<TForm_Preferences>(form);
        Form_info = std::make_unique<TForm_info>(form, &desktop);
        Form_About = std::make_unique<TForm_About>(form, &desktop);
        Form_crop = std::make_unique<TForm_crop>(form);
        Form_Update = std::make_unique<TForm_Update>(form);
        program->setDialogs(Form_info.get(), Form_About.get());
        program->setProfileDialogs(Form_seting.get(), Form_SavePro.get());
        program->setRunWindows(Form_Convert.get(), Form_Preferences.get(), power);
        program->setEffectEditor(Form_effect.get());
        program->setMergeEditor(Form_Merge.get());
        program->setCropEditor(Form_crop.get());
        program->setClipEditor(Form_clip.get());
        form->show();
    }
    ~WholeProgram() {
        // The dialogs are children of the main window; they go before it.
        Form_Update.reset();
        Form_crop.reset();
        Form_About.reset();
        Form_info.reset();
        Form_Preferences.reset();
        Form_clip.reset();
        Form_SavePro.reset();
        Form_Merge.reset();
        Form_effect.reset();
        Form_seting.reset();
        Form_Convert.reset();
        program.reset();
    }

    // Every window but the main one, in creation order.
    std::vector<QWidget*> dialogs() const {
        return {Form_Convert.get(), Form_seting.get(), Form_effect.get(),      Form_Merge.get(),
                Form_SavePro.get(), Form_clip.get(),   Form_Preferences.get(), Form_info.get(),
                Form_About.get(),   Form_crop.get(),   Form_Update.get()};
    }
};

} // namespace movara::test
