// The frame reader: picture by picture through the first video stream, the end
// flag, RGB pictures and going back to the start.

#include "media/frame_reader.h"
#include "media/media_api.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cctype>
#include <numeric>

namespace movara::media {
namespace {

// One row of the table below: a fixture and the exact size and number of pictures the reader must
// give for it, so a clip that is made again with another length needs its row changed too.
struct ReaderCase {
    std::string file;
    int width, height, pictures;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReaderCase; without it a failing case is printed as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.file;
}

class FrameReaderVideo : public ::testing::TestWithParam<ReaderCase> {};

// Takes one reader through its steps in a fixed order: open, first picture, last picture, end,
// back to the start. The picture kept from the first decode is the reference for the checks after
// the end and after seek(0).
TEST_P(FrameReaderVideo, ReadsEveryPictureThenEndsAndStartsAgainAfterSeek) {
    const ReaderCase& c = GetParam();
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(test::fixture(c.file).string())) << reader->last_error();
    EXPECT_EQ(reader->video_stream_count(), 1);
    EXPECT_EQ(reader->width(), c.width);
    EXPECT_EQ(reader->height(), c.height);

    // Before any decoding: black at the stream's size.
    RgbPicture none = reader->picture();
    ASSERT_EQ(none.width, c.width);
    ASSERT_EQ(none.height, c.height);
    EXPECT_TRUE(
        std::all_of(none.pixels.begin(), none.pixels.end(), [](uint8_t v) { return v == 0; }));

    ASSERT_TRUE(reader->decode_next_frame());
    RgbPicture first = reader->picture();
    ASSERT_EQ(first.width, c.width);
    ASSERT_EQ(first.height, c.height);
    // Rows are packed without padding: 321 x 241 must give 321 * 3 * 241 = 232083 bytes, which a
    // row length rounded up for alignment would miss.
    ASSERT_EQ(first.pixels.size(), static_cast<size_t>(c.width) * c.height * 3);
    // A mean above 20 tells a decoded picture from the black one handed out before decoding.
    EXPECT_GT(std::accumulate(first.pixels.begin(), first.pixels.end(), 0.0) / first.pixels.size(),
              20.0);
    // Starts at 1 for the picture decoded above: with 50 pictures the loop body runs 49 times. The
    // end flag may rise only with the call that finds nothing more, not already with the last
    // picture.
    int count = 1;
    while (reader->decode_next_frame()) {
        ++count;
        EXPECT_FALSE(reader->end_of_stream());
    }
    EXPECT_EQ(count, c.pictures);
    EXPECT_TRUE(reader->end_of_stream());
    EXPECT_FALSE(reader->decode_next_frame()) << "decoding goes on after the end";
    // The last decoded picture is still there after the end.
    EXPECT_EQ(reader->picture().width, c.width);
    // Shows that picture() has moved on since the first decode; otherwise the comparison after
    // seek(0) would hold even if nothing was rewound.
    EXPECT_NE(reader->picture().pixels, first.pixels);

    ASSERT_TRUE(reader->seek(0));
    EXPECT_FALSE(reader->end_of_stream());
    ASSERT_TRUE(reader->decode_next_frame());
    EXPECT_EQ(reader->picture().pixels, first.pixels) << "seek(0) does not return to the start";
}

INSTANTIATE_TEST_SUITE_P(Files, FrameReaderVideo,
                         ::testing::Values(ReaderCase{"clip_640x360.mp4", 640, 360, 50},
                                           ReaderCase{"clip_ntsc.avi", 320, 240, 60},
                                           ReaderCase{"clip_silent.mkv", 480, 480, 50},
                                           ReaderCase{"clip_321x241.avi", 321, 241, 25},
                                           ReaderCase{"clip_vfr.mkv", 320, 240, 20},
                                           ReaderCase{"clip_bframes.mp4", 320, 240, 25}),
                         [](const auto& row) {
                             // GoogleTest allows only letters, digits and underscores here:
                             // clip_ntsc.avi becomes clip_ntsc_avi.
                             std::string name = row.param.file;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

class FrameReaderWithoutVideo : public ::testing::TestWithParam<std::string> {};

// Sound files open without error, so a caller learns from the stream count of 0, not from open(),
// that there is nothing to decode.
TEST_P(FrameReaderWithoutVideo, OpensButHasNoPictures) {
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(test::fixture(GetParam()).string())) << reader->last_error();
    EXPECT_EQ(reader->video_stream_count(), 0);
    EXPECT_FALSE(reader->decode_next_frame());
    EXPECT_TRUE(reader->picture().empty());
    EXPECT_FALSE(reader->seek(0));
}

// A cover picture is not a video stream.
INSTANTIATE_TEST_SUITE_P(Files, FrameReaderWithoutVideo,
                         ::testing::Values("tone.mp3", "tone_cover.mp3", "tone.wav"),
                         [](const auto& row) {
                             std::string name = row.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The editors and snapshots see a phone's turned picture upright: the stored top-left
// corner (red) of rotated_90.mp4 is shown at the bottom left, as players show it.
TEST(FrameReader, TurnsPicturesUpright) {
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(test::fixture("rotated_90.mp4").string())) << reader->last_error();
    EXPECT_EQ(reader->width(), 360);
    EXPECT_EQ(reader->height(), 640);
    ASSERT_TRUE(reader->decode_next_frame());
    RgbPicture picture = reader->picture();
    ASSERT_EQ(picture.width, 360);
    ASSERT_EQ(picture.height, 640);
    // The limits are loose so that small colour shifts from coding do not matter. A turn the wrong
    // way would put the red at the top right.
    auto red_at = [&](int x, int y) {
        const uint8_t* p = picture.row(y) + 3 * x;
        return p[0] > 180 && p[2] < 80;
    };
    EXPECT_TRUE(red_at(10, 630)) << "bottom left";
    EXPECT_FALSE(red_at(10, 10)) << "top left";
    EXPECT_FALSE(red_at(350, 10)) << "top right";
    EXPECT_FALSE(red_at(350, 630)) << "bottom right";
}

TEST(FrameReader, RefusesWhatIsNotMediaAndNamesTheFile) {
    test::TempDir dir;
    test::write_file(dir / "notes.mp4", "just some words\n");
    auto reader = media_api().create_frame_reader();
    // One reader takes both failures in turn. The second file has a media extension but holds
    // text, so its name alone must not get it accepted.
    for (const auto& path : {dir / "missing.avi", dir / "notes.mp4"}) {
        EXPECT_FALSE(reader->open(path.string()));
        EXPECT_NE(reader->last_error().find(path.string()), std::string::npos)
            << reader->last_error();
        EXPECT_EQ(reader->video_stream_count(), 0);
        EXPECT_FALSE(reader->decode_next_frame());
    }
    // A failed open leaves the reader usable.
    ASSERT_TRUE(reader->open(test::fixture("clip_ntsc.avi").string()));
    EXPECT_TRUE(reader->decode_next_frame());
    reader->close();
    EXPECT_FALSE(reader->decode_next_frame());
    EXPECT_EQ(reader->width(), 0);
}

} // namespace
} // namespace movara::media
