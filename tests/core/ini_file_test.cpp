/*
 * Pins down the INI dialect by running tables of small files through the real file system. IniFile
 * goes to the disk on each call, while IniSnapshot reads once and answers from that; both are held
 * to the same reading rules. Writes are compared byte for byte with the expected file, because
 * they must leave comments, spelling and line endings elsewhere untouched. The later tests cover
 * how a file is replaced: permissions, symbolic links, unchanged values and failures. Each case
 * works in its own temporary folder, so none sees another's file.
 */
#include "base/ini_file.h"

#include "base/number_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Selects the read call and, with it, how the textual default of a case is interpreted.
enum class Kind { Text, Int, Bool, Real };

// Reads one key of `file` (nothing = no file) as `kind`, with the default given as text,
// and gives the result as text so that one table can hold every type.
struct ReadCase {
    const char* name;
    std::optional<std::string> file;
    const char* section;
    const char* key;
    Kind kind;
    // Must be readable as the case's kind: std::stoll and std::stod throw on other text, which
    // would end the test instead of failing one case. For a boolean, "1" means true and other text
    // false.
    const char* default_value;
    std::string expected;
};

// `ini` is an IniFile or an IniSnapshot: both read by the same rules.
template <typename Reader> std::string read_as_text(const Reader& ini, const ReadCase& c) {
    switch (c.kind) {
    case Kind::Text:
        return ini.read_string(c.section, c.key, c.default_value);
    case Kind::Int:
        return std::to_string(ini.read_int(c.section, c.key, std::stoll(c.default_value)));
    case Kind::Bool:
        return ini.read_bool(c.section, c.key, std::string(c.default_value) == "1") ? "1" : "0";
    case Kind::Real:
        // Goes through real_text so that 25.0 comes back as "25" and can be compared with the text
        // in the table.
        return real_text(ini.read_real(c.section, c.key, std::stod(c.default_value)));
    }
    // Not reached by the four kinds above; it gives the function a return value on the path after
    // the switch.
    return {};
}

