#pragma once
// The output file of a task, the muxing stage: the muxer, its streams, and the rule that a file
// that did not come out complete is removed unless the user stopped the task.

#include "media/ff/ff_handles.h"
#include "media/result.h"

#include <mutex>
#include <string>
#include <vector>

namespace movara::media {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // an output neither finished nor kept is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the muxer; the file itself is created by write_header().
    Status create(const AVOutputFormat* format, const std::string& file);
    const std::string& file() const { return file_; }
    AVFormatContext* context() const { return ctx_; }
    AVStream* add_stream();

    // Creates the file and writes the header; streams must be complete by then.
    Status write_header(const ff::Dictionary& muxer_options);
    bool header_written() const { return header_written_; }

    // Writes a packet of stream pkt->stream_index whose time stamps are in
    // `time_base`; takes the packet's data. Time stamps that would go backwards are
    // moved forward as the ffmpeg command does. The threads of a task may call it at
    // once (a copied stream from the reader, an encoded one from its path): one packet
    // goes into the muxer at a time.
    Status write(AVPacket* pkt, AVRational time_base);
    int64_t packets_written() const { return packets_written_; }

    // Writes the trailer and closes the file, keeping it. On failure the file is
    // removed.
    Status finish();
    // Closes and removes the file.
    void discard();

private:
    void close_io();

    AVFormatContext* ctx_ = nullptr;
    std::string file_;
    bool io_open_ = false;
    bool header_written_ = false;
    bool done_ = false;
    int64_t packets_written_ = 0;
    std::vector<int64_t> last_dts_;
    std::mutex write_mutex_;
};

} // namespace movara::media
