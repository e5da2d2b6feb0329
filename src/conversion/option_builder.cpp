#include "conversion/option_builder.h"

#include "base/app_paths.h"
#include "base/number_text.h"
#include "base/sound_tracks.h"
#include "conversion/disc_frames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace movara {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string file_name_part(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its last extension; a leading dot (".hidden") is part of the name.
std::string without_extension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Lower-cased extension without its dot; empty when there is none.
std::string source_extension(const std::string& path) {
    const std::string name = file_name_part(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
}

int32_t to_int32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string size_text(int32_t width, int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// "Default" stands for the container's default encoder and is stored as empty.
void normalise_encoder(std::string& name) {
    if (name == "Default") {
        name.clear();
    }
    name = lower(std::move(name));
}

// The encoders of today's profiles: each has a speed preset of the engine's
// ("<encoder>-default") that keeps a 1080p conversion on two cores practical.
bool is_current_video_codec(std::string_view codec) {
    return codec == "libx265" || codec == "libsvtav1" || codec == "libvpx-vp9";
}

bool is_mp4_family(std::string_view ext) {
    return ext == ".mp4" || ext == ".m4v" || ext == ".mov";
}

// Appends one "name=value" line to the output's extended options.
void add_option_line(media::OutputOptions& out, const std::string& line) {
    out.extended_options += line + "\r\n";
}

// What the containers of today's profiles need, after the rules above (which never
// match these extensions, or leave these choices open):
// - WebM holds only VP8/VP9/AV1 and Vorbis/Opus: the muxer is named, and an encoder
//   left to the container's default becomes VP9 and Opus at the program's speed;
// - ".opus" is an Ogg file of Opus sound;
// - H.265 in an MP4 file is tagged "hvc1", the tag Apple's players insist on;
// - the web kind moves the MP4 index to the front, so that playback starts before the
//   whole file has loaded.
void apply_current_container_rules(const TTree& job, const std::string& ext,
                                   media::OutputOptions& out) {
    const bool has_frame = job.Width > 0 && job.Height > 0;
    if (ext == ".webm") {
        out.format = "webm";
        if (has_frame && out.video_codec.empty()) {
            out.video_codec = "libvpx-vp9";
            out.video_preset = "libvpx-vp9-default";
        }
        if (out.audio_codec.empty()) {
            out.audio_codec = "libopus";
        }
    } else if (ext == ".opus") {
        out.format = "ogg";
        if (out.audio_codec.empty()) {
            out.audio_codec = "libopus";
        }
    }
    if (out.video_codec == "libx265" && is_mp4_family(ext) && out.video_tag.empty()) {
        out.video_tag = "hvc1";
    }
    if (job.ProfileKind == kWebKind && is_mp4_family(ext)) {
        add_option_line(out, "movflags=+faststart");
    }
}

// Rules by extension: the first that matches applies.
void apply_extension_rules(const TTree& job, std::string& ext, media::OutputOptions& out) {
    if (ext == ".flv" || ext == ".swf") {
        // Flash sound only exists at these rates.
        if (out.sample_rate != 11025 && out.sample_rate != 22050 && out.sample_rate != 44100) {
            out.sample_rate = 22050;
        }
    } else if (ext == ".ogg") {
    } else if (ext == ".mp4" &&
               (contains(job.ProfileName, "PSP") || contains(job.ProfileName, "PS3"))) {
        // Only MP4 data may go through the psp muxer: a user profile named after Sony
        // but saved from another container keeps that container.
        out.format = "psp";
    } else if (ext == ".mp4" && job.VideoEncoder.empty()) {
        if (job.ProfileKind == "PS3 ") {
            out.format = "psp";
        }
    } else if (ext == ".rm10") {
        out.video_codec = "rv10";
        ext = "_rv10.rm";
    } else if (ext == ".rm20") {
        out.video_codec = "rv20";
        ext = "_rv20.rm";
    } else if (ext == ".mp4" && job.AudioEncoder.empty()) {
        out.audio_codec = "libfaac";
    } else if (ext == ".wmv") {
        out.video_codec = job.VideoEncoder.empty() ? "wmv2" : job.VideoEncoder;
        out.audio_codec = job.AudioEncoder.empty() ? "wmav2" : job.AudioEncoder;
    } else if (ext == ".mkv") {
        // Matroska profiles of H.265 and AV1 keep their encoder; every other choice
        // stays H.264 as it always was.
        if (!is_current_video_codec(out.video_codec)) {
            out.video_codec = "libx264";
            out.video_preset = "libx264-default";
        }
    } else if (ext == ".wma") {
        out.video_disabled = true;
        out.audio_codec = "wmav2";
    } else if (ext == ".asf") {
    } else if (ext == ".3gp" || ext == ".3g2") {
        // Anything but MPEG-4 means H.263, which has only these picture sizes.
        static constexpr std::array<std::string_view, 5> h263_sizes = {
            "128x96", "176x144", "352x288", "704x576", "1408x1152"};
        const bool h263_size =
            std::find(h263_sizes.begin(), h263_sizes.end(), out.frame_size) != h263_sizes.end();
        if (out.video_codec != "mpeg4" && !h263_size) {
            out.video_codec = "mpeg4";
            out.audio_codec = "libfaac";
            out.audio_bitrate = 128000;
            out.sample_rate = 44100;
        }
        if (out.video_codec != "mpeg4") {
            // The H.263 flavour of 3GP carries narrow-band AMR-like sound.
            out.channels = 1;
            out.sample_rate = 8000;
            out.audio_bitrate = std::min(out.audio_bitrate, 12200);
        }
    } else if (ext == ".mpg") {
        if (job.ProfileKind == "mpg1" || job.ProfileKind == "MPG1") {
            out.video_codec = "mpeg1video";
        } else if (job.ProfileKind == "mpg2" || job.ProfileKind == "MPG2") {
            out.video_codec = "mpeg2video";
        }
    }
}

// The H.264 profile and level the device plays ("Baseline 3.0"), for the H.264
// encoder only: a user who picks MPEG-4 for the same device is not held to it.
void apply_device_constraint(const std::string& profile_level, media::OutputOptions& out) {
    if (out.video_codec != "libx264" || profile_level.empty()) {
        return;
    }
    const auto blank = profile_level.find(' ');
    out.video_profile = lower(profile_level.substr(0, blank));
    if (blank != std::string::npos) {
        out.video_level = profile_level.substr(blank + 1);
    }
}

// Letter-boxes the source picture into the profile's frame: the picture keeps its
// displayed shape (stored size times the pixel shape `sar`, so that a 16:9 DVD picture
// stored as 720x576 stays 16:9), the bands are even and equal on both sides, and
// picture plus bands keep the profile's full size. The frame is shown at `shape`
// (disc and tape grids, whose pixels are not square), else with square pixels; the
// fitting works in the frame's own pixels, so that the bands are right as shown.
void fit_picture(int32_t w, int32_t h, int32_t sw, int32_t sh, double sar,
                 const std::optional<FrameShape>& shape, media::OutputOptions& out) {
    out.aspect = shape ? shape->text() : real_text(static_cast<double>(w) / h);
    out.pad_color = 0;
    if (sw <= 0 || sh <= 0) {
        // Nothing known of the picture's shape: no bands, the profile's frame as it is.
        out.frame_size = size_text(w, h);
        return;
    }
    const double frame_pixel = shape ? shape->value() * h / w : 1.0;
    const double a = static_cast<double>(sw) * (sar > 0 ? sar : 1.0) / sh / frame_pixel;
    auto band = [](int32_t room) { return (room / 2) / 2 * 2; };
    auto pad_sides = [&](int32_t p) {
        out.pad_left = out.pad_right = p;
        out.pad_top = out.pad_bottom = 0;
        w -= 2 * p;
    };
    auto pad_top_bottom = [&](int32_t p) {
        out.pad_top = out.pad_bottom = p;
        out.pad_left = out.pad_right = 0;
        h -= 2 * p;
    };
    if (a > 1) {
        const auto fh = static_cast<int32_t>(round_half_even(w / a));
        if (fh > h) {
            pad_sides(band(w - static_cast<int32_t>(round_half_even(h * a))));
        } else {
            pad_top_bottom(band(h - fh));
        }
    } else {
        const auto fw = static_cast<int32_t>(round_half_even(h * a));
        if (fw > w) {
            pad_top_bottom(band(h - static_cast<int32_t>(round_half_even(w / a))));
        } else {
            pad_sides(band(w - fw));
        }
    }
    if (w > 0 && h > 0) {
        out.frame_size = size_text(w, h);
    }
}

} // namespace

bool file_exists_on_disk(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

std::string video_codec_for(const std::string& video_encoder) {
    if (video_encoder == "divx") {
        return "mpeg4";
    }
    if (video_encoder == "xvid") {
        return "libxvid";
    }
    if (video_encoder == "wmv3") {
        return "wmv2";
    }
    if (video_encoder == "x264" || video_encoder == "h264") {
        return "libx264";
    }
    if (video_encoder == "x265" || video_encoder == "h265" || video_encoder == "hevc") {
        return "libx265";
    }
    if (video_encoder == "vp9") {
        return "libvpx-vp9";
    }
    if (video_encoder == "av1") {
        return "libsvtav1";
    }
    return video_encoder;
}

std::string audio_codec_for(const std::string& audio_encoder) {
    // FFmpeg's own "opus" and "vorbis" encoders are experimental: the short names mean
    // the reference libraries.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> table = {{
        {"aac", "libfaac"},
        {"ac3", "ac3"},
        {"flac", "flac"},
        {"mp3", "libmp3lame"},
        {"mp2a", "mp2"},
        {"wma7", "wmav2"},
        {"opus", "libopus"},
        {"vorbis", "libvorbis"},
    }};
    for (const auto& [name, codec] : table) {
        if (audio_encoder == name) {
            return std::string(codec);
        }
    }
    return audio_encoder;
}

