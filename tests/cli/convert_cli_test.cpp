/*
 * Runs the built converter as a separate process on small fixture files and checks what a user or
 * a script can see: exit status, standard output, standard error and the files written. Most tests
 * look up a profile in the catalogue, convert into a temporary folder, take the output path from
 * standard output and let ffprobe confirm the contents. The expected statuses are 0 for success, 1
 * when a file failed, 2 for a bad command line and 3 for an incomplete installation. The last
 * tests run a copy of the program in a folder of their own, where they decide which files lie
 * beside it.
 */
#include "cli/cli_support.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>

namespace movara::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A profile writing H.264 into MP4 without a Sony name (the psp muxer needs sound).
int mp4_video_profile() {
    // The first match in catalogue order wins, so tests that need a certain behaviour look a
    // profile up by its full name instead. A positive Width is what marks a profile with pictures;
    // sound-only ones have 0.
    return find_profile([](const TFormat& p) {
        return p.Width > 0 && p.OutputExt == ".mp4" && p.Name.find("PSP") == std::string::npos &&
               p.Name.find("PS3") == std::string::npos;
    });
}

// ffprobe's average rate of a profile's frame rate: 29.97 is written 30000/1001.
std::string probe_rate_of(double fps) {
    // Worked through: 29.97 * 1.001 is 29.99997, within 0.01 of 30, and 29.97 itself is 0.03 away
    // from a whole number, so the result is 30000/1001. For 25 the product is 25.025, too far from
    // 25, and the result is 25/1.
    const double ntsc = fps * 1001.0 / 1000.0;
    // The second condition is needed for low whole rates: 5 * 1.001 is 5.005, which passes the
    // first condition although 5 is a plain whole rate.
    if (std::abs(ntsc - std::round(ntsc)) < 0.01 && std::abs(fps - std::round(fps)) > 0.01) {
        return std::to_string(static_cast<int>(std::round(ntsc)) * 1000) + "/1001";
    }
    return std::to_string(static_cast<int>(std::round(fps))) + "/1";
}

int avi_video_profile() {
    return find_profile([](const TFormat& p) { return p.Width > 0 && p.OutputExt == ".avi"; });
}

int mp3_audio_profile() {
    return find_profile([](const TFormat& p) { return p.Width == 0 && p.OutputExt == ".mp3"; });
}

// The first `fraction` of a file's bytes, as a download cut short leaves it.
void write_truncated(const fs::path& from, const fs::path& to, double fraction) {
    const std::string data = read_file(from);
    // The byte count is rounded down: 0.4 of a 1001-byte file keeps 400 bytes. The cut takes no
    // account of the file's structure, so it can fall in the middle of a frame or a header.
    write_file(to,
               data.substr(0, static_cast<size_t>(static_cast<double>(data.size()) * fraction)));
}

// Base of the tests that run the installed program. GoogleTest builds a new fixture object for
// each test, so each has its own temporary folder and output names cannot collide between tests.
class ConvertCli : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing program or
        // catalogue is reported once here and not as a string of odd conversion errors.
        ASSERT_TRUE(fs::exists(convert_program())) << convert_program();
        ASSERT_FALSE(built_in_profiles().empty()) << "format.dat did not load";
    }
    TempDir dir;
};

