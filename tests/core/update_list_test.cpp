#include "update/update_check.h"
#include "update/update_list.h"

#include "support/recording_desktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace movara {
namespace {

// One unexpected character makes the whole text count as 0, with no partial reading: "2.1.1" is 0,
// not 2.1. A trailing carriage return does the same, which is why the CrLfLineEnds list further
// down offers nothing to version 2.0.
TEST(UpdateVersion, ReadsPlainDecimalsAndCountsAnythingElseAsZero) {
    const struct {
        const char* text;
        double version;
    } rows[] = {
        {"2.1", 2.1}, {"2.0", 2.0}, {"10", 10.0}, {"3.25", 3.25}, {".5", 0.5},
        {"2.1\r", 0}, {" 2.1", 0},  {"2,1", 0},   {"", 0},        {"v2", 0},
        {"2.1.1", 0}, {"-1", 0},    {".", 0},     {"1e3", 0},     {"2.1 ", 0},
    };
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(read_version(row.text), row.version) << '"' << row.text << '"';
    }
}

// The argument is the stored choice, not a number of days. An unknown choice such as 7 falls back
// to a week, and slashes at the end of the server address are dropped before the path is added.
TEST(UpdateVersion, IntervalDaysAndListAddress) {
    EXPECT_EQ(update_interval_days(0), 1);
    EXPECT_EQ(update_interval_days(1), 7);
    EXPECT_EQ(update_interval_days(2), 30);
    EXPECT_EQ(update_interval_days(7), 7);
    EXPECT_EQ(update_list_url("https://movara.example.org"),
              "https://movara.example.org/update/movara/up.txt");
    EXPECT_EQ(update_list_url("http://127.0.0.1:8080//"),
              "http://127.0.0.1:8080/update/movara/up.txt");
}

// What a user of version 2.0 is offered by each list.
struct ListCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string text;
    OfferKind kind;
    // The notice keeps a line feed after each line; a <link> tag and the address behind it are cut
    // out.
    std::string notice;
    // The rest of the line after <link>, kept as it stands even if it is not a web address.
    std::string link;
    std::vector<UpdateEntry> entries;
};

class UpdateListTable : public testing::TestWithParam<ListCase> {};

TEST_P(UpdateListTable, OffersWhatTheListSays) {
    const ListCase& c = GetParam();
    // The installed version is 2.0 in each case, and only a strictly greater list version counts
    // as newer, so "2.0" offers nothing.
    const UpdateOffer offer = parse_update_list(c.text, 2.0);
    EXPECT_EQ(offer.kind, c.kind);
    EXPECT_EQ(offer.notice, c.notice);
    EXPECT_EQ(offer.link, c.link);
    EXPECT_EQ(offer.entries, c.entries);
}

// Two pairs of URL and folder line. The first folder line names no folder; the second keeps its
// closing backslash in the parsed entry, because the parser does not interpret it.
const std::string kFiles = "http://h/a/movara\nFolder: \nhttp://h/b/Help.html\nFolder: data\\\n";

// The order of decisions shows in these rows: the version is compared first, then a missing
// <download> means nothing is offered, then a link takes precedence and leaves the entries empty,
// and only then do the files count. A <link> with nothing behind it still makes a Link offer, and
// <download> without files still makes a Download offer. A missing <end> is accepted as long as
// the pairs are complete.
INSTANTIATE_TEST_SUITE_P(
    Lists, UpdateListTable,
    testing::Values(
        ListCase{"EqualVersion",
                 "2.0\nNews\n<download>\n" + kFiles + "<end>\n",
                 OfferKind::NoNewerVersion,
                 "",
                 "",
                 {}},
        ListCase{"OlderVersion",
                 "1.9\nNews\n<download>\n<end>\n",
                 OfferKind::NoNewerVersion,
                 "",
                 "",
                 {}},
        ListCase{"CrLfLineEnds",
                 "2.1\r\nNews\r\n<download>\r\n<end>\r\n",
                 OfferKind::NoNewerVersion,
                 "",
                 "",
                 {}},
        ListCase{"UnreadableVersion",
                 "two point one\nNews\n<download>\n<end>\n",
                 OfferKind::NoNewerVersion,
                 "",
                 "",
                 {}},
        ListCase{
            "NoDownloadTag", "2.1\nNews without files\n", OfferKind::NothingOffered, "", "", {}},
        ListCase{"OnlyTheVersion", "2.1", OfferKind::NothingOffered, "", "", {}},
        ListCase{"Files",
                 "2.1\nVersion 2.1 is out.\nGet it now?\n<download>\n" + kFiles + "<end>\n",
                 OfferKind::Download,
                 "Version 2.1 is out.\nGet it now?\n",
                 "",
                 {{"http://h/a/movara", "Folder: "}, {"http://h/b/Help.html", "Folder: data\\"}}},
        ListCase{"FilesWithoutEndTag",
                 "2.1\nNews\n<download>\nhttp://h/x\nFolder:\n",
                 OfferKind::Download,
                 "News\n",
                 "",
                 {{"http://h/x", "Folder:"}}},
        ListCase{"LinesAfterEndAreNotRead",
                 "2.1\nNews\n<download>\nhttp://h/x\n12345678\n<end>\nhttp://h/y\n",
                 OfferKind::Download,
                 "News\n",
                 "",
                 {{"http://h/x", "12345678"}}},
        ListCase{
            "NoFiles", "2.1\nNews\n<download>\n<end>\n", OfferKind::Download, "News\n", "", {}},
        ListCase{"LinkWinsOverFiles",
                 "2.1\nSee the site <link>https://movara.example.org/new\n<download>\n" + kFiles +
                     "<end>\n",
                 OfferKind::Link,
                 "See the site \n",
                 "https://movara.example.org/new",
                 {}},
        ListCase{"JavascriptLinkIsKeptButNotAWebAddress",
                 "2.1\nNews<link>javascript:alert(1)\n<download>\n<end>\n",
                 OfferKind::Link,
                 "News\n",
                 "javascript:alert(1)",
                 {}},
        ListCase{"LinkAtTheNoticesEnd",
                 "2.1\nNews<link>\n<download>\n",
                 OfferKind::Link,
                 "News\n",
                 "",
                 {}}),
    [](const testing::TestParamInfo<ListCase>& row) { return std::string(row.param.name); });

