/*
 * Connects the command-line tests to the built converter: it finds the program, reads the
 * catalogue beside it, runs it and asks ffprobe what came out. A test picks an index with
 * find_profile(), passes it to run_convert() as the profile number, then hands the printed path to
 * probe(). This works because the table keeps the catalogue's order, the order in which the
 * program numbers its built-in profiles.
 */
#include "cli/cli_support.h"

#include "profiles/catalogue.h"
#include "support/test_env.h"

namespace movara::test {

std::filesystem::path convert_program() {
    return program_dir() / "movara-convert";
}

const TProfileTable& built_in_profiles() {
    // Loaded on the first call and kept for the life of the process, so a failed load stays an
    // empty table and find_profile() then returns -1.
    static const TProfileTable table = [] {
        const auto lines = read_text_lines((program_dir() / "format.dat").string());
        if (!lines) {
            return TProfileTable{};
        }
        auto parsed = parse_catalogue(*lines);
        return parsed.ok() ? parsed.value().ProfileTable : TProfileTable{};
    }();
    return table;
}

int find_profile(const std::function<bool(const TFormat&)>& pick) {
    const auto& table = built_in_profiles();
    for (size_t i = 0; i < table.size(); ++i) {
        if (pick(table[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ProgramResult run_convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv{convert_program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Only a guard against a conversion that never ends: a 4K encode of the test clip
    // in the sanitizer build takes minutes on a busy two-core machine.
    return run_program(argv, std::chrono::minutes(10));
}

std::map<std::string, std::string> probe(const std::filesystem::path& file,
                                         const std::string& what) {
    std::vector<std::string> argv{"/usr/bin/ffprobe", "-v", "error"};
    if (what == "format") {
        argv.insert(argv.end(), {"-show_entries", "format=format_name,duration"});
    } else {
        // The kind becomes a specifier for its first stream: "v" gives "v:0", "a" gives "a:0".
        argv.insert(argv.end(),
                    {"-select_streams", what + ":0", "-show_entries",
                     "stream=codec_name,codec_tag_string,width,height,sample_rate,"
                     "channels,display_aspect_ratio,sample_aspect_ratio,pix_fmt,profile,level,"
                     "start_time,duration,avg_frame_rate"});
    }
    argv.insert(argv.end(), {"-of", "default=noprint_wrappers=1", file.string()});
    std::map<std::string, std::string> values;
    for (const auto& line : text_lines(run_program(argv).out)) {
        // Split at the first '=', so a value may itself contain one; lines without one are
        // dropped.
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

} // namespace movara::test
