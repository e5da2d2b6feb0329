// The output folder box: a chosen folder is stored at once; "Open" makes a folder
// that does not exist yet before handing it to the desktop.

#include "conversion/output_folder.h"

#include "base/app_state.h"
#include "base/settings.h"
#include "support/recording_desktop.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace movara;

TEST(OutputFolder, AChosenFolderIsStoredAtOnce) {
    test::TempDir dir;
    const AppPaths paths = AppPaths::for_program_dir(dir.path().string());
    RunState run;
    const std::string chosen = (dir / "Videos out").string();
    set_output_dir(run, paths, chosen);
    EXPECT_EQ(run.OutputDir, chosen);
    EXPECT_EQ(Settings(paths).text(keys::OutputDir), chosen);
}

TEST(OutputFolder, OpenMakesAMissingFolderFirst) {
    test::TempDir dir;
    test::RecordingDesktop desktop;
    const fs::path folder = dir / "Movara" / "Output";
    ASSERT_FALSE(fs::exists(folder));
    open_output_folder(folder.string(), desktop);
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_EQ(desktop.locals.size(), 1u);
    EXPECT_EQ(desktop.locals[0], folder.string());
    EXPECT_TRUE(desktop.urls.empty());
}
