#pragma once
// The output's subtitle tracks: each subtitle stream of the input that the container
// takes, with its language, title and default and forced flags. A track whose codec
// the container holds is copied; a text track is otherwise converted into the
// container's text codec (Matroska SubRip, MP4 and MOV mov_text, WebM WebVTT). Bitmap
// tracks (DVD, Blu-ray) are only copied. Runs on the worker thread.

#include "media/engine/input_file.h"
#include "media/engine/output_file.h"
#include "media/engine/task_timeline.h"
#include "media/ff/ff_handles.h"
#include "media/result.h"

#include <string>
#include <vector>

namespace movara::media {

// The codec a subtitle stream of `source` becomes in `format`: `source` itself when
// it is kept as it is, another text codec when it is converted, AV_CODEC_ID_NONE when
// the container takes no such track.
AVCodecID subtitle_codec_in(const AVOutputFormat* format, AVCodecID source);

// A track's ISO 639-2 language as QuickTime's MOV files store it: their list knows
// German as "ger", not "deu", and so on; codes it knows either way stay as they are.
std::string quicktime_language(const std::string& code);

// Whether the codec's subtitles are text (as opposed to pictures).
bool is_text_subtitle(AVCodecID codec);

// The input stream index of subtitle track `track` (1 = the first subtitle stream of
// the file), or -1 when the file has fewer.
int subtitle_stream_of(const AVFormatContext* input, int track);

class SubtitleTracks {
public:
    // Adds an output stream for each subtitle stream of `in` that `format` takes but
    // `skip_index` (the one drawn into the picture; -1: none), and has the demuxer read
    // them; a track that FFmpeg cannot convert into the container's codec is left out.
    // Before the header is written. `start_us` and `recording_us` are the output's
    // window, as on the task's time line.
    Status open(InputFile& in, OutputFile& output, int skip_index, int64_t start_us,
                int64_t recording_us);
    bool empty() const { return tracks_.empty(); }

    // Whether the packet of input stream `index` belongs to a track of the output.
    bool takes(int index) const;
    // Writes the packet on the output's time line, converted where its track is;
    // events that lie outside the output's window are dropped, one that begins
    // before it is shortened.
    Status write(AVPacket* pkt, const InputFile& in, const TaskTimeline& timeline,
                 OutputFile& output);

private:
    struct Track {
        int in_index = -1;
        int out_index = -1;
        ff::CodecContext decoder; // both null when the track is copied
        ff::CodecContext encoder;
    };
    Status add_track(const AVStream* source, AVCodecID codec, OutputFile& output);
    Status convert(Track& track, AVPacket* pkt, int64_t begin_us, OutputFile& output);
    Status write_event(const Track& track, AVPacket* pkt, int64_t begin_us, int64_t length_us,
                       OutputFile& output);

    std::vector<Track> tracks_;
    int64_t start_us_ = 0;
    int64_t recording_us_ = -1;
    std::vector<uint8_t> buffer_; // one encoded event
    ff::Packet packet_;
};

} // namespace movara::media
