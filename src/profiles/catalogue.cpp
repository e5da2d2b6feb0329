/*
 * Reads the profile catalogue from text lines into a sorted table. A reader object holds the
 * current position, and each read either takes one line and moves on or throws with the number of
 * the line it stopped at. Fields are told apart by their place in the sequence, so the order of
 * the reads is the file format itself. parse_catalogue turns a thrown failure into an error
 * result, and only a complete table goes on to sorting and renumbering.
 */
#include "profiles/catalogue.h"

#include "base/number_text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string_view>

namespace movara {

namespace {

// Looked for only where an entry could begin. A line with this text inside an entry is read or
// skipped like any other and does not end the table.
constexpr const char* kTerminator = "</Product>";

bool contains(const std::string& line, const char* marker) {
    return line.find(marker) != std::string::npos;
}

// Thrown from any depth of the reading and caught in parse_catalogue, so the helpers need no error
// returns and the exception does not reach its callers.
struct ParseFailure {
    CatalogueError error;
};

// Walks the lines in the order the grammar fixes; every failure names the line it
// stopped at.
class LineReader {
public:
    // Keeps a reference, so the lines must outlive the reader.
    explicit LineReader(const std::vector<std::string>& lines) : lines_(lines) {}

    bool at_end() const { return current_ >= lines_.size(); }

    // The reads that need a line fetch it here, so running off the end becomes an error with a
    // line number instead of an access past the vector. `expected` is used only in the message.
    const std::string& current(const std::string& expected) const {
        if (at_end()) {
            // Name the last line there is: the one after it does not exist in any editor.
            int last = static_cast<int>(std::max<std::size_t>(lines_.size(), 1));
            throw ParseFailure{{last, "the file ends here, but " + expected + " should follow"}};
        }
        return lines_[current_];
    }

    // current_ counts from 0 and editors from 1. Call this before moving on, or the error names
    // the line after the bad one.
    [[noreturn]] void fail(const std::string& message) const {
        throw ParseFailure{{static_cast<int>(current_) + 1, message}};
    }

    // A line the grammar passes over without looking at it.
    void skip() { ++current_; }

    // The tag's name is not compared with `field`, which serves only the error text. A line out of
    // place is therefore taken as this field's value.
    std::string tag(const std::string& field) {
        std::string value = tag_value(current("the " + field + " line"));
        ++current_;
        return value;
    }

    // Both limits are inclusive, and a number out of range is reported like a text that is no
    // number. The position moves only after the check, so fail() names this line.
    int64_t integer(const std::string& field, int64_t min, int64_t max) {
        std::string text = tag_value(current("the " + field + " line"));
        std::optional<int64_t> value = parse_integer(text);
        if (!value || *value < min || *value > max) {
            fail("expected an integer for " + field + ", found \"" + text + "\"");
        }
        ++current_;
        return *value;
    }

    // A text that must be one of `allowed`.
    std::string one_of(const std::string& field, std::initializer_list<std::string_view> allowed) {
        std::string text = tag_value(current("the " + field + " line"));
        // The comparison is exact, including upper and lower case. On a mismatch the allowed words
        // are joined for the message, as in "Keep or None".
        if (std::find(allowed.begin(), allowed.end(), text) == allowed.end()) {
            std::string names;
            for (std::string_view a : allowed) {
                names += (names.empty() ? "" : " or ") + std::string(a);
            }
            fail(field + " must be " + names + ", not '" + text + "'");
        }
        ++current_;
        return text;
    }

