/*
 * Declares the image writer whose private encoders fill a byte string and report failure through
 * error_, while write() alone deals with the file; an instance keeps only its last error.
 */
#pragma once

#include "media/image_writer.h"

struct AVFrame;

namespace movara::media {

class ImageWriterImpl final : public ImageWriter {
public:
    ImageWriterImpl();
    bool write(const std::string& path, const RgbPicture& picture) override;
    const std::string& last_error() const override { return error_; }

private:
    bool encode_jpeg(const RgbPicture& picture, std::string& bytes);
    bool encode_ffmpeg(const std::string& extension, const RgbPicture& picture, std::string& bytes);
    bool reduce_to_palette(const AVFrame* rgb, AVFrame* out);

    std::string error_;
};

} // namespace movara::media
