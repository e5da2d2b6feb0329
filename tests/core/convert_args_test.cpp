/*
 * Runs parse_convert_args over tables of argument lists and checks what comes back, then checks
 * that usage_text mentions the options. The parser answers with an optional args and an error
 * text: accepted rows need args to be filled, refused rows need it empty and a known piece of text
 * in the error. The lists leave out the program name, so the first entry is already an option or a
 * file. A new option needs a row among the accepted lists, rows for its bad values among the
 * refused ones, and its spelling in the usage list.
 */
#include "cli/convert_args.h"

#include <gtest/gtest.h>

#include <optional>

namespace movara::cli {
namespace {

// Options may stand before, between or after the files, and a value may follow as its own argument
// or after an equals sign. The files keep their given order. After "--" everything is a file, so
// "-odd.avi" and even "--help" are taken as names, and a lone "-" is a file as well.
TEST(ConvertArgs, AcceptsTheCommands) {
    const struct {
        std::vector<std::string> argv;
        Command command;
        // The -1 in the --list-profiles and --help rows only fills the column; the loop compares
        // the profile for Convert rows alone.
        int profile;
        std::optional<std::string> output_dir;
        std::vector<std::string> files;
    } rows[] = {
        {{"--list-profiles"}, Command::ListProfiles, -1, std::nullopt, {}},
        {{"--help"}, Command::Help, -1, std::nullopt, {}},
        {{"--profile", "3", "a.avi"}, Command::Convert, 3, std::nullopt, {"a.avi"}},
        {{"--profile=0", "a.avi", "b c.mp4"},
         Command::Convert,
         0,
         std::nullopt,
         {"a.avi", "b c.mp4"}},
        {{"a.avi", "--profile", "12", "--output-dir", "/tmp/o", "b.mkv"},
         Command::Convert,
         12,
         "/tmp/o",
         {"a.avi", "b.mkv"}},
        {{"--output-dir=/o", "--profile", "1", "--", "-odd.avi", "--help"},
         Command::Convert,
         1,
         "/o",
         {"-odd.avi", "--help"}},
        {{"--profile", "1", "-"}, Command::Convert, 1, std::nullopt, {"-"}},
    };
    for (const auto& row : rows) {
        const auto result = parse_convert_args(row.argv);
        // This has to be an ASSERT: the lines below dereference args, which is undefined for an
        // empty optional. Printing argv[0] relies on each row of this table having at least one
        // argument.
        ASSERT_TRUE(result.args.has_value()) << row.argv[0] << ": " << result.error;
        EXPECT_EQ(result.args->command, row.command) << row.argv[0];
        if (row.command == Command::Convert) {
            EXPECT_EQ(result.args->profile, row.profile);
            EXPECT_EQ(result.args->output_dir, row.output_dir);
            EXPECT_EQ(result.args->files, row.files);
        }
    }
}

// Covers missing values, values out of range, unknown options, and converting options combined
// with --list-profiles. Numbers must be whole and must fit: "1.5", "1x" and a 20-digit count are
// refused instead of being cut short or wrapped. The limits are tested from just outside, with 0
// and 65 for jobs and 0 and 100 for the burnt-in subtitle track.
TEST(ConvertArgs, RefusesWhatItCannotDo) {
    const struct {
        std::vector<std::string> argv;
        // A piece of the expected message, not the whole of it. Most rows quote the refused value
        // so that the user sees what was wrong, and a short piece also matches longer text: "not
        // 9999" is enough for the 20-digit number.
        const char* says;
    } rows[] = {
        {{}, "nothing to do"},
        {{"a.avi"}, "no profile given"},
        {{"--profile"}, "needs a profile number"},
        {{"--profile", "x", "a.avi"}, "profile number x is not a number"},
        {{"--profile", "-1", "a.avi"}, "profile number -1"},
        {{"--profile", "1.5", "a.avi"}, "profile number 1.5"},
        {{"--profile", "99999999999", "a.avi"}, "profile number 99999999999"},
        {{"--profile", "2"}, "no files to convert"},
        {{"--profile", "2", "--output-dir"}, "--output-dir needs a folder"},
        {{"--profile", "2", "--output-dir=", "a.avi"}, "--output-dir needs a folder"},
        {{"--profile", "2", "--quiet", "a.avi"}, "unknown option --quiet"},
        {{"--list-profiles", "a.avi"}, "--list-profiles takes no profile and no files"},
        {{"--list-profiles", "--profile", "1"}, "--list-profiles takes no profile"},
        {{"--list-profiles", "--json"}, "--json and --jobs are for converting"},
        {{"--list-profiles", "--jobs", "2"}, "--json and --jobs are for converting"},
        {{"--list-profiles", "--jobs", "auto"}, "--json and --jobs are for converting"},
        {{"--list-profiles", "--rate", "source"}, "--rate and --audio are for converting"},
        {{"--list-profiles", "--audio", "all"}, "--rate and --audio are for converting"},
        {{"--profile", "2", "--audio", "both", "a.avi"}, "--audio takes \"default\""},
        {{"--profile", "2", "a.avi", "--audio"}, "--audio takes \"default\""},
        {{"--profile", "2", "--rate", "25", "a.avi"}, "--rate takes \"source\""},
        {{"--profile", "2", "a.avi", "--rate"}, "--rate takes \"source\""},
        {{"--profile", "2", "--jobs", "0", "a.avi"},
         "--jobs needs a number of files to convert at once, from 1 to 64, or auto, not 0"},
        {{"--profile", "2", "--jobs=-3", "a.avi"}, "from 1 to 64, or auto, not -3"},
        {{"--profile", "2", "--jobs", "65", "a.avi"}, "from 1 to 64, or auto, not 65"},
        {{"--profile", "2", "--jobs", "99999999999999999999", "a.avi"},
         "from 1 to 64, or auto, not 9999"},
        {{"--profile", "2", "--jobs", "two", "a.avi"}, "from 1 to 64, or auto, not two"},
        {{"--profile", "2", "--jobs", "Auto", "a.avi"}, "from 1 to 64, or auto, not Auto"},
        {{"--profile", "2", "--jobs=", "a.avi"}, "from 1 to 64, or auto, not "},
        {{"--profile", "2", "a.avi", "--jobs"}, "--jobs needs a number of files"},
        {{"--list-profiles", "--subtitles", "copy"}, "--subtitles is for converting"},
        {{"--profile", "2", "--subtitles", "keep", "a.avi"},
         "--subtitles takes copy, none or burn:N (N from 1 to 99: the subtitle track to draw "
         "into the picture), not keep"},
        {{"--profile", "2", "--subtitles=burn", "a.avi"}, "not burn"},
        {{"--profile", "2", "--subtitles=burn:", "a.avi"}, "not burn:"},
        {{"--profile", "2", "--subtitles", "burn:0", "a.avi"}, "not burn:0"},
        {{"--profile", "2", "--subtitles", "burn:100", "a.avi"}, "not burn:100"},
        {{"--profile", "2", "--subtitles", "burn:1x", "a.avi"}, "not burn:1x"},
        {{"--profile", "2", "a.avi", "--subtitles"}, "--subtitles takes copy, none or burn:N"},
    };
    for (const auto& row : rows) {
        const auto result = parse_convert_args(row.argv);
        // The message prints says and not argv[0], because the first row has an empty argument
        // list.
        EXPECT_FALSE(result.args.has_value()) << row.says;
        EXPECT_NE(result.error.find(row.says), std::string::npos)
            << "got \"" << result.error << "\", expected \"" << row.says << "\"";
    }
}

// Checks the optional settings and what they are when not given: one job, no JSON, the rate flag
// off, and no choice for subtitles or sound tracks. "auto" becomes kAutomaticJobs, and 64 is
// accepted as the highest count.
TEST(ConvertArgs, JobsAndJsonForScripts) {
    const struct {
        std::vector<std::string> argv;
        int jobs;
        bool json;
        std::vector<std::string> files;
        // This member and the two after it have defaults, so rows that do not concern them can
        // stop after the files. The order matters, since rows fill the members by position.
        bool source_rate = false;
        // No value means that --subtitles was not given, which is different from "none". The rows
        // show the pair: copy gives {true, 0}, none gives {false, 0} and burn:2 gives {false, 2},
        // so a track number of 0 means that nothing is drawn into the picture.
        std::optional<SubtitleChoice> subtitles = std::nullopt;
        // Also empty when the option is absent. The value of --audio is accepted with a capital,
        // as "Default", whereas --jobs refuses "Auto".
        std::optional<SoundTrackChoice> sound_tracks = std::nullopt;
    } rows[] = {
        {{"--profile", "1", "a.avi", "b.avi"}, 1, false, {"a.avi", "b.avi"}},
        {{"--profile", "1", "--jobs", "4", "a.avi"}, 4, false, {"a.avi"}},
        {{"--profile", "1", "--jobs", "auto", "a.avi"}, kAutomaticJobs, false, {"a.avi"}},
        {{"--jobs=auto", "--profile", "1", "a.avi"}, kAutomaticJobs, false, {"a.avi"}},
        {{"--jobs=64", "--json", "--profile", "1", "a.avi"}, 64, true, {"a.avi"}},
        {{"--profile", "1", "a.avi", "--json", "--jobs", "1"}, 1, true, {"a.avi"}},
        // After "--" they are file names.
        {{"--profile", "1", "--", "--json", "--jobs"}, 1, false, {"--json", "--jobs"}},
        {{"--profile", "1", "--rate", "source", "a.avi"}, 1, false, {"a.avi"}, true},
        {{"--rate=source", "--profile", "1", "a.avi"}, 1, false, {"a.avi"}, true},
        {{"--profile", "1", "--subtitles", "copy", "a.avi"},
         1,
         false,
         {"a.avi"},
         false,
         SubtitleChoice{true, 0}},
        {{"--subtitles=none", "--profile", "1", "a.avi"},
         1,
         false,
         {"a.avi"},
         false,
         SubtitleChoice{false, 0}},
        {{"--profile", "1", "a.avi", "--subtitles", "burn:2"},
         1,
         false,
         {"a.avi"},
         false,
         SubtitleChoice{false, 2}},
        // The last one given counts.
        {{"--profile", "1", "--subtitles", "burn:99", "--subtitles=copy", "a.avi"},
         1,
         false,
         {"a.avi"},
         false,
         SubtitleChoice{true, 0}},
        {{"--profile", "1", "--audio", "all", "a.avi"},
         1,
         false,
         {"a.avi"},
         false,
         std::nullopt,
         SoundTrackChoice::All},
        {{"--audio=Default", "--profile", "1", "a.avi"},
         1,
         false,
         {"a.avi"},
         false,
         std::nullopt,
         SoundTrackChoice::Default},
    };
    for (const auto& row : rows) {
        const auto result = parse_convert_args(row.argv);
        ASSERT_TRUE(result.args.has_value()) << result.error;
        EXPECT_EQ(result.args->command, Command::Convert);
        EXPECT_EQ(result.args->jobs, row.jobs);
        EXPECT_EQ(result.args->json, row.json);
        EXPECT_EQ(result.args->files, row.files);
        EXPECT_EQ(result.args->source_rate, row.source_rate);
        EXPECT_EQ(result.args->subtitles, row.subtitles);
        EXPECT_EQ(result.args->sound_tracks, row.sound_tracks);
    }
}

TEST(ConvertArgs, UsageNamesEveryOption) {
    const std::string usage = usage_text();
    // The pieces are searched for exactly, spaces included. "--audio all" is listed besides
    // "--audio default|all" because the longer text does not contain the shorter one, so the usage
    // has to spell out both.
    for (const char* option :
         {"--list-profiles", "--profile N", "--output-dir DIR", "--jobs J", "--json",
          "--rate source", "--subtitles copy", "--subtitles none", "--subtitles burn:N",
          "--audio default|all", "--audio all", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace movara::cli
