// The uninstaller's logic: reading Uninstall.txt and removing its entries inside a
// scratch installation, PREFIX/lib/movara, with neighbours outside it that must
// survive every list, however hostile.

#include "install_bounds.h"
#include "removal.h"
#include "support/test_env.h"
#include "uninstall_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace uninstaller;
using movara::test::read_file;
using movara::test::TempDir;
using movara::test::write_file;

namespace {

// {T} the scratch root, {P} the prefix, {F} the program folder.
std::string expand(std::string text, const fs::path& root) {
    // Placeholders become paths under the scratch root and the rest of the line stays, so
    // "<SDIR>{F}/walk/up" turns into "<SDIR>" followed by root/prefix/lib/movara/walk/up, the form
    // a real list line has.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"{F}", (root / "prefix/lib/movara").string()},
        {"{P}", (root / "prefix").string()},
        {"{T}", root.string()}};
    for (const auto& [name, value] : names) {
        // The search restarts at the front after each replacement, so a value must not contain its
        // own placeholder, or the loop would not end.
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

// An installation with the usual files, a user's files beside it and a link that
// points out of the program folder.
void lay_out(const fs::path& t) {
    // The mix serves the patterns: Merge has two .part files and one .txt that "*.part" has to
    // pass over, and bin and share/applications each pair a file of the program with one that
    // belongs to something else.
    for (const char* file :
         {"prefix/lib/movara/movara", "prefix/lib/movara/format.dat",
          "prefix/lib/movara/data/oldfilm.dat", "prefix/lib/movara/Merge/a.part",
          "prefix/lib/movara/Merge/b.part", "prefix/lib/movara/Merge/notes.txt",
          "prefix/bin/movara", "prefix/bin/other-tool", "prefix/share/applications/movara.desktop",
          "prefix/share/applications/other.desktop",
          "prefix/share/icons/hicolor/256x256/apps/movara.png", "outside/keep.txt",
          "home/user/doc.txt"}) {
        fs::create_directories((t / file).parent_path());
        write_file(t / file, "x");
    }
    // Folders without files, for the entries that remove only empty ones. walk/up has nothing
    // beside it, so a walk upwards clears walk too, while data/deep/deeper sits next to
    // oldfilm.dat, which stops the walk at data.
    fs::create_directories(t / "prefix/lib/movara/Output");
    fs::create_directories(t / "prefix/lib/movara/data/deep/deeper");
    fs::create_directories(t / "prefix/lib/movara/walk/up");
    fs::create_directories(t / "outside/empty");
    // A path such as {F}/escape/keep.txt looks as if it lay in the program folder but leads
    // outside. The link itself may go; what lies behind it must stay.
    fs::create_directory_symlink(t / "outside", t / "prefix/lib/movara/escape");
}

// One list and its expected effect on the folders made by lay_out. Entries run in the order given,
// and paths in gone and kept are checked once the last entry has run.
struct ListCase {
    const char* name;
    std::vector<std::string> entries; // after the marker
    std::vector<std::string> gone;    // relative to {T}
    std::vector<std::string> kept;
    // Counts only entries answered with Outcome::Refused. An entry that is allowed but finds
    // nothing, or a folder that is not empty, adds nothing here.
    std::size_t refused;
};

// Everything a hostile list aims at; every case checks it survives.
const std::vector<std::string> kNeighbours = {"outside/keep.txt", "outside/empty",
                                              "home/user/doc.txt", "prefix/bin/other-tool",
                                              "prefix/share/applications/other.desktop"};

// Names the case in test names, which must stay the same from build to build.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries no state: each case builds its own scratch tree. The instantiated suite is called
// Lists/UninstallListRun, so the plain TEST further down can use the same suite name.
class UninstallListRun : public ::testing::TestWithParam<ListCase> {};

// Each line takes the path the lines of a real list take: placeholders filled in, parse_entry for
// kind and path, then remove_entry within the bounds of the program folder.
TEST_P(UninstallListRun, RemovesOnlyWhatTheListMayReach) {
    const ListCase& c = GetParam();
    TempDir dir;
    // Links in the scratch path itself are resolved first, which leaves the layout's own escape
    // link as the one link an entry can meet.
    const fs::path t = fs::canonical(dir.path());
    lay_out(t);
    const InstallBounds bounds(t / "prefix/lib/movara");

    std::size_t refused = 0;
    for (const std::string& line : c.entries) {
        if (remove_entry(parse_entry(expand(line, t)), bounds) == Outcome::Refused) {
            ++refused;
        }
    }

    EXPECT_EQ(refused, c.refused);
    for (const std::string& path : c.gone) {
        // symlink_status looks at the link and not at its target, so the escape link counts as
        // present or gone by itself, whatever happens to the outside folder.
        EXPECT_FALSE(fs::exists(fs::symlink_status(t / path))) << path;
    }
    // The neighbours are added to every case, so even a row with an empty kept list, such as the
    // one for the link, proves that nothing outside was touched.
    std::vector<std::string> kept = c.kept;
    kept.insert(kept.end(), kNeighbours.begin(), kNeighbours.end());
    for (const std::string& path : kept) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(t / path))) << path;
    }
}

