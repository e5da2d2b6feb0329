// The snapshot writer: a known picture in each of the six formats, read back by
// ffmpeg with the right codec and size, lossless formats pixel for pixel, and the
// settings each format must carry checked in the file itself.

#include "media/engine_harness.h"
#include "media/image_writer.h"
#include "media/media_api.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <set>

namespace movara::media {
namespace {

namespace fs = std::filesystem;

// Colour bars over a horizontal ramp: every channel varies, no two neighbours alike.
RgbPicture pattern(int width, int height) {
    RgbPicture p;
    // stride() takes no argument, so the width has to be in place before the buffer is sized from
    // it.
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(p.stride()) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.row(y) + 3 * x;
            // Six upright bars, numbered 0 to 5; each bit of the number switches one channel to
            // its flat value. At width 64, x = 34 gives 34 * 6 / 64 = 3, so red is 230, green 200
            // and blue 40 in every row, which the GIF test relies on.
            const int bar = x * 6 / width;
            // The ramps fit in a byte because y stays below height and x below width: the last of
            // 54 rows gives 53 * 255 / 54 = 250.
            px[0] = static_cast<uint8_t>((bar & 1) != 0 ? 230 : y * 255 / height);
            px[1] = static_cast<uint8_t>((bar & 2) != 0 ? 200 : x * 255 / width);
            px[2] = static_cast<uint8_t>((bar & 4) != 0 ? 180 : 40);
        }
    }
    return p;
}

// The picture as ffmpeg decodes it, packed RGB.
std::string decode_rgb(const fs::path& file) {
    return test::run_command("ffmpeg -v error -i '" + file.string() +
                             "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

uint32_t be32(const std::string& s, size_t at) {
    // Without the step through uint8_t, a signed char of 0x80 or more would spread its sign over
    // the higher bits. The bytes 00 00 00 0D give 13.
    return (uint32_t{static_cast<uint8_t>(s[at])} << 24) |
           (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) | static_cast<uint8_t>(s[at + 3]);
}

// The extension includes its dot and is what the writer picks the format by; lossless decides
// whether the pixels are compared byte for byte or by their mean error.
struct FormatCase {
    std::string extension;
    std::string codec; // as ffprobe names it
    bool lossless;
};

// The suite below has no name function, so its cases are only numbered; this puts the extension
// into their output.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.extension;
}

class ImageWriterFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ImageWriterFormats, WritesThePictureReadableWithItsCodecAndSize) {
    const FormatCase& c = GetParam();
    test::TempDir dir;
    const RgbPicture picture = pattern(96, 54);
    const fs::path file = dir / ("shot_1" + c.extension);
    // The target already exists and holds plain text, so the write has to replace it: a refusal or
    // an append would leave a file that does not start as a picture.
    test::write_file(file, "an older snapshot of the same name, longer than nothing at all");
    auto writer = media_api().create_image_writer();
    ASSERT_TRUE(writer->write(file.string(), picture)) << writer->last_error();

