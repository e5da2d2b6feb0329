/*
 * Turns the command line of the converter into a ConvertArgs or a one-line reason for refusing it.
 * One pass over the arguments collects files and options and refuses a bad option value at once;
 * only afterwards is the command chosen, with help before the profile listing and the listing
 * before converting. Conditions that depend on several arguments, such as a missing profile or
 * files given with a listing, can therefore be tested whatever order they were typed in. Nothing
 * is printed or opened here: messages and the usage text go back to the caller as strings.
 */
#include "cli/convert_args.h"

#include "base/number_text.h"

#include <string_view>

namespace movara::cli {

namespace {

// An ArgsResult carries either arguments or a reason; an empty first member is what marks the
// refusal.
ArgsResult refuse(std::string why) {
    return ArgsResult{std::nullopt, std::move(why)};
}

// "--name=value" or "--name value"; advances `i` past what it took.
std::optional<std::string> option_value(const std::vector<std::string>& argv, size_t& i,
                                        const std::string& name) {
    // Both spellings end with `i` on the last argument used, so the caller's ++i moves on to the
    // next one. "--jobs=" gives an empty string, while "--jobs" as the last argument gives
    // nullopt. In the two-word form the next argument is taken whatever it looks like:
    // "--output-dir -x" names the folder "-x".
    const std::string& arg = argv[i];
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=') {
        return arg.substr(name.size() + 1);
    }
    if (arg == name && i + 1 < argv.size()) {
        return argv[++i];
    }
    return std::nullopt;
}

// Matches the name alone or the name followed by "=", so "--jobs=4" is accepted and "--jobsx" ends
// as an unknown option. An option without its value still matches here, which lets the caller name
// the value it needs.
bool is_option(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

// "copy", "none" or "burn:N".
std::optional<SubtitleChoice> subtitle_choice(const std::string& text) {
    if (text == "copy") {
        return SubtitleChoice{true, 0};
    }
    if (text == "none") {
        return SubtitleChoice{false, 0};
    }
    constexpr std::string_view burn = "burn:";
    if (text.rfind(burn, 0) != 0) {
        return std::nullopt;
    }
    // "burn:2" gives {false, 2}. Since 0 in the second member stands for drawing no track,
    // "burn:0" is refused, and the upper bound also keeps the cast to int within range.
    const auto track = parse_integer(std::string_view(text).substr(burn.size()));
    if (!track || *track < 1 || *track > kMaxSubtitleTrack) {
        return std::nullopt;
    }
    return SubtitleChoice{false, static_cast<int>(*track)};
}

} // namespace

ArgsResult parse_convert_args(const std::vector<std::string>& argv) {
    ConvertArgs args;
    bool list = false;
    bool help = false;
    std::optional<std::string> profile_text;
    bool options_ended = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // The empty test guards arg[0]. A lone "-" and an empty argument count as files, and so
        // does everything after "--", even when it starts with a dash.
        if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
            args.files.push_back(arg);
        } else if (arg == "--") {
            // Only the first "--" is swallowed; a second one is taken as a file name by the branch
            // above.
            options_ended = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--list-profiles") {
            list = true;
        } else if (arg == "--json") {
            args.json = true;
        } else if (is_option(arg, "--jobs")) {
            const auto text = option_value(argv, i, "--jobs");
            const auto number = text ? parse_integer(*text) : std::nullopt;
            // The word auto is looked for before the range test, which would otherwise refuse it
            // for not being a number. A missing value leaves both `text` and `number` empty and
            // ends in the refusal below.
            if (text && *text == "auto") {
                args.jobs = kAutomaticJobs;
            } else if (!number || *number < 1 || *number > kMaxJobs) {
                return refuse("--jobs needs a number of files to convert at once, from 1 to " +
                              std::to_string(kMaxJobs) + ", or auto" +
                              (text ? ", not " + *text : std::string()));
            } else {
                args.jobs = static_cast<int>(*number);
            }
        } else if (is_option(arg, "--profile")) {
            // Kept as text and converted after the loop, so --help and --list-profiles are dealt
            // with before the number is looked at. When the option is repeated the last value
            // counts, and only that one is checked as a number.
            profile_text = option_value(argv, i, "--profile");
            if (!profile_text) {
                return refuse("--profile needs a profile number (see --list-profiles)");
            }
        } else if (is_option(arg, "--rate")) {
            const auto text = option_value(argv, i, "--rate");
            if (!text || *text != "source") {
                return refuse("--rate takes \"source\": keep each file's own frame rate");
            }
            args.source_rate = true;
        } else if (is_option(arg, "--subtitles")) {
            const auto text = option_value(argv, i, "--subtitles");
            // An empty `subtitles` otherwise means that the option was not given and the profile
            // decides. A value that cannot be read also leaves it empty, so it has to be refused
            // here, before the two cases become indistinguishable.
            args.subtitles = text ? subtitle_choice(*text) : std::nullopt;
            if (!args.subtitles) {
                return refuse("--subtitles takes copy, none or burn:N (N from 1 to " +
                              std::to_string(kMaxSubtitleTrack) +
                              ": the subtitle track to draw into the picture)" +
                              (text ? ", not " + *text : std::string()));
            }
        } else if (is_option(arg, "--audio")) {
            const auto text = option_value(argv, i, "--audio");
            args.sound_tracks = text ? sound_tracks_named(*text) : std::nullopt;
            if (!args.sound_tracks) {
                return refuse("--audio takes \"default\" (the default sound track) or \"all\" "
                              "(every track, where the format holds several)");
            }
        } else if (is_option(arg, "--output-dir")) {
            args.output_dir = option_value(argv, i, "--output-dir");
            // "--output-dir=" yields a value that is present but empty, so both cases are tested.
            if (!args.output_dir || args.output_dir->empty()) {
                return refuse("--output-dir needs a folder");
            }
        } else {
            return refuse("unknown option " + arg);
        }
    }
    // Help wins over a listing, a missing profile or an unreadable profile number. It does not win
    // over an option refused inside the loop: "--help --bogus" is still an error.
    if (help) {
        args.command = Command::Help;
        return ArgsResult{args, {}};
    }
    // A listing converts nothing, so the options tested below are refused rather than silently
    // ignored.
    if (list) {
        if (profile_text || !args.files.empty()) {
            return refuse("--list-profiles takes no profile and no files");
        }
        if (args.json || args.jobs != 1) {
            return refuse("--json and --jobs are for converting, not for --list-profiles");
        }
        if (args.source_rate || args.sound_tracks) {
            return refuse("--rate and --audio are for converting, not for --list-profiles");
        }
        if (args.subtitles) {
            return refuse("--subtitles is for converting, not for --list-profiles");
        }
        args.command = Command::ListProfiles;
        return ArgsResult{args, {}};
    }
    if (!profile_text) {
        return refuse(argv.empty() ? "nothing to do" : "no profile given: use --profile N");
    }
    const auto number = parse_integer(*profile_text);
    // Profile numbers start at 0. The INT32_MAX bound makes the later cast to int lossless;
    // whether the catalogue has such a profile is not checked here.
    if (!number || *number < 0 || *number > INT32_MAX) {
        return refuse("profile number " + *profile_text +
                      " is not a number from 0 upwards (see --list-profiles)");
    }
    // Tested after the profile number, so a command line with both mistakes reports the number
    // first.
    if (args.files.empty()) {
        return refuse("no files to convert");
    }
    args.profile = static_cast<int>(*number);
    args.command = Command::Convert;
    return ArgsResult{args, {}};
}