TEST(IniFile, ReadsValuesAndDefaults) {
    const std::string setup = "[Setup]\nOutputDir=/home/a/Output\nThreadMode=2\n";
    // A number must be readable as a whole or the default applies: "12abc" gives 5, not 12. Hex
    // needs the 0x prefix and no sign, so 0x1f is 31 and -0x10 falls back, while 010 is decimal
    // 10. A boolean follows the integer rule, so "true" is not a number and keeps the default. An
    // empty value counts as present for text but not for numbers.
    const std::vector<ReadCase> cases = {
        {"no file", std::nullopt, "Setup", "OutputDir", Kind::Text, "dflt", "dflt"},
        {"no file, integer", std::nullopt, "Setup", "ThreadMode", Kind::Int, "3", "3"},
        {"empty file", "", "Setup", "OutputDir", Kind::Text, "dflt", "dflt"},
        {"no section", "[Other]\nOutputDir=x\n", "Setup", "OutputDir", Kind::Text, "d", "d"},
        {"no key", setup, "Setup", "Snapshot", Kind::Text, "d", "d"},
        {"present", setup, "Setup", "OutputDir", Kind::Text, "d", "/home/a/Output"},
        {"names without case", setup, "SETUP", "outputdir", Kind::Text, "d", "/home/a/Output"},
        {"stored names in other case", "[sEtUp]\nOUTPUTDIR=v\n", "Setup", "OutputDir", Kind::Text,
         "d", "v"},
        {"blanks around names and value", "  [ Setup ]  \n  OutputDir  =  a b  \n", "Setup",
         "OutputDir", Kind::Text, "d", "a b"},
        {"empty value is a value", "[S]\nk=\n", "S", "k", Kind::Text, "d", ""},
        {"value holding =", "[S]\nk=a=b\n", "S", "k", Kind::Text, "d", "a=b"},
        {"value holding quotes", "[S]\nk=\"a\",\"b\"\n", "S", "k", Kind::Text, "d", "\"a\",\"b\""},
        {"key of another section", "[A]\nx=1\n[B]\nk=2\n", "A", "k", Kind::Text, "d", "d"},
        {"key before any section", "k=1\n[A]\n", "A", "k", Kind::Text, "d", "d"},
        {"first key wins", "[A]\nk=1\nk=2\n", "A", "k", Kind::Text, "d", "1"},
        {"first section wins", "[A]\nk=1\n[A]\nk=2\n", "A", "k", Kind::Text, "d", "1"},
        {"CR LF lines", "[A]\r\nk=v\r\n", "A", "k", Kind::Text, "d", "v"},
        {"CR lines", "[A]\rk=v\r", "A", "k", Kind::Text, "d", "v"},
        {"byte order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", Kind::Text, "d", "v"},
        {"no final line ending", "[A]\nk=v", "A", "k", Kind::Text, "d", "v"},

        {"decimal", "[S]\nk=42\n", "S", "k", Kind::Int, "0", "42"},
        {"negative", "[S]\nk=-1\n", "S", "k", Kind::Int, "0", "-1"},
        {"plus sign", "[S]\nk=+7\n", "S", "k", Kind::Int, "0", "7"},
        {"not a number", "[ProFiles]\nRecent_3=abc\n", "ProFiles", "Recent_3", Kind::Int, "-1",
         "-1"},
        {"digits then letters", "[S]\nk=12abc\n", "S", "k", Kind::Int, "5", "5"},
        {"real for integer", "[S]\nk=1.5\n", "S", "k", Kind::Int, "5", "5"},
        {"empty for integer", "[S]\nk=\n", "S", "k", Kind::Int, "5", "5"},
        {"hex lower", "[S]\nk=0x1f\n", "S", "k", Kind::Int, "0", "31"},
        {"hex upper prefix", "[S]\nk=0XFF\n", "S", "k", Kind::Int, "0", "255"},
        {"0x alone is not hex", "[S]\nk=0x\n", "S", "k", Kind::Int, "5", "5"},
        {"bad hex digit", "[S]\nk=0x1G\n", "S", "k", Kind::Int, "5", "5"},
        {"signed hex", "[S]\nk=-0x10\n", "S", "k", Kind::Int, "5", "5"},
        {"leading zeros stay decimal", "[S]\nk=010\n", "S", "k", Kind::Int, "0", "10"},
        {"too large", "[S]\nk=99999999999999999999\n", "S", "k", Kind::Int, "5", "5"},

        {"true", "[S]\nk=1\n", "S", "k", Kind::Bool, "0", "1"},
        {"false", "[S]\nk=0\n", "S", "k", Kind::Bool, "1", "0"},
        {"any non-zero", "[S]\nk=-3\n", "S", "k", Kind::Bool, "0", "1"},
        {"hex boolean", "[S]\nk=0x0\n", "S", "k", Kind::Bool, "1", "0"},
        {"word keeps default true", "[S]\nk=yes\n", "S", "k", Kind::Bool, "1", "1"},
        {"word keeps default false", "[S]\nk=true\n", "S", "k", Kind::Bool, "0", "0"},

        {"real", "[S]\nk=29.97\n", "S", "k", Kind::Real, "0", "29.97"},
        {"whole real", "[S]\nk=25\n", "S", "k", Kind::Real, "0", "25"},
        {"empty real", "[S]\nk=\n", "S", "k", Kind::Real, "12.5", "12.5"},
        {"unreadable real", "[S]\nk=29,97\n", "S", "k", Kind::Real, "12.5", "12.5"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "Setup.ini";
        // No content means that no file is created, which differs from an empty string, where an
        // empty file exists.
        if (c.file) {
            write_file(path, *c.file);
        }
        EXPECT_EQ(read_as_text(IniFile(path.string()), c), c.expected);
        EXPECT_EQ(read_as_text(IniSnapshot(path.string()), c), c.expected) << "one reading";
        // Runs after both readers, so it catches either of them if it creates a missing file while
        // opening it.
        EXPECT_EQ(fs::exists(path), c.file.has_value()) << "reading must not create the file";
    }
}

TEST(IniFile, ReadsValuesUpTo2047Bytes) {
    const std::string two_byte = "\xC3\xA9"; // é
    const struct {
        const char* name;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"exactly 2047", std::string(2047, 'a'), std::string(2047, 'a')},
        {"2048", std::string(2048, 'b'), std::string(2047, 'b')},
        {"3000", std::string(3000, 'c'), std::string(2047, 'c')},
        {"a character across the limit is left out whole", std::string(2046, 'd') + two_byte,
         std::string(2046, 'd')},
        {"a character ending at the limit stays", std::string(2045, 'e') + two_byte + "x",
         std::string(2045, 'e') + two_byte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "a.ini", "[S]\nk=" + c.stored + "\nnext=1\n");
        IniFile ini((dir / "a.ini").string());
        EXPECT_EQ(ini.read_string("S", "k", ""), c.expected);
        // The line after the long value must still be read as its own line; the cut-off tail may
        // not run into it or hide it.
        EXPECT_EQ(ini.read_int("S", "next", 0), 1);
        IniSnapshot once((dir / "a.ini").string());
        EXPECT_EQ(once.read_string("S", "k", ""), c.expected);
        EXPECT_EQ(once.read_int("S", "next", 0), 1);
    }
}

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