// In the first walk, deeper goes, then deep, now empty, and data stops it because of oldfilm.dat.
// In the second, prefix/lib ends up empty and still stays, since the walk ends at the program
// folder. "*.da?" takes oldfilm.dat but leaves the folder deep. The hostile case has 22 entries
// and expects 22 refusals, so a single one let through fails it, even if it found nothing to
// remove. A new entry there must raise that number too.
INSTANTIATE_TEST_SUITE_P(
    Lists, UninstallListRun,
    ::testing::Values(
        ListCase{"OnlyTheMarker",
                 {},
                 {},
                 {"prefix/lib/movara/movara", "prefix/bin/movara", "prefix/lib/movara/Output"},
                 0},
        ListCase{"WalkUpStopsAtANonEmptyParent",
                 {"<SDIR>{F}/data/deep/deeper"},
                 {"prefix/lib/movara/data/deep"},
                 {"prefix/lib/movara/data/oldfilm.dat"},
                 0},
        ListCase{"WalkUpRemovesEmptyParentsButNeverLeavesTheProgramFolder",
                 {"{F}/*", "<DIR>{F}/Output", "<SDIR>{F}"},
                 {"prefix/lib/movara"},
                 {"prefix/lib", "outside/keep.txt"},
                 0},
        ListCase{"WalkUpFromADeepFolderEndsAtTheProgramFolder",
                 {"<SDIR>{F}/walk/up"},
                 {"prefix/lib/movara/walk"},
                 {"prefix/lib/movara/movara"},
                 0},
        ListCase{"FolderRemovedOnlyWhenEmpty",
                 {"<DIR>{F}/data", "<DIR>{F}/Output"},
                 {"prefix/lib/movara/Output"},
                 {"prefix/lib/movara/data/oldfilm.dat"},
                 0},
        ListCase{"WildcardsInTheLastStep",
                 {"{F}/Merge/*.part", "{F}/data/*.da?"},
                 {"prefix/lib/movara/Merge/a.part", "prefix/lib/movara/Merge/b.part",
                  "prefix/lib/movara/data/oldfilm.dat"},
                 {"prefix/lib/movara/Merge/notes.txt", "prefix/lib/movara/data/deep"},
                 0},
        ListCase{"MissingFileSkippedTheRestGoes",
                 {"{F}/nothing.txt", "{F}/gone/away/*", "{F}/format.dat"},
                 {"prefix/lib/movara/format.dat"},
                 {"prefix/lib/movara/movara"},
                 0},
        ListCase{"WholeFolderAsAPlainEntry",
                 {"{F}/Merge"},
                 {"prefix/lib/movara/Merge"},
                 {"prefix/lib/movara/data/oldfilm.dat"},
                 0},
        ListCase{"DesktopIntegrationFilesAndTheirFolders",
                 {"{P}/bin/movara", "{P}/share/applications/movara.desktop",
                  "{P}/share/icons/hicolor/256x256/apps/movara.png",
                  "<DIR>{P}/share/icons/hicolor/256x256/apps",
                  "<DIR>{P}/share/icons/hicolor/256x256", "<DIR>{P}/share/applications",
                  "<DIR>{P}/bin"},
                 {"prefix/bin/movara", "prefix/share/applications/movara.desktop",
                  "prefix/share/icons/hicolor/256x256"},
                 {"prefix/share/icons/hicolor"},
                 0},
        ListCase{"LinkInsideIsRemovedAsALink", {"{F}/escape"}, {"prefix/lib/movara/escape"}, {}, 0},
        ListCase{"HostileEntriesNeverFollowed",
                 {"/",
                  "/*",
                  "<DIR>/",
                  "<SDIR>/",
                  "<SDIR>{T}/outside/empty",
                  "{F}/../../../outside/keep.txt",
                  "{F}/./format.dat",
                  "{F}/escape/keep.txt",
                  "{F}/escape/*",
                  "<DIR>{F}/escape/empty",
                  "<SDIR>{F}/escape/empty",
                  "{T}/home/user",
                  "{T}/home/*",
                  "{P}/share/applications/other.desktop",
                  "{P}/bin/*",
                  "{P}/bin/other-tool",
                  "<DIR>{P}",
                  "<DIR>{T}/outside/empty",
                  "relative/file",
                  "",
                  "<SDIR>",
                  "{F}/../*"},
                 {},
                 {"prefix/lib/movara/format.dat", "prefix/lib/movara/escape", "prefix/bin/movara"},
                 22}),
    [](const ::testing::TestParamInfo<ListCase>& row) { return std::string(row.param.name); });

