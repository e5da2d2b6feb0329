/*
 * Turns the user's output options into a checked plan: muxer, encoders, picture geometry, rates,
 * times and option dictionaries. make_output_plan() settles the format first, because default
 * codecs and the codec check depend on it, then the encoders, because presets, profiles and option
 * lines are looked up by them. The free-form option lines come last and can still undo a stream
 * chosen before. The first bad value ends the work with an error text, and the plan is then only
 * partly filled.
 */
#include "media/engine/output_plan.h"

#include "media/engine/encoder_presets.h"
#include "media/engine/option_lines.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace movara::media {

namespace {

// Names the program's profiles use for encoders that this FFmpeg calls otherwise.
const char* ffmpeg_encoder_name(const std::string& name) {
    if (name == "libfaac") {
        return "aac";
    }
    return name.c_str();
}

// "29.97" and "23.976" as written in profiles mean the NTSC rates 30000/1001 and
// 24000/1001, which sources have and DV and MPEG require exactly.
AVRational exact_ntsc_rate(AVRational rate) {
    double value = av_q2d(rate);
    // k is the whole rate whose 1000/1001 version lies nearest. 29.97 * 1.001 = 29.99997 gives k =
    // 30 and an NTSC rate of 29.97003, well within the tolerance of about 0.003, so the result is
    // 30000/1001. 25 gives k = 25 and 24.975, which is too far away, and stays as it is.
    double k = std::round(value * 1001.0 / 1000.0);
    double ntsc = k * 1000.0 / 1001.0;
    if (k >= 1 && std::abs(value - ntsc) <= value * 1e-4 && std::abs(value - k) > value * 1e-4) {
        return {static_cast<int>(k) * 1000, 1001};
    }
    return rate;
}

std::optional<double> parse_decimal(const std::string& text) {
    double value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

// Containers whose sound has no time stamps of its own, as FFmpeg writes them: AVI's
// sound chunks, DV's sound inside every picture's frame, RealMedia and SWF's sound
// blocks. A player starts their sound with the first picture.
bool sound_plays_from_start(const AVOutputFormat* format) {
    static constexpr std::array<std::string_view, 4> names = {"avi", "dv", "rm", "swf"};
    return std::find(names.begin(), names.end(), std::string_view(format->name)) != names.end();
}

// "-aspect": a decimal number, or two positive integers separated by ":".
std::optional<double> parse_aspect(const std::string& text) {
    size_t colon = text.find(':');
    // The two-number form: "16:9" gives 1.7778, while "16:9:1" fails because "9:1" is not a whole
    // number.
    if (colon != std::string::npos) {
        auto num = parse_whole_number(text.substr(0, colon));
        auto den = parse_whole_number(text.substr(colon + 1));
        if (!num || !den || *num <= 0 || *den <= 0) {
            return std::nullopt;
        }
        return static_cast<double>(*num) / static_cast<double>(*den);
    }
    auto value = parse_decimal(text);
    // Written as a negated test so that NaN, which from_chars accepts, is refused as well; the
    // upper limit refuses infinity.
    if (!value || !(*value > 0) || *value > 1e6) {
        return std::nullopt;
    }
    return value;
}

// "-vtag": a number, or up to four characters read as a little-endian FourCC.
std::optional<uint32_t> parse_tag(const std::string& text) {
    // A number wins over characters, so "1234" is the value 1234 and not a FourCC.
    if (auto number = parse_whole_number(text); number && *number >= 0 && *number <= 0xFFFFFFFFLL) {
        return static_cast<uint32_t>(*number);
    }
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    // Bytes without a character stay zero. "XVID" becomes 0x44495658, its first letter in the
    // lowest byte.
    std::array<uint8_t, 4> bytes{};
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(text[i]);
    }
    return AV_RL32(bytes.data());
}

// Decides between three cases: "copy" sets the flag, an empty name takes the format's default
// codec, and another name must be a known encoder of this kind. An empty name succeeds even when
// no encoder is found; `copy` and `encoder` together then say that no stream of this kind is
// written.
bool resolve_codec(const std::string& name, AVMediaType kind, bool& copy, const AVCodec*& encoder,
                   enum AVCodecID format_default, std::string& error) {
    copy = false;
    encoder = nullptr;
    if (name == "copy") {
        copy = true;
        return true;
    }
    if (name.empty()) {
        // Cover art is what audio muxers offer as their "video"; a converter does not
        // invent a picture stream for it.
        if (format_default != AV_CODEC_ID_NONE && format_default != AV_CODEC_ID_PNG) {
            encoder = avcodec_find_encoder(format_default);
        }
        return true;
    }
    encoder = find_encoder(name, kind);
    if (encoder == nullptr) {
        error = "Unknown encoder '" + name + "'";
        return false;
    }
    return true;
}

const AVOption* find_option(const AVClass* const* cls, const std::string& name) {
    if (cls == nullptr || *cls == nullptr) {
        return nullptr;
    }
    // With the fake object flag the search works on the class alone, so names can be checked
    // before a codec or muxer context exists.
    return av_opt_find(const_cast<const AVClass**>(cls), name.c_str(), nullptr, 0,
                       AV_OPT_SEARCH_FAKE_OBJ);
}

// An option line that is neither a crop nor a stream switch: an option of the
// encoders or the muxer, as on the ffmpeg command line.
bool place_component_option(OutputPlan& plan, const OptionLine& line, std::string& error) {
    // One line may fit several places and goes to each of them: the general codec options, the
    // private options of the chosen encoders, and the muxer. It is an error only when none of them
    // knows the name.
    bool used = false;
    const AVClass* codec_class = avcodec_get_class();
    if (const AVOption* opt = find_option(&codec_class, line.name)) {
        bool video = (opt->flags & AV_OPT_FLAG_VIDEO_PARAM) != 0;
        bool audio = (opt->flags & AV_OPT_FLAG_AUDIO_PARAM) != 0;
        // An option flagged for one kind goes to that kind alone. One flagged for both or for
        // neither goes to both dictionaries.
        if (video || !audio) {
            plan.video_options.set(line.name, line.value);
        }
        if (audio || !video) {
            plan.audio_options.set(line.name, line.value);
        }
        used = true;
    }
    // Private options are reachable only through a chosen encoder; for a copied stream the pointer
    // is null and this lookup is left out.
    if (plan.video_encoder != nullptr && find_option(&plan.video_encoder->priv_class, line.name)) {
        plan.video_options.set(line.name, line.value);
        used = true;
    }
    if (plan.audio_encoder != nullptr && find_option(&plan.audio_encoder->priv_class, line.name)) {
        plan.audio_options.set(line.name, line.value);
        used = true;
    }
    const AVClass* format_class = avformat_get_class();
    if (find_option(&format_class, line.name) || find_option(&plan.format->priv_class, line.name)) {
        plan.muxer_options.set(line.name, line.value);
        used = true;
    }
    if (!used) {
        error = "Unrecognized option '" + line.name + "'";
    }
    return used;
}

bool apply_option_lines(OutputPlan& plan, const std::string& text, std::string& error) {
    auto lines = parse_option_lines(text, error);
    if (!lines) {
        return false;
    }
    // The lines take effect in order. After "vn=1" the video encoder is null, so a later line is
    // no longer matched with that encoder's private options.
    for (const OptionLine& line : *lines) {
        int* crop = line.name == "croptop"      ? &plan.crop_top
                    : line.name == "cropbottom" ? &plan.crop_bottom
                    : line.name == "cropleft"   ? &plan.crop_left
                    : line.name == "cropright"  ? &plan.crop_right
                                                : nullptr;
        if (crop != nullptr) {
            auto value = parse_whole_number(line.value);
            // The limit keeps the cast to int exact and the sum of all four crops, which
            // has_crop() takes, within int.
            if (!value || *value < 0 || *value > 100000) {
                error = "Incorrect crop size '" + line.value + "' for " + line.name;
                return false;
            }
            *crop = static_cast<int>(*value);
            continue;
        }
        if (line.name == "pix_fmt") {
            plan.pixel_format = av_get_pix_fmt(line.value.c_str());
            if (plan.pixel_format == AV_PIX_FMT_NONE) {
                error = "Unknown pixel format '" + line.value + "'";
                return false;
            }
            continue;
        }
        if (line.name == "vn" || line.name == "an" || line.name == "sn") {
            auto value = parse_whole_number(line.value);
            // A value that is not a number counts as on. An explicit zero changes nothing: it does
            // not bring back a stream that was switched off before.
            bool on = !value || *value != 0;
            if (on && line.name == "vn") {
                plan.video_copy = false;
                plan.video_encoder = nullptr;
            } else if (on && line.name == "an") {
                plan.audio_copy = false;
                plan.audio_encoder = nullptr;
            } else if (on) {
                plan.subtitles_disabled = true;
            }
            continue;
        }
        if (!place_component_option(plan, line, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

const AVCodec* find_encoder(const std::string& name, AVMediaType kind) {
    const AVCodec* codec = avcodec_find_encoder_by_name(ffmpeg_encoder_name(name));
    // FFmpeg finds encoders by name alone; without the check of the kind an audio encoder could be
    // taken for the video stream.
    return codec != nullptr && codec->type == kind ? codec : nullptr;
}

bool make_output_plan(const std::string& output_file, const OutputOptions& options,
                      OutputPlan& plan, std::string& error) {
    // Clears what an earlier call left. `options` must not be the plan's own member, which this
    // line would empty.
    plan = OutputPlan{};
    plan.options = options;
    if (plan.options.file_name.empty()) {
        plan.options.file_name = output_file;
    }
    const std::string& file = plan.options.file_name;
    if (file.empty()) {
        error = "No output file name";
        return false;
    }

    plan.format = options.format.empty()
                      ? av_guess_format(nullptr, file.c_str(), nullptr)
                      : av_guess_format(options.format.c_str(), nullptr, nullptr);
    if (plan.format == nullptr) {
        error = "Unknown format";
        return false;
    }

    if (!options.video_disabled &&
        !resolve_codec(options.video_codec, AVMEDIA_TYPE_VIDEO, plan.video_copy, plan.video_encoder,
                       plan.format->video_codec, error)) {
        return false;
    }
    if (!resolve_codec(options.audio_codec, AVMEDIA_TYPE_AUDIO, plan.audio_copy, plan.audio_encoder,
                       plan.format->audio_codec, error)) {
        return false;
    }
    for (const AVCodec* encoder : {plan.video_encoder, plan.audio_encoder}) {
        // Only a definite no, 0, is refused; a negative answer means that FFmpeg cannot tell, and
        // passes. Copied streams have no encoder and are not tested here.
        if (encoder != nullptr &&
            avformat_query_codec(plan.format, encoder->id, FF_COMPLIANCE_NORMAL) == 0) {
            error = "Format '" + std::string(plan.format->name) + "' cannot hold '" +
                    encoder->name + "'";
            return false;
        }
    }

    if (!options.frame_size.empty()) {
        if (av_parse_video_size(&plan.frame_width, &plan.frame_height, options.frame_size.c_str()) <
            0) {
            error = "Incorrect frame size";
            return false;
        }
    }
    if (!options.aspect.empty()) {
        auto aspect = parse_aspect(options.aspect);
        if (!aspect) {
            error = "Incorrect aspect ratio specification.";
            return false;
        }
        plan.aspect = *aspect;
    }
    if (!options.frame_rate.empty()) {
        if (av_parse_video_rate(&plan.frame_rate, options.frame_rate.c_str()) < 0 ||
            plan.frame_rate.num <= 0 || plan.frame_rate.den <= 0) {
            error = "Incorrect frame rate '" + options.frame_rate + "'";
            return false;
        }
        plan.frame_rate = exact_ntsc_rate(plan.frame_rate);
    }
    if (!options.max_frame_rate.empty()) {
        if (av_parse_video_rate(&plan.max_frame_rate, options.max_frame_rate.c_str()) < 0 ||
            plan.max_frame_rate.num <= 0 || plan.max_frame_rate.den <= 0) {
            error = "Incorrect frame rate '" + options.max_frame_rate + "'";
            return false;
        }
        plan.max_frame_rate = exact_ntsc_rate(plan.max_frame_rate);
    }
    if (!options.video_tag.empty()) {
        auto tag = parse_tag(options.video_tag);
        if (!tag) {
            error = "Incorrect video tag '" + options.video_tag + "'";
            return false;
        }
        plan.video_tag = *tag;
    }
    // Without a video encoder the preset is ignored, not refused.
    if (!options.video_preset.empty() && plan.video_encoder != nullptr) {
        const auto preset = encoder_preset_options(plan.video_encoder->name, options.video_preset);
        if (!preset) {
            error = "Unknown preset '" + options.video_preset + "' for encoder '" +
                    plan.video_encoder->name + "'";
            return false;
        }
        for (const auto& [name, value] : *preset) {
            plan.video_options.set(name, value);
        }
    }

    // Unlike an option line, a profile or level for which the chosen encoder has no private option
    // is dropped without an error.
    for (const auto& [name, value] :
         {std::pair{"profile", options.video_profile}, std::pair{"level", options.video_level}}) {
        if (!value.empty() && plan.video_encoder != nullptr &&
            find_option(&plan.video_encoder->priv_class, name) != nullptr) {
            plan.video_options.set(name, value);
        }
    }

    plan.pad_top = std::max(0, options.pad_top);
    plan.pad_bottom = std::max(0, options.pad_bottom);
    plan.pad_left = std::max(0, options.pad_left);
    plan.pad_right = std::max(0, options.pad_right);
    // Keeps the low 24 bits: 0xFF102030 becomes 0x102030.
    plan.pad_rgb = static_cast<uint32_t>(options.pad_color) & 0xFFFFFFu;
    plan.sound_from_start = sound_plays_from_start(plan.format);
    // A negative volume counts as not given and becomes 256, unchanged sound; 0 is kept.
    plan.volume = options.audio_volume >= 0 ? options.audio_volume : 256;
    plan.channels = std::max(0, options.channels);
    plan.sample_rate = std::max(0, options.sample_rate);
    if (options.video_bitrate > 0) {
        plan.video_options.set("b", std::to_string(options.video_bitrate));
    }
    if (options.audio_bitrate > 0) {
        plan.audio_options.set("b", std::to_string(options.audio_bitrate));
    }
    // Set before the option lines run, because an "sn" line may switch it on and must not be
    // overwritten.
    plan.subtitles_disabled = options.subtitles_disabled;
    if (options.burn_subtitles < 0) {
        error = "Incorrect subtitle track " + std::to_string(options.burn_subtitles);
        return false;
    }
    // Drawing needs decoded pictures, which a copied stream does not have. Track 0 passes both
    // tests.
    if (options.burn_subtitles > 0 && plan.video_copy) {
        error = "Subtitles cannot be drawn into a picture that is copied unchanged";
        return false;
    }
    if (options.start_offset_us != kNoTime && options.start_offset_us > 0) {
        plan.start_us = options.start_offset_us;
    }
    // A time not given leaves -1, the end of the input. A given one must be positive, while a
    // start offset of zero or less is simply ignored.
    if (options.recording_time_us != kNoTime) {
        if (options.recording_time_us <= 0) {
            error = "Incorrect recording time";
            return false;
        }
        plan.recording_us = options.recording_time_us;
    }
    return apply_option_lines(plan, options.extended_options, error);
}

} // namespace movara::media