TEST(IniFile, WritesKeepEveryOtherLine) {
    // A new section gets a blank line before it unless the file is empty or already ends in one. A
    // new key goes after the last key of its section, ahead of the blank line that separates the
    // next one. Replacing a value keeps the text in front of it, so "  k = old  " becomes "  k =
    // new": the indent stays, the trailing blanks go. Added lines take the ending the file uses,
    // and replaced lines keep their own.
    const struct {
        const char* name;
        std::optional<std::string> before;
        std::vector<Write> writes;
        std::string after;
    } cases[] = {
        {"creates the file",
         std::nullopt,
         {{"Setup", "OutputDir", "/o"}},
         "[Setup]\nOutputDir=/o\n"},
        {"empty file", "", {{"A", "k", "v"}}, "[A]\nk=v\n"},
        {"appends a section at the end",
         "; notes\n[A]\nx=1\n",
         {{"B", "k", "2"}},
         "; notes\n[A]\nx=1\n\n[B]\nk=2\n"},
        {"appends a section after a last line without ending",
         "[A]\nx=1",
         {{"B", "k", "2"}},
         "[A]\nx=1\n\n[B]\nk=2\n"},
        {"appends a section after a blank last line",
         "[A]\nx=1\n\n",
         {{"B", "k", "2"}},
         "[A]\nx=1\n\n[B]\nk=2\n"},
        {"appends a key at the end of its section",
         "[A]\nx=1\n\n[B]\ny=2\n",
         {{"A", "z", "3"}},
         "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"appends a key to the last section",
         "[A]\nx=1\n[B]\ny=2",
         {{"B", "z", "3"}},
         "[A]\nx=1\n[B]\ny=2\nz=3\n"},
        {"appends a key to an empty section", "[A]\n[B]\n", {{"A", "k", "v"}}, "[A]\nk=v\n[B]\n"},
        {"replaces in place", "[A]\nx=1\ny=2\nz=3\n", {{"A", "y", "20"}}, "[A]\nx=1\ny=20\nz=3\n"},
        {"replaces with names in another case, keeping the stored spelling",
         "[Setup]\nOutputDir=/a\n",
         {{"SETUP", "outputdir", "/b"}},
         "[Setup]\nOutputDir=/b\n"},
        {"replaces only the value", "[A]\n  k = old  \n", {{"A", "k", "new"}}, "[A]\n  k = new\n"},
        {"replaces the first of two keys", "[A]\nk=1\nk=2\n", {{"A", "k", "3"}}, "[A]\nk=3\nk=2\n"},
        {"writes into the first of two sections",
         "[A]\nx=1\n[A]\ny=2\n",
         {{"A", "z", "3"}},
         "[A]\nx=1\nz=3\n[A]\ny=2\n"},
        {"empty value", "[A]\nk=v\n", {{"A", "k", ""}}, "[A]\nk=\n"},
        {"keeps CR LF",
         "[A]\r\nx=1\r\n",
         {{"A", "y", "2"}, {"B", "k", "3"}},
         "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nk=3\r\n"},
        {"keeps each line's own ending",
         "[A]\r\nx=1\n[B]\ry=2\r",
         {{"B", "y", "3"}, {"A", "x", "4"}},
         "[A]\r\nx=4\n[B]\ry=3\r"},
        {"keeps a byte order mark",
         "\xEF\xBB\xBF[A]\nk=1\n",
         {{"A", "k", "2"}},
         "\xEF\xBB\xBF[A]\nk=2\n"},
        {"several keys in turn",
         std::nullopt,
         {{"ProFiles", "Default", "4"},
          {"ProFiles", "Recent_1", "4"},
          {"LastClick", "Root", "R2"},
          {"ProFiles", "Recent_2", "0"}},
         "[ProFiles]\nDefault=4\nRecent_1=4\nRecent_2=0\n\n[LastClick]\nRoot=R2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One key at a time, and all of them in one replacement: the same file.
        for (bool batch : {false, true}) {
            SCOPED_TRACE(batch ? "in one batch" : "one by one");
            TempDir dir;
            const fs::path path = dir / "Setup.ini";
            // Without earlier content the file is left absent, so the first write has to create
            // it.
            if (c.before) {
                write_file(path, *c.before);
            }
            IniFile ini(path.string());
            if (batch) {
                std::vector<IniValue> values;
                for (const Write& w : c.writes) {
                    values.push_back({w.section, w.key, w.value});
                }
                // The batch must also give the same order of keys and sections as the single
                // writes, since both are compared with one expected text.
                EXPECT_TRUE(ini.write_values(values));
            } else {
                for (const Write& w : c.writes) {
                    EXPECT_TRUE(ini.write_string(w.section, w.key, w.value));
                }
            }
            // Checked only after the last write. That works because no case writes the same key
            // twice, so each value must still be there.
            for (const Write& w : c.writes) {
                EXPECT_EQ(ini.read_string(w.section, w.key, "?"), w.value);
            }
            EXPECT_EQ(read_file(path), c.after);
        }
    }
}

TEST(IniFile, ABatchWithOneBadValueWritesNothing) {
    TempDir dir;
    write_file(dir / "a.ini", "[A]\nk=1\n");
    IniFile ini((dir / "a.ini").string());
    // The first value is valid and comes first, so the whole batch has to be checked before
    // anything is written; otherwise k would already be 2.
    EXPECT_FALSE(ini.write_values({{"A", "k", "2"}, {"A", "x", "two\nlines"}}));
    EXPECT_EQ(read_file(dir / "a.ini"), "[A]\nk=1\n");
    // An empty batch counts as success and leaves the file as it is.
    EXPECT_TRUE(ini.write_values({}));
    EXPECT_EQ(read_file(dir / "a.ini"), "[A]\nk=1\n");
}

TEST(IniFile, WritingTheStoredValueLeavesTheFileAlone) {
    TempDir dir;
    const fs::path path = dir / "a.ini";
    write_file(path, "[A]\nk=1\n");
    const auto before = fs::last_write_time(path);
    // The inode shows a replacement even if the new file has the same content and its time stamp
    // is too coarse to differ.
    const auto inode = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    };
    const auto inode_before = inode();
    IniFile ini(path.string());
    // Section and key are given in the other case, so the comparison with the stored value has to
    // follow the same name rule as reading.
    EXPECT_TRUE(ini.write_int("a", "K", 1));
    EXPECT_EQ(inode(), inode_before) << "the file was replaced";
    EXPECT_EQ(fs::last_write_time(path), before);
    EXPECT_TRUE(ini.write_int("A", "k", 2));
    // A replacement is written beside the old file before the rename. Both exist at the same
    // moment, so they cannot share an inode number.
    EXPECT_NE(inode(), inode_before) << "a change replaces the file";
    EXPECT_EQ(read_file(path), "[A]\nk=2\n");
}