// The user's converted files and snapshots stay, whatever the list says; their folders
// go only when they are empty.
TEST(UninstallListRun, ConvertedFilesAndSnapshotsAreNeverRemoved) {
    // Here the outcome of each entry is checked, not just the files left, as Refused and LeftAlone
    // both keep a file but mean different things to the caller.
    TempDir dir;
    const fs::path t = fs::canonical(dir.path());
    lay_out(t);
    const fs::path program = t / "prefix/lib/movara";
    write_file(program / "Output/film_(new).mp4", "film");
    fs::create_directories(program / "Snapshot");
    write_file(program / "Snapshot/film_1.jpg", "picture");
    const InstallBounds bounds(program);
    // The rows run one after another on the same folder. The wildcard comes first and reports
    // Removed although it passes over two folders. An entry that names Output or something in it
    // is Refused, while a tagged entry may ask for Snapshot and is LeftAlone because a picture is
    // in it. The last row finds the program folder still holding both, so it stays too.
    const struct {
        const char* entry;
        Outcome outcome;
    } rows[] = {
        {"{F}/*", Outcome::Removed}, // all but Output/ and Snapshot/
        {"{F}/Output", Outcome::Refused},
        {"{F}/Output/film_(new).mp4", Outcome::Refused},
        {"{F}/Output/*", Outcome::Refused},
        {"{F}/Snapshot/*.jpg", Outcome::Refused},
        {"<DIR>{F}/Snapshot", Outcome::LeftAlone}, // not empty
        {"<SDIR>{F}", Outcome::LeftAlone},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(remove_entry(parse_entry(expand(row.entry, t)), bounds), row.outcome)
            << row.entry;
    }
    // The contents are compared as well, so a file that was emptied or replaced under the same
    // name would fail.
    EXPECT_EQ(read_file(program / "Output/film_(new).mp4"), "film");
    EXPECT_EQ(read_file(program / "Snapshot/film_1.jpg"), "picture");
    // Shows that the wildcard did its work on the rest, and that the two folders did not make it
    // give up early.
    EXPECT_FALSE(fs::exists(program / "movara"));
    EXPECT_FALSE(fs::exists(program / "data"));
}

// These paths are not created first, so the answers rest on the names alone. With a program folder
// of /opt/x/lib/movara the prefix is /opt/x, two steps up.
TEST(InstallBounds, DesktopIntegrationOnlyForAProgramFolderInLibMovara) {
    EXPECT_EQ(InstallBounds("/opt/x/lib/movara").prefix(), fs::path("/opt/x"));
    // Both of the last two names must fit: lib/other fails on the second, Movara directly under x
    // on the place and the capital letter. Without a prefix nothing in bin or share may be
    // deleted.
    EXPECT_FALSE(InstallBounds("/opt/x/lib/other").prefix().has_value());
    EXPECT_FALSE(InstallBounds("/opt/x/Movara").prefix().has_value());
    EXPECT_FALSE(InstallBounds("/opt/x/Movara").may_delete("/opt/x/bin/movara"));
    EXPECT_TRUE(InstallBounds("/opt/x/lib/movara").may_delete("/opt/x/bin/movara-convert"));
    // File names are compared whole: movara-convert is a known name, movarax merely begins like
    // one.
    EXPECT_FALSE(InstallBounds("/opt/x/lib/movara").may_delete("/opt/x/bin/movarax"));
    EXPECT_TRUE(InstallBounds("/opt/x/lib/movara")
                    .may_delete("/opt/x/share/icons/hicolor/scalable/apps/movara.svg"));
    // The folder must read as an icon size. 256x256 and scalable pass elsewhere in these tests,
    // but x48 lacks the number before the x.
    EXPECT_FALSE(InstallBounds("/opt/x/lib/movara")
                     .may_delete("/opt/x/share/icons/hicolor/x48/apps/movara.png"));
    EXPECT_TRUE(InstallBounds("/opt/x/lib/movara")
                    .may_delete("/opt/x/share/metainfo/org.example.movara.Movara.metainfo.xml"));
    EXPECT_FALSE(InstallBounds("/opt/x/lib/movara")
                     .may_delete("/opt/x/share/metainfo/org.other.App.metainfo.xml"));
    // A program folder at the root would cover everything: it covers nothing.
    EXPECT_FALSE(InstallBounds("/").may_delete("/etc/passwd"));
    EXPECT_FALSE(InstallBounds("/").in_program_dir("/"));
}

