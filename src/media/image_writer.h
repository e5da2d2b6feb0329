#pragma once
// Writes a picture as an image file, for the snapshot. The encoder is chosen from the
// file's extension (case does not matter):
//   .jpg .jpeg  JPEG, quality 100 (libjpeg)
//   .bmp        Windows bitmap, 24 bits (FFmpeg's bmp encoder)
//   .tga        Targa, 24 bits, run-length coded as FFmpeg's targa encoder does by default
//   .tif .tiff  TIFF, 24 bits, LZW compression (FFmpeg's tiff encoder)
//   .gif        GIF, reduced to at most 256 colours with a palette made for the picture
//               (FFmpeg's palettegen and paletteuse filters, then its gif encoder)
//   .png        PNG, 24 bits, zlib level 9, every row filtered with Paeth (libpng)
// An existing file of that name is replaced. One thread at a time.

#include "media/picture.h"

#include <string>

namespace movara::media {

class ImageWriter {
public:
    virtual ~ImageWriter() = default;

    // False, with last_error() saying why, for an empty picture, an unknown
    // extension ("Unknown picture format '.xyz'"), an encoder failure, or a file
    // that cannot be written ("Cannot write '<path>': <reason>"). The folder is never
    // created; nothing is left behind on failure.
    virtual bool write(const std::string& path, const RgbPicture& picture) = 0;
    virtual const std::string& last_error() const = 0;
};

} // namespace movara::media
