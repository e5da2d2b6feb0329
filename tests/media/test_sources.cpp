/*
 * Makes short ffmpeg clips of four flat colours and measures which colours a player would show for
 * them. make_source draws kScene, applies a SourceShape's filters and encoder options and stores
 * the clip. On the way back, probe_colour reads the tags, player_colour turns them into zscale's
 * numbers, and player_quadrants decodes one picture with these into four averages. The averages
 * come in kScene's order, so largest_difference can compare the two lists directly.
 */
#include "media/test_sources.h"

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace movara::test {

const std::array<Rgb, 4> kScene = {Rgb{200, 40, 40}, Rgb{40, 200, 40}, Rgb{40, 40, 200},
                                   Rgb{200, 200, 40}};

const char* const kHdr10X265Params =
    "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)"
    "WP(15635,16450)L(10000000,50):max-cll=1000,400";

namespace {

// Makes one shell word of the text. Only the quote itself is special inside single quotes, so each
// one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Four colour sources of half the width and height are stacked into rows, then into one picture:
// 1920x1080 gives quadrants of 960x540. The halves are integers, so only even sizes come out
// exactly.
std::string scene_graph(const SourceShape& s) {
    char hex[8];
    std::string graph;
    const std::string size = std::to_string(s.width / 2) + "x" + std::to_string(s.height / 2);
    for (size_t i = 0; i < kScene.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", kScene[i].r, kScene[i].g, kScene[i].b);
        graph += "color=c=0x" + std::string(hex) + ":s=" + size + ":r=" + s.rate +
                 ":d=" + std::to_string(s.seconds) + "[q" + std::to_string(i) + "];";
    }
    graph += "[q0][q1]hstack[top];[q2][q3]hstack[bottom];[top][bottom]vstack,format=gbrp";
    if (!s.picture.empty()) {
        graph += "," + s.picture;
    }
    return graph;
}

// ffprobe's names in FFmpeg's numbers, which zimg shares.
int number_of(const std::map<std::string, int>& names, const std::string& name, int otherwise) {
    auto it = names.find(name);
    return it != names.end() ? it->second : otherwise;
}

} // namespace

std::string scene_as_yuv(const std::string& matrix, const std::string& range,
                         const std::string& pix_fmt) {
    return "scale=out_color_matrix=" + matrix + ":out_range=" + range + ",format=" + pix_fmt;
}

std::string scene_as_hdr(int transfer) {
    // The first step goes to linear light in floating point, so that the new primaries and curve
    // are computed from unrounded values. Both steps need the same npl for white to stay at 203
    // cd/m².
    return "zscale=pin=1:tin=1:min=0:rin=1:p=1:t=8:m=0:r=1:npl=203,format=gbrpf32le,"
           "zscale=p=9:t=" +
           std::to_string(transfer) + ":m=9:r=0:npl=203,format=yuv420p10le";
}

std::filesystem::path make_source(const std::filesystem::path& dir, const SourceShape& shape) {
    const std::filesystem::path path = dir / shape.file;
    // A clip is found by name alone: a shape changed under the same file name gets the old clip
    // until that is deleted.
    if (std::filesystem::exists(path)) {
        return path;
    }
    // An interrupted run leaves only this temporary name, which the check above does not accept as
    // a finished clip. The prefix keeps the extension last, where ffmpeg reads the container from
    // it.
    const std::filesystem::path part = dir / ("part_" + shape.file);
    std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i " + quoted(scene_graph(shape));
    if (!shape.sound.empty()) {
        command += " -f lavfi -i " + quoted(shape.sound);
    }
    for (const std::string& arg : shape.args) {
        command += " " + quoted(arg);
    }
    for (const std::string& arg : shape.sound_args) {
        command += " " + quoted(arg);
    }
    command += shape.sound.empty() ? " -an " : " ";
    command += quoted(part.string()) + " 2>&1";
    const std::string said = run_command(command);
    // The log level leaves only errors and stderr is merged in, so any output counts as failure
    // even when a file was written.
    if (!std::filesystem::exists(part) || !said.empty()) {
        std::fprintf(stderr, "Cannot make %s: %s\n", shape.file.c_str(), said.c_str());
        std::filesystem::remove(part);
        return {};
    }
    std::filesystem::rename(part, path);
    return path;
}

int StreamColour::bit_depth() const {
    // "yuv420p10le" -> 10; formats without a number are 8-bit.
    const size_t p = pix_fmt.rfind('p');
    if (p == std::string::npos || p + 1 >= pix_fmt.size() || !std::isdigit(pix_fmt[p + 1])) {
        return 8;
    }
    return std::atoi(pix_fmt.c_str() + p + 1);
}

bool StreamColour::tagged() const {
    for (const std::string* tag : {&range, &matrix, &primaries, &transfer}) {
        if (tag->empty() || *tag == "unknown" || *tag == "reserved") {
            return false;
        }
    }
    return true;
}

StreamColour probe_colour(const std::filesystem::path& file) {
    StreamColour c;
    const std::string text = run_command(
        "ffprobe -v error -select_streams v:0 -show_entries "
        "stream=width,height,pix_fmt,color_range,color_space,color_primaries,color_transfer:"
        "stream_side_data=side_data_type -of default=noprint_wrappers=1 " +
        quoted(file.string()) + " 2>/dev/null");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "width") {
            c.width = std::atoi(value.c_str());
        } else if (key == "height") {
            c.height = std::atoi(value.c_str());
        } else if (key == "pix_fmt") {
            c.pix_fmt = value;
        } else if (key == "color_range") {
            c.range = value;
        } else if (key == "color_space") {
            c.matrix = value;
        } else if (key == "color_primaries") {
            c.primaries = value;
        } else if (key == "color_transfer") {
            c.transfer = value;
        } else if (key == "side_data_type" && value.find("Mastering") != std::string::npos) {
            c.mastering = true;
        }
    }
    // The mastering data may sit only in messages inside the pictures, so a second look asks for
    // frame data. The interval %+#1 stops it after one packet instead of reading the whole file.
    if (!c.mastering) {
        const std::string frame =
            run_command("ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries "
                        "frame_side_data=side_data_type -of default=noprint_wrappers=1 " +
                        quoted(file.string()) + " 2>/dev/null");
        c.mastering = frame.find("Mastering") != std::string::npos;
    }
    c.ok = c.width > 0 && c.height > 0;
    return c;
}