TEST(IniFile, WritesNumbersInTheirPlainForm) {
    TempDir dir;
    IniFile ini((dir / "a.ini").string());
    ASSERT_TRUE(ini.write_int("S", "int", 255));
    ASSERT_TRUE(ini.write_int("S", "negative", -1));
    // Larger than 32 bits can hold, so a narrowing step on the way out or back in would show.
    ASSERT_TRUE(ini.write_int("S", "large", 8000000000));
    ASSERT_TRUE(ini.write_bool("S", "on", true));
    ASSERT_TRUE(ini.write_bool("S", "off", false));
    ASSERT_TRUE(ini.write_real("S", "rate", 29.97));
    ASSERT_TRUE(ini.write_real("S", "whole", 25.0));
    // A real is written with at most 15 significant digits and without trailing zeros: a third
    // gives fifteen threes, 25.0 gives 25, and 29.97 does not turn into a long binary fraction.
    ASSERT_TRUE(ini.write_real("S", "third", 1.0 / 3.0));
    EXPECT_EQ(read_file(dir / "a.ini"), "[S]\nint=255\nnegative=-1\nlarge=8000000000\non=1\noff=0\n"
                                        "rate=29.97\nwhole=25\nthird=0.333333333333333\n");
    EXPECT_EQ(ini.read_int("S", "large", 0), 8000000000);
    EXPECT_TRUE(ini.read_bool("S", "on", false));
    EXPECT_FALSE(ini.read_bool("S", "off", true));
    EXPECT_DOUBLE_EQ(ini.read_real("S", "rate", 0), 29.97);
}