// A URL as the last line leaves its pair incomplete, with or without a final line feed. The parser
// throws instead of dropping the entry, and finish_check shows the user a warning for such a list.
TEST(UpdateList, AFileWithoutItsFolderLineIsAnError) {
    EXPECT_THROW(parse_update_list("2.1\nNews\n<download>\nhttp://h/x\n", 2.0), UpdateListError);
    EXPECT_THROW(parse_update_list("2.1\nNews\n<download>\nhttp://h/x", 2.0), UpdateListError);
}

TEST(UpdateList, OnlyHttpAndHttpsAreWebAddresses) {
    for (const char* yes : {"http://a", "https://a/b", "HTTPS://A"}) {
        EXPECT_TRUE(is_web_address(yes)) << yes;
    }
    for (const char* no :
         {"javascript:alert(1)", "file:///etc/passwd", "ftp://a", "", "http:/a", " https://a"}) {
        EXPECT_FALSE(is_web_address(no)) << no;
    }
}

// The user's side of the check: answers questions with `answer` and notes every box.
struct RecordingPrompts final : UpdatePrompts {
    void message(MessageKind kind, const std::string& text) override {
        shown.push_back({kind, text, false});
    }
    // The question is noted before the prepared answer is returned, so a declined question still
    // appears in the record.
    bool confirm(MessageKind kind, const std::string& text) override {
        shown.push_back({kind, text, true});
        return answer;
    }
    struct Box {
        MessageKind kind;
        std::string text;
        // True for a box from confirm, false for one from message, so a test notices if a question
        // becomes a mere notice.
        bool question;
        // Lets a whole list of boxes be compared at once, including their order.
        bool operator==(const Box&) const = default;
    };
    bool answer = true;
    std::vector<Box> shown;
};

// Each row gives a list, the situation and the user's answer, then the boxes, opened addresses and
// download that must follow.
TEST(CheckNow, TellsTheUserWhatTheListMeans) {
    using Box = RecordingPrompts::Box;
    const auto I = MessageKind::Information;
    const std::string files = "2.1\nNew!\n<download>\nhttp://h/movara\nFolder: \n<end>\n";
    const struct {
        const char* name;
        // No value stands for a list that could not be fetched, which differs from a list with
        // unusable text.
        std::optional<std::string> list;
        // Decides whether a missing list or an up-to-date program is reported or passed over in
        // silence. A broken list is reported even when this is false.
        bool preferences_showing;
        bool answer;
        std::vector<Box> boxes;
        // Stays empty for file: and javascript: links although the user said yes, since only http
        // and https addresses reach the desktop.
        std::vector<std::string> opened;
        bool download;
    } rows[] = {
        {"no list, quiet", std::nullopt, false, true, {}, {}, false},
        {"no list, asked",
         std::nullopt,
         true,
         true,
         {{MessageKind::Error, kNoConnectionMessage, false}},
         {},
         false},
        {"up to date, quiet", "2.0\n", false, true, {}, {}, false},
        {"up to date, asked", "2.0\n", true, true, {{I, kNoUpdatesMessage, false}}, {}, false},
        {"broken list",
         "2.1\nN\n<download>\nhttp://h/x\n",
         false,
         true,
         {{MessageKind::Warning, kServerUnavailableMessage, false}},
         {},
         false},
        {"newer, nothing offered", "2.1\nN\n", true, true, {}, {}, false},
        {"link opened",
         "2.1\nSee <link>https://movara.example.org/x\n<download>\n",
         false,
         true,
         {{I, "See \n", true}},
         {"https://movara.example.org/x"},
         false},
        {"link declined",
         "2.1\nSee <link>https://movara.example.org/x\n<download>\n",
         false,
         false,
         {{I, "See \n", true}},
         {},
         false},
        {"file link ignored",
         "2.1\nSee <link>file:///etc/passwd\n<download>\n",
         false,
         true,
         {{I, "See \n", true}},
         {},
         false},
        {"javascript link ignored",
         "2.1\nSee <link>javascript:alert(1)\n<download>\n",
         false,
         true,
         {{I, "See \n", true}},
         {},
         false},
        {"files accepted", files, false, true, {{I, "New!\n", true}}, {}, true},
        {"files declined", files, true, false, {{I, "New!\n", true}}, {}, false},
    };
    for (const auto& row : rows) {
        // New recorders for each row keep boxes and addresses of an earlier row out of the
        // comparison.
        RecordingPrompts prompts;
        prompts.answer = row.answer;
        test::RecordingDesktop desktop;
        const CheckResult result =
            finish_check(row.list, 2.0, row.preferences_showing, prompts, desktop);
        EXPECT_EQ(prompts.shown, row.boxes) << row.name;
        EXPECT_EQ(desktop.urls, row.opened) << row.name;
        EXPECT_EQ(result.download, row.download) << row.name;
        // The two result lists run in parallel: the folder line at an index belongs to the URL at
        // the same index.
        if (row.download) {
            EXPECT_EQ(result.DownloadUrls, std::vector<std::string>{"http://h/movara"});
            EXPECT_EQ(result.DownloadFolders, std::vector<std::string>{"Folder: "});
        }
    }
}

} // namespace
} // namespace movara