    int32_t integer32(const std::string& field) {
        return static_cast<int32_t>(integer(field, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
    }

    int64_t integer64(const std::string& field) {
        return integer(field, std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max());
    }

    // An optional row: taken when the current line carries `marker`, otherwise the same
    // line is offered to the next row.
    bool optional(const char* marker) { return !at_end() && contains(lines_[current_], marker); }

private:
    const std::vector<std::string>& lines_;
    std::size_t current_ = 1; // line 0 is never examined
};

// For numbers inside the product line, which have no line of their own. The caller must not have
// skipped that line yet, since fail() reports the reader's current position.
int32_t quoted_integer(const LineReader& reader, const std::string& text, const char* field) {
    std::optional<int64_t> value = parse_integer(text);
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max()) {
        reader.fail(std::string("expected an integer for ") + field + ", found \"" + text + "\"");
    }
    return static_cast<int32_t>(*value);
}

// Takes the five values by position alone: the text between the first pair of quotes is the Id,
// whatever attribute name stands before it. Quotes after the fifth pair are ignored.
void read_product_line(LineReader& reader, TFormat& entry) {
    const std::string& line =
        reader.current("a product line or the terminator \"" + std::string(kTerminator) + "\"");
    std::string values[5];
    std::size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        std::size_t open = line.find('"', pos);
        // A missing opening quote is passed on as npos, so the one test below covers a missing
        // quote of either kind. At that point `i` equals the number of complete values found.
        std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos) {
            reader.fail("expected a product line with five quoted values "
                        "(Id, OutputExt, ProfileKind, IconName, Category), found only " +
                        std::to_string(i));
        }
        values[i] = line.substr(open + 1, close - open - 1);
        // Continue behind the closing quote. Starting on it would make it the opening quote of the
        // next value.
        pos = close + 1;
    }
    entry.Id = quoted_integer(reader, values[0], "Id");
    entry.OutputExt = values[1];
    entry.ProfileKind = values[2];
    entry.IconName = values[3];
    entry.Category = quoted_integer(reader, values[4], "Category");
    reader.skip();
}

// Each call here uses up lines, so moving, adding or removing one shifts every later field. The
// bare skip() calls stand for lines that are present in the file but carry nothing that is kept.
TFormat read_entry(LineReader& reader) {
    TFormat entry;
    read_product_line(reader, entry);
    entry.Name = reader.tag("Name");
    reader.skip();
    entry.Description = reader.tag("Description");
    entry.SizeList = reader.tag("SizeList");
    entry.FrameRateList = reader.tag("FrameRateList");
    entry.VideoBitrateList = reader.tag("VideoBitrateList");
    entry.AudioBitrateList = reader.tag("AudioBitrateList");
    entry.SampleRateList = reader.tag("SampleRateList");
    entry.ChannelList = reader.tag("ChannelList");
    // A row may be filled, empty ("<AudioEnclist/>") or absent. The markers include the closing
    // bracket, so the filled and the empty form never match each other. For an absent row the
    // field keeps the value a new TFormat has.
    if (reader.optional("<AudioEnclist>")) {
        entry.AudioEncoderList = reader.tag("AudioEncoderList");
    }
    if (reader.optional("<AudioEnclist/>")) {
        reader.skip();
    }
    if (reader.optional("<VideoEnclist>")) {
        entry.VideoEncoderList = reader.tag("VideoEncoderList");
    }
    if (reader.optional("<VideoEnclist/>")) {
        reader.skip();
    }
    // Passes over whatever line stands here. An optional row in the wrong order would be swallowed
    // at this point, and Width would then be read from a wrong line.
    reader.skip();
    entry.Width = reader.integer32("Width");
    reader.skip();
    entry.Height = reader.integer32("Height");
    entry.VideoBitrate = reader.integer64("VideoBitrate");
    // The file gives thousandths of a frame per second.
    entry.FrameRate = static_cast<double>(reader.integer64("FrameRate")) / 1000.0;
    entry.SampleRate = reader.integer64("SampleRate");
    entry.AudioBitrate = reader.integer64("AudioBitrate");
    entry.Channels = reader.integer32("Channels");
    entry.Interpolation = reader.integer32("Interpolation");
    entry.ResizeStyle = reader.integer32("ResizeStyle");
    entry.Zoom = reader.integer32("Zoom");
    if (reader.optional("<AudioEncoder>")) {
        entry.AudioEncoder = reader.tag("AudioEncoder");
    }
    if (reader.optional("<AudioEncoder/>")) {
        reader.skip();
    }
    if (reader.optional("<VideoEncoder>")) {
        entry.VideoEncoder = reader.tag("VideoEncoder");
    }
    if (reader.optional("<VideoEncoder/>")) {
        reader.skip();
    }
    if (reader.optional("<Norm>")) {
        entry.Norm = reader.integer32("Norm");
    }
    if (reader.optional("<Formate>")) {
        entry.Formate = reader.integer32("Formate");
    }
    if (reader.optional("<H264ProfileLevel>")) {
        entry.H264ProfileLevel = reader.tag("H264ProfileLevel");
    }
    // Movara's own as well: "Keep" or "None", what becomes of the source's subtitle
    // tracks; absent = none.
    if (reader.optional("<Subtitles>")) {
        entry.Subtitles = reader.one_of("Subtitles", {"Keep", "None"}) == "Keep" ? kSubtitlesKeep
                                                                                 : kSubtitlesNone;
    }
    // skip() does not test for the end. If the file stops early, the position runs past it and the
    // next current() call in parse_catalogue reports the error.
    reader.skip();
    reader.skip();
    return entry;
}

// The first group of equal category keeps its number; the i-th group after it gets
// i + 1, whatever its number was. With categories starting at 1 they close up: 1, 2, 5
// become 1, 2, 3.
void renumber_categories(TProfileTable& table) {
    int32_t following = 0; // groups seen after the first
    int32_t previous = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int32_t original = table[i].Category;
        if (i > 0 && original != previous) {
            ++following;
        }
        // Remember the number as read, not the one written below. For 1, 2, 5, 5 the first 5
        // becomes 3; comparing the second 5 with that 3 would wrongly open another group.
        previous = original;
        if (following > 0) {
            table[i].Category = following + 1;
        }
    }
}

} // namespace