    const test::ProbedFile probed = test::ffprobe(file);
    ASSERT_TRUE(probed.ok);
    const test::ProbedStream* video = probed.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec_name, c.codec);
    EXPECT_EQ(video->width, 96);
    EXPECT_EQ(video->height, 54);

    const std::string rgb = decode_rgb(file);
    ASSERT_EQ(rgb.size(), picture.pixels.size());
    if (c.lossless) {
        EXPECT_EQ(rgb, std::string(picture.pixels.begin(), picture.pixels.end()));
    } else {
        // Lossy, but the colours stay where they were: no channel swapped.
        double error = 0;
        // Mean difference per channel byte. Swapping red and blue in the bar (230, 200, 40) alone
        // would cost (190 + 0 + 190) / 3, about 127, far above the limit of 12.
        for (size_t i = 0; i < rgb.size(); ++i) {
            error += std::abs(static_cast<uint8_t>(rgb[i]) - picture.pixels[i]);
        }
        EXPECT_LT(error / static_cast<double>(rgb.size()), 12.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Snapshot, ImageWriterFormats,
    ::testing::Values(FormatCase{".JPG", "mjpeg", false}, FormatCase{".BMP", "bmp", true},
                      FormatCase{".TGA", "targa", true}, FormatCase{".TIFF", "tiff", true},
                      FormatCase{".GIF", "gif", false}, FormatCase{".PNG", "png", true}));

TEST(ImageWriterSettings, PngIsLevelNineWithEveryRowFilteredByPaeth) {
    test::TempDir dir;
    const RgbPicture picture = pattern(64, 40);
    auto writer = media_api().create_image_writer();
    ASSERT_TRUE(writer->write((dir / "a.PNG").string(), picture)) << writer->last_error();
    const std::string png = test::read_file(dir / "a.PNG");
    std::string idat;
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, hence 12 + length: the 13 bytes of IHDR lead from 8 to 33. The data
    // of several IDAT chunks forms one zlib stream and must be joined before it is unpacked.
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = be32(png, at);
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            idat += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    ASSERT_GE(idat.size(), 2u);
    // The zlib header's level field: 3 means the best compression (level 9).
    EXPECT_EQ(static_cast<uint8_t>(idat[1]) >> 6, 3);
    // Every row is one filter byte followed by 64 * 3 bytes of pixels, so 40 rows take 40 * 193 =
    // 7720 bytes. The buffer has exactly that size: a longer stream makes uncompress fail, a
    // shorter one fails the size check after it.
    std::vector<uint8_t> rows(static_cast<size_t>(40) * (1 + 64 * 3));
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                         static_cast<uLong>(idat.size())),
              Z_OK);
    ASSERT_EQ(size, rows.size());
    for (int y = 0; y < 40; ++y) {
        // Filter type 4 is Paeth.
        EXPECT_EQ(rows[static_cast<size_t>(y) * (1 + 64 * 3)], 4) << "row " << y;
    }
}

TEST(ImageWriterSettings, TiffIsLzwCompressed) {
    test::TempDir dir;
    auto writer = media_api().create_image_writer();
    ASSERT_TRUE(writer->write((dir / "a.TIFF").string(), pattern(32, 32))) << writer->last_error();
    const std::string tiff = test::read_file(dir / "a.TIFF");
    ASSERT_GE(tiff.size(), 8u);
    ASSERT_EQ(tiff.substr(0, 2), "II"); // FFmpeg writes little-endian
    auto le16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(tiff[at]) |
                                     (static_cast<uint8_t>(tiff[at + 1]) << 8));
    };
    auto le32 = [&](size_t at) { return le16(at) | (le16(at + 2) << 16); };
    // Bytes 4 to 7 of the header hold the offset of the first directory, which opens with a 2-byte
    // count of its entries.
    const size_t ifd = le32(4);
    const unsigned entries = le16(ifd);
    unsigned compression = 0;
    for (unsigned i = 0; i < entries; ++i) {
        // An entry is 12 bytes: tag, type, count and, from byte 8, the value. A 16-bit value sits
        // in the first two bytes of that field, so le16 reads it directly. If the tag is absent,
        // compression stays 0 and the check fails.
        const size_t entry = ifd + 2 + 12 * i;
        if (le16(entry) == 259) { // Compression
            compression = le16(entry + 8);
        }
    }
    EXPECT_EQ(compression, 5u); // LZW
}