TEST(IniFile, RefusesWhatTheDialectCannotCarry) {
    // Each of these would come back as something else. A line break starts a new line, "k=x" would
    // be read as key k, "A]" would close the header early, and "[k" looks like a section. The key
    // " " is empty once the blanks around it are dropped.
    const Write cases[] = {
        {"A", "k", "two\nlines"}, {"A", "k", "cr\rhere"}, {"A", "k=x", "v"}, {"A]", "k", "v"},
        {"", "k", "v"},           {"A", "", "v"},         {"A", " ", "v"},   {"A", "[k", "v"},
    };
    for (const Write& w : cases) {
        SCOPED_TRACE(std::string(w.section) + "/" + w.key + "/" + w.value);
        TempDir dir;
        write_file(dir / "a.ini", "[A]\nk=1\n");
        IniFile ini((dir / "a.ini").string());
        EXPECT_FALSE(ini.write_string(w.section, w.key, w.value));
        // Refusal has to come before the file is touched, so the old content must survive
        // unchanged.
        EXPECT_EQ(read_file(dir / "a.ini"), "[A]\nk=1\n");
    }
}

TEST(IniFile, EveryCallGoesToTheFile) {
    TempDir dir;
    const fs::path path = dir / "Setup.ini";
    IniFile ini(path.string());
    ASSERT_TRUE(ini.write_int("Setup", "ThreadMode", 1));
    write_file(path, "[Setup]\nThreadMode=4\n"); // changed behind the object's back
    // The object wrote 1 itself; getting 4 shows that it keeps no copy of what it wrote.
    EXPECT_EQ(ini.read_int("Setup", "ThreadMode", 3), 4);
    ASSERT_TRUE(ini.write_int("Setup", "Sound", 0));
    // The write starts from what is on disk now. Had it used remembered content, ThreadMode would
    // have gone back to 1.
    EXPECT_EQ(read_file(path), "[Setup]\nThreadMode=4\nSound=0\n");
    fs::remove(path);
    // A file that has vanished is treated like one that never existed: the default is returned.
    EXPECT_EQ(ini.read_int("Setup", "ThreadMode", 3), 3);
}

