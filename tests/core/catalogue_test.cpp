/*
 * Checks how the text lines of a profile catalogue become a sorted table of profiles, and which
 * line and message a malformed catalogue reports. Test catalogues are built in memory: an Entry
 * holds the text of its rows, lines() lays them out in grammar order, catalogue_of() adds header
 * and terminator, and parsed() runs the parser and hands back the table. Reading goes by position,
 * so several tests place a second entry behind the first to show that optional rows did not shift
 * what follows. The last tests read the shipped data files from the source tree and check rules
 * about their contents.
 */
#include "profiles/catalogue.h"

#include "base/app_paths.h"
#include "base/ini_file.h"
#include "profiles/list_syntax.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace movara {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::TempDir;
using test::write_file;

constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Catalogue>";
// The parser looks for the closing Product tag anywhere in a line, at the places where an entry
// could begin. Entries here close with an Entry tag instead, so the table ends at this line.
constexpr const char* kTerminator = "</Product></Catalogue>";

// The text of one catalogue entry, laid out as the grammar reads it. Optional rows are
// given as whole lines so that a case can leave them out, reorder or break them.
struct Entry {
    // Five quoted values, taken by their order: Id, extension, kind, icon and category. The blank
    // at the end of the kind is there to be kept: the field test expects it back untrimmed.
    std::string product =
        R"(  <Product Id="7" OutputExt=".mp4" ProfileKind="PS3 " IconName="ICON3" Category="3">)";
    std::string name = "PS3 Video (H.264)";
    std::string description = "MPEG-4 AVC video with AAC sound";
    std::string sizes = R"("320*240",640*480,1280*720)";
    std::string frame_rates = "25 fps,29.97 fps";
    std::string video_bitrates = "768 kbps,1500 kbps";
    std::string audio_bitrates = "96 kbps,128 kbps";
    std::string sample_rates = "44100 Hz,48000 Hz";
    std::string channels_list = "1 Channel Mono,2 Channels Stereo";
    Lines encoder_lists = {"    <AudioEnclist>aac</AudioEnclist>",
                           "    <VideoEnclist>libx264,mpeg4</VideoEnclist>"};
    std::string width = "640";
    std::string height = "480";
    std::string video_bitrate = "1500000";
    std::string frame_rate = "29970";
    std::string sample_rate = "48000";
    std::string audio_bitrate = "128000";
    std::string channels = "2";
    std::string interpolation = "1";
    std::string resize_style = "2";
    std::string zoom = "3";
    // The parser looks for these rows once, in this order, and goes on when one is absent. The
    // device level and subtitle rows come after Formate, which is why their tests append to the
    // end of this list.
    Lines defaults_tail = {"      <AudioEncoder>aac</AudioEncoder>",
                           "      <VideoEncoder>libx264</VideoEncoder>", "      <Norm>1</Norm>",
                           "      <Formate>2</Formate>"};

    Lines lines() const {
        auto tag = [](const char* indent, const char* name, const std::string& value) {
            return std::string(indent) + "<" + name + ">" + value + "</" + name + ">";
        };
        Lines out = {product,
                     tag("    ", "Name", name),
                     "    <Lists>",
                     tag("    ", "Description", description),
                     tag("    ", "SizeList", sizes),
                     tag("    ", "FrameRateList", frame_rates),
                     tag("    ", "VideoBitrateList", video_bitrates),
                     tag("    ", "AudioBitrateList", audio_bitrates),
                     tag("    ", "SampleRateList", sample_rates),
                     tag("    ", "ChannelList", channels_list)};
        out.insert(out.end(), encoder_lists.begin(), encoder_lists.end());
        for (const std::string& line :
             {std::string("    <Defaults>"), tag("      ", "Width", width),
              std::string("      <Picture/>"), tag("      ", "Height", height),
              tag("      ", "VideoBitrate", video_bitrate), tag("      ", "FrameRate", frame_rate),
              tag("      ", "SampleRate", sample_rate),
              tag("      ", "AudioBitrate", audio_bitrate), tag("      ", "Channels", channels),
              tag("      ", "Interpolation", interpolation),
              tag("      ", "ResizeStyle", resize_style), tag("      ", "Zoom", zoom)}) {
            out.push_back(line);
        }
        out.insert(out.end(), defaults_tail.begin(), defaults_tail.end());
        out.push_back("    </Defaults>");
        out.push_back("  </Entry>");
        return out;
    }
};

Entry named(const std::string& name, const std::string& category) {
    Entry entry;
    entry.name = name;
    // The raw string stops just after the opening quote of Category; the piece added behind the
    // category supplies the closing quote, without which the line would hold four complete quoted
    // values.
    entry.product =
        R"(  <Product Id="1" OutputExt=".avi" ProfileKind="" IconName="ICON2" Category=")" +
        category + "\">";
    return entry;
}