// Tags missing from the maps, "unknown" among them, fall back by size: untagged YCbCr of 720x576
// gets matrix 6 and primaries 5, 720x480 gets 6 and 6, and 1280x720 gets 1 and 1.
PlayerColour player_colour(const StreamColour& s) {
    static const std::map<std::string, int> primaries = {
        {"bt709", 1},     {"bt470m", 4}, {"bt470bg", 5}, {"smpte170m", 6},
        {"smpte240m", 7}, {"film", 8},   {"bt2020", 9}};
    static const std::map<std::string, int> matrices = {
        {"gbr", 0},       {"bt709", 1},     {"fcc", 4},      {"bt470bg", 5},
        {"smpte170m", 6}, {"smpte240m", 7}, {"bt2020nc", 9}, {"bt2020c", 10}};
    static const std::map<std::string, int> hdr_transfers = {{"smpte2084", 16},
                                                             {"arib-std-b67", 18}};
    const bool sd = s.width < 1280 && s.height <= 576;
    const bool rgb = s.pix_fmt.rfind("rgb", 0) == 0 || s.pix_fmt.rfind("bgr", 0) == 0 ||
                     s.pix_fmt.rfind("gbr", 0) == 0;
    PlayerColour c;
    c.matrix = rgb ? 0 : number_of(matrices, s.matrix, sd ? 6 : 1);
    c.primaries = number_of(primaries, s.primaries, sd ? (s.height == 576 ? 5 : 6) : 1);
    // Players show every SDR curve as BT.709's.
    c.transfer = number_of(hdr_transfers, s.transfer, 1);
    c.full_range = rgb || s.pix_fmt.rfind("yuvj", 0) == 0 || s.range == "pc";
    return c;
}

