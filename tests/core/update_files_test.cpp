/*
 * Settles where an update may put a file and how its list of files is stored. One check judges a
 * folder line and a URL as text alone and yields a path relative to the program folder or nothing;
 * another judges a path on the real disk, where a symbolic link can lead elsewhere. The list is
 * plain text that must survive a round trip and is written by replacing the whole file. The disk
 * tests each build a temporary folder of their own, so the tests share no state and run in any
 * order.
 */
#include "update/update_files.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace movara {
namespace {

namespace fs = std::filesystem;

TEST(UpdateTarget, FolderLineAndUrlNameAPlaceBelowTheProgramFolder) {
    const struct {
        // In these literals "\\" is a single backslash. The first eight characters are dropped
        // whatever they say: "Folder: \\data\\pics" leaves \data\pics, loses one leading separator
        // and, joined to the URL's last part, becomes data/pics/p.png.
        const char* folder_line;
        const char* url;
        // An empty optional means the pair is refused.
        std::optional<std::string> relative;
    } rows[] = {
        {"Folder: ", "http://h/a/movara", "movara"}, // exactly 8 characters
        {"12345678", "http://h/movara", "movara"},
        {"Folder:", "http://h/movara", "movara"}, // shorter: no folder
        {"", "http://h/movara", "movara"},
        {"Folder: data", "http://h/Help.html", "data/Help.html"},
        {"Folder: data\\", "http://h/Help.html", "data/Help.html"},
        {"Folder: \\data\\pics", "http://h/p.png", "data/pics/p.png"},
        {"Folder: /data/", "http://h/p.png", "data/p.png"},
        {"Folder: LibAV", "https://h/x/y/libmovara_media.so", "LibAV/libmovara_media.so"},
        {"Folder: ", "movara", "movara"}, // a URL without "/"
        // Escapes and nonsense.
        {"Folder: ..", "http://h/movara", std::nullopt},
        {"Folder: ..\\..\\etc", "http://h/passwd", std::nullopt},
        {"Folder: data/../..", "http://h/x", std::nullopt},
        {"Folder: \\\\server\\share", "http://h/x", std::nullopt}, // a further separator
        {"Folder: //etc", "http://h/passwd", std::nullopt},
        {"Folder: ", "http://h/", std::nullopt}, // no file name
        {"Folder: ", "http://h/..", std::nullopt},
        {"Folder: ", "http://h/.", std::nullopt},
        {"Folder: ", "http://h/a\\..\\b", std::nullopt},
        {"Folder: ", "http://h/Update.dat", std::nullopt},
        {"Folder: .movara-update", "http://h/x", std::nullopt},
        {"Folder: .movara-backup\\d", "http://h/x", std::nullopt},
        {"Folder: .movara-journal", "http://h/x", std::nullopt},
        // Steps that name nothing, and names no folder should have.
        {"Folder: .", "http://h/Update.dat", std::nullopt}, // "./Update.dat"
        {"Folder: ./data", "http://h/x", std::nullopt},
        {"Folder: data\\.\\", "http://h/x", std::nullopt},
        {"Folder: data\\\\pics", "http://h/x", std::nullopt}, // "data//pics"
        {"Folder: LibAV\r", "http://h/libmovara_media.so", std::nullopt},
        {"Folder: da\tta", "http://h/x", std::nullopt},
        {"Folder: data", "http://h/x\x1b[31m", std::nullopt},
        {"Folder: data", "http://h/x\x7f", std::nullopt},
        // The user's own files are never replaced.
        {"Folder: ", "http://h/Setup.ini", std::nullopt},
        {"Folder: ", "http://h/User.ini", std::nullopt},
        {"Folder: ", "http://h/Uninstall.txt", std::nullopt},
        {"Folder: data", "http://h/Setup.ini", "data/Setup.ini"}, // only the top-level one
    };
    for (const auto& row : rows) {
        // The rows have no names, so a failure prints both inputs; EXPECT lets the remaining rows
        // still run.
        EXPECT_EQ(target_relative_path(row.folder_line, row.url), row.relative)
            << '"' << row.folder_line << "\" " << row.url;
    }
}

TEST(UpdateTarget, SymbolicLinksThatLeadOutsideAreRefused) {
    test::TempDir outside;
    test::TempDir dir;
    // The program folder sits one level down so that a neighbour, Movara2, can share the start of
    // its name.
    const fs::path program = dir / "Movara";
    fs::create_directories(program / "data");
    fs::create_directory_symlink(outside.path(), program / "away");
    fs::create_directory_symlink(program / "data", program / "near");
    test::write_file(outside / "secret", "x");
    fs::create_symlink(outside / "secret", program / "data" / "link");

    // Neither this file nor data/new exists yet: a path still to be created must be judged by the
    // part that is there.
    EXPECT_TRUE(resolves_inside(program, program / "movara"));
    EXPECT_TRUE(resolves_inside(program, program / "data" / "new" / "file"));
    EXPECT_TRUE(resolves_inside(program, program / "near" / "file")); // stays inside
    EXPECT_FALSE(resolves_inside(program, program / "away" / "file"));
    // "deeper" does not exist behind the link, so the link has to be followed even when the rest
    // of the path is missing.
    EXPECT_FALSE(resolves_inside(program, program / "away" / "deeper" / "file"));
    // Here the last step is itself the link, inside a folder that is fine.
    EXPECT_FALSE(resolves_inside(program, program / "data" / "link"));
    EXPECT_FALSE(resolves_inside(program, program));
    // Comparing the paths as bare strings would accept this one, since "Movara" begins "Movara2".
    EXPECT_FALSE(resolves_inside(program, dir / "Movara2" / "x"));
    // A program folder that does not exist contains nothing, although the text of the path lies
    // below it.
    EXPECT_FALSE(resolves_inside(dir / "missing", dir / "missing" / "x"));
}

TEST(UpdateDat, ProgramNameThenEveryFileWithCrLf) {
    const UpdateDat dat{"movara", {"/opt/m/movara", "/opt/m/data/Help.html"}};
    const std::string text = format_update_dat(dat);
    EXPECT_EQ(text, "movara\r\n/opt/m/movara\r\n/opt/m/data/Help.html\r\n");
    EXPECT_EQ(parse_update_dat(text), dat);
    // Reading is more lenient than writing: bare line feeds and a last line without an ending are
    // accepted.
    EXPECT_EQ(parse_update_dat("movara\n/opt/m/x"), (UpdateDat{"movara", {"/opt/m/x"}}));
    EXPECT_EQ(parse_update_dat("movara\r\n"), (UpdateDat{"movara", {}}));
    // Without a program name there is no result at all, unlike the name alone above, which gives
    // an empty list.
    EXPECT_EQ(parse_update_dat(""), std::nullopt);
    EXPECT_EQ(parse_update_dat("\r\n/opt/m/x\r\n"), std::nullopt);
}

TEST(UpdateDat, WrittenWholeOrNotAtAll) {
    test::TempDir dir;
    EXPECT_TRUE(write_file_atomically(dir / "Update.dat", "a\r\n"));
    // The second write must replace the first: appending would leave both lines.
    EXPECT_TRUE(write_file_atomically(dir / "Update.dat", "b\r\n"));
    EXPECT_EQ(test::read_file(dir / "Update.dat"), "b\r\n");
    EXPECT_FALSE(fs::exists(dir / "Update.dat.tmp"));
    // A missing folder is not created; the write reports failure.
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "Update.dat", "a"));
    // The expected value goes through canonical too, because the temporary folder may itself be
    // reached by a link.
    EXPECT_EQ(canonical_program_dir(dir.path()), fs::canonical(dir.path()).string() + "/");
}

} // namespace
} // namespace movara