Lines catalogue_of(const std::vector<Entry>& entries, bool terminated = true) {
    Lines file = {kHeader};
    for (const Entry& entry : entries) {
        Lines lines = entry.lines();
        file.insert(file.end(), lines.begin(), lines.end());
    }
    if (terminated) {
        file.push_back(kTerminator);
    }
    return file;
}

// The 1-based number of the first line holding `marker`.
int line_of(const Lines& file, const std::string& marker) {
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i].find(marker) != std::string::npos) {
            return static_cast<int>(i) + 1;
        }
    }
    ADD_FAILURE() << "no line holds " << marker;
    return -1;
}

// Parses a file that is meant to be good. A parse error is recorded as a failure with its line and
// message but does not stop the test, and an empty catalogue comes back, so callers that index
// into the table assert its size first.
Catalogue parsed(const Lines& file) {
    CatalogueResult result = parse_catalogue(file);
    EXPECT_TRUE(result.ok()) << "line " << (result.ok() ? 0 : result.error().line) << ": "
                             << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : Catalogue{};
}

TEST(Catalogue, ReadsEveryFieldOfAnEntry) {
    Catalogue catalogue = parsed(catalogue_of({Entry{}}));
    ASSERT_EQ(catalogue.ProfileTable.size(), 1u);
    // The index of the last profile read, which is the table size minus one: 0 for one entry and
    // -1 for an empty table.
    EXPECT_EQ(catalogue.LastBuiltInProfile, 0);
    const TFormat& p = catalogue.ProfileTable[0];
    EXPECT_EQ(p.Id, 7);
    EXPECT_EQ(p.OutputExt, ".mp4");
    EXPECT_EQ(p.ProfileKind, "PS3 ");
    EXPECT_EQ(p.IconName, "ICON3");
    EXPECT_EQ(p.Category, 3); // a single group keeps its number
    EXPECT_EQ(p.Name, "PS3 Video (H.264)");
    EXPECT_EQ(p.Description, "MPEG-4 AVC video with AAC sound");
    EXPECT_EQ(p.SizeList, R"("320*240",640*480,1280*720)");
    EXPECT_EQ(p.FrameRateList, "25 fps,29.97 fps");
    EXPECT_EQ(p.VideoBitrateList, "768 kbps,1500 kbps");
    EXPECT_EQ(p.AudioBitrateList, "96 kbps,128 kbps");
    EXPECT_EQ(p.SampleRateList, "44100 Hz,48000 Hz");
    EXPECT_EQ(p.ChannelList, "1 Channel Mono,2 Channels Stereo");
    EXPECT_EQ(p.AudioEncoderList, "aac");
    EXPECT_EQ(p.VideoEncoderList, "libx264,mpeg4");
    EXPECT_EQ(p.Width, 640);
    EXPECT_EQ(p.Height, 480);
    EXPECT_EQ(p.VideoBitrate, 1500000);
    EXPECT_DOUBLE_EQ(p.FrameRate, 29.97);
    EXPECT_EQ(p.SampleRate, 48000);
    EXPECT_EQ(p.AudioBitrate, 128000);
    EXPECT_EQ(p.Channels, 2);
    EXPECT_EQ(p.Interpolation, 1);
    EXPECT_EQ(p.ResizeStyle, 2);
    EXPECT_EQ(p.Zoom, 3);
    EXPECT_EQ(p.AudioEncoder, "aac");
    EXPECT_EQ(p.VideoEncoder, "libx264");
    EXPECT_EQ(p.Norm, 1);
    EXPECT_EQ(p.Formate, 2);
}