std::vector<Rgb> player_quadrants(const std::filesystem::path& file, const PlayerColour& colour,
                                  int primaries, int transfer) {
    const StreamColour stream = probe_colour(file);
    if (!stream.ok) {
        return {};
    }
    const std::string filter =
        "zscale=pin=" + std::to_string(colour.primaries) +
        ":tin=" + std::to_string(colour.transfer) + ":min=" + std::to_string(colour.matrix) +
        ":rin=" + (colour.full_range ? "1" : "0") + ":p=" + std::to_string(primaries) +
        ":t=" + std::to_string(transfer) + ":m=0:r=1,format=gbrp,format=rgb24";
    const std::string raw =
        run_command("ffmpeg -nostdin -v error -ss 0.5 -i " + quoted(file.string()) +
                    " -frames:v 1 -vf " + quoted(filter) + " -f rawvideo - 2>/dev/null");
    const int w = stream.width;
    const int h = stream.height;
    // An rgb24 picture has three bytes per pixel, so 640x360 must give 691200. A failed decode or
    // a clip without a picture at 0.5 s ends here, before the indexing below.
    if (raw.size() != static_cast<size_t>(w) * h * 3) {
        return {};
    }
    std::vector<Rgb> out;
    // Rows are the outer loop, which gives kScene's order. Each block starts four pixels before
    // its centre, so the picture must be at least 12 pixels wide and high.
    for (double fy : {0.35, 0.65}) {
        for (double fx : {0.35, 0.65}) {
            const int cx = static_cast<int>(w * fx);
            const int cy = static_cast<int>(h * fy);
            std::array<int, 3> sum{};
            for (int y = cy - 4; y < cy + 4; ++y) {
                for (int x = cx - 4; x < cx + 4; ++x) {
                    for (size_t k = 0; k < 3; ++k) {
                        sum[k] += static_cast<unsigned char>(
                            raw[(static_cast<size_t>(y) * w + x) * 3 + k]);
                    }
                }
            }
            // Adding half of 64 rounds to the nearest value: a sum of 12832 (200.5) gives 201, and
            // 12831 gives 200.
            out.push_back(Rgb{(sum[0] + 32) / 64, (sum[1] + 32) / 64, (sum[2] + 32) / 64});
        }
    }
    return out;
}

// Empty lists or lists of different length score 255, the largest difference two channels can
// have, so a failed decode does not look like a match.
int largest_difference(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    if (a.size() != b.size() || a.empty()) {
        return 255;
    }
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max({worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g),
                          std::abs(a[i].b - b[i].b)});
    }
    return worst;
}

Hsv hsv_of(const Rgb& c) {
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    Hsv out;
    out.v = hi;
    out.s = hi > 0 ? (hi - lo) / hi : 0;
    // Greys keep hue 0; going on would divide by zero.
    if (hi == lo) {
        return out;
    }
    double h = hi == r   ? (g - b) / (hi - lo)
               : hi == g ? 2 + (b - r) / (hi - lo)
                         : 4 + (r - g) / (hi - lo);
    // With red largest the angle can be negative: {200, 40, 80} gives -0.25, or -15 degrees, which
    // becomes 345.
    out.h = std::fmod(h * 60 + 360, 360);
    return out;
}

double hue_distance(double a, double b) {
    // Takes the short way round the circle: 350 and 10 are 340 apart, which becomes 20.
    const double d = std::fmod(std::abs(a - b), 360);
    return d > 180 ? 360 - d : d;
}

} // namespace movara::test