TEST(IniFile, ASnapshotAnswersFromItsOneReading) {
    TempDir dir;
    const fs::path path = dir / "User.ini";
    write_file(path, "[Save_1]\nName=Old\nWidth=320\n");
    // Reads the file here, once; the changes and the removal that follow must not reach it.
    const IniSnapshot once(path.string());
    write_file(path, "[Save_1]\nName=New\nWidth=640\n"); // changed after the reading
    EXPECT_EQ(once.read_string("Save_1", "Name", ""), "Old");
    EXPECT_EQ(once.read_int("Save_1", "Width", -1), 320);
    fs::remove(path);
    EXPECT_EQ(once.read_string("Save_1", "Name", ""), "Old");
    // A new snapshot of the removed file gives the default, which shows that the old answers came
    // from the object and not from the disk.
    EXPECT_EQ(IniSnapshot(path.string()).read_string("Save_1", "Name", "none"), "none");
}

TEST(IniFile, ReplacesTheFileWhole) {
    TempDir dir;
    const fs::path path = dir / "Setup.ini";
    write_file(path, "[A]\nk=1\n");
    // A mode that a newly created file would not normally have, so it survives only if it is
    // carried over to the replacement.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    IniFile ini(path.string());
    for (int i = 0; i < 20; ++i) {
        // Twenty writes share four keys, so each is written five times. The last round is i = 16
        // to 19, which leaves k0=16 up to k3=19, in the order in which the keys first appeared.
        ASSERT_TRUE(ini.write_int("A", "k" + std::to_string(i % 4), i));
    }
    // No temporary file is left beside it, and its permissions survive the rename.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Setup.ini"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits, which st_mode holds along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(read_file(path), "[A]\nk=1\nk0=16\nk1=17\nk2=18\nk3=19\n");
}

TEST(IniFile, WritesThroughASymbolicLink) {
    TempDir dir;
    fs::create_directory(dir / "real");
    write_file(dir / "real" / "Setup.ini", "[A]\nk=1\n");
    fs::create_symlink(dir / "real" / "Setup.ini", dir / "Setup.ini");
    IniFile ini((dir / "Setup.ini").string());
    ASSERT_TRUE(ini.write_int("A", "k", 2));
    // Renaming onto the link's own path would replace the link with a plain file and leave the
    // real one unchanged. The write therefore has to resolve the link first and replace its
    // target.
    EXPECT_TRUE(fs::is_symlink(dir / "Setup.ini"));
    EXPECT_EQ(read_file(dir / "real" / "Setup.ini"), "[A]\nk=2\n");
}

TEST(IniFile, FailedWritesSayNoAndLeaveNothing) {
    TempDir dir;
    write_file(dir / "file", "x");
    // A folder that does not exist, and a "folder" that is a file.
    for (const fs::path& path : {dir / "missing" / "Setup.ini", dir / "file" / "Setup.ini"}) {
        SCOPED_TRACE(path.string());
        IniFile ini(path.string());
        // No folder is created along the way; the write reports failure, and the read after it
        // falls back to its default.
        EXPECT_FALSE(ini.write_int("A", "k", 1));
        EXPECT_EQ(ini.read_int("A", "k", 7), 7);
    }
    // A path that is a folder is neither read nor replaced.
    fs::create_directory(dir / "Setup.ini");
    IniFile folder((dir / "Setup.ini").string());
    EXPECT_FALSE(folder.write_int("A", "k", 1));
    EXPECT_EQ(folder.read_int("A", "k", 7), 7);
    // A failed write must not have removed or renamed the folder that stands at the path.
    EXPECT_TRUE(fs::is_directory(dir / "Setup.ini"));
}

TEST(IniFile, IntegerRule) {
    const struct {
        const char* text;
        // Empty means that the text is not an integer, which the readers turn into the caller's
        // default.
        std::optional<int64_t> value;
    } cases[] = {
        {"0", 0},
        {"-12", -12},
        {"0x10", 16},
        {"0X7fffffffffffffff", INT64_MAX},
        {"0x", std::nullopt},
        {"0X", std::nullopt},
        {"0x8000000000000000", std::nullopt},
        {"x10", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes in the message make a leading or trailing blank visible when a case fails.
        EXPECT_EQ(parse_ini_integer(c.text), c.value) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace movara