// Absent rows leave empty strings and zeros, and an empty element counts as a row with no text.
// When a filled AudioEnclist is followed by an empty one, both lines are used up and the text aac
// stays.
TEST(Catalogue, OptionalRowsPresentAndAbsent) {
    const struct {
        const char* name;
        Lines encoder_lists;
        Lines defaults_tail;
        const char* audio_list;
        const char* video_list;
        const char* audio_encoder;
        const char* video_encoder;
        int norm;
        int formate;
    } cases[] = {
        {"none", {}, {}, "", "", "", "", 0, 0},
        {"all",
         {"<AudioEnclist>ac3,mp2</AudioEnclist>", "<VideoEnclist>mpeg2video</VideoEnclist>"},
         {"<AudioEncoder>ac3</AudioEncoder>", "<VideoEncoder>mpeg2video</VideoEncoder>",
          "<Norm>2</Norm>", "<Formate>1</Formate>"},
         "ac3,mp2",
         "mpeg2video",
         "ac3",
         "mpeg2video",
         2,
         1},
        {"empty elements",
         {"<AudioEnclist/>", "<VideoEnclist/>"},
         {"<AudioEncoder/>", "<VideoEncoder/>"},
         "",
         "",
         "",
         "",
         0,
         0},
        {"video list only", {"<VideoEnclist>mpeg4</VideoEnclist>"}, {}, "", "mpeg4", "", "", 0, 0},
        {"audio list and an empty video list",
         {"<AudioEnclist>flac</AudioEnclist>", "<VideoEnclist/>"},
         {},
         "flac",
         "",
         "",
         "",
         0,
         0},
        {"list and empty element of the same kind",
         {"<AudioEnclist>aac</AudioEnclist>", "<AudioEnclist/>"},
         {},
         "aac",
         "",
         "",
         "",
         0,
         0},
        {"element with no text", {"<AudioEnclist></AudioEnclist>"}, {}, "", "", "", "", 0, 0},
        {"video encoder only", {}, {"<VideoEncoder>wmv2</VideoEncoder>"}, "", "", "", "wmv2", 0, 0},
        {"audio encoder, empty video encoder",
         {},
         {"<AudioEncoder>wmav2</AudioEncoder>", "<VideoEncoder/>"},
         "",
         "",
         "wmav2",
         "",
         0,
         0},
        {"Formate without Norm", {}, {"<Formate>5</Formate>"}, "", "", "", "", 0, 5},
        {"Norm without Formate", {}, {"<Norm>-1</Norm>"}, "", "", "", "", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry;
        entry.encoder_lists = c.encoder_lists;
        entry.defaults_tail = c.defaults_tail;
        // A second entry shows that the rows after the optional ones were found in step.
        Entry next;
        next.name = "Next";
        next.width = "176";
        Catalogue catalogue = parsed(catalogue_of({entry, next}));
        ASSERT_EQ(catalogue.ProfileTable.size(), 2u);
        const TFormat& p = catalogue.ProfileTable[0];
        EXPECT_EQ(p.AudioEncoderList, c.audio_list);
        EXPECT_EQ(p.VideoEncoderList, c.video_list);
        EXPECT_EQ(p.AudioEncoder, c.audio_encoder);
        EXPECT_EQ(p.VideoEncoder, c.video_encoder);
        EXPECT_EQ(p.Norm, c.norm);
        EXPECT_EQ(p.Formate, c.formate);
        EXPECT_EQ(p.Width, 640);
        EXPECT_EQ(p.Zoom, 3);
        EXPECT_EQ(catalogue.ProfileTable[1].Name, "Next");
        EXPECT_EQ(catalogue.ProfileTable[1].Width, 176);
        EXPECT_EQ(catalogue.ProfileTable[1].Formate, 2);
    }
}

// Movara's own row: the H.264 profile and level a device plays, after the defaults;
// absent means no constraint, and the entry after it is read in step either way.
TEST(Catalogue, DeviceProfileAndLevel) {
    for (const char* value : {"Baseline 3.0", "High 4.1", ""}) {
        SCOPED_TRACE(value);
        Entry entry;
        // An empty value stands for leaving the row out, not for writing it without text. The
        // field is then expected to be an empty string.
        if (*value != 0) {
            entry.defaults_tail.push_back(std::string("      <H264ProfileLevel>") + value +
                                          "</H264ProfileLevel>");
        }
        Entry next;
        next.name = "Next";
        Catalogue catalogue = parsed(catalogue_of({entry, next}));
        ASSERT_EQ(catalogue.ProfileTable.size(), 2u);
        EXPECT_EQ(catalogue.ProfileTable[0].H264ProfileLevel, value);
        EXPECT_EQ(catalogue.ProfileTable[0].Formate, 2);
        EXPECT_EQ(catalogue.ProfileTable[1].Name, "Next");
        EXPECT_EQ(catalogue.ProfileTable[1].H264ProfileLevel, "");
    }
}

// Movara's own row after it: whether the source's subtitle tracks are kept.
TEST(Catalogue, SubtitleChoice) {
    // The rows are added after Formate, and with both present the level comes before the subtitle
    // row. Leaving the row out gives the same result as None.
    const struct {
        std::vector<std::string> tail;
        int32_t subtitles;
    } rows[] = {
        {{"      <Subtitles>Keep</Subtitles>"}, kSubtitlesKeep},
        {{"      <Subtitles>None</Subtitles>"}, kSubtitlesNone},
        {{"      <H264ProfileLevel>High 4.1</H264ProfileLevel>",
          "      <Subtitles>Keep</Subtitles>"},
         kSubtitlesKeep},
        {{}, kSubtitlesNone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tail.empty() ? std::string("none") : row.tail.back());
        Entry entry;
        entry.defaults_tail.insert(entry.defaults_tail.end(), row.tail.begin(), row.tail.end());
        Entry next;
        next.name = "Next";
        Catalogue catalogue = parsed(catalogue_of({entry, next}));
        ASSERT_EQ(catalogue.ProfileTable.size(), 2u);
        EXPECT_EQ(catalogue.ProfileTable[0].Subtitles, row.subtitles);
        EXPECT_EQ(catalogue.ProfileTable[1].Name, "Next");
        EXPECT_EQ(catalogue.ProfileTable[1].Subtitles, kSubtitlesNone);
    }
}

// The closing Product tag ends the table just where a new entry could start. It is found anywhere
// within such a line, nothing behind it is read, and a file that has it straight after the header
// gives an empty table without an error.
TEST(Catalogue, TheTerminatorEndsTheTable) {
    Lines one_entry = Entry{}.lines();
    Lines with_first_line_terminator = {"</Product>"};
    with_first_line_terminator.insert(with_first_line_terminator.end(), one_entry.begin(),
                                      one_entry.end());
    with_first_line_terminator.push_back("</Product>");
    // The file has 32 lines, so index 3 is the Lists row and size() - 2 is 30, the entry's closing
    // line, with the true terminator at 31. Both replaced lines are passed over unread, so the
    // entry still has to come out.
    Lines unexamined_terminators = catalogue_of({Entry{}});
    unexamined_terminators[3] = "</Product>"; // the line after Name
    unexamined_terminators[unexamined_terminators.size() - 2] =
        "</Product>"; // the last of the entry

    const struct {
        const char* name;
        Lines file;
        std::size_t entries;
    } cases[] = {
        {"on line 1", {kHeader, "</Product>"}, 0},
        {"anywhere in the line", {kHeader, "  <End/></Product> and more"}, 0},
        {"lines after it are not read", {kHeader, "</Product>", "rubbish", "\"x\""}, 0},
        {"line 0 is never examined", with_first_line_terminator, 1},
        {"unexamined lines may hold it", unexamined_terminators, 1},
        {"after three entries", catalogue_of({Entry{}, Entry{}, Entry{}}), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue catalogue = parsed(c.file);
        EXPECT_EQ(catalogue.ProfileTable.size(), c.entries);
        // The size is turned into an int before 1 is taken away, so no entries gives -1 and not a
        // huge unsigned number.
        EXPECT_EQ(catalogue.LastBuiltInProfile, static_cast<int>(c.entries) - 1);
    }
}

// Profiles are ordered by category, and those of one category keep their file order: 3, 1, 3, 2
// for A to D gives B, D, A, C. The lowest group then keeps its own number and the groups behind it
// are numbered 2, 3 and so on. That is why a lone 4 stays 4, why 1, 2, 5 becomes 1, 2, 3, and why
// 2, 2, 3 becomes 2, 2, 2.
TEST(Catalogue, SortsByCategoryAndRenumbers) {
    const struct {
        std::vector<std::string> categories; // in file order, entries named A, B, C, ...
        std::string order;                   // names after sorting
        std::vector<int> renumbered;
    } cases[] = {
        {{"3", "1", "3", "2"}, "BDAC", {1, 2, 3, 3}},
        {{"1", "2", "5"}, "ABC", {1, 2, 3}},
        {{"2", "2", "3"}, "ABC", {2, 2, 2}},
        {{"5", "1", "1", "9", "5"}, "BCAED", {1, 1, 2, 2, 3}},
        {{"4"}, "A", {4}},
        {{"2", "1", "2", "1", "2"}, "BDACE", {1, 1, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < c.categories.size(); ++i) {
            entries.push_back(named(std::string(1, static_cast<char>('A' + i)), c.categories[i]));
        }
        SCOPED_TRACE(c.order);
        Catalogue catalogue = parsed(catalogue_of(entries));
        ASSERT_EQ(catalogue.ProfileTable.size(), c.categories.size());
        std::string order;
        std::vector<int> categories;
        for (const TFormat& p : catalogue.ProfileTable) {
            order += p.Name;
            categories.push_back(p.Category);
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(categories, c.renumbered);
        EXPECT_EQ(catalogue.LastBuiltInProfile, static_cast<int>(c.categories.size()) - 1);
    }
}

// The file holds frames per second times 1000 as a whole number, so 23976 is 23.976. The text made
// from the rate drops zeros at the end, giving 25 fps and not 25.000 fps, the form in which the
// rate lists write it.
TEST(Catalogue, FrameRatesComeInThousandths) {
    const struct {
        const char* stored;
        double frame_rate;
        const char* item;
    } cases[] = {
        {"25000", 25.0, "25 fps"},     {"23976", 23.976, "23.976 fps"},
        {"29970", 29.97, "29.97 fps"}, {"59940", 59.94, "59.94 fps"},
        {"12500", 12.5, "12.5 fps"},   {"0", 0.0, "0 fps"},
    };
    for (const auto& c : cases) {
        Entry entry;
        entry.frame_rate = c.stored;
        Catalogue catalogue = parsed(catalogue_of({entry}));
        ASSERT_EQ(catalogue.ProfileTable.size(), 1u);
        EXPECT_DOUBLE_EQ(catalogue.ProfileTable[0].FrameRate, c.frame_rate) << c.stored;
        EXPECT_EQ(frame_rate_item(catalogue.ProfileTable[0].FrameRate), c.item);
    }
}

// 5000000000 is past the largest 32-bit number, signed or unsigned, so a narrower field would lose
// it. The other two rows show that a minus or a plus sign in front is accepted. Width is held to
// 32 bits: a malformed case refuses 3000000000, which is past 2147483647.
TEST(Catalogue, BitRatesAndRatesHold64Bits) {
    Entry entry;
    entry.video_bitrate = "5000000000";
    entry.audio_bitrate = "-1";
    entry.sample_rate = "+96000";
    Catalogue catalogue = parsed(catalogue_of({entry}));
    ASSERT_EQ(catalogue.ProfileTable.size(), 1u);
    EXPECT_EQ(catalogue.ProfileTable[0].VideoBitrate, 5000000000);
    EXPECT_EQ(catalogue.ProfileTable[0].AudioBitrate, -1);
    EXPECT_EQ(catalogue.ProfileTable[0].SampleRate, 96000);
}

// The parser takes the first five quoted strings in their order and ignores element names,
// attribute names and what lies between the values. In the fourth line nothing separates them, so
// the four quotes in a row are the end of .flv, an empty kind and the start of ICON2. Further
// quoted values are ignored, and a closing bracket inside quotes belongs to the value.
TEST(Catalogue, ProductLinesNeedOnlyFiveQuotedValues) {
    const struct {
        const char* line;
        int id;
        const char* ext;
        const char* kind;
        const char* icon;
        int category;
    } cases[] = {
        {R"(<Product Id="1" OutputExt=".mp3" ProfileKind="" IconName="ICON1" Category="1">)", 1,
         ".mp3", "", "ICON1", 1},
        {R"(<Item a="2" b=".wma" c="" d="ICON1" e="1"/>)", 2, ".wma", "", "ICON1", 1},
        {R"("3" ".ogg" "" "ICON1" "1")", 3, ".ogg", "", "ICON1", 1},
        {R"("4"".flv""""ICON2""2")", 4, ".flv", "", "ICON2", 2},
        {R"(<P x="+12" y=".mpg" z="mpg2" w="ICON2" v="-4">)", 12, ".mpg", "mpg2", "ICON2", -4},
        {R"(<P a="6" b=".avi" c="" d="ICON2" e="2" extra="ignored" more="7">)", 6, ".avi", "",
         "ICON2", 2},
        {R"(<P a="7" b=".mp4" c="PS3 " d="ICON 3>" e="3">)", 7, ".mp4", "PS3 ", "ICON 3>", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Entry entry;
        entry.product = c.line;
        Catalogue catalogue = parsed(catalogue_of({entry}));
        ASSERT_EQ(catalogue.ProfileTable.size(), 1u);
        const TFormat& p = catalogue.ProfileTable[0];
        EXPECT_EQ(p.Id, c.id);
        EXPECT_EQ(p.OutputExt, c.ext);
        EXPECT_EQ(p.ProfileKind, c.kind);
        EXPECT_EQ(p.IconName, c.icon);
        EXPECT_EQ(p.Category, c.category);
        EXPECT_EQ(p.Name, "PS3 Video (H.264)");
    }
}

// The value starts behind the first closing angle bracket, or at the start of the line when there
// is none, and runs to the next opening bracket or the end of the line. So a line with two
// elements gives the text of the first. Blanks are kept.
TEST(Catalogue, TagLineValues) {
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"    <Name>iPod Video</Name>", "iPod Video"},
        {"<Name></Name>", ""},
        {"<Name/>", ""},
        {"<Name>no end tag", "no end tag"},
        {"<A>first</A><B>second</B>", "first"},
        {"<A> blanks kept </A>", " blanks kept "},
        {"no tag at all", "no tag at all"},
        {"320<", "320"},
        {"a > b < c", " b "},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tag_value(c.line), c.value) << c.line;
    }
}

TEST(Catalogue, AMalformedFileNamesItsLine) {
    // Builds a one-entry file after letting the case change the default entry, so everything else
    // in it stays valid and the error can come from that change alone.
    auto with = [](auto change) {
        Entry entry;
        change(entry);
        return catalogue_of({entry});
    };
    const Lines good = catalogue_of({Entry{}});
    Lines no_terminator = catalogue_of({Entry{}}, false);
    Lines cut_in_entry(good.begin(), good.begin() + 5); // ends after the Description line
    Lines cut_before_end(good.begin(), good.end() - 3); // the entry's last two lines are missing
    Lines rubbish_after = catalogue_of({Entry{}}, false);
    rubbish_after.push_back("the end");
    Entry bad_zoom;
    bad_zoom.zoom = "z";
    // The first entry is good, so this shows that line numbers count through the whole file and do
    // not start again with each entry.
    const Lines second_entry_bad = catalogue_of({Entry{}, bad_zoom});
    // The parser looks for the audio list, then the video list, and does not go back. The
    // AudioEnclist line is therefore passed over in the place of the Defaults row, and the
    // Defaults row is read as Width, which finds no number in it.
    const Lines swapped_lists = with([](Entry& e) {
        e.encoder_lists = {"<VideoEnclist>mpeg4</VideoEnclist>",
                           "<AudioEnclist>aac</AudioEnclist>"};
    });
    // The same rule further on: once VideoEncoder is found, the AudioEncoder line and the closing
    // Defaults line are passed over as the entry's two closing lines, so the closing Entry line is
    // read as the start of a new entry.
    const Lines swapped_encoders = with([](Entry& e) {
        e.defaults_tail = {"<VideoEncoder>mpeg4</VideoEncoder>",
                           "<AudioEncoder>aac</AudioEncoder>"};
    });

    const Lines four_values = with([](Entry& e) {
        e.product = R"(<Product Id="7" OutputExt=".mp4" ProfileKind="" IconName="ICON2">)";
    });
    const Lines open_quote = with([](Entry& e) {
        e.product =
            R"(<Product Id="7" OutputExt=".mp4" ProfileKind="" IconName="ICON2" Category="2>)";
    });
    // A number has to fill its whole value: 7a here, and a blank before the 2 and a 2.0 in the
    // next two cases, are refused instead of being read as far as they go.
    const Lines bad_id = with([](Entry& e) {
        e.product =
            R"(<Product Id="7a" OutputExt=".mp4" ProfileKind="" IconName="I" Category="2">)";
    });
    const Lines spaced_category = with([](Entry& e) {
        e.product =
            R"(<Product Id="7" OutputExt=".mp4" ProfileKind="" IconName="I" Category=" 2">)";
    });
    const Lines real_category = with([](Entry& e) {
        e.product =
            R"(<Product Id="7" OutputExt=".mp4" ProfileKind="" IconName="I" Category="2.0">)";
    });

    // The cases for Norm, Formate and Subtitles replace the whole tail by a single row, so that
    // row stands right behind Zoom, on the line where the good file has AudioEncoder. Looking
    // lines up in the good file works because the rows before the change stay where they are.
    const struct {
        const char* name;
        Lines file;
        int line;
        const char* message_part;
    } cases[] = {
        {"empty file", {}, 1, "</Product>"},
        {"only line 0", {kHeader}, 1, "</Product>"},
        {"no terminator", no_terminator, static_cast<int>(no_terminator.size()), "</Product>"},
        {"file ends inside an entry", cut_in_entry, 5, "SizeList"},
        {"file ends before the entry's last lines", cut_before_end,
         static_cast<int>(cut_before_end.size()), "</Product>"},
        {"a line that is neither entry nor terminator", rubbish_after,
         static_cast<int>(rubbish_after.size()), "five quoted values"},
        {"four quoted values", four_values, 2, "five quoted values"},
        {"an unclosed quote", open_quote, 2, "five quoted values"},
        {"Id not an integer", bad_id, 2, "Id"},
        {"Category with a blank", spaced_category, 2, "Category"},
        {"Category as a real", real_category, 2, "Category"},
        {"Width", with([](Entry& e) { e.width = "64O"; }), line_of(good, "<Width>"), "Width"},
        {"Height with blanks", with([](Entry& e) { e.height = " 480"; }), line_of(good, "<Height>"),
         "Height"},
        {"Width beyond 32 bits", with([](Entry& e) { e.width = "3000000000"; }),
         line_of(good, "<Width>"), "Width"},
        {"VideoBitrate empty", with([](Entry& e) { e.video_bitrate = ""; }),
         line_of(good, "<VideoBitrate>"), "VideoBitrate"},
        {"FrameRate as a real", with([](Entry& e) { e.frame_rate = "29.97"; }),
         line_of(good, "<FrameRate>"), "FrameRate"},
        {"SampleRate with unit", with([](Entry& e) { e.sample_rate = "44100Hz"; }),
         line_of(good, "<SampleRate>"), "SampleRate"},
        {"AudioBitrate", with([](Entry& e) { e.audio_bitrate = "128k"; }),
         line_of(good, "<AudioBitrate>"), "AudioBitrate"},
        {"Channels in words", with([](Entry& e) { e.channels = "two"; }),
         line_of(good, "<Channels>"), "Channels"},
        {"Interpolation", with([](Entry& e) { e.interpolation = "-"; }),
         line_of(good, "<Interpolation>"), "Interpolation"},
        {"ResizeStyle", with([](Entry& e) { e.resize_style = "0x1"; }),
         line_of(good, "<ResizeStyle>"), "ResizeStyle"},
        {"Norm", with([](Entry& e) { e.defaults_tail = {"<Norm>PAL</Norm>"}; }),
         line_of(good, "<AudioEncoder>"), "Norm"},
        {"Formate", with([](Entry& e) { e.defaults_tail = {"<Formate>x</Formate>"}; }),
         line_of(good, "<AudioEncoder>"), "Formate"},
        {"Subtitles neither Keep nor None",
         with([](Entry& e) { e.defaults_tail = {"<Subtitles>Always</Subtitles>"}; }),
         line_of(good, "<AudioEncoder>"), "Subtitles must be Keep or None, not 'Always'"},
        {"the second entry's error names its own line", second_entry_bad,
         line_of(second_entry_bad, "<Zoom>z"), "Zoom"},
        {"optional lists out of order are not looked for again", swapped_lists,
         line_of(swapped_lists, "<Defaults>"), "Width"},
        {"optional encoders out of order are not looked for again", swapped_encoders,
         line_of(swapped_encoders, "</Entry>"), "five quoted values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueResult result = parse_catalogue(c.file);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().line, c.line) << result.error().message;
        EXPECT_NE(result.error().message.find(c.message_part), std::string::npos)
            << result.error().message;
    }
}

// CR LF counts as one ending and a lone CR or LF as one each, so LF CR leaves an empty line in
// between. An ending closes its line and does not open another: a letter and one LF give one line,
// and an empty file gives none.
TEST(Catalogue, ReadsTextLinesWithAnyEnding) {
    const struct {
        const char* name;
        std::string content;
        Lines lines;
    } cases[] = {
        {"mixed endings", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"final ending starts no line", "a\n", {"a"}},
        {"empty last line", "a\n\n", {"a", ""}},
        {"empty file", "", {}},
        {"one empty line", "\r\n", {""}},
        {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two endings", "a\n\rb", {"a", "", "b"}},
        {"no ending", "no end", {"no end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "format.dat", c.content);
        auto lines = read_text_lines((dir / "format.dat").string());
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines);
    }
    TempDir dir;
    EXPECT_FALSE(read_text_lines((dir / "missing.dat").string()).has_value());
    // A directory is refused like a missing file, which differs from an empty file, whose result
    // is an empty list.
    EXPECT_FALSE(read_text_lines(dir.path().string()).has_value());
}

// The catalogue that ships with Movara.
TEST(Catalogue, ShippedCatalogueHoldsItsOwnDefaults) {
    const std::string path = (test::source_dir() / "data" / "format.dat").string();
    auto lines = read_text_lines(path);
    ASSERT_TRUE(lines.has_value()) << path;
    CatalogueResult result = parse_catalogue(*lines);
    ASSERT_TRUE(result.ok()) << path << ":" << result.error().line << ": "
                             << result.error().message;
    const Catalogue& catalogue = result.value();
    EXPECT_GE(catalogue.ProfileTable.size(), 60u);
    EXPECT_EQ(catalogue.LastBuiltInProfile, static_cast<int>(catalogue.ProfileTable.size()) - 1);

    // Checks that a stored default, put into the text form of its list, is one of the list's own
    // items. find_list_item() gives the item's index, so 0 is a hit and a negative number a miss.
    auto expect_item = [](const std::string& list, const std::string& item, const char* field) {
        EXPECT_GE(find_list_item(split_list(list), item), 0)
            << field << ": \"" << item << "\" is not in \"" << list << "\"";
    };
    std::set<int> categories;
    for (const TFormat& p : catalogue.ProfileTable) {
        SCOPED_TRACE(p.Name + " (" + p.OutputExt + ")");
        categories.insert(p.Category);
        EXPECT_FALSE(p.Name.empty());
        // rfind with position 0 looks at the start of the string alone, so the result is 0 just
        // when the extension begins with a dot.
        EXPECT_EQ(p.OutputExt.rfind('.', 0), 0u) << p.OutputExt;
        if (!p.is_audio_only()) {
            expect_item(p.SizeList, size_item(p.Width, p.Height), "SizeList");
            expect_item(p.FrameRateList, frame_rate_choice(p.FrameRate, p.FrameRateList),
                        "FrameRateList");
            expect_item(p.VideoBitrateList, video_bitrate_item(p.VideoBitrate), "VideoBitrateList");
        }
        expect_item(p.AudioBitrateList, audio_bitrate_item(p.AudioBitrate), "AudioBitrateList");
        expect_item(p.SampleRateList, sample_rate_item(p.SampleRate), "SampleRateList");
        expect_item(p.ChannelList, channels_item(p.Channels), "ChannelList");
        // An empty encoder list is shown as "Default".
        if (!p.AudioEncoder.empty()) {
            expect_item(p.AudioEncoderList.empty() ? "Default" : p.AudioEncoderList, p.AudioEncoder,
                        "AudioEncoderList");
        }
        if (!p.VideoEncoder.empty()) {
            expect_item(p.VideoEncoderList.empty() ? "Default" : p.VideoEncoderList, p.VideoEncoder,
                        "VideoEncoderList");
        }
    }
    // Categories follow each other from 1 and fit the four menu categories.
    ASSERT_FALSE(categories.empty());
    EXPECT_EQ(*categories.begin(), 1);
    EXPECT_LE(*categories.rbegin(), 4);
    // The set holds distinct numbers from 1 to its largest, so its size equals the largest just
    // when there is no gap: 1, 2, 4 would give size 3 against 4.
    EXPECT_EQ(static_cast<int>(categories.size()), *categories.rbegin());
}

// A fresh install's first conversion makes a general MP4 H.264 video: the shipped
// Setup.ini names that profile by the index it gets after sorting.
TEST(Catalogue, ShippedSetupDefaultsToAGeneralMp4Video) {
    const auto lines = read_text_lines((test::source_dir() / "data" / "format.dat").string());
    ASSERT_TRUE(lines.has_value());
    CatalogueResult result = parse_catalogue(*lines);
    ASSERT_TRUE(result.ok());
    const TProfileTable& table = result.value().ProfileTable;

    const AppPaths shipped{.program_dir = (test::source_dir() / "data").string() + "/",
                           .settings_dir = "",
                           .output_dir = "",
                           .snapshot_dir = "",
                           .state_dir = ""};
    // Checked first so that a missing Setup.ini is told apart from a file without the key, which
    // comes back as -1 below.
    ASSERT_TRUE(fs::is_regular_file(shipped.shipped_setup_ini()));
    const int64_t index = IniFile(shipped.shipped_setup_ini()).read_int("ProFiles", "Default", -1);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, static_cast<int64_t>(table.size()));
    // The index points into the sorted table, not the file order. Adding, removing or moving a
    // profile in format.dat can shift it, and then the number in Setup.ini has to change as well.
    const TFormat& p = table[static_cast<std::size_t>(index)];
    EXPECT_EQ(p.Name, "MP4 H.264 Video");
    EXPECT_EQ(p.OutputExt, ".mp4");
    EXPECT_FALSE(p.is_audio_only());
    EXPECT_EQ(p.VideoEncoder, "x264");
    EXPECT_EQ(p.Name.find("PSP"), std::string::npos);
    EXPECT_EQ(p.Name.find("PS3"), std::string::npos);
}

// Sony's names select the psp muxer, which only writes MP4 data.
TEST(Catalogue, ShippedCatalogueGivesSonyNamesOnlyToMp4) {
    const std::string path = (test::source_dir() / "data" / "format.dat").string();
    auto lines = read_text_lines(path);
    ASSERT_TRUE(lines.has_value()) << path;
    CatalogueResult result = parse_catalogue(*lines);
    ASSERT_TRUE(result.ok()) << path;
    int sony = 0;
    for (const TFormat& p : result.value().ProfileTable) {
        if (p.Name.find("PSP") != std::string::npos || p.Name.find("PS3") != std::string::npos) {
            ++sony;
            EXPECT_EQ(p.OutputExt, ".mp4") << p.Name;
        }
    }
    EXPECT_GT(sony, 0); // the rule is only shown when the catalogue has such profiles
}

} // namespace
} // namespace movara