namespace {
// The fastest rate a source keeps as it is: the highest any profile offers.
constexpr const char* kSourceRateLimit = "60";
} // namespace

media::InputOptions build_input_options(const TTree& job, const BuilderSettings& settings) {
    media::InputOptions in;
    in.file_name = job.SourceFile;
    // Video streams of sound files are cover pictures: never convert them.
    const std::string ext = source_extension(job.SourceFile);
    if (!ext.empty() && contains("aac ac3 mp2 mp3 wav wma mka au aiff flac", ext)) {
        in.extended_options = "vn=1";
    }
    if (job.HasClip && settings.clip_mode == ClipMode::Speed) {
        in.start_offset_us = job.ClipStart;
    }
    return in;
}

std::string free_output_name(const std::string& folder, const std::string& base,
                             const std::string& ext, const FileExistsFn& exists) {
    std::string name = folder + base + "_(new)" + ext;
    for (int n = 1; exists(name); ++n) {
        name = folder + base + "_(new_" + std::to_string(n) + ")" + ext;
    }
    return name;
}

std::optional<media::OutputOptions>
build_output_options(TTree& job, const BuilderSettings& settings, const FileExistsFn& exists) {
    if (!is_convertible(job)) {
        return std::nullopt;
    }
    media::OutputOptions out;
    out.join = settings.join;
    out.tag = job.JobId;
    std::string ext = lower(job.OutputExt);

    if (job.Channels > 0) {
        out.channels = job.Channels;
    }
    if (job.AudioVolume != -1) {
        out.audio_volume = job.AudioVolume;
    }
    if (job.SampleRate > 0) {
        out.sample_rate = to_int32(job.SampleRate);
    }

    const bool has_frame = job.Width > 0 && job.Height > 0;
    if (has_frame) {
        out.frame_size = size_text(job.Width, job.Height);
    }
    if (job.FrameRate > 0) {
        out.frame_rate = real_text(job.FrameRate);
    } else {
        // The source's own rate ("Same as source"): phones' slow-motion films of 120 or
        // 240 pictures a second play nowhere, so faster sources keep every n-th picture.
        out.max_frame_rate = kSourceRateLimit;
    }
    const bool auto_aspect = job.AspectRatio.empty() || job.AspectRatio == "Auto";
    if (!auto_aspect) {
        out.aspect = job.AspectRatio;
    }
    if (job.VideoBitrate > 0) {
        out.video_bitrate = to_int32(job.VideoBitrate);
    }
    if (job.AudioBitrate > 0) {
        out.audio_bitrate = to_int32(job.AudioBitrate);
    }

    normalise_encoder(job.VideoEncoder);
    normalise_encoder(job.AudioEncoder);
    if (!job.VideoEncoder.empty()) {
        out.video_codec = video_codec_for(job.VideoEncoder);
        if (job.VideoEncoder == "divx") {
            out.video_tag = "DIVX";
        } else if (out.video_codec == "libx264" || is_current_video_codec(out.video_codec)) {
            out.video_preset = out.video_codec + "-default";
        }
    }
    if (!job.AudioEncoder.empty()) {
        out.audio_codec = audio_codec_for(job.AudioEncoder);
    }

    apply_extension_rules(job, ext, out);
    apply_current_container_rules(job, ext, out);
    apply_device_constraint(job.H264ProfileLevel, out);

    int32_t source_width = job.SourceWidth;
    int32_t source_height = job.SourceHeight;
    if (job.HasCrop) {
        add_option_line(out, "croptop=" + std::to_string(job.CropTop));
        add_option_line(out, "cropbottom=" + std::to_string(job.SourceHeight - job.CropBottom));
        add_option_line(out, "cropleft=" + std::to_string(job.CropLeft));
        add_option_line(out, "cropright=" + std::to_string(job.SourceWidth - job.CropRight));
        source_width = job.CropRight - job.CropLeft;
        source_height = job.CropBottom - job.CropTop;
    }

    if (job.Width + job.Height == 0) {
        out.video_disabled = true;
    } else if (auto_aspect && has_frame) {
        const double pixel = job.SourceSampleAspect > 0 ? job.SourceSampleAspect : 1.0;
        const double shown =
            source_width > 0 && source_height > 0 ? source_width * pixel / source_height : 0.0;
        fit_picture(job.Width, job.Height, source_width, source_height, job.SourceSampleAspect,
                    disc_frame_shape(out.video_codec, ext, job.Width, job.Height, shown), out);
    }

    std::string folder;
    std::string base;
    if (job.IsMerge) {
        folder = with_slash(settings.merge_dir);
        base = "Merge_Temp";
    } else {
        folder = with_slash(settings.output_dir);
        base = without_extension(file_name_part(job.OutputBase));
    }
    out.file_name = free_output_name(folder, base, ext, exists);

    if (job.HasClip) {
        if (settings.clip_mode == ClipMode::Accuracy) {
            out.start_offset_us = job.ClipStart;
        }
        out.recording_time_us = job.ClipEnd - job.ClipStart;
    }
    out.all_audio_tracks = writes_every_sound_track(job);
    // A join copies the streams its parts were given, so neither it nor the parts of a
    // merge take subtitle tracks; a part's picture may still have one drawn in.
    out.subtitles_disabled = job.Subtitles != kSubtitlesKeep || job.IsMerge || settings.join_phase;
    if (has_frame && !settings.join_phase && job.BurnSubtitles > 0) {
        out.burn_subtitles = job.BurnSubtitles;
    }

    if (settings.join_phase) {
        // Joining copies streams that were already converted: keep the frame's shape and
        // never run the effects a second time.
        if (has_frame) {
            out.aspect = real_text(static_cast<double>(job.Width) / job.Height);
        }
    } else {
        out.frame_hook = job.HasEffect;
    }
    return out;
}

media::FrameEffectSettings effect_settings_of(const TTree& job) {
    media::FrameEffectSettings s;
    s.EffectWholeFrame = job.EffectWholeFrame;
    s.EffectLeft = job.EffectLeft;
    s.EffectTop = job.EffectTop;
    s.EffectRight = job.EffectRight;
    s.EffectBottom = job.EffectBottom;
    s.levels = {job.Brightness, job.Contrast, job.Saturation, job.Mosaic, job.Blur,  job.Sharpen,
                job.Emboss,     job.Noise,    job.OldFilm,    job.Red,    job.Green, job.Blue};
    return s;
}

} // namespace movara
