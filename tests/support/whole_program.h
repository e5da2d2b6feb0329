#pragma once
// The program with every one of its windows, as Program makes them, in a folder of its
// own with the catalogue, the media layer, the film clip and the chime: for tests that
// go through the windows as a user does. The outside world is the stand-ins'.

#include "app/main_window.h"
#include "app/preferences_dialog.h"
#include "app/program.h"
#include "base/app_state.h"
#include "conversion/progress_window.h"
#include "editing/clip_editor.h"
#include "editing/crop_editor.h"
#include "editing/effects_editor.h"
#include "editing/merge_editor.h"
#include "jobs/info_dialog.h"
#include "platform/media_library.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "support/program_stand_ins.h"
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

inline std::string fixture_file(const char* name) {
    return (std::filesystem::path(qEnvironmentVariable("MOVARA_FIXTURES").toStdString()) / name)
        .string();
}

struct WholeProgram {
    QTemporaryDir dir;
    AppState state;
    MediaLibrary media;
    ProgramStandIns outside;
    RecordingDesktop& desktop = outside.desktop;
    std::unique_ptr<Program> program;
    TForm1* form = nullptr;

    // `setup` is added to Setup.ini after the output folder and the default profile.
    explicit WholeProgram(int default_profile = 0, const std::string& setup = {}) {
        namespace fs = std::filesystem;
        const fs::path programDir = qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString();
        const fs::path here = dir.path().toStdString();
        fs::create_directory_symlink(programDir / "LibAV", here / "LibAV");
        // The worker that converts each task; it finds its own folder through the link.
        fs::create_symlink(programDir / "movara-convert", here / "movara-convert");
        fs::copy_file(programDir / "format.dat", here / "format.dat");
        fs::create_directories(here / "data");
        fs::copy_file(programDir / "data" / "oldfilm.dat", here / "data" / "oldfilm.dat");
        fs::copy_file(programDir / "Complete.wav", here / "Complete.wav");
        fs::create_directories(here / "out");
        std::ofstream(here / "Setup.ini") << "[Setup]\nOutputDir=" << (here / "out").string()
                                          << "\n[ProFiles]\nDefault=" << default_profile << "\n"
                                          << setup;
        state.paths = AppPaths::for_program_dir(here.string());
        program = std::make_unique<Program>(state, media, outside.ports());
        form = &program->form();
        if (!program->FormCreate()) {
            throw std::runtime_error("the main window did not start");
        }
        form->show();
    }

    const Program::Windows& windows() const { return program->windows(); }

    // Every window but the main one, in creation order.
    std::vector<QWidget*> dialogs() const {
        const Program::Windows& w = windows();
        return {w.convert.get(), w.seting.get(), w.effect.get(),      w.merge.get(),
                w.savePro.get(), w.clip.get(),   w.preferences.get(), w.info.get(),
                w.about.get(),   w.crop.get(),   w.update.get()};
    }
};

} // namespace movara::test
