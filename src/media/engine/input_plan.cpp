/*
 * Turns the user's input options into a checked plan of file, demuxer, seek position and demuxer
 * options. The extended lines come last: stream switches are taken out of them and the rest goes
 * to the demuxer. The first unusable option ends the work with an error, which can leave the plan
 * partly filled.
 */
#include "media/engine/input_plan.h"

#include "media/engine/option_lines.h"

namespace movara::media {

bool make_input_plan(const std::string& input_file, const InputOptions& options, InputPlan& plan,
                     std::string& error) {
    plan = InputPlan{};
    plan.file = options.file_name.empty() ? input_file : options.file_name;
    if (plan.file.empty()) {
        error = "No input file name";
        return false;
    }
    if (!options.format.empty()) {
        plan.format = av_find_input_format(options.format.c_str());
        if (plan.format == nullptr) {
            error = "Unknown input format '" + options.format + "'";
            return false;
        }
    }
    if (options.start_offset_us != kNoTime && options.start_offset_us > 0) {
        plan.seek_us = options.start_offset_us;
    }
    auto lines = parse_option_lines(options.extended_options, error);
    if (!lines) {
        return false;
    }
    for (const OptionLine& line : *lines) {
        if (line.name == "vn" || line.name == "an" || line.name == "sn") {
            auto value = parse_whole_number(line.value);
            // A value that is not a number counts as on, so "vn=" and "vn=yes" drop the video and
            // only a zero such as "vn=0" keeps it.
            bool on = !value || *value != 0;
            if (line.name == "vn") {
                plan.no_video = on;
            } else if (line.name == "an") {
                plan.no_audio = on;
            }
            continue;
        }
        plan.demuxer_options.set(line.name, line.value);
    }
    return true;
}

} // namespace movara::media
