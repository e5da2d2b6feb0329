/*
 * Adds streams to an output that is prepared but has no header yet, either from an open encoder or
 * as a copy of an input stream, and carries over what describes a sound track. The two add
 * functions return the new stream's index, which its packets must carry and describe_sound_track()
 * takes. mark_default_sound() looks at all streams, so it belongs after the tracks are described.
 */
#include "media/engine/output_streams.h"

#include "media/engine/subtitle_tracks.h"
#include "media/ff/ff_log.h"

#include <cstring>
#include <string_view>

namespace movara::media {

namespace {

std::string kind_of(AVMediaType type) {
    const char* name = av_get_media_type_string(type);
    // FFmpeg returns null for a type it has no name for, and a string cannot be made from null.
    return name != nullptr ? name : "data";
}

} // namespace

Result<int> add_encoded_stream(OutputFile& output, const AVCodecContext* encoder) {
    const std::string what =
        "Cannot add the " + kind_of(encoder->codec_type) + " stream to '" + output.file() + "'";
    AVStream* st = output.add_stream();
    if (st == nullptr) {
        return Failure{AVERROR(ENOMEM), what + ": no memory left"};
    }
    if (int ret = avcodec_parameters_from_context(st->codecpar, encoder); ret < 0) {
        return ff::failure(what, ret);
    }
    // A wish only: the muxer may settle on another time base in the header, and
    // OutputFile::write() converts to whatever the stream then has.
    st->time_base = encoder->time_base;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = encoder->framerate;
        st->sample_aspect_ratio = encoder->sample_aspect_ratio;
    }
    // Muxers size their buffers from the encoder's rate control facts (the MPEG
    // program stream muxer runs dry without them).
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData& side = encoder->coded_side_data[i];
        uint8_t* data = av_stream_new_side_data(st, side.type, side.size);
        if (data == nullptr) {
            return Failure{AVERROR(ENOMEM), what + ": no memory left"};
        }
        // The stream owns this copy, so it does not depend on the encoder's lifetime.
        std::memcpy(data, side.data, side.size);
    }
    return st->index;
}

Result<int> add_copy_stream(OutputFile& output, const AVStream* source, uint32_t video_tag) {
    const std::string what = "Cannot copy the " + kind_of(source->codecpar->codec_type) +
                             " stream into '" + output.file() + "'";
    AVStream* st = output.add_stream();
    if (st == nullptr) {
        return Failure{AVERROR(ENOMEM), what + ": no memory left"};
    }
    if (int ret = avcodec_parameters_copy(st->codecpar, source->codecpar); ret < 0) {
        return ff::failure(what, ret);
    }
    AVCodecParameters* par = st->codecpar;
    // Keep the input's tag only where the output format knows it for this codec, as
    // the ffmpeg command does; otherwise the muxer picks its own.
    const AVCodecTag* const* tags = output.context()->oformat->codec_tag;
    unsigned int known_tag = 0;
    // The tag is dropped only when the format's table does not map it to this codec but does have
    // a tag for the codec. "XVID" from an AVI file going into MP4 is dropped, and the muxer then
    // picks "mp4v". Without a table, or without an entry for the codec, the input's tag stays.
    if (tags != nullptr && av_codec_get_id(tags, par->codec_tag) != par->codec_id &&
        av_codec_get_tag2(tags, par->codec_id, &known_tag) != 0) {
        par->codec_tag = 0;
    }
    st->time_base = source->time_base;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = source->avg_frame_rate;
        st->r_frame_rate = source->r_frame_rate;
        st->sample_aspect_ratio = source->sample_aspect_ratio;
        // The user's tag is set after the check above, so it wins and is not compared with the
        // format's table.
        if (video_tag != 0) {
            par->codec_tag = video_tag;
        }
    } else if (par->codec_id == AV_CODEC_ID_MP3 && par->block_align <= 1) {
        par->block_align = 0;
    }
    return st->index;
}

void describe_sound_track(AVFormatContext* out_file, int index, const AVStream* source) {
    AVStream* out = out_file->streams[index];
    // Only "mov" itself, not "mp4", gets its language codes converted.
    const bool quicktime = std::string_view(out_file->oformat->name) == "mov";
    for (const char* key : {"language", "title"}) {
        const AVDictionaryEntry* entry = av_dict_get(source->metadata, key, nullptr, 0);
        if (entry == nullptr || entry->value[0] == '\0') {
            continue;
        }
        std::string value = entry->value;
        if (quicktime && std::string_view(key) == "language") {
            value = quicktime_language(value);
        }
        av_dict_set(&out->metadata, key, value.c_str(), 0);
    }
    constexpr int kTrackFlags = AV_DISPOSITION_DEFAULT | AV_DISPOSITION_DUB |
                                AV_DISPOSITION_ORIGINAL | AV_DISPOSITION_COMMENT |
                                AV_DISPOSITION_LYRICS | AV_DISPOSITION_KARAOKE |
                                AV_DISPOSITION_FORCED | AV_DISPOSITION_HEARING_IMPAIRED |
                                AV_DISPOSITION_VISUAL_IMPAIRED | AV_DISPOSITION_DESCRIPTIONS;
    // Adds to the flags already set. Bits outside the mask, such as the one for attached pictures,
    // are left behind.
    out->disposition |= source->disposition & kTrackFlags;
}

void mark_default_sound(AVFormatContext* out, int main) {
    // An index outside the streams, negative ones included, changes nothing.
    if (main < 0 || static_cast<unsigned>(main) >= out->nb_streams) {
        return;
    }
    // One sound track already marked as default, for example by describe_sound_track(), is enough;
    // the main one is marked only when there is none.
    for (unsigned i = 0; i < out->nb_streams; ++i) {
        const AVStream* st = out->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            (st->disposition & AV_DISPOSITION_DEFAULT) != 0) {
            return;
        }
    }
    out->streams[main]->disposition |= AV_DISPOSITION_DEFAULT;
}

} // namespace movara::media
