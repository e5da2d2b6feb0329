#pragma once
// Sources with a known picture, made the way cameras, phones and discs make them, and
// a look at a file's pictures the way a player shows them (its colour tags honoured,
// or guessed from its size where it has none).

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace movara::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The scene: four saturated colours in the quadrants (red, green on top; blue,
// yellow below), inside the gamut of both BT.601 and BT.709, so that a change of
// primaries loses nothing.
extern const std::array<Rgb, 4> kScene;

// A short clip of the scene as a device stores it.
struct SourceShape {
    std::string file; // its name; the extension chooses the container
    int width = 0;
    int height = 0;
    std::string rate = "25";
    double seconds = 1;
    std::string picture;           // ffmpeg filters from the scene (planar RGB) to what is stored
    std::vector<std::string> args; // encoder and tag options of the ffmpeg command
    std::string sound;             // a lavfi sound graph ("sine=..."), empty for none
    std::vector<std::string> sound_args;
};

// Filters: the scene in YCbCr with the swscale matrix name ("bt601", "bt709") and
// range ("tv", "pc") in `pix_fmt`.
std::string scene_as_yuv(const std::string& matrix, const std::string& range,
                         const std::string& pix_fmt);
// Filters: the scene as HDR video (BT.2020, 10-bit 4:2:0 video range) with transfer
// `transfer` (FFmpeg's number: 16 PQ, 18 HLG), its white at 203 cd/m² as HDR is
// mastered.
std::string scene_as_hdr(int transfer);
// x265 options writing HDR10's mastering display (P3 D65, 1000 cd/m²) and content
// light (1000 / 400) into the stream's own messages, as phones do.
extern const char* const kHdr10X265Params;

// Writes the clip into `dir` unless it is there; its path, or an empty path when the
// ffmpeg command failed.
std::filesystem::path make_source(const std::filesystem::path& dir, const SourceShape& shape);

// A video stream's colour facts as ffprobe reads them ("unknown" where it has none).
struct StreamColour {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::string pix_fmt;
    std::string range, matrix, primaries, transfer;
    bool mastering = false; // mastering display data in the stream or its first picture
    int bit_depth() const;  // of pix_fmt
    bool tagged() const;    // all four of range, matrix, primaries, transfer given
};
StreamColour probe_colour(const std::filesystem::path& file);

// The colour a player shows a stream in, in zimg's (FFmpeg's) numbers: the tags, and
// for what is untagged what players assume (BT.601 when at most 576 lines and
// narrower than 1280, BT.709 above; full range for the JPEG pixel formats).
struct PlayerColour {
    int primaries = 1;
    int transfer = 1;
    int matrix = 1;
    bool full_range = false;
};
PlayerColour player_colour(const StreamColour& stream);

// The picture at 0.5 s turned into RGB as a player shows it (in primaries and curve
// `primaries` / `transfer`: BT.709 by default), each quadrant averaged over 8 x 8
// pixels at 35 % and 65 % of the width and height, inside the quadrant whatever bands
// the picture has. Empty when it cannot be decoded.
std::vector<Rgb> player_quadrants(const std::filesystem::path& file, const PlayerColour& colour,
                                  int primaries = 1, int transfer = 1);

// The largest difference of one channel between two lists of colours.
int largest_difference(const std::vector<Rgb>& a, const std::vector<Rgb>& b);

// Hue (degrees), saturation and value (0..1) of a colour.
struct Hsv {
    double h = 0, s = 0, v = 0;
};
Hsv hsv_of(const Rgb& c);
double hue_distance(double a, double b); // degrees, 0..180

} // namespace movara::test