// "<Name>Small</Name>" gives "Small". For "<Name/>" the start equals the line's length, which
// substr accepts, and the result is empty.
std::string tag_value(const std::string& line) {
    std::size_t gt = line.find('>');
    std::size_t start = gt == std::string::npos ? 0 : gt + 1;
    std::size_t lt = line.find('<', start);
    return line.substr(start, lt == std::string::npos ? std::string::npos : lt - start);
}

CatalogueResult parse_catalogue(const std::vector<std::string>& lines) {
    Catalogue catalogue;
    try {
        LineReader reader(lines);
        const std::string expected =
            "a product line or the terminator \"" + std::string(kTerminator) + "\"";
        // The terminator is tested before each entry, so a table without entries is valid. Lines
        // after the terminator are not examined.
        while (!contains(reader.current(expected), kTerminator)) {
            catalogue.ProfileTable.push_back(read_entry(reader));
        }
    } catch (const ParseFailure& failure) {
        return failure.error;
    }
    // Renumbering compares neighbours, so the original categories must be sorted first.
    std::stable_sort(catalogue.ProfileTable.begin(), catalogue.ProfileTable.end(),
                     [](const TFormat& a, const TFormat& b) { return a.Category < b.Category; });
    renumber_categories(catalogue.ProfileTable);
    catalogue.LastBuiltInProfile = static_cast<int>(catalogue.ProfileTable.size()) - 1;
    return catalogue;
}

std::optional<std::vector<std::string>> read_text_lines(const std::string& path) {
    // With an error code the test returns false instead of throwing. It also turns away
    // directories, which some platforms let a stream open.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    // Binary mode keeps line endings as they are in the file; split_text_lines handles every kind
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return split_text_lines(content);
}

// Blank lines are kept, so an index plus 1 is the editor's line number: "a\r\n\nb" gives "a", ""
// and "b".
std::vector<std::string> split_text_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // compare() stops at the end of the text, so a lone CR as the last character simply counts
        // as one ending of length 1.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::string category_name(int category) {
    switch (category) {
    case 1:
        return "PSP Audio";
    case 2:
        return "PSP Video";
    case 3:
        return "PS3 Video";
    case 4:
        return "User Defined";
    default:
        return std::to_string(category);
    }
}

} // namespace movara