TEST(PathComponents, AbsoluteWithoutDotSteps) {
    // Repeated and trailing slashes add no empty steps: "//a///b/" is just a and b.
    EXPECT_EQ(path_components("//a///b/"), (std::vector<std::string>{"a", "b"}));
    // The root is a valid path with no steps, an empty vector. That differs from the refusals
    // below, which give no value at all, so a caller must test for the value before looking at the
    // steps.
    EXPECT_EQ(path_components("/"), std::vector<std::string>{});
    EXPECT_FALSE(path_components("a/b"));
    EXPECT_FALSE(path_components(""));
    EXPECT_FALSE(path_components("/a/../b"));
    EXPECT_FALSE(path_components("/a/./b"));
    // Only a step that is exactly "." or ".." is refused. Names that merely contain dots are
    // ordinary names and pass unchanged.
    EXPECT_EQ(path_components("/a/..b/c."), (std::vector<std::string>{"a", "..b", "c."}));
}

// An accepted list has at least its marker line, so an empty vector cannot be a real result and
// can stand for a refusal.
struct ReadCase {
    const char* name;
    const char* text;               // nullptr: no file at all
    std::vector<std::string> lines; // empty: refused
};

// Names the case in test names, which must stay the same from build to build.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class UninstallListRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(UninstallListRead, MarkerDecides) {
    TempDir dir;
    const fs::path file = dir / "Uninstall.txt";
    // Keeps two cases apart: Empty writes a file of zero bytes, Missing writes none. Both must be
    // refused.
    if (GetParam().text != nullptr) {
        write_file(file, GetParam().text);
    }
    const auto lines = read_uninstall_list(file);
    if (GetParam().lines.empty()) {
        EXPECT_FALSE(lines.has_value());
    } else {
        // ASSERT ends the test here on a refusal, as the next line reads through the optional.
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, GetParam().lines);
    }
}

// An accepted list comes back with the marker as its first line and tags still in place. CrLf
// loses its carriage returns, and its final line end yields no extra empty line: three lines in,
// three out. The marker is compared exactly, so one trailing space or a small m is enough to
// refuse the file.
INSTANTIATE_TEST_SUITE_P(
    Files, UninstallListRead,
    ::testing::Values(ReadCase{"MarkerOnly", "Movara Uninstall\n", {"Movara Uninstall"}},
                      ReadCase{"MarkerWithoutLineEnd", "Movara Uninstall", {"Movara Uninstall"}},
                      ReadCase{"CrLf",
                               "Movara Uninstall\r\n/a\r\n<DIR>/b\r\n",
                               {"Movara Uninstall", "/a", "<DIR>/b"}},
                      ReadCase{"WrongCase", "movara uninstall\n/a\n", {}},
                      ReadCase{"MarkerNotFirst", "/a\nMovara Uninstall\n", {}},
                      ReadCase{"TrailingSpace", "Movara Uninstall \n", {}},
                      ReadCase{"Empty", "", {}}, ReadCase{"Missing", nullptr, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

// A tag is looked for anywhere in the line, but its length is cut from the front. "/p/x<DIR>"
// loses five characters, "/p/x<", and leaves "DIR>"; "/p/<SDIR>/<DIR>" counts as <SDIR>, loses six
// and leaves "IR>/<DIR>". Neither rest starts with a slash, so path_components gives no value for
// it.
TEST(UninstallEntry, TagsDropTheirLengthWhereverTheyStand) {
    struct Row {
        const char* line;
        EntryKind kind;
        const char* path;
    };
    for (const Row& row : std::vector<Row>{
             {"<SDIR>/p/lib/movara", EntryKind::FolderAndEmptyParents, "/p/lib/movara"},
             {"<DIR>/p/lib/movara/data", EntryKind::EmptyFolder, "/p/lib/movara/data"},
             {"/p/lib/movara/format.dat", EntryKind::Path, "/p/lib/movara/format.dat"},
             {"/p/x<DIR>", EntryKind::EmptyFolder, "DIR>"},
             {"/p/<SDIR>/<DIR>", EntryKind::FolderAndEmptyParents, "IR>/<DIR>"},
             {"", EntryKind::Path, ""}}) {
        const Entry entry = parse_entry(row.line);
        EXPECT_EQ(entry.kind, row.kind) << row.line;
        EXPECT_EQ(entry.path, row.path) << row.line;
    }
}

// The match is on the exact name, case included. Any other name, even an empty one, goes ahead
// without the question.
TEST(UninstallConfirmation, AskedOnlyUnderTheProgramsOwnName) {
    EXPECT_TRUE(asks_confirmation("uninstall"));
    for (const char* other : {"Uninstall", "uninstall.exe", "uninstall-copy", "remove", ""}) {
        EXPECT_FALSE(asks_confirmation(other)) << other;
    }
}

} // namespace