TEST(ImageWriterSettings, JpegIsQualityHundred) {
    test::TempDir dir;
    auto writer = media_api().create_image_writer();
    ASSERT_TRUE(writer->write((dir / "a.JPG").string(), pattern(32, 32))) << writer->last_error();
    const std::string jpg = test::read_file(dir / "a.JPG");
    // Quality 100 scales every quantisation step down to 1.
    int tables = 0;
    // Begins after the 2-byte start marker. A segment's length counts its own two bytes but not
    // the marker, so the next one lies 2 + length further on.
    for (size_t at = 2; at + 4 < jpg.size();) {
        ASSERT_EQ(static_cast<uint8_t>(jpg[at]), 0xFF);
        const uint8_t marker = static_cast<uint8_t>(jpg[at + 1]);
        const size_t length =
            (static_cast<uint8_t>(jpg[at + 2]) << 8) | static_cast<uint8_t>(jpg[at + 3]);
        // Compressed data follows the scan header without a length of its own, so stepping by
        // segments has to stop here.
        if (marker == 0xDA) {
            break; // start of scan
        }
        if (marker == 0xDB) {
            // One segment may carry several tables of 1 + 64 bytes each: a length of 67 holds one,
            // 132 holds two. The first byte has the precision in its upper half.
            for (size_t t = at + 4; t < at + 2 + length; t += 65) {
                ASSERT_EQ(static_cast<uint8_t>(jpg[t]) >> 4, 0); // 8-bit steps
                for (size_t k = 1; k <= 64; ++k) {
                    EXPECT_EQ(static_cast<uint8_t>(jpg[t + k]), 1);
                }
                ++tables;
            }
        }
        at += 2 + length;
    }
    // One table for brightness and one for colour; the count also keeps the test from passing when
    // no table was found.
    EXPECT_EQ(tables, 2);
}

TEST(ImageWriterSettings, GifHasAtMost256ColoursMadeForThePicture) {
    test::TempDir dir;
    auto writer = media_api().create_image_writer();
    const RgbPicture picture = pattern(64, 64);
    ASSERT_TRUE(writer->write((dir / "a.GIF").string(), picture)) << writer->last_error();
    const std::string rgb = decode_rgb(dir / "a.GIF");
    ASSERT_EQ(rgb.size(), picture.pixels.size());
    std::set<uint32_t> colours;
    // Packs each pixel into one number, so that the set counts distinct colours.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        colours.insert((static_cast<uint8_t>(rgb[i]) << 16) |
                       (static_cast<uint8_t>(rgb[i + 1]) << 8) | static_cast<uint8_t>(rgb[i + 2]));
    }
    EXPECT_LE(colours.size(), 256u);
    // The flat bar (230, 200, 40) comes through exactly: the palette was made for this
    // picture (a fixed 3-3-2 palette has no such colour).
    const size_t at = (static_cast<size_t>(10) * 64 + 34) * 3;
    EXPECT_EQ(static_cast<uint8_t>(rgb[at]), 230);
    EXPECT_EQ(static_cast<uint8_t>(rgb[at + 1]), 200);
    EXPECT_EQ(static_cast<uint8_t>(rgb[at + 2]), 40);
}

// One writer takes all three refusals, and each must leave nothing on disk, neither a created
// folder nor an empty file. last_error() is read before the next write because it tells of the
// latest failure.
TEST(ImageWriterFailures, RefusesMissingFolderUnknownFormatAndEmptyPicture) {
    test::TempDir dir;
    auto writer = media_api().create_image_writer();
    const fs::path missing = dir / "no such folder" / "a_1.PNG";
    EXPECT_FALSE(writer->write(missing.string(), pattern(8, 8)));
    EXPECT_NE(writer->last_error().find("Cannot write"), std::string::npos) << writer->last_error();
    EXPECT_FALSE(fs::exists(dir / "no such folder"));

    EXPECT_FALSE(writer->write((dir / "a.xyz").string(), pattern(8, 8)));
    EXPECT_EQ(writer->last_error(), "Unknown picture format '.xyz'");
    EXPECT_FALSE(writer->write((dir / "b.PNG").string(), RgbPicture{}));
    EXPECT_FALSE(fs::exists(dir / "a.xyz"));
    EXPECT_FALSE(fs::exists(dir / "b.PNG"));
}

} // namespace
} // namespace movara::media
