/*
 * Checks work on comma-separated choice lists with tables of input and expected result: cutting a
 * text into items, finding an item in a list, and building item texts from numbers. The built
 * texts, such as "128 kbps", have the same form as the items that the other two tests split and
 * look up. The functions are called directly, and no state passes from one test to the next.
 */
#include "profiles/list_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movara {
namespace {

using Items = std::vector<std::string>;

TEST(ListSyntax, SplitsItems) {
    const struct {
        const char* name;
        // Blanks are dropped before an item but kept inside and after a plain one. The end of the
        // text is a special case: "a,b," has a third, empty item, while the blank at the end of
        // "a,b, " leaves only two.
        std::string text;
        // A closing quote ends its item even without a comma, so "a"x,b splits into a, x and b.
        // Quotes matter only at the start of an item; in the middle of a plain one they are
        // ordinary characters.
        Items items;
    } cases[] = {
        {"empty", "", {}},
        {"only blanks", " \t\r\n", {}},
        {"plain items", "320*240,640*480,720*480", {"320*240", "640*480", "720*480"}},
        {"one item", "128 kbps", {"128 kbps"}},
        {"blanks and controls before the first item", " \t\x01\x1f\n29.97 fps", {"29.97 fps"}},
        {"blanks after a comma are skipped", "a,   b,\t\tc", {"a", "b", "c"}},
        {"blanks inside and before the comma belong to the item",
         "2 Channels Stereo ,6 Channels",
         {"2 Channels Stereo ", "6 Channels"}},
        {"trailing blanks of the last item belong to it", "a,b  ", {"a", "b  "}},
        {"a comma at the end adds one empty item", "a,b,", {"a", "b", ""}},
        {"a comma followed by blanks at the end adds nothing", "a,b, ", {"a", "b"}},
        {"a lone comma", ",", {"", ""}},
        {"two commas", "a,,b", {"a", "", "b"}},
        {"a comma at the start", ",a", {"", "a"}},
        {"quoted item holding a comma", "\"720*480, NTSC\",640*480", {"720*480, NTSC", "640*480"}},
        {"doubled quotes stand for one", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"only doubled quotes", "\"\"\"\"", {"\""}},
        {"empty quoted item", "\"\",a", {"", "a"}},
        {"empty quoted item at the end", "a,\"\"", {"a", ""}},
        {"blanks after a quoted item are skipped", "\"a\"   , b", {"a", "b"}},
        {"text after a quoted item starts the next item", "\"a\"x,b", {"a", "x", "b"}},
        {"quoted item with blanks kept", "\" a b \",c", {" a b ", "c"}},
        {"unterminated quote runs to the end", "\"abc,def", {"abc,def"}},
        {"quote inside a plain item is plain", "a\"b,c", {"a\"b", "c"}},
        {"bytes above 127 are not blanks", "\xC3\xA9,\xC3\xBC", {"\xC3\xA9", "\xC3\xBC"}},
        {"comma after quoted item at the end", "\"a\",", {"a", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_list(c.text), c.items) << c.name;
    }
}

TEST(ListSyntax, FindsWholeItemsWithoutRegardToCase) {
    const Items items = {"96 kbps", "128 KBPS", "Default", "libx264"};
    const struct {
        const char* item;
        // Zero-based position, or -1 for no match. Part of an item does not match, and neither
        // does an item with an extra blank at the end, which matters because split_list keeps such
        // blanks.
        int index;
    } cases[] = {
        {"96 kbps", 0}, {"128 kbps", 1}, {"default", 2}, {"LIBX264", 3},
        {"128", -1},    {"kbps", -1},    {"", -1},       {"96 kbps ", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_list_item(items, c.item), c.index) << c.item;
    }
    EXPECT_EQ(find_list_item({}, "x"), -1);
    EXPECT_EQ(find_list_item({"a", "A"}, "a"), 0) << "the first match wins";
}

TEST(ListSyntax, GeneratesItemTexts) {
    const struct {
        // For a rate of 0, frame_rate_choice looks for "Same as source" in the list without regard
        // to case, but answers in its own spelling rather than the list's. Channel counts without
        // a text of their own, here 4 and 0, come out as bare numbers, and an empty encoder name
        // becomes "Default".
        std::string generated;
        const char* expected;
    } cases[] = {
        {size_item(320, 240), "320*240"},
        {size_item(1920, 1080), "1920*1080"},
        {video_bitrate_item(768000), "768 kbps"},
        {video_bitrate_item(96999), "96 kbps"}, // div: truncated
        {video_bitrate_item(999), "0 kbps"},
        {video_bitrate_item(-1500), "-1 kbps"}, // toward zero
        {audio_bitrate_item(128000), "128 kbps"},
        {audio_bitrate_item(7950), "7.95 kbps"}, // real division
        {audio_bitrate_item(32000), "32 kbps"},
        {frame_rate_item(29.97), "29.97 fps"},
        {frame_rate_item(29970 / 1000.0), "29.97 fps"},
        {frame_rate_item(23976 / 1000.0), "23.976 fps"},
        {frame_rate_item(25000 / 1000.0), "25 fps"},
        {frame_rate_item(12.5), "12.5 fps"},
        {frame_rate_choice(0, "Same as source,25 fps"), "Same as source"},
        {frame_rate_choice(0, "same AS source"), "Same as source"},
        // A list without it shows the plain number, as for every other rate.
        {frame_rate_choice(0, "25 fps,30 fps"), "0 fps"},
        {frame_rate_choice(25, "Same as source,25 fps"), "25 fps"},
        {sample_rate_item(44100), "44100 Hz"},
        {sample_rate_item(8000), "8000 Hz"},
        {channels_item(1), "1 Channel Mono"},
        {channels_item(2), "2 Channels Stereo"},
        {channels_item(6), "6 Channels"},
        {channels_item(4), "4"},
        {channels_item(0), "0"},
        {encoder_item("libmp3lame"), "libmp3lame"},
        {encoder_item(""), "Default"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.generated, c.expected);
    }
}

} // namespace
} // namespace movara