TEST_F(ConvertCli, ListsEveryProfileOnALine) {
    const auto result = run_convert({"--list-profiles"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto lines = text_lines(result.out);
    const auto& table = built_in_profiles();
    // Holds while the program folder has no saved user profiles, since those are listed after the
    // built-in ones. It must be fatal because the loop below uses the line number as an index into
    // the table.
    ASSERT_EQ(lines.size(), table.size());
    const std::set<std::string> categories{"PSP Audio", "PSP Video", "PS3 Video", "User Defined"};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream in(lines[i]);
        // An empty field between two tabs still counts, but a line that ends in a tab gives no
        // last empty field. A profile without an extension would therefore yield three fields and
        // fail the count below.
        for (std::string field; std::getline(in, field, '\t');) {
            fields.push_back(field);
        }
        ASSERT_EQ(fields.size(), 4u) << lines[i];
        // The first column is the number that --profile takes, so it has to equal the table index
        // that find_profile() returns; the other tests depend on that.
        EXPECT_EQ(fields[0], std::to_string(i));
        EXPECT_TRUE(categories.count(fields[1])) << lines[i];
        EXPECT_EQ(fields[2], table[i].Name);
        EXPECT_EQ(fields[3], table[i].OutputExt);
    }
}

TEST_F(ConvertCli, RefusesABadCommandLine) {
    const std::string clip = fixture("clip_640x360.mp4").string();
    // Each row is one way to get the command line wrong, with the start of the message it must
    // give. The text for profile 100000 stops before the upper limit, which depends on the size of
    // the catalogue.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {{}, "nothing to do"},
        {{clip}, "no profile given"},
        {{"--profile", "abc", clip}, "profile number abc is not a number"},
        {{"--profile", "100000", clip}, "there is no profile 100000; profiles are 0 to "},
        {{"--profile", "0"}, "no files to convert"},
        {{"--profile", "0", "--fast", clip}, "unknown option --fast"},
    };
    for (const auto& row : rows) {
        const auto result = run_convert(row.args);
        // Status 2 is kept apart from 1, which means that a file failed during the run. Standard
        // output must stay empty, because a script reads output paths from it.
        EXPECT_EQ(result.exit_code, 2) << row.says;
        EXPECT_TRUE(contains(result.err, "movara-convert: " + row.says)) << result.err;
        EXPECT_TRUE(contains(result.err, "--help")) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    // Help that was asked for is a success and goes to standard output, while a refused command
    // line only mentions --help on standard error.
    const auto help = run_convert({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(contains(help.out, "Usage: movara-convert")) << help.out;
}

TEST_F(ConvertCli, ConvertsPrintsThePathAndNeverOverwrites) {
    const int profile = mp4_video_profile();
    ASSERT_GE(profile, 0);
    const std::string out_dir = (dir / "out").string(); // created on demand
    // The same conversion runs twice into one folder. The first run takes the plain "_(new)" name,
    // so the second has to move on to "_(new_1)"; the order of these two names matters.
    for (const char* expected : {"clip_640x360_(new).mp4", "clip_640x360_(new_1).mp4"}) {
        const auto result = run_convert({"--profile", std::to_string(profile), "--output-dir",
                                         out_dir, fixture("clip_640x360.mp4").string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // Comparing the whole list shows that the path is the only line on standard output, with
        // no progress or messages mixed in.
        EXPECT_EQ(text_lines(result.out), std::vector<std::string>{out_dir + "/" + expected});
        // Not const, because operator[] on a map may insert. A key that ffprobe did not print
        // reads as an empty string, so the comparison fails with a clear message instead of
        // throwing.
        auto video = probe(fs::path(out_dir) / expected, "v");
        EXPECT_EQ(video["codec_name"], "h264");
        EXPECT_FALSE(probe(fs::path(out_dir) / expected, "a").empty());
    }
}

// A 23.976 film keeps its rate in the profiles that follow the source, and in a
// device profile only when asked; otherwise the device's rate holds.
TEST_F(ConvertCli, FrameRateFollowsTheSourceWhereTheProfileSaysSo) {
    const int source_profile =
        find_profile([](const TFormat& p) { return p.Name == "MKV H.264 Video (1080p Stereo)"; });
    const int device = mp4_video_profile();
    ASSERT_GE(source_profile, 0);
    ASSERT_GE(device, 0);
    // Taken from the catalogue and not written out, so the test still fits if another profile
    // becomes the first match.
    const std::string device_rate =
        probe_rate_of(built_in_profiles()[static_cast<size_t>(device)].FrameRate);
    // If the device's own rate were already 24000/1001, the rows with and without the flag would
    // expect the same value and could not show that the flag does anything.
    ASSERT_NE(device_rate, "24000/1001");
    const struct {
        int profile;
        bool flag;
        std::string want;
    } rows[] = {
        {source_profile, false, "24000/1001"},
        {device, false, device_rate},
        {device, true, "24000/1001"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.profile) + (row.flag ? " --rate source" : ""));
        // The device profile runs twice, so the flag is part of the folder name: profile 7 would
        // use "out7" and then "out7s".
        const std::string out_dir =
            (dir / ("out" + std::to_string(row.profile) + (row.flag ? "s" : ""))).string();
        std::vector<std::string> args = {"--profile", std::to_string(row.profile), "--output-dir",
                                         out_dir, fixture("film_tracks.mkv").string()};
        if (row.flag) {
            args.insert(args.begin(), {"--rate", "source"});
        }
        const auto result = run_convert(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const auto lines = text_lines(result.out);
        ASSERT_EQ(lines.size(), 1u);
        // The map returned by probe() lives until the end of this statement, which is long enough
        // for the comparison; a reference to the value kept for later would dangle.
        EXPECT_EQ(probe(lines[0], "v")["avg_frame_rate"], row.want);
    }
}

// The profile's choice (none, as ever, but for today's formats) unless --subtitles
// says otherwise; each container takes the tracks its own way, and the PSP's none.
TEST_F(ConvertCli, SubtitlesGoWhereTheOptionAndTheContainerSay) {
    // These are looked up by exact name because the rows below rely on how each one treats
    // subtitles. If the catalogue renames one, the index is -1 and the checks below stop the test
    // before anything is converted.
    const int mkv = find_profile([](const TFormat& p) { return p.Name == "MKV Matroska Video"; });
    const int psp = find_profile([](const TFormat& p) { return p.Name == "PSP H.264 Video"; });
    const int device = mp4_video_profile();
    const int keeping =
        find_profile([](const TFormat& p) { return p.Name == "MKV H.264 Video (1080p Stereo)"; });
    ASSERT_GE(mkv, 0);
    ASSERT_GE(psp, 0);
    ASSERT_GE(keeping, 0);
    ASSERT_GE(device, 0);
    // The option is given both as two arguments and as one with '=', so both spellings are
    // covered. An empty list leaves the option out and tests the profile's own choice.
    const struct {
        int profile;
        std::vector<std::string> option;
        std::string first_track; // codec of the first subtitle track; empty = none
    } rows[] = {
        {mkv, {}, ""},
        {mkv, {"--subtitles", "copy"}, "subrip"},
        {mkv, {"--subtitles=none"}, ""},
        // The drawn track is not a track as well; the other one is not asked for.
        {mkv, {"--subtitles", "burn:1"}, ""},
        {device, {"--subtitles", "copy"}, "mov_text"},
        {psp, {"--subtitles", "copy"}, ""},
        // Today's formats keep them unless told otherwise.
        {keeping, {}, "subrip"},
        {keeping, {"--subtitles", "none"}, ""},
    };
    int n = 0;
    for (const auto& row : rows) {
        // back() on an empty vector is undefined, so rows without an option get a fixed label.
        SCOPED_TRACE(std::to_string(row.profile) + " " +
                     (row.option.empty() ? std::string("(profile's)") : row.option.back()));
        // Numbered by row and not by profile, because one profile appears in several rows and each
        // run should start with an empty folder.
        const std::string out_dir = (dir / ("out" + std::to_string(n++))).string();
        std::vector<std::string> args = {"--profile", std::to_string(row.profile), "--output-dir",
                                         out_dir, fixture("film_tracks.mkv").string()};
        args.insert(args.begin(), row.option.begin(), row.option.end());
        const auto result = run_convert(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const auto lines = text_lines(result.out);
        ASSERT_EQ(lines.size(), 1u);
        // With no subtitle track the map is empty and the lookup gives "", which is how rows with
        // an empty first_track are matched.
        EXPECT_EQ(probe(lines[0], "s")["codec_name"], row.first_track);
        // An output that ffprobe cannot read would also give an empty subtitle codec. Finding a
        // video codec shows that the file was readable and the track really is absent.
        EXPECT_EQ(probe(lines[0], "v")["codec_name"].empty(), false);
    }
}

TEST_F(ConvertCli, ShowsPlainProgressLinesWhenNotOnATerminal) {
    // Standard error is captured by the test and is not a terminal, so the program has to choose
    // its plain, line-by-line progress here.
    const auto result =
        run_convert({"--profile", std::to_string(mp4_video_profile()), "--output-dir",
                     dir.path().string(), fixture("clip_640x360.mp4").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto lines = text_lines(result.err);
    // The counterpart of the truncated file test below, which expects a warning when only part of
    // the source could be read.
    EXPECT_FALSE(contains(result.err, "warning")) << "a whole file is not cut short";
    // Fatal, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "clip_640x360.mp4: 0%");
    EXPECT_EQ(lines.back(), "clip_640x360.mp4: 100%");
    // Checked on the raw text and not on the split lines, so a carriage return anywhere in the
    // output is seen.
    EXPECT_FALSE(contains(result.err, "\r")) << "no bar drawing into a log";
}

// One bad input for the test below. The profile is held as a function and called in the test body,
// so building the rows does not read the catalogue. Its default suits the rows that need a video
// profile, and a row names another only when the reason depends on it.
struct BadInputRow {
    std::string name;                                 // file given on the command line
    std::function<void(const fs::path&)> make;        // writes it (or not)
    std::string says;                                 // the reason printed
    std::function<int()> profile = mp4_video_profile; // the profile asked for
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInputRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadInputRow& row, std::ostream* os) {
    *os << row.name;
}

// Does not share the checks in ConvertCli's SetUp. A catalogue that did not load shows up in the
// test body as a profile index of -1.
class BadInputs : public testing::TestWithParam<BadInputRow> {
protected:
    TempDir dir;
};

// Each bad file sits between two good ones: it is named with its reason, the run goes
// on, and the status says something failed.
TEST_P(BadInputs, AreReportedAndTheOtherFilesStillConvert) {
    const auto& row = GetParam();
    // The bad file lies beside the output folder and not inside it, so the directory listing at
    // the end sees only what the converter wrote.
    const fs::path bad = dir / row.name;
    row.make(bad);
    const int profile = row.profile();
    ASSERT_GE(profile, 0);
    const std::string out_dir = (dir / "out").string();
    // The order matters: the good file after the bad one shows that the run went on, and the one
    // before it shows that finished work is kept.
    const auto result = run_convert({"--profile", std::to_string(profile), "--output-dir", out_dir,
                                     fixture("clip_640x360.mp4").string(), bad.string(),
                                     fixture("clip_ntsc.avi").string()});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    // One failure among three files is enough for status 1, even though the other two were
    // converted.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    // Only the start of the reason is compared. A row such as "has no video, and profile " ends
    // where the text begins to depend on the profile used.
    EXPECT_TRUE(contains(result.err, "movara-convert: " + bad.string() + ": " + row.says))
        << result.err;
    EXPECT_TRUE(contains(result.err, "movara-convert: 1 of 3 files failed")) << result.err;
    // Read from the profile because the rows do not share one extension: the row without sound
    // uses the MP3 profile, so its two good files end in .mp3.
    const std::string ext = built_in_profiles()[static_cast<size_t>(profile)].OutputExt;
    EXPECT_EQ(text_lines(result.out),
              (std::vector<std::string>{out_dir + "/clip_640x360_(new)" + ext,
                                        out_dir + "/clip_ntsc_(new)" + ext}));
    // Nothing is left behind for the bad file.
    for (const auto& entry : fs::directory_iterator(out_dir)) {
        // Works because no row's file name contains "clip_". A new row with such a name would slip
        // through this check if its leftovers stayed in the folder.
        EXPECT_TRUE(contains(entry.path().filename().string(), "clip_")) << entry.path();
    }
}

// The rows go from a file that does not exist, through ones that cannot be read as media, to valid
// media lacking what the profile needs. For the first row the make function does nothing, and that
// absence is the test.
INSTANTIATE_TEST_SUITE_P(
    ConvertCli, BadInputs,
    testing::Values(
        BadInputRow{"missing.mp4", [](const fs::path&) {}, "file not found"},
        BadInputRow{"empty.mp4", [](const fs::path& p) { write_file(p, ""); },
                    "the file is empty (0 bytes)"},
        BadInputRow{"notes.mp4",
                    [](const fs::path& p) { write_file(p, "Shopping list:\nmilk\nbread\n"); },
                    "not a media file the converter can read"},
        BadInputRow{"cut.mp4",
                    [](const fs::path& p) { write_truncated(fixture("clip_640x360.mp4"), p, 0.4); },
                    "not a media file the converter can read"},
        BadInputRow{"folder.avi", [](const fs::path& p) { fs::create_directory(p); },
                    "is a folder, not a file"},
        BadInputRow{"song.mp3", [](const fs::path& p) { fs::copy_file(fixture("tone.mp3"), p); },
                    "has no video, and profile "},
        BadInputRow{"mute.mkv",
                    [](const fs::path& p) { fs::copy_file(fixture("clip_silent.mkv"), p); },
                    "has no sound, and profile ", mp3_audio_profile}),
    [](const testing::TestParamInfo<BadInputRow>& row) {
        // Test names may hold only letters, digits and underscores, so "missing.mp4" becomes
        // "missing_mp4". They must also be unique, so two rows may not differ in punctuation
        // alone.
        std::string name = row.param.name;
        for (char& c : name) {
            // The cast is required: isalnum() is undefined for negative values, which a plain char
            // can hold for bytes above 127.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(ConvertCli, ATruncatedVideoEndsCleanly) {
    // The headers are intact and half the pictures are there: whatever the verdict,
    // it comes in time, with no crash, and a failure names the file.
    const fs::path cut = dir / "half.mkv";
    write_truncated(fixture("clip_silent.mkv"), cut, 0.5);
    // The run has one input, so the exit status speaks for this file alone and decides which of
    // the two accepted outcomes is checked below.
    const auto result = run_convert({"--profile", std::to_string(avi_video_profile()),
                                     "--output-dir", (dir / "out").string(), cut.string()});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    if (result.exit_code == 0) {
        // What could be read is converted, and the user is told that it is not all.
        ASSERT_EQ(text_lines(result.out).size(), 1u);
        auto format = probe(text_lines(result.out)[0], "format");
        // The lower bound rejects an output that holds next to nothing. If ffprobe reported no
        // duration, stod() would throw on the empty string, and GoogleTest would count that as a
        // failure too.
        EXPECT_GT(std::stod(format["duration"]), 0.5);
        EXPECT_TRUE(contains(result.err, "movara-convert: " + cut.string() + ": warning: only "))
            << result.err;
    } else {
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_TRUE(contains(result.err, "movara-convert: " + cut.string() + ": ")) << result.err;
    }
}

TEST_F(ConvertCli, SoundFilesTakeAudioProfilesAndVideosGiveTheirSound) {
    const int profile = mp3_audio_profile();
    ASSERT_GE(profile, 0);
    // One source has sound only and the other has pictures as well; the same profile must accept
    // both and write only the sound.
    const auto result =
        run_convert({"--profile", std::to_string(profile), "--output-dir", dir.path().string(),
                     fixture("tone.wav").string(), fixture("clip_640x360.mp4").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ASSERT_EQ(text_lines(result.out).size(), 2u);
    for (const auto& written : text_lines(result.out)) {
        EXPECT_EQ(probe(written, "a")["codec_name"], "mp3") << written;
        // An empty result could also mean an unreadable file, but the codec check just above has
        // already shown that ffprobe can read it.
        EXPECT_TRUE(probe(written, "v").empty()) << written;
    }
}

// One JSON object per line of `out`, as a script reads them; a line that is not an
// object fails the test.
std::vector<QJsonObject> json_lines(const std::string& out) {
    std::vector<QJsonObject> objects;
    for (const auto& line : text_lines(out)) {
        QJsonParseError error{};
        const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        // The checks here are EXPECT and not ASSERT, because ASSERT can only be used in functions
        // returning void. A bad line still adds an empty object, so the number of objects matches
        // the number of lines.
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << error.errorString().toStdString() << " in: " << line;
        EXPECT_TRUE(doc.isObject()) << line;
        objects.push_back(doc.object());
    }
    return objects;
}

// Gives "" for anything that is not a string, including null and a missing key. Where null itself
// matters, callers test it with isNull().
std::string text(const QJsonValue& value) {
    return value.toString().toStdString();
}

TEST_F(ConvertCli, JsonReportsEveryFileOnALineOfItsOwn) {
    const int profile = mp4_video_profile();
    ASSERT_GE(profile, 0);
    // A name a shell script gets wrong: quotes, a backslash, a tab, a line break and
    // letters beyond ASCII.
    const fs::path awkward = dir / "Ferien \"2024\" \\ Teil\t1\nÉté.mp4";
    fs::copy_file(fixture("clip_640x360.mp4"), awkward);
    const fs::path missing = dir / "missing.mp4";
    const std::string good = fixture("clip_640x360.mp4").string();
    const std::string out_dir = (dir / "out").string();

    // The missing file stands between two good ones, so its report must not shift or replace those
    // of its neighbours.
    const auto result = run_convert({"--json", "--profile", std::to_string(profile), "--output-dir",
                                     out_dir, good, missing.string(), awkward.string()});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const auto reports = json_lines(result.out);
    // Fatal, because the loop below indexes the expected rows by report number.
    ASSERT_EQ(reports.size(), 3u) << result.out;

    const std::string profile_name = built_in_profiles()[static_cast<size_t>(profile)].Name;
    // The rows stand in command-line order and are compared by position. The test with --jobs
    // below compares sets instead, as files converted side by side may finish in another order.
    const struct {
        std::string input;
        std::string result;
        std::string output; // empty: null
        std::string reason; // empty: null
    } want[] = {
        {good, "converted", out_dir + "/clip_640x360_(new).mp4", ""},
        {missing.string(), "failed", "", "file not found"},
        {awkward.string(), "converted", out_dir + "/Ferien \"2024\" \\ Teil\t1\nÉté_(new).mp4", ""},
    };
    for (size_t i = 0; i < reports.size(); ++i) {
        const QJsonObject& r = reports[i];
        SCOPED_TRACE(want[i].input);
        // The exact count means that a key added to the report fails here, so the format that
        // scripts rely on cannot change unnoticed.
        EXPECT_EQ(r.size(), 7) << "input, output, profile, seconds, result, reason, tracks";
        EXPECT_EQ(text(r["input"]), want[i].input);
        EXPECT_EQ(text(r["profile"]), profile_name);
        EXPECT_EQ(text(r["result"]), want[i].result);
        ASSERT_TRUE(r["seconds"].isDouble());
        EXPECT_GE(r["seconds"].toDouble(), 0.0);
        if (want[i].output.empty()) {
            // text() would turn both null and "" into an empty string. isNull() accepts only a
            // real null, and a missing key counts as undefined and fails as well.
            EXPECT_TRUE(r["output"].isNull());
        } else {
            EXPECT_EQ(text(r["output"]), want[i].output);
            // Opening the file under the reported name shows that the escaping was undone
            // correctly: for the awkward name, the decoded path must match the one on disk byte
            // for byte.
            EXPECT_EQ(probe(want[i].output, "v")["codec_name"], "h264");
        }
        // A failed file still has to carry an array, only an empty one, so a script can loop over
        // it without a special case.
        ASSERT_TRUE(r["tracks"].isArray());
        QStringList kinds;
        for (const QJsonValue track : r["tracks"].toArray()) {
            kinds << track.toObject()["kind"].toString() + " " +
                         track.toObject()["codec"].toString();
        }
        EXPECT_EQ(kinds.join(", ").toStdString(),
                  want[i].output.empty() ? "" : "video h264, audio aac");
        if (want[i].reason.empty()) {
            EXPECT_TRUE(r["reason"].isNull());
        } else {
            EXPECT_EQ(text(r["reason"]), want[i].reason);
        }
    }
    // The people reading the terminal are still told.
    EXPECT_TRUE(contains(result.err, "movara-convert: " + missing.string() + ": file not found"))
        << result.err;
}

// --json lists the subtitle tracks written, with their languages and forced flags.
TEST_F(ConvertCli, JsonTellsTheSubtitleTracksWritten) {
    const int mkv = find_profile([](const TFormat& p) { return p.Name == "MKV Matroska Video"; });
    ASSERT_GE(mkv, 0);
    // The source's tracks are copied, so the report should name their own formats, one subrip and
    // one ass, and not a single common one.
    const auto result =
        run_convert({"--json", "--subtitles", "copy", "--profile", std::to_string(mkv),
                     "--output-dir", dir.path().string(), fixture("film_tracks.mkv").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto reports = json_lines(result.out);
    ASSERT_EQ(reports.size(), 1u) << result.out;
    QStringList subtitles;
    for (const QJsonValue track : reports[0]["tracks"].toArray()) {
        const QJsonObject t = track.toObject();
        // Video and sound tracks share the array and are skipped. The subtitles keep their order
        // in the file, which the joined string below depends on.
        if (t["kind"].toString() == "subtitle") {
            subtitles << t["codec"].toString() + " " + t["language"].toString() +
                             (t["forced"].toBool() ? " forced" : "");
        }
    }
    EXPECT_EQ(subtitles.join(", ").toStdString(), "subrip eng, ass deu forced");
}

// --audio all writes every sound track where the profile's format holds them, and
// --json says which tracks each file got; a device profile keeps the default track and
// says what it left out.
TEST_F(ConvertCli, AudioAllWritesEveryTrackWhereTheFormatHoldsThem) {
    const int matroska =
        find_profile([](const TFormat& p) { return p.Name == "MKV Matroska Video"; });
    const int format_mp4 =
        find_profile([](const TFormat& p) { return p.Name == "MP4 H.264 Video"; });
    const int device = mp4_video_profile();
    ASSERT_GE(matroska, 0);
    ASSERT_GE(format_mp4, 0);
    ASSERT_GE(device, 0);
    // In the tracks column "audio eng yes" means an English track marked as default and "audio deu
    // no" a German one that is not. The device row asks for all tracks but gets one, and it is the
    // only row that expects the warning.
    const struct {
        int profile;
        std::string audio;  // --audio; empty: not given
        std::string tracks; // of the JSON line: kind, and of sound its language and flag
        bool warned;
    } rows[] = {
        {matroska, "", "video, audio eng yes", false},
        {matroska, "all", "video, audio eng yes, audio deu no", false},
        {format_mp4, "all", "video, audio eng yes, audio deu no", false},
        {format_mp4, "default", "video, audio eng yes", false},
        {device, "all", "video, audio eng yes", true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.profile) + " --audio " + row.audio);
        const std::string out_dir = (dir / ("out" + std::to_string(++n))).string();
        std::vector<std::string> args = {
            "--json",       "--profile", std::to_string(row.profile),
            "--output-dir", out_dir,     fixture("film_tracks.mkv").string()};
        // An empty value leaves the option out altogether, which tests the program's default and
        // not an empty argument.
        if (!row.audio.empty()) {
            args.insert(args.begin(), {"--audio", row.audio});
        }
        const auto result = run_convert(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const auto reports = json_lines(result.out);
        ASSERT_EQ(reports.size(), 1u) << result.out;
        QStringList tracks;
        for (const QJsonValue track : reports[0]["tracks"].toArray()) {
            const QJsonObject t = track.toObject();
            if (t["kind"].toString() == "video") {
                tracks << "video";
            } else if (t["kind"].toString() == "audio") {
                // A track without a language is shown as "-", so it stands out in a failure
                // message and is not mistaken for a blank in the text.
                tracks << "audio " +
                              (t["language"].isNull() ? QString("-") : t["language"].toString()) +
                              (t["default"].toBool() ? " yes" : " no");
            }
        }
        EXPECT_EQ(tracks.join(", ").toStdString(), row.tracks);
        // Comparing the two booleans checks both directions: the warning must appear for the
        // device row and must be absent from the others. The number 1 is the source's two sound
        // tracks less the one written.
        EXPECT_EQ(contains(result.err, "writes one sound track; the other 1 were left out"),
                  row.warned)
            << result.err;
        // ffprobe agrees with the report.
        const auto languages =
            run_program({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                         "stream_tags=language", "-of", "csv=p=0", text(reports[0]["output"])});
        // Derived from the row, so the two expectations cannot drift apart: a row that lists a
        // "deu" track expects eng and deu, and the others expect eng alone.
        const std::vector<std::string> want_languages = contains(row.tracks, "deu")
                                                            ? std::vector<std::string>{"eng", "deu"}
                                                            : std::vector<std::string>{"eng"};
        EXPECT_EQ(text_lines(languages.out), want_languages);
    }
}

// Four files two at a time: two of them share their name (from different folders) and
// a file of that output name is already there. Every output gets a name of its own,
// the existing file is left alone, each output is made from its own source, and the
// progress lines say which file they are about.
TEST_F(ConvertCli, JobsConvertSideBySideWithoutOverwriting) {
    const int profile = mp4_video_profile();
    ASSERT_GE(profile, 0);
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    const fs::path long_clip = dir / "a" / "clip.mp4"; // 2 s
    fs::copy_file(fixture("clip_640x360.mp4"), long_clip);
    const fs::path short_clip = dir / "b" / "clip.mp4"; // 1 s
    // Cut to half the length on purpose. The two clips share a name, so their duration is what
    // tells later which source an output was made from.
    const auto cut =
        run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", fixture("clip_640x360.mp4").string(),
                     "-t", "1", "-c", "copy", short_clip.string()});
    ASSERT_EQ(cut.exit_code, 0) << cut.err;
    // A number, and auto (the program's own choice for these files).
    for (const std::string jobs : {"2", "auto"}) {
        SCOPED_TRACE("--jobs " + jobs);
        // Each round has its own folder, so the second also starts with just the earlier result
        // and expects the same output names.
        const fs::path out = dir / ("out_" + jobs);
        fs::create_directories(out);
        // Takes the plain name before the run, so the two files called clip.mp4 have to become
        // "_(new_1)" and "_(new_2)".
        write_file(out / "clip_(new).mp4", "an earlier result, not to be lost");

        const std::vector<std::string> inputs = {long_clip.string(), short_clip.string(),
                                                 fixture("clip_ntsc.avi").string(),
                                                 fixture("clip_silent.mkv").string()};
        std::vector<std::string> args = {
            "--jobs",       jobs,        "--json", "--profile", std::to_string(profile),
            "--output-dir", out.string()};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const auto result = run_convert(args);
        ASSERT_FALSE(result.timed_out);
        ASSERT_EQ(result.exit_code, 0) << result.err;

        EXPECT_EQ(read_file(out / "clip_(new).mp4"), "an earlier result, not to be lost");
        const auto reports = json_lines(result.out);
        ASSERT_EQ(reports.size(), 4u) << result.out;
        // Sets, because the reports may come in any order when files are converted side by side.
        std::set<std::string> reported_inputs;
        std::set<std::string> outputs;
        for (const QJsonObject& r : reports) {
            const std::string input = text(r["input"]);
            const std::string output = text(r["output"]);
            SCOPED_TRACE(input);
            EXPECT_EQ(text(r["result"]), "converted");
            reported_inputs.insert(input);
            outputs.insert(output);
            const auto source_seconds = std::stod(probe(input, "format")["duration"]);
            const auto written_seconds = std::stod(probe(output, "format")["duration"]);
            // The tolerance allows for rounding to whole frames but stays well below the one
            // second between the two clips, so swapped sources would be noticed.
            EXPECT_NEAR(written_seconds, source_seconds, 0.3) << output << " is not made from it";
        }
        // Together with the count of four reports, this shows that each input was reported exactly
        // once.
        EXPECT_EQ(reported_inputs, std::set<std::string>(inputs.begin(), inputs.end()));
        // Which of the two clips gets 1 and which gets 2 depends on timing, so only the set of
        // names is fixed. The duration check above ties each one to its source.
        EXPECT_EQ(outputs, (std::set<std::string>{(out / "clip_(new_1).mp4").string(),
                                                  (out / "clip_(new_2).mp4").string(),
                                                  (out / "clip_ntsc_(new).mp4").string(),
                                                  (out / "clip_silent_(new).mp4").string()}));
        // Nothing else was left in the folder (no empty name holders).
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 5);

        // Plain progress lines, each naming its file so that two files of one name differ.
        const std::set<std::string> names = {"a/clip.mp4", "b/clip.mp4", "clip_ntsc.avi",
                                             "clip_silent.mkv"};
        std::set<std::string> finished;
        for (const auto& line : text_lines(result.err)) {
            // Searching from the end keeps a name that itself contains ": " whole. The line
            // "a/clip.mp4: 100%" splits into "a/clip.mp4" and "100%".
            const auto colon = line.rfind(": ");
            ASSERT_NE(colon, std::string::npos) << line;
            // This also rejects other messages on standard error: a warning would not start with
            // one of the four names.
            EXPECT_TRUE(names.count(line.substr(0, colon))) << line;
            if (line.substr(colon + 2) == "100%") {
                finished.insert(line.substr(0, colon));
            }
        }
        // Every file must reach 100%, and the two clips must be told apart by their folder for the
        // set to hold four names.
        EXPECT_EQ(finished, names) << result.err;
    }
}

// A program folder of its own: the built program and media layer, and a Setup.ini
// the test writes.
class OwnProgramFolder : public ConvertCli {
protected:
    // The base SetUp runs first, as it checks that the program to be copied exists.
    void SetUp() override {
        ConvertCli::SetUp();
        folder = dir / "Movara";
        fs::create_directory(folder);
        fs::copy_file(convert_program(), folder / "movara-convert");
    }
    // Starts the copy and not the program that run_convert() uses, so the settings, catalogue and
    // default output folder are those in this test's folder.
    ProgramResult run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{(folder / "movara-convert").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv);
    }
    // Left to each test to call, so the tests at the end can install one part and leave the other
    // out. The catalogue is an exact copy, so indexes from built_in_profiles() are valid for this
    // program too.
    void install_media_and_catalogue() {
        fs::create_directory_symlink(program_dir() / "LibAV", folder / "LibAV");
        fs::copy_file(program_dir() / "format.dat", folder / "format.dat");
    }
    fs::path folder;
};

TEST_F(OwnProgramFolder, WritesIntoTheOutputFolderOfSetupIni) {
    install_media_and_catalogue();
    const fs::path chosen = dir / "My Videos";
    // Written with CRLF line ends and an unquoted path containing a space; the path must be read
    // whole, without the carriage return at its end.
    write_file(folder / "Setup.ini", "[Setup]\r\nOutputDir=" + chosen.string() + "\r\n");
    const std::string profile = std::to_string(mp4_video_profile());
    const std::string clip = fixture("clip_640x360.mp4").string();

    auto result = run({"--profile", profile, clip});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(text_lines(result.out),
              std::vector<std::string>{(chosen / "clip_640x360_(new).mp4").string()});

    // --output-dir wins over the settings.
    const fs::path other = dir / "other";
    // Setup.ini is still in place for this second run, so the result shows which of the two wins.
    result = run({"--profile", profile, "--output-dir", other.string(), clip});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(text_lines(result.out),
              std::vector<std::string>{(other / "clip_640x360_(new).mp4").string()});
}

TEST_F(OwnProgramFolder, WithoutSetupIniWritesToOutputBesideTheProgram) {
    install_media_and_catalogue();
    // With neither Setup.ini nor --output-dir, the program has to fall back to its own default and
    // create the folder, as nothing here does so beforehand.
    const auto result = run(
        {"--profile", std::to_string(mp4_video_profile()), fixture("clip_640x360.mp4").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(text_lines(result.out),
              std::vector<std::string>{(folder / "Output" / "clip_640x360_(new).mp4").string()});
}

TEST_F(OwnProgramFolder, UserProfilesFollowTheBuiltInsAndConvert) {
    install_media_and_catalogue();
    const int base = mp4_video_profile();
    // Three cases in one file: a complete profile, an entry with Index=-1 that must not be listed,
    // and one with only a few keys. Index names the built-in profile that an entry is based on,
    // and the .mp4 extension in the list comes from it.
    write_file(folder / "User.ini",
               "[Save_1]\nIndex=" + std::to_string(base) +
                   "\nName=Small MP4\ncategoryid=4\nWidth=160\nHeight=120\n"
                   "Video_Bitrate=200000\nFrame_Rate=12.5\nSample_Rate=44100\n"
                   "Audio_Bitrate=64000\nChannels=1\nInterpolation=0\nResizeStyle=0\n"
                   "Zoom=0\nAudioEncoder=Default\nVideoEncoder=Default\nNorm=0\nFormate=0\n"
                   "[Save_2]\nIndex=-1\n[Save_3]\nIndex=" +
                   std::to_string(base) + "\nName=Older\ncategoryid=4\n");
    const auto listed = run({"--list-profiles"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const auto lines = text_lines(listed.out);
    const size_t built_ins = built_in_profiles().size();
    ASSERT_EQ(lines.size(), built_ins + 2);
    // Numbers follow the position in the list and not the section names. With 100 built-in
    // profiles, Save_1 would be 100 and Save_3 would be 101, because Save_2 is skipped without
    // leaving a gap.
    EXPECT_EQ(lines[built_ins], std::to_string(built_ins) + "\tUser Defined\tSmall MP4\t.mp4");
    EXPECT_EQ(lines[built_ins + 1], std::to_string(built_ins + 1) + "\tUser Defined\tOlder\t.mp4");

    const auto result = run({"--profile", std::to_string(built_ins), "--output-dir",
                             (dir / "out").string(), fixture("clip_640x360.mp4").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const fs::path written = dir / "out" / "clip_640x360_(new).mp4";
    // The source is 640x360, so 160 by 120 and a single channel show that the saved values were
    // applied. They are compared as text because probe() returns strings.
    EXPECT_EQ(probe(written, "v")["width"], "160");
    EXPECT_EQ(probe(written, "v")["height"], "120");
    EXPECT_EQ(probe(written, "a")["channels"], "1");
}

TEST_F(OwnProgramFolder, AMissingMediaLayerIsAnInstallationProblem) {
    // Only the catalogue is installed, so the missing LibAV folder is the single thing wrong.
    // Listing must still work, and converting must stop with status 3, which tells a broken
    // installation from a file that failed.
    fs::copy_file(program_dir() / "format.dat", folder / "format.dat");
    const auto listed = run({"--list-profiles"});
    EXPECT_EQ(listed.exit_code, 0) << "listing needs no media layer";
    const auto result = run({"--profile", "0", fixture("tone.wav").string()});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_TRUE(contains(result.err, "Can not find required files, please reinstall!"))
        << result.err;
}

TEST_F(OwnProgramFolder, AMissingCatalogueIsAnInstallationProblem) {
    fs::create_directory_symlink(program_dir() / "LibAV", folder / "LibAV");
    // Both uses need the catalogue, so both must fail the same way. The file x.wav is not created
    // anywhere in this test, yet the expected complaint is about the catalogue, which therefore
    // has to be read before the input is judged.
    for (const auto& args : {std::vector<std::string>{"--list-profiles"},
                             std::vector<std::string>{"--profile", "0", "x.wav"}}) {
        const auto result = run(args);
        EXPECT_EQ(result.exit_code, 3);
        EXPECT_TRUE(contains(result.err, "cannot read the profile catalogue " +
                                             (folder / "format.dat").string()))
            << result.err;
    }
}

} // namespace
} // namespace movara::test
