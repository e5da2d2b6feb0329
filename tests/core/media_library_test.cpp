/*
 * Checks that MediaLibrary loads from a folder holding the library and that, for an empty folder
 * or a file that is not a library, load returns false and error() gives a reason.
 */
#include "platform/media_library.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

TEST(MediaLibrary, LoadsFromTheProgramFolder) {
    MediaLibrary lib;
    EXPECT_FALSE(lib.loaded());
    ASSERT_TRUE(lib.load((test::program_dir() / "LibAV").string())) << lib.error();
    EXPECT_TRUE(lib.loaded());
}

TEST(MediaLibrary, MissingFolderFailsWithAReason) {
    test::TempDir empty;
    MediaLibrary lib;
    EXPECT_FALSE(lib.load(empty.path().string()));
    EXPECT_FALSE(lib.loaded());
    EXPECT_NE(lib.error().find("libmovara_media.so"), std::string::npos) << lib.error();
}

TEST(MediaLibrary, NotALibraryIsRefused) {
    test::TempDir dir;
    // The file has the expected name, so it is the content that makes load fail.
    test::write_file(dir / MediaLibrary::kFileName, "not an ELF file");
    MediaLibrary lib;
    EXPECT_FALSE(lib.load(dir.path().string()));
    EXPECT_FALSE(lib.error().empty());
}

} // namespace
} // namespace movara