// Option names and limits are written out as plain text, including the 1 to 64 of --jobs that the
// parser takes from kMaxJobs. A change to the options or limits above has to be repeated here by
// hand.
std::string usage_text() {
    return "Usage: movara-convert --list-profiles\n"
           "       movara-convert --profile N [--output-dir DIR] [--jobs J] [--json]\n"
           "                      [--rate source] [--subtitles copy|none|burn:N]\n"
           "                      [--audio default|all] FILE...\n"
           "\n"
           "Converts each FILE with profile N of the catalogue into the output folder of\n"
           "the settings (or DIR), and prints each output's path. An output never replaces\n"
           "a file: a taken name gets a number, as in the program.\n"
           "\n"
           "  --list-profiles    print index, category, name and extension of every profile\n"
           "  --profile N        the profile to convert with\n"
           "  --output-dir DIR   write the outputs into DIR instead of the output folder\n"
           "  --jobs J           convert up to J files at once (1 to 64; default 1: one\n"
           "                     after another); auto chooses from the cores, the free\n"
           "                     memory and what the profile makes of the files\n"
           "  --json             print one JSON object per finished file instead of its\n"
           "                     path: input, output, profile, seconds, result\n"
           "                     (\"converted\", \"failed\" or \"interrupted\"), reason and\n"
           "                     the tracks written (kind, codec, language, default,\n"
           "                     forced)\n"
           "  --rate source      keep each file's own frame rate (up to 60 pictures a\n"
           "                     second) instead of the profile's\n"
           "  --subtitles copy   keep the subtitle tracks in outputs that take them (MKV as\n"
           "                     they are, MP4 and MOV as mov_text, WebM as WebVTT, DVD\n"
           "                     VOB as DVD pictures)\n"
           "  --subtitles none   write no subtitle track\n"
           "  --subtitles burn:N draw subtitle track N (1 = the first) into the picture;\n"
           "                     a file without that track is converted without it\n"
           "                     (default for all three: the profile's choice)\n"
           "  --audio all        write every sound track of each file, each with its\n"
           "                     language, where the format holds several (MKV, MP4, MOV,\n"
           "                     WebM, TS; not the device profiles); --audio default\n"
           "                     writes the default track alone (the profiles' choice)\n"
           "  --help             show this text\n"
           "\n"
           "Exit status: 0 all files converted, 1 some file failed, 2 wrong command line,\n"
           "3 the installation is incomplete (media library or catalogue missing).\n";
}

} // namespace movara::cli
