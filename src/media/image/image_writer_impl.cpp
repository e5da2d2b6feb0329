/*
 * Encodes an RGB picture into a byte string in memory and then writes that string to disk in one
 * go. write() checks the picture, picks the encoder from the file's extension and is the one place
 * that touches the file, so a failed encoding leaves an existing file as it was. JPEG and PNG go
 * straight to libjpeg and libpng, whose errors come back by longjmp; the other formats go through
 * an FFmpeg encoder, with GIF first passing through a filter graph that reduces its colours. The
 * helpers leave a short reason in error_, which write() completes with the path.
 */
#include "media/image/image_writer_impl.h"

#include "media/ff/ff_handles.h"
#include "media/ff/ff_log.h"
#include "media/ff/ff_setup.h"
#include "media/ff/filter_chain.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace movara::media {

namespace {

// Gives the extension with its dot, so "Shot.JPG" yields ".jpg" and a name without one yields an
// empty string. The lambda takes unsigned char because std::tolower is undefined for negative
// values, which bytes of UTF-8 names can be.
std::string lower_extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct JpegError {
    // Must stay the first member: libjpeg knows only the address of manager, and jpeg_fail() casts
    // it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    // Lands at the setjmp in compress_jpeg() with the value 1, after the message has been
    // formatted into the struct that outlives the jump.
    std::longjmp(error->jump, 1);
}

// Only plain values live in this frame, so the jump back skips no destructor.
bool compress_jpeg(const RgbPicture& picture, unsigned char** out, unsigned long* size,
                   char* message) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    // Set before the first libjpeg call that can fail, as jpeg_fail() needs a valid place to jump
    // to. The copy fills JMSG_LENGTH_MAX bytes, so the caller's buffer must be that large.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::memcpy(message, error.message, sizeof error.message);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output buffer and stores its address and length through these
    // pointers; the final length is valid only after jpeg_finish_compress().
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives its defaults from in_color_space, so the colour space has to be set before it and
    // the quality after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines() advances next_scanline itself, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Called by libpng for each piece of output; the io pointer is the string given to
// png_set_write_fn().
void png_append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

// The bytes go to memory, so there is nothing to flush. It is passed all the same because with a
// null pointer libpng would use its default flush, which takes the io pointer for a FILE.
void png_flush_nothing(png_structp) {}

// libpng jumps back here on an error; only plain values live in this frame.
bool compress_png(const RgbPicture& picture, std::string* bytes, const char** message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both allocations, since info stays null when png could not be made.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *message = "out of memory";
        return false;
    }
    // Has to come before the calls below, because libpng's default error handling jumps to this
    // point.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        *message = "libpng failed";
        return false;
    }
    png_set_write_fn(png, bytes, png_append, png_flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(picture.row(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

ImageWriterImpl::ImageWriterImpl() {
    ff::set_up();
}

bool ImageWriterImpl::write(const std::string& path, const RgbPicture& picture) {
    error_.clear();
    // The encoders read height rows of stride() bytes without checking, so a buffer shorter than
    // that is refused here.
    if (picture.empty() ||
        picture.pixels.size() < static_cast<size_t>(picture.stride()) * picture.height) {
        error_ = "No picture to write to '" + path + "'";
        return false;
    }
    const std::string ext = lower_extension(path);
    std::string bytes;
    bool encoded = false;
    if (ext == ".jpg" || ext == ".jpeg") {
        encoded = encode_jpeg(picture, bytes);
    } else if (ext == ".png") {
        const char* message = nullptr;
        encoded = compress_png(picture, &bytes, &message);
        if (!encoded) {
            error_ = message;
        }
    } else if (ext == ".bmp" || ext == ".tga" || ext == ".tif" || ext == ".tiff" || ext == ".gif") {
        encoded = encode_ffmpeg(ext, picture, bytes);
    } else {
        error_ = "Unknown picture format '" + ext + "'";
        return false;
    }
    if (!encoded) {
        // Puts the path in front of the encoder's own reason, as in "Cannot encode 'a.bmp': out of
        // memory".
        error_ = "Cannot encode '" + path + "': " + error_;
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a disk that fills up only now still shows in the stream
        // state tested next.
        file.close();
    }
    if (!file) {
        // Read before the removal below, which may change errno.
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        error_ = "Cannot write '" + path + "': " + reason;
        return false;
    }
    return true;
}

// Keeps the std::string work outside compress_jpeg(), whose frame may be left by longjmp.
bool ImageWriterImpl::encode_jpeg(const RgbPicture& picture, std::string& bytes) {
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress_jpeg(picture, &out, &size, message);
    if (ok) {
        bytes.assign(reinterpret_cast<const char*>(out), size);
    } else {
        error_ = message;
    }
    std::free(out); // jpeg_mem_dest allocates with malloc
    return ok;
}

// Serves the formats without a library of their own here; an extension not matched below is
// encoded as TIFF. The pixel format chosen with the codec decides how the frame is prepared: a
// palette for GIF, the rows as they are for TIFF, swapped channels for BMP and Targa.
bool ImageWriterImpl::encode_ffmpeg(const std::string& ext, const RgbPicture& picture,
                                    std::string& bytes) {
    AVCodecID id = AV_CODEC_ID_TIFF;
    AVPixelFormat format = AV_PIX_FMT_RGB24;
    if (ext == ".bmp") {
        id = AV_CODEC_ID_BMP;
        format = AV_PIX_FMT_BGR24;
    } else if (ext == ".tga") {
        id = AV_CODEC_ID_TARGA;
        format = AV_PIX_FMT_BGR24;
    } else if (ext == ".gif") {
        id = AV_CODEC_ID_GIF;
        format = AV_PIX_FMT_PAL8;
    }
    const AVCodec* codec = avcodec_find_encoder(id);
    ff::CodecContext ctx(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    if (!ctx) {
        error_ = std::string("no encoder for ") + avcodec_get_name(id);
        return false;
    }
    ctx->width = picture.width;
    ctx->height = picture.height;
    ctx->pix_fmt = format;
    // A video encoder wants a time base even for a single still; the value has no effect on the
    // pixels.
    ctx->time_base = {1, 25};
    ff::Dictionary options;
    if (id == AV_CODEC_ID_TIFF) {
        options.set("compression_algo", "lzw");
    }
    ff::clear_logged_error();
    int ret = avcodec_open2(ctx.get(), codec, options.address());
    if (ret < 0) {
        error_ = ff::describe(std::string("cannot open the ") + codec->name + " encoder", ret);
        return false;
    }

    // The picture as FFmpeg sees it: our rows, not copied.
    ff::Frame rgb = ff::make_frame();
    ff::Frame frame = ff::make_frame();
    ff::Packet packet = ff::make_packet();
    if (!rgb || !frame || !packet) {
        error_ = "out of memory";
        return false;
    }
    rgb->width = picture.width;
    rgb->height = picture.height;
    rgb->format = AV_PIX_FMT_RGB24;
    // Borrowed memory: the frame has no buffer reference, so freeing it leaves the rows alone, and
    // picture must outlive its use.
    rgb->data[0] = const_cast<uint8_t*>(picture.row(0));
    rgb->linesize[0] = picture.stride();

    if (format == AV_PIX_FMT_PAL8) {
        if (!reduce_to_palette(rgb.get(), frame.get())) {
            return false;
        }
    } else if (format == AV_PIX_FMT_RGB24) {
        // Not reference counted: the encoder takes its own copy.
        av_frame_move_ref(frame.get(), rgb.get());
    } else {
        frame->width = picture.width;
        frame->height = picture.height;
        frame->format = format;
        ret = av_frame_get_buffer(frame.get(), 0);
        if (ret >= 0) {
            for (int y = 0; y < picture.height; ++y) {
                const uint8_t* src = picture.row(y);
                // FFmpeg may pad its rows, so each one is found through linesize rather than width
                // * 3.
                uint8_t* dst = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
                for (int x = 0; x < picture.width; ++x) {
                    // Swaps red and blue: the RGB bytes 10, 20, 30 become 30, 20, 10.
                    dst[3 * x] = src[3 * x + 2];
                    dst[3 * x + 1] = src[3 * x + 1];
                    dst[3 * x + 2] = src[3 * x];
                }
            }
        }
    }
    if (ret < 0) {
        error_ = ff::describe("cannot prepare the picture", ret);
        return false;
    }
    frame->pts = 0;
    ret = avcodec_send_frame(ctx.get(), frame.get());
    // The null frame announces the end of input; without it the loop below would stop at EAGAIN
    // instead of AVERROR_EOF and be taken for a failure.
    if (ret >= 0) {
        ret = avcodec_send_frame(ctx.get(), nullptr);
    }
    while (ret >= 0) {
        ret = avcodec_receive_packet(ctx.get(), packet.get());
        if (ret >= 0) {
            bytes.append(reinterpret_cast<const char*>(packet->data),
                         static_cast<size_t>(packet->size));
            av_packet_unref(packet.get());
        }
    }
    // AVERROR_EOF is the successful way out of the loop. A failed send skips the loop and arrives
    // here with its own code.
    if (ret != AVERROR_EOF || bytes.empty()) {
        error_ = ff::describe(std::string("the ") + codec->name + " encoder failed", ret);
        return false;
    }
    return true;
}

// A palette of at most 256 colours chosen for this picture (FFmpeg's palettegen and
// paletteuse, as for GIFs made with the ffmpeg command).
bool ImageWriterImpl::reduce_to_palette(const AVFrame* rgb, AVFrame* out) {
    ff::FilterGraph graph(avfilter_graph_alloc());
    if (!graph) {
        error_ = "out of memory";
        return false;
    }
    const std::string args =
        "video_size=" + std::to_string(rgb->width) + "x" + std::to_string(rgb->height) +
        ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGB24) + ":time_base=1/25:pixel_aspect=1/1";
    // Both contexts belong to the graph and are freed with it.
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int ret = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                           args.c_str(), nullptr, graph.get());
    if (ret >= 0) {
        ret = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph.get());
    }
    if (ret < 0) {
        error_ = ff::describe("cannot set up the palette", ret);
        return false;
    }
    // The picture is split in two: one copy goes to palettegen, which chooses the colours, and the
    // other to paletteuse, which maps its pixels onto them.
    if (Status linked =
            link_filter_chain(graph.get(), source, sink,
                              "split[a][b];[a]palettegen=max_colors=256:stats_mode=single[p];"
                              "[b][p]paletteuse=new=1",
                              "palette");
        !linked) {
        error_ = linked.failure().message;
        return false;
    }
    ff::Frame input = ff::make_frame();
    if (!input) {
        error_ = "out of memory";
        return false;
    }
    // The source takes over the reference of the frame it is given, while rgb merely points at the
    // caller's rows, so the pixels are copied into a buffer of their own.
    input->width = rgb->width;
    input->height = rgb->height;
    input->format = AV_PIX_FMT_RGB24;
    input->pts = 0;
    ret = av_frame_get_buffer(input.get(), 0);
    if (ret >= 0) {
        av_image_copy_plane(input->data[0], input->linesize[0], rgb->data[0], rgb->linesize[0],
                            rgb->width * 3, rgb->height);
        ret = av_buffersrc_add_frame(source, input.get());
    }
    if (ret >= 0) {
        ret = av_buffersrc_add_frame(source, nullptr); // the end: palettegen gives its palette
    }
    if (ret >= 0) {
        ret = av_buffersink_get_frame(sink, out);
    }
    // A frame in another format would not suit the GIF encoder, which was opened for PAL8. As ret
    // holds no error in that case, AVERROR_BUG stands in for it.
    if (ret < 0 || out->format != AV_PIX_FMT_PAL8) {
        error_ =
            ff::describe("cannot reduce the picture to 256 colours", ret < 0 ? ret : AVERROR_BUG);
        return false;
    }
    return true;
}

} // namespace movara::media
