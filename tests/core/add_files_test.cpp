/*
 * Checks how files, folders and drops become jobs in the list, from the text helpers up to whole
 * batches read with real probers. The first tests are tables over plain functions. The next group
 * runs batches on the test's own thread, so the results can be read as soon as the call returns.
 * The last group gives the adder a way to post calls and make probers, so files are probed on
 * other threads and nothing reaches the list until the test runs the posted calls. The adder and
 * the selection rules work on one shared job list, while a recording view and preview note what
 * they are told. Where a file is made to hang, the test has to release it before it destroys the
 * adder, which joins the threads.
 */
#include "jobs/add_files.h"

#include "job_list_fixture.h"
#include "jobs/selection_rules.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::kAudioProfile;
using test::kVideoProfile;

// Each row feeds a piece of report text and names the three texts read from it. Lines end in \r\n,
// and a label counts only at the start of its line, so a value that is missing or N/A gives the
// placeholder and not text from a neighbouring line.
TEST(AddFiles, ReadsTheReportTexts) {
    const struct {
        const char* what;
        const char* report;
        // The same time as total_time without its fraction: 00:01:30.250 gives 00:01:30. Hours may
        // take more than two digits, and an unknown time keeps the shape with dashes.
        const char* duration;
        const char* total_time;
        // Upper-cased and cut after 40 characters: the row with 45 digits keeps the first 40 and
        // loses the unit as well. Without a size line the text is empty, with no dashes as the
        // times have.
        const char* size;
    } rows[] = {
        {"ordinary", "File Size: 459.00 KB\r\nFormat Name: mov\r\nDuration: 00:01:30.250\r\n",
         "00:01:30", "00:01:30.250", "459.00 KB"},
        {"bytes are upper-cased", "File Size: 1024 Byte\r\nDuration: 00:00:00.040\r\n", "00:00:00",
         "00:00:00.040", "1024 BYTE"},
        {"unknown duration does not reach into the next line",
         "File Size: 36.15 KB\r\nDuration: N/A\r\nBit Rate: N/A\r\n", "--:--:--", "--:--:--.---",
         "36.15 KB"},
        {"no duration line at all", "File Size: 2.00 GB\r\n", "--:--:--", "--:--:--.---",
         "2.00 GB"},
        {"past 99 hours", "Duration: 123:04:05.006\r\n", "123:04:05", "123:04:05.006", ""},
        {"a label inside another line is not taken",
         "Format Long Name: Duration: 11:11:11.111\r\nDuration: 00:00:02.000\r\nFile Name: "
         "/v/File Size: 9 GB\r\nFile Size: 1.00 KB\r\n",
         "00:00:02", "00:00:02.000", "1.00 KB"},
        {"the size stops at 40 characters",
         "File Size: 123456789012345678901234567890123456789012345 b\r\n", "--:--:--",
         "--:--:--.---", "1234567890123456789012345678901234567890"},
        {"nothing open", "", "--:--:--", "--:--:--.---", ""},
    };
    for (const auto& row : rows) {
        // The expectations below print only the two values, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(row.what);
        const ReportTexts texts = read_report(row.report);
        EXPECT_EQ(texts.DurationText, row.duration);
        EXPECT_EQ(texts.total_time, row.total_time);
        EXPECT_EQ(texts.SizeText, row.size);
    }
}

// The part of the name from its last dot is looked up as a piece of the list text, in any case. So
// "a.mp" qualifies because ".mp" begins ".mpg", while "a.mkvx" is longer than anything listed.
// "movie.backup.AVI" counts as ".AVI" and "archive.tar.gz" as ".gz". A name that begins with a dot
// is refused even when its extension is listed.
TEST(AddFiles, FolderEntriesQualifyByTheExtensionList) {
    const struct {
        const char* name;
        bool qualifies;
    } rows[] = {
        {"clip.MP4", true},
        {"song.mp3", true},
        {"notes.txt", false},
        {"x.m", true}, // ".m" occurs in ".mpg"
        {"noextension", false},
        {".hidden.avi", false},
        {"movie.backup.AVI", true},
        {"archive.tar.gz", false},
        {"show.dvr-ms", true},
        {"a.ra", true},
        {"a.r", true}, // ".r" occurs in ".rm"
        {"a.mp", true},
        {"a.mkvx", false},
        {"", false},
        {"phone.MTS", true},
        {"clip.web", true},   // ".web" occurs in ".webm"
        {"clip.webp", false}, // a picture, not listed
        {"song.opusx", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(folder_entry_qualifies(row.name), row.qualifies) << row.name;
    }
}

// Every extension of the folder list of old, and today's that follow it: each one
// qualifies, in any case.
TEST(AddFiles, EveryListedExtensionQualifies) {
    // The list text checked at the end has *.mp2 twice, under video and again under audio; here it
    // stands once, since this loop asks only whether each extension is found.
    const char* const old_list[] = {
        "avi", "avm",    "avs", "mpg",  "mpeg", "m1v", "mp2", "dat", "wmv",  "wm",  "asf",
        "vob", "dvr-ms", "rm",  "rmvb", "flv",  "mov", "mp4", "3gp", "mkv",  "ogm", "ts",
        "tp",  "ifo",    "nsv", "mp3",  "aac",  "wav", "wma", "cda", "flac", "m4a", "mid",
        "mka", "mpa",    "mpc", "ape",  "ofr",  "ogg", "ra",  "wv",  "tta",  "ac3", "dts"};
    const char* const today[] = {"webm", "ogv", "m4v", "mts", "m2ts", "opus", "oga", "weba"};
    for (const auto& extensions :
         {std::vector<std::string>(std::begin(old_list), std::end(old_list)),
          std::vector<std::string>(std::begin(today), std::end(today))}) {
        for (const std::string& ext : extensions) {
            std::string upper = ext;
            // toupper is defined only for values an unsigned char can hold and EOF, so the lambda
            // takes its argument as unsigned char; a plain char may be negative.
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            EXPECT_TRUE(folder_entry_qualifies("clip." + ext)) << ext;
            EXPECT_TRUE(folder_entry_qualifies("CLIP." + upper)) << upper;
        }
    }
    // The list of old stands first and unchanged; today's formats follow it.
    const std::string list = kFolderExtensionList;
    // rfind with position 0 can match only at the very start, so it returns 0 for a prefix and
    // npos otherwise. The tests below use the same form wherever they check how a message begins
    // and leave its end open.
    EXPECT_EQ(list.rfind("*.avi*.avm*.avs|*.mpg*.mpeg*.m1v*.mp2*.dat|*.wmv*.wm*.asf|*.vob|"
                         "*.dvr-ms|*.rm*.rmvb|*.flv|*.mov|*.mp4*.3gp*.mkv*.ogm*.ts*.tp*.ifo*.nsv*."
                         "mp3*.aac*.wav*.wma*.cda*.flac*.m4a*.mid*.mka*.mp2*.mpa*.mpc*.ape*.ofr*."
                         "ogg*.ra*.wv*.tta*.ac3*.dts|",
                         0),
              0u);
}

// The order of the entries is part of what is checked: 0 shows all supported files, 1 to 12 are
// the old filters, 13 has today's formats and 14 shows every file. The size is asserted first
// because the fixed indexes below would otherwise run past the end.
TEST(AddFiles, TheOpenDialogFilters) {
    const auto& all = open_dialog_filters();
    ASSERT_EQ(all.size(), 15u);
    // The twelve filters of old keep their texts and order, after the first one.
    const OpenDialogFilter* filters = &all[1];
    // Indexes into filters are one lower than into all, so filters[0] is all[1] and filters[12] is
    // all[13].
    EXPECT_EQ(filters[0].description, "AVI *.avi;*.avm;*.avs");
    EXPECT_EQ(filters[0].patterns, "*.avi;*.avm;*.avs");
    EXPECT_EQ(filters[1].patterns, "*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT");
    EXPECT_EQ(filters[4].description, "MicroSoft TV *.dvr-ms");
    // 24 characters are the 17 of the title with its two spaces and the 7 of "*.MP3;*". The next
    // line then ties the rest of the description to the patterns, so the long list need not be
    // written out here.
    EXPECT_EQ(filters[9].description.substr(0, 24), "All Audio Media  *.MP3;*");
    EXPECT_EQ(filters[9].description, "All Audio Media  " + filters[9].patterns);
    EXPECT_EQ(filters[10].description, "All Video Media  " + filters[10].patterns);
    EXPECT_EQ(filters[10].patterns.substr(0, 11), "*.AVI;*.AVM");
    EXPECT_EQ(filters[11].description, "All Media");
    EXPECT_EQ(filters[11].patterns, filters[10].patterns + ";" + filters[9].patterns);
    // The line for the dialog is the description followed by the patterns in brackets, with spaces
    // in place of the semicolons. The description itself keeps its semicolons, so the patterns
    // appear in both forms.
    EXPECT_EQ(filter_line(filters[3]), "DVD *.vob (*.vob)");
    EXPECT_EQ(filter_line(filters[0]), "AVI *.avi;*.avm;*.avs (*.avi *.avm *.avs)");
    // One entry more, after the twelve, for today's formats.
    EXPECT_EQ(filters[12].patterns, "*.webm;*.ogv;*.m4v;*.mts;*.m2ts;*.opus;*.oga;*.weba");
    EXPECT_EQ(filters[12].description, "Today's Media  " + filters[12].patterns);
    EXPECT_EQ(filter_line(filters[12]),
              "Today's Media  *.webm;*.ogv;*.m4v;*.mts;*.m2ts;*.opus;*.oga;*.weba (*.webm *.ogv "
              "*.m4v *.mts *.m2ts *.opus *.oga *.weba)");
    EXPECT_EQ(filter_line(all[14]), "All files (*)");

    // The one selected at first hides no file the others show: every pattern of
    // theirs, once, in lower case (".MP2" of two filters and ".DAT" of two cases).
    EXPECT_EQ(kInitialOpenFilter, 0);
    EXPECT_EQ(all[0].description, "All Supported Files");
    std::vector<std::string> first;
    // Splits at the semicolons. At the last pattern find gives npos, which is replaced by the
    // length, so the step to next + 1 goes past the end and stops the loop. For "*.a;*.b", of
    // length 7, next is 3 and then 7, and at goes 0, 4, 8.
    for (std::size_t at = 0, next; at < all[0].patterns.size(); at = next + 1) {
        next = all[0].patterns.find(';', at);
        next = next == std::string::npos ? all[0].patterns.size() : next;
        first.push_back(all[0].patterns.substr(at, next - at));
    }
    // Stops before entry 14, whose only pattern is "*". That one must stay out of the first
    // filter, as the last check says, or the first filter would show every file.
    for (std::size_t f = 1; f < 14; ++f) {
        for (std::size_t at = 0, next; at < all[f].patterns.size(); at = next + 1) {
            next = all[f].patterns.find(';', at);
            next = next == std::string::npos ? all[f].patterns.size() : next;
            std::string pattern = all[f].patterns.substr(at, next - at);
            for (char& c : pattern) {
                // The media filters write their patterns in capitals and the first filter in lower
                // case, so each is lowered before it is compared.
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            // A count of exactly 1 catches both faults at once: 0 means the first filter hides a
            // file that another shows, and 2 means a pattern was carried over twice.
            EXPECT_EQ(std::count(first.begin(), first.end(), pattern), 1) << pattern;
        }
    }
    for (const char* today : {"*.webm", "*.m4v", "*.opus", "*.mkv", "*.mp3", "*.dat"}) {
        EXPECT_NE(std::find(first.begin(), first.end(), today), first.end()) << today;
    }
    EXPECT_EQ(std::find(first.begin(), first.end(), "*"), first.end());
}

// Neighbouring files share a batch, while each folder gets its own and ends the file batch before
// it. So a, holiday, b, c gives three batches, and the files after the folder are not joined to
// the one before it. A path that does not exist goes with the files, where reading it can fail and
// be reported.
TEST(AddFiles, ADropMakesFileAndFolderBatchesInItsOrder) {
    test::TempDir dir;
    fs::create_directory(dir / "holiday");
    fs::create_directory(dir / "phone");
    test::write_file(dir / "a.mp4", "");
    test::write_file(dir / "b.webm", "");
    test::write_file(dir / "c.mts", "");
    const std::string a = (dir / "a.mp4").string();
    const std::string b = (dir / "b.webm").string();
    const std::string c = (dir / "c.mts").string();
    const std::string holiday = (dir / "holiday").string();
    const std::string phone = (dir / "phone").string();
    const std::string missing = (dir / "gone.avi").string();
    const struct {
        const char* what;
        std::vector<std::string> dropped;
        std::vector<AddBatch> batches;
    } rows[] = {
        {"files only: one batch", {a, b, c}, {{false, {a, b, c}}}},
        {"a folder only", {holiday}, {{true, {holiday}}}},
        {"two files and a folder", {a, b, holiday}, {{false, {a, b}}, {true, {holiday}}}},
        {"a folder between files",
         {a, holiday, b, c},
         {{false, {a}}, {true, {holiday}}, {false, {b, c}}}},
        {"two folders: one batch each", {holiday, phone}, {{true, {holiday}}, {true, {phone}}}},
        {"a missing path is a file", {missing, a}, {{false, {missing, a}}}},
        {"nothing", {}, {}},
    };
    for (const auto& row : rows) {
        const std::vector<AddBatch> batches = drop_batches(row.dropped);
        // Asserted, not just expected, because the loop uses the index of one list in the other.
        ASSERT_EQ(batches.size(), row.batches.size()) << row.what;
        for (std::size_t i = 0; i < batches.size(); ++i) {
            EXPECT_EQ(batches[i].folder, row.batches[i].folder) << row.what << " " << i;
            EXPECT_EQ(batches[i].paths, row.batches[i].paths) << row.what << " " << i;
        }
    }
}

// The size text the report gives for a file of this many bytes, upper-cased.
std::string expected_size_text(std::uintmax_t bytes) {
    char text[64];
    const double b = static_cast<double>(bytes);
    // Both limits belong to the smaller unit: 1024 bytes give "1024 BYTE" and 1025 give "1.00 KB",
    // while 1048576 bytes still give "1024.00 KB".
    if (bytes <= 1024) {
        std::snprintf(text, sizeof text, "%d BYTE", static_cast<int>(bytes));
    } else if (bytes <= 1048576) {
        std::snprintf(text, sizeof text, "%.2f KB", b / 1024);
    } else {
        std::snprintf(text, sizeof text, "%.2f MB", b / 1048576);
    }
    return text;
}

// An 8-bit mono PCM WAV file of exactly `bytes` bytes.
void write_wav(const fs::path& path, std::size_t bytes) {
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the head
    // of the data chunk. A file of 1024 bytes so has 980 bytes of sound. The size asked for must
    // be at least 44, as the subtraction is unsigned and would wrap.
    const std::size_t data = bytes - 44;
    // WAV numbers are stored with the lowest byte first, whatever the order of the machine. The
    // braces build a string of exactly four characters, zeros included.
    auto le32 = [](std::size_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff),
                           static_cast<char>((v >> 24) & 0xff)};
    };
    // The RIFF size does not count its own first 8 bytes, and 16 is the length of the plain PCM
    // format data that follows.
    std::string wav = "RIFF" + le32(bytes - 8) + "WAVEfmt " + le32(16);
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first one and the header would come out short.
    wav += std::string("\x01\x00\x01\x00", 4); // PCM, mono
    wav += le32(8000) + le32(8000);            // samples and bytes per second
    wav += std::string("\x01\x00\x08\x00", 4); // block align 1, 8 bits
    // Samples of 8 bits are unsigned in WAV, so 0x80 is the middle value, which is silence.
    wav += "data" + le32(data) + std::string(data, '\x80');
    test::write_file(path, wav);
}

// A prober of the media layer that holds `stall` open until released, as a file on a
// hung network mount would.
class StallingProber : public media::Prober {
public:
    // Both functions run on the thread that calls open, stalled first and wait after it. That lets
    // a test learn that the file is being held before it goes on. They are called only for the
    // path given as stall, so whoever passes empty functions must not have that path opened.
    StallingProber(std::unique_ptr<media::Prober> real, std::string stall,
                   std::function<void()> stalled, std::function<void()> wait)
        : real_(std::move(real)), stall_(std::move(stall)), stalled_(std::move(stalled)),
          wait_(std::move(wait)) {}
    bool open(const std::string& path) override {
        if (path == stall_) {
            stalled_();
            wait_();
        }
        // After the wait the file is opened for real, so a released stall gives an ordinary result
        // that merely comes late. The cancel tests need just that, to show that a good result
        // arriving too late is dropped.
        return real_->open(path);
    }
    // From here on every call goes straight to the real prober, so a wrapped one reports exactly
    // what the real one found. A new pure virtual function in media::Prober needs its forward here
    // too, or neither this class nor the one derived from it can be created.
    const std::string& last_error() const override { return real_->last_error(); }
    void close() override { real_->close(); }
    std::string report() const override { return real_->report(); }
    std::string format_name() const override { return real_->format_name(); }
    std::string format_long_name() const override { return real_->format_long_name(); }
    int64_t bitrate_bps() const override { return real_->bitrate_bps(); }
    int64_t file_size_bytes() const override { return real_->file_size_bytes(); }
    int64_t duration_us() const override { return real_->duration_us(); }
    int audio_stream_count() const override { return real_->audio_stream_count(); }
    int video_stream_count() const override { return real_->video_stream_count(); }
    media::VideoStreamInfo default_video() const override { return real_->default_video(); }
    media::AudioStreamInfo default_audio() const override { return real_->default_audio(); }
    std::vector<media::TrackInfo> tracks() const override { return real_->tracks(); }

private:
    std::unique_ptr<media::Prober> real_;
    std::string stall_;
    std::function<void()> stalled_;
    std::function<void()> wait_;
};

// A prober of the media layer that writes down every file opened with it.
class RecordingProber final : public StallingProber {
public:
    RecordingProber(std::unique_ptr<media::Prober> real, std::vector<std::string>& opens)
        : StallingProber(std::move(real), {}, {}, {}), opens_(opens) {}
    bool open(const std::string& path) override {
        // Noted before the real open, so a file that cannot be read is recorded as well.
        opens_.push_back(path);
        return StallingProber::open(path);
    }

private:
    // A reference, so that the fixture sees each open in its own list. The list has to be alive
    // whenever open is called.
    std::vector<std::string>& opens_;
};

// Sets neither post nor make_prober on the adder, so a batch is probed with the fixture's own
// prober and is over when the call returns. The adder's selection_changed leads to the selection
// rules as it would in the window, which lets the tests see the controls, the preview and the
// enabling of commands change with the list.
class AddFilesWithProber : public ::testing::Test {
protected:
    void SetUp() override {
        std::unique_ptr<media::Prober> real = test::make_prober();
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with a null prober.
        ASSERT_NE(real, nullptr);
        prober = std::make_unique<RecordingProber>(std::move(real), gui_opens);
        adder = std::make_unique<JobAdder>(list.state.jobs, list.state.profiles, list.tree,
                                           list.settings, *prober, host);
        rules = std::make_unique<SelectionRules>(list.state.jobs, list.tree, list.settings, *prober,
                                                 preview, host);
        adder->selection_changed = [this](JobNode* node, const ProbedFile* probed) {
            // UpdatingControls is set while a batch is under way, so calls made then are not noted
            // in handler_runs. The rules get every call all the same and apply the guard
            // themselves. A null node is noted as "(none)".
            if (!list.state.jobs.UpdatingControls) {
                handler_runs.push_back(node != nullptr ? node->record.DisplayName : "(none)");
            }
            rules->Tree1Change(node, probed);
        };
    }

    std::vector<std::string> job_names() const {
        std::vector<std::string> names;
        for (int r = 0; r < list.tree.root_count(); ++r) {
            names.push_back(list.tree.root(r)->record.DisplayName);
        }
        return names;
    }

    // One list for both the adder and the rules: what the adder appends is what the rules look at,
    // and the tests read the outcome from the same objects.
    test::JobList list;
    test::RecordingView host;
    test::RecordingPreview preview;
    // Declared before adder and rules, which are handed *prober. Members are destroyed in reverse
    // order, so the prober outlives both.
    std::unique_ptr<media::Prober> prober;
    std::unique_ptr<JobAdder> adder;
    std::unique_ptr<SelectionRules> rules;
    std::vector<std::string> handler_runs; // the handler got past its guard for these
    std::vector<std::string> gui_opens;    // files opened with the window's prober
    test::TempDir dir;
};

TEST_F(AddFilesWithProber, ThreeFilesTheSecondUnreadable) {
    test::write_file(dir / "broken.avi", "this is not a video");
    const std::string third = test::fixture("clip_ntsc.avi").string();
    // A start other than the default shows that ids come from this counter. The unreadable file
    // uses up none: the two jobs get 5 and 6, and 7 is next.
    list.state.jobs.NextJobId = 5;
    adder->AddFiles(
        {test::fixture("clip_640x360.mp4").string(), (dir / "broken.avi").string(), third});

    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_640x360.mp4", "clip_ntsc.avi"}));
    EXPECT_EQ(list.tree.root(0)->record.JobId, 5);
    EXPECT_EQ(list.tree.root(1)->record.JobId, 6);
    EXPECT_EQ(list.state.jobs.NextJobId, 7);
    ASSERT_EQ(host.log_lines.size(), 1u);
    EXPECT_NE(host.log_lines[0].find("broken.avi"), std::string::npos) << host.log_lines[0];
    // Told once, after the batch, naming the file.
    ASSERT_EQ(host.left_out.size(), 1u);
    EXPECT_EQ(host.left_out[0].rfind("This file could not be read, so it was not added:\n\n"
                                     "broken.avi: ",
                                     0),
              0u)
        << host.left_out[0];

    // Three files went in, but the handler got past its guard once, after the batch and for the
    // last job. The preview therefore loads one file and not each in turn.
    EXPECT_EQ(handler_runs, (std::vector<std::string>{"clip_ntsc.avi"}));
    EXPECT_EQ(preview.loads, (std::vector<std::string>{third}));
    // The milliseconds depend on the clip, so only the part up to the point is compared. The
    // length of 12 checks that three digits follow those 9 characters.
    EXPECT_EQ(host.total_time.substr(0, 9), "00:00:02."); // Label7 of the third file
    EXPECT_EQ(host.total_time.size(), 12u);
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    // Off when the batch starts and on when it ends, once each, however many files it has.
    EXPECT_EQ(host.add_commands, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.start_panel, (std::vector<bool>{false, false}));
    EXPECT_EQ(list.tree.selected_count(), 1);
    EXPECT_EQ(list.tree.first_selected(), list.tree.root(1));
    EXPECT_TRUE(list.settings.settings_enabled());
    EXPECT_EQ(list.settings.Video_size.text(), "320*240");
    EXPECT_FALSE(adder->busy());
}

// The rows cover sound with picture, picture alone, sound alone, sound with a cover picture and a
// raw stream with no known length. The cover does not count as video, so that file has no size in
// pixels. Files with sound only stay at "---" under the profile in force here.
TEST_F(AddFilesWithProber, FillsEachJobFromTheFile) {
    const struct {
        const char* file;
        const char* duration;
        int64_t duration_us_at_least;
        bool audio;
        bool video;
        int width;
        int height;
        const char* state;
    } rows[] = {
        {"clip_640x360.mp4", "00:00:02", 1900000, true, true, 640, 360, "Ready"},
        {"clip_silent.mkv", "00:00:02", 1900000, false, true, 480, 480, "Ready"},
        {"tone.mp3", "00:00:02", 1900000, true, false, -1, -1, "---"},
        {"tone_cover.mp3", "00:00:01", 900000, true, false, -1, -1, "---"},
        {"clip_raw.h264", "--:--:--", 0, false, true, 160, 120, "Ready"},
    };
    std::vector<std::string> paths;
    for (const auto& row : rows) {
        paths.push_back(test::fixture(row.file).string());
    }
    adder->AddFiles(paths);
    ASSERT_EQ(list.tree.root_count(), static_cast<int>(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.file);
        const JobNode* node = list.tree.root(static_cast<int>(i));
        const TTree& r = node->record;
        EXPECT_EQ(r.SourceFile, paths[i]);
        EXPECT_EQ(r.OutputBase, paths[i]);
        EXPECT_EQ(r.DisplayName, row.file);
        EXPECT_EQ(r.DurationText, row.duration);
        EXPECT_EQ(r.SizeText, expected_size_text(fs::file_size(paths[i])));
        EXPECT_GE(r.Duration, row.duration_us_at_least);
        // The length may lie within 200000 microseconds above the lower bound: for 1900000 that is
        // from 1.9 up to but not including 2.1 seconds. For the raw stream, with a bound of 0, it
        // has to be below 0.2 seconds.
        EXPECT_LT(r.Duration, row.duration_us_at_least + 200000);
        EXPECT_EQ(r.HasAudio, row.audio);
        EXPECT_EQ(r.HasVideo, row.video);
        EXPECT_EQ(r.SourceWidth, row.width);
        EXPECT_EQ(r.SourceHeight, row.height);
        EXPECT_EQ(r.StateText(), row.state);
        EXPECT_EQ(r.AudioVolume, -1);
        EXPECT_TRUE(node->checked());
        EXPECT_EQ(node->check_type(), CheckType::CheckBox);
    }
    // The unknown duration reached the total-time label as a text of its own.
    EXPECT_EQ(host.total_time, "--:--:--.---");
}

TEST_F(AddFilesWithProber, SizeColumnAtTheKilobyteBoundary) {
    const struct {
        std::size_t bytes;
        const char* text;
    } rows[] = {{1024, "1024 BYTE"}, {1025, "1.00 KB"}, {1000, "1000 BYTE"}};
    std::vector<std::string> paths;
    for (const auto& row : rows) {
        paths.push_back((dir / (std::to_string(row.bytes) + ".wav")).string());
        write_wav(paths.back(), row.bytes);
        // Makes sure the writer produced the wanted size, so that a wrong text below can only come
        // from the size column. 1025 bytes are 1.00098 KB, shown as 1.00.
        ASSERT_EQ(fs::file_size(paths.back()), row.bytes);
    }
    list.state.profiles.DefaultProfile = kAudioProfile;
    adder->AddFiles(paths);
    // If a file was refused, its log line is printed with the failure and gives the reason.
    ASSERT_EQ(list.tree.root_count(), 3) << (host.log_lines.empty() ? "" : host.log_lines[0]);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(list.tree.root(static_cast<int>(i))->record.SizeText, rows[i].text);
    }
}

TEST_F(AddFilesWithProber, AnAudioFileWaitsForAnAudioProfile) {
    const struct {
        int profile;
        const char* name;
        // For the audio profile, 2 seconds at 64000 bits per second are 128000 bits or 16000
        // bytes. Divided by 1048576 that is 0.0153, which two decimals show as 0.02 MB.
        const char* estimate;
        const char* state;
        bool settings;
    } rows[] = {
        {kVideoProfile, "---", "---", "---", false},
        {kAudioProfile, "MP3 Audio", "0.02 MB", "Ready", true}, // 2 s at 64 kbit/s
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, so that root(0) is the job added under this row's profile and not
        // the one before.
        list.tree.clear();
        list.state.profiles.DefaultProfile = row.profile;
        adder->AddFiles({test::fixture("tone.mp3").string()});
        ASSERT_EQ(list.tree.root_count(), 1);
        const TTree& r = list.tree.root(0)->record;
        EXPECT_EQ(r.ProfileName, row.name);
        EXPECT_EQ(r.EstimatedSizeText, row.estimate);
        EXPECT_EQ(r.StateText(), row.state);
        EXPECT_EQ(list.settings.settings_enabled(), row.settings);
        // The run command follows the state of the job: with only a waiting audio file in the list
        // there is nothing to run, and it stays disabled.
        const CommandEnabling& e = rules->AfterTreePaint();
        EXPECT_EQ(e.KivButton_RUN, row.settings);
    }
}

// The closing call of the handler goes to the last job that was added, not to the last path that
// was given. Otherwise a batch ending in a bad file would leave no job selected and nothing in the
// preview.
TEST_F(AddFilesWithProber, WhenTheLastFileFailsTheHandlerRunsForTheLastJob) {
    test::write_file(dir / "broken.mp4", "nothing");
    adder->AddFiles({test::fixture("clip_silent.mkv").string(), (dir / "broken.mp4").string()});
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_silent.mkv"}));
    EXPECT_EQ(handler_runs, (std::vector<std::string>{"clip_silent.mkv"}));
    EXPECT_EQ(preview.PreviewFile(), test::fixture("clip_silent.mkv").string());
}

TEST_F(AddFilesWithProber, AFolderAddsItsMediaFilesOnly) {
    fs::copy_file(test::fixture("clip_640x360.mp4"), dir / "clip.MP4");
    fs::copy_file(test::fixture("tone.mp3"), dir / "song.mp3");
    test::write_file(dir / "notes.txt", "not media");
    // A folder whose own name would qualify. It must neither be added as a file nor be searched,
    // so inner.avi stays out although it is readable.
    fs::create_directory(dir / "sub.avi");
    fs::copy_file(test::fixture("clip_ntsc.avi"), dir / "sub.avi" / "inner.avi");
    fs::copy_file(test::fixture("clip_ntsc.avi"), dir / ".hidden.avi");

    adder->AddFolder(dir.path().string()); // without the final "/"

    std::vector<std::string> names = job_names();
    // The order in which a directory lists its entries is not specified, so the names are sorted
    // before they are compared, and the checks below take the file name from the job itself.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"clip.MP4", "song.mp3"}));
    EXPECT_EQ(list.tree.root(0)->record.SourceFile,
              (dir.path() / list.tree.root(0)->record.DisplayName).string());
    EXPECT_TRUE(host.log_lines.empty());
    // The handler runs once, after the scan, for the last job added.
    EXPECT_EQ(handler_runs, (std::vector<std::string>{list.tree.root(1)->record.DisplayName}));
    EXPECT_EQ(preview.PreviewFile(), list.tree.root(1)->record.SourceFile);
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    EXPECT_EQ(host.add_commands, (std::vector<bool>{false, true}));
}

// The name decides what is tried and the content decides what is added. The same sound file comes
// in as x.m but not as noextension, which is passed over without a log line, while fake.mp4 is
// tried, fails and is reported.
TEST_F(AddFilesWithProber, FolderNamesWithAnyListedPieceQualify) {
    fs::copy_file(test::fixture("tone.mp3"), dir / "x.m");
    fs::copy_file(test::fixture("tone.mp3"), dir / "noextension");
    test::write_file(dir / "fake.mp4", "not media either");
    adder->AddFolder(dir.path().string() + "/");
    EXPECT_EQ(job_names(), (std::vector<std::string>{"x.m"}));
    ASSERT_EQ(host.log_lines.size(), 1u); // fake.mp4 was tried and logged
    EXPECT_NE(host.log_lines[0].find("fake.mp4"), std::string::npos);
    ASSERT_EQ(host.left_out.size(), 1u);
    // The line break before the name shows that the message gives the bare file name and not the
    // path to it.
    EXPECT_NE(host.left_out[0].find("\nfake.mp4: "), std::string::npos);
}

TEST(AddFiles, TheLeftOutMessageNamesTenFilesAndTheirReasons) {
    const auto files = [](int n) {
        std::vector<LeftOutFile> list;
        for (int i = 0; i < n; ++i) {
            const std::string path = "/home/ann/v" + std::to_string(i) + ".mp4";
            // The reason as a prober would word it, with the path inside. The message drops that
            // opening, since it names the file already, and keeps "Invalid data".
            list.push_back({path, "Cannot open \"" + path + "\": Invalid data"});
        }
        return list;
    };
    EXPECT_EQ(left_out_message(files(1)),
              "This file could not be read, so it was not added:\n\nv0.mp4: Invalid data\n\n"
              "Check that each file is a whole video or sound file that can be played.");
    const std::string two = left_out_message(files(2));
    EXPECT_EQ(two.rfind("2 files could not be read, so they were not added:\n\nv0.mp4: "
                        "Invalid data\nv1.mp4: Invalid data\n\n",
                        0),
              0u)
        << two;
    // Of 12 files the first ten, v0 to v9, are named and the other two only counted, which keeps
    // the message to a readable height.
    const std::string many = left_out_message(files(12));
    EXPECT_NE(many.find("\nv9.mp4: Invalid data\n... and 2 more.\n\n"), std::string::npos) << many;
    EXPECT_EQ(many.find("v10.mp4"), std::string::npos);
    // A reason in other words is kept as it is.
    EXPECT_NE(
        left_out_message({{"/a/b.mkv", "stopped by the disk"}}).find("b.mkv: stopped by the disk"),
        std::string::npos);
}

// A drop of two files and a folder adds what Add Files with the two and then Add Folder
// add, with the handler as each of them runs it.
TEST_F(AddFilesWithProber, ADropAddsAsTheTwoCommandsDo) {
    fs::create_directory(dir / "phone");
    fs::copy_file(test::fixture("clip_640x360.mp4"), dir / "phone" / "video.m4v");
    fs::copy_file(test::fixture("tone.mp3"), dir / "phone" / "voice.opus.mp3");
    test::write_file(dir / "phone" / "notes.txt", "not media");
    fs::copy_file(test::fixture("clip_silent.mkv"), dir / "clip.webm");
    const std::vector<std::string> files = {(dir / "clip.webm").string(),
                                            test::fixture("tone.mp3").string()};
    const std::string folder = (dir / "phone").string();

    adder->AddFiles(files);
    adder->AddFolder(folder);
    std::vector<std::string> by_commands = job_names();
    const std::vector<std::string> handler_by_commands = handler_runs;
    // Two from the file list and two from the folder, where notes.txt is passed over.
    // voice.opus.mp3 counts by its last extension.
    ASSERT_EQ(by_commands.size(), 4u);

    // The view's record of add commands is not cleared here, so the check at the end sees eight
    // values: four from the two commands and four from the drop.
    list.tree.clear();
    handler_runs.clear();
    adder->AddDropped({files[0], files[1], folder});
    EXPECT_EQ(job_names(), by_commands);
    EXPECT_EQ(handler_runs, handler_by_commands);
    EXPECT_FALSE(adder->busy());
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    // Each batch turns the add commands off and on again, as each command does.
    EXPECT_EQ(host.add_commands,
              (std::vector<bool>{false, true, false, true, false, true, false, true}));
}

TEST_F(AddFilesWithProber, NoDropIsTakenWhileABatchOrARunIsUnderWay) {
    const std::string clip = test::fixture("clip_silent.mkv").string();
    bool dropped = false;
    // The view calls this when the batch lets the window handle its messages, which is when a
    // user's drop would arrive. The flag makes it try once only.
    host.on_messages = [&] {
        if (!dropped) {
            dropped = true;
            adder->AddDropped({test::fixture("tone.mp3").string()});
        }
    };
    adder->AddFiles({clip});
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_silent.mkv"}));
    host.on_messages = nullptr;
    // With the hook gone and no batch active, the run alone has to stop the drop. A refused drop
    // is forgotten, unlike files given to Open, which wait.
    adder->run_under_way = [] { return true; };
    adder->AddDropped({clip});
    EXPECT_EQ(list.tree.root_count(), 1);
}

TEST_F(AddFilesWithProber, AnEmptyFolderRunsTheHandlerWithNoNode) {
    // The controls are filled and enabled first, so the test can tell that the handler, called
    // without a node, cleared and disabled them.
    list.settings.Video_size.set_items({"320*240"});
    list.settings.set_settings_enabled(true);
    adder->AddFolder(dir.path().string());
    EXPECT_EQ(list.tree.root_count(), 0);
    EXPECT_EQ(handler_runs, (std::vector<std::string>{"(none)"}));
    EXPECT_TRUE(list.settings.Video_size.items().empty());
    EXPECT_FALSE(list.settings.settings_enabled());
}

// The hook starts further batches each time the window handles its messages. If they were let in,
// the list would grow past two, and each of them could call the hook again from inside.
TEST_F(AddFilesWithProber, NoSecondBatchStartsInsideOne) {
    const std::string clip = test::fixture("clip_silent.mkv").string();
    host.on_messages = [&] {
        adder->AddFiles({clip, clip});
        adder->AddFolder(test::fixtures_dir().string());
    };
    adder->AddFiles({clip, clip});
    EXPECT_EQ(list.tree.root_count(), 2);
    EXPECT_GE(host.messages, 2); // the window was let paint between files
}

TEST_F(AddFilesWithProber, TheListMayBeClearedBetweenFiles) {
    const std::string clip = test::fixture("clip_silent.mkv").string();
    host.on_messages = [&] {
        // By then the first two jobs are in the list and the third is still to come. The one left
        // has id 2, so clearing the list does not restart the numbering, and the batch holds on to
        // no job that is gone.
        if (host.messages == 3) {
            rules->Clear(); // the user's click, handled while the batch waits
        }
    };
    adder->AddFiles({clip, clip, clip});
    ASSERT_EQ(list.tree.root_count(), 1);
    EXPECT_EQ(list.tree.root(0)->record.JobId, 2);
    EXPECT_EQ(handler_runs.size(), 1u);
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
}

// Calls posted from the prober threads, run on the test's thread as they arrive: the
// test's own small event loop. It waits for each call; nothing depends on timing.
class PostedCalls {
public:
    void post(std::function<void()> call) {
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex. One wake-up is enough, as only the test's thread waits here.
        arrived_.notify_one();
    }
    // done is asked before each wait, so a condition already met returns at once. It has to become
    // true through a posted call, as otherwise the wait has no end. The call runs without the
    // lock, since it may post another one itself.
    void run_until(const std::function<bool()>& done) {
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers calls that arrived before the wait began as well as
                // wake-ups without cause.
                arrived_.wait(lock, [this] { return !calls_.empty(); });
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
    }
    // Runs what has arrived so far without waiting.
    void run_pending() {
        for (;;) {
            std::function<void()> call;
            {
                const std::lock_guard lock(mutex_);
                if (calls_.empty()) {
                    return;
                }
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            // Run outside the lock, as in run_until. The loop then looks at the queue again, so
            // calls posted by this call are run too.
            call();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> calls_;
};

// Giving the adder post and make_prober moves the probing to other threads. AddFiles then only
// starts the batch, and a test must run the posted calls for jobs to appear and for the batch to
// end.
class AddFilesOffTheGuiThread : public AddFilesWithProber {
protected:
    void SetUp() override {
        AddFilesWithProber::SetUp();
        owner_ = std::this_thread::get_id();
        adder->post = [this](std::function<void()> call) { posted.post(std::move(call)); };
        adder->make_prober = [this] {
            ++probers_made;
            return test::make_prober();
        };
        // A copy taken before the member is replaced. Calling the member from inside the new
        // function would make it call itself without end.
        const auto handler = adder->selection_changed;
        adder->selection_changed = [this, handler](JobNode* node, const ProbedFile* probed) {
            // Once false it stays false, so one call on a wrong thread is still seen at the end of
            // the test.
            on_owner_thread = on_owner_thread && std::this_thread::get_id() == owner_;
            handler(node, probed);
        };
    }

    PostedCalls posted;
    // Atomic, so the count is right whichever thread asks for a prober.
    std::atomic<int> probers_made{0};
    bool on_owner_thread = true;

private:
    std::thread::id owner_;
};

TEST_F(AddFilesOffTheGuiThread, AddsInOrderOnTheOwnersThread) {
    test::write_file(dir / "broken.avi", "this is not a video");
    std::vector<std::string> paths = {
        test::fixture("clip_640x360.mp4").string(), (dir / "broken.avi").string(),
        test::fixture("tone.mp3").string(), test::fixture("clip_silent.mkv").string(),
        test::fixture("clip_ntsc.avi").string()};
    list.state.jobs.NextJobId = 5;
    adder->AddFiles(paths);
    // The call returns at once: nothing is added until the owner's loop runs.
    EXPECT_TRUE(adder->busy());
    EXPECT_EQ(list.tree.root_count(), 0);
    EXPECT_TRUE(list.state.jobs.UpdatingControls);
    // Ignored outright and not kept for later: the result below has four jobs, with no second copy
    // of the first file.
    adder->AddFiles({paths[0]}); // a second batch meanwhile is ignored
    posted.run_until([&] { return !adder->busy(); });

    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_640x360.mp4", "tone.mp3",
                                                     "clip_silent.mkv", "clip_ntsc.avi"}));
    // Probers may finish in any order, yet the jobs stand in the order of the paths with unbroken
    // ids 5 to 8, and the unreadable second file leaves no gap.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(list.tree.root(r)->record.JobId, 5 + r);
    }
    ASSERT_EQ(host.log_lines.size(), 1u);
    EXPECT_NE(host.log_lines[0].find("broken.avi"), std::string::npos);
    ASSERT_EQ(host.left_out.size(), 1u);
    EXPECT_NE(host.left_out[0].find("\nbroken.avi: "), std::string::npos) << host.left_out[0];
    EXPECT_TRUE(on_owner_thread);
    EXPECT_LE(probers_made.load(), ProbePool::kMaxThreads);
    EXPECT_EQ(handler_runs, (std::vector<std::string>{"clip_ntsc.avi"}));
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    EXPECT_EQ(host.add_commands, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.batches, (std::vector<bool>{true, false}));
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.front(), (std::pair<std::size_t, std::size_t>{0, 5}));
    EXPECT_EQ(host.progress.back(), (std::pair<std::size_t, std::size_t>{5, 5}));
    // Pairs compare by their first number and then the second. The count of finished files thus
    // never goes back, and it reaches 5 of 5 because the unreadable file counts as finished too.
    EXPECT_TRUE(std::is_sorted(host.progress.begin(), host.progress.end()));
    EXPECT_EQ(list.tree.first_selected(), list.tree.root(3));
    EXPECT_EQ(list.tree.root(3)->record.SourceWidth, 320);
    // The last file is previewed with the report its prober thread made: the window's
    // own prober opens nothing.
    EXPECT_EQ(preview.loads, (std::vector<std::string>{paths[4]}));
    EXPECT_EQ(host.total_time.substr(0, 9), "00:00:02.");
    // googletest evaluates what is streamed only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(gui_opens.empty()) << gui_opens.front();
}

// A stalled file holds up neither the window nor Cancel: the batch stops at once with
// the jobs added so far, and what the prober threads find afterwards is dropped.
TEST_F(AddFilesOffTheGuiThread, CancelStopsAStalledBatchAtOnce) {
    const std::string stall = test::fixture("clip_ntsc.avi").string();
    // The mutex guards both flags. stalled is set by the prober thread and awaited by the test,
    // released the other way round, and both sides share one condition variable.
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    bool released = false;
    adder->make_prober = [&] {
        ++probers_made;
        return std::make_unique<StallingProber>(
            test::make_prober(), stall,
            [&] {
                {
                    const std::lock_guard lock(mutex);
                    stalled = true;
                }
                changed.notify_all();
            },
            [&] {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return released; });
            });
    };
    adder->AddFiles({test::fixture("clip_640x360.mp4").string(), stall,
                     test::fixture("tone.mp3").string(),
                     test::fixture("clip_silent.mkv").string()});
    // The first file comes through while the second hangs.
    posted.run_until([&] { return list.tree.root_count() == 1; });
    {
        std::unique_lock lock(mutex);
        // Waits until a thread really is inside the held open. Without this, Cancel could come
        // before the stall and the test would prove nothing about a hung file.
        changed.wait(lock, [&] { return stalled; });
    }
    EXPECT_TRUE(adder->busy());
    adder->Cancel();
    EXPECT_FALSE(adder->busy());
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    EXPECT_EQ(host.batches, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.add_commands, (std::vector<bool>{false, true}));
    EXPECT_EQ(handler_runs, (std::vector<std::string>{"clip_640x360.mp4"}));

    {
        // Set under the lock, so the waiting thread cannot check the flag, miss the change and
        // then sleep through the notification.
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    posted.run_pending(); // deliveries queued before Cancel add nothing
    // Must come after the release, as joining a thread that is still held would never return. It
    // must also come before the test ends, because the prober functions refer to the mutex and
    // flags that are local to it.
    adder.reset();        // joins the prober threads
    posted.run_pending(); // nor does anything queued after
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_640x360.mp4"}));
}

// Files handed over from outside while a batch is probed off the GUI thread wait for
// it; they are added when it ends, also when it ends by Cancel. Closing the window
// (CancelAll) forgets them.
TEST_F(AddFilesOffTheGuiThread, FilesHandedOverWaitForTheBackgroundBatch) {
    const std::string clip = test::fixture("clip_silent.mkv").string();
    const std::string tone = test::fixture("tone.mp3").string();
    adder->AddFiles({clip});
    ASSERT_TRUE(adder->busy());
    // Unlike a second AddFiles, which is ignored while a batch is under way, files given to Open
    // are kept until it ends.
    adder->Open({tone});
    EXPECT_EQ(list.tree.root_count(), 0);
    // The handed file's batch starts within the call that ends the first one.
    posted.run_until([&] { return !adder->busy(); });
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_silent.mkv", "tone.mp3"}));
    EXPECT_EQ(host.batches, (std::vector<bool>{true, false, true, false}));

    const std::string stall = test::fixture("clip_ntsc.avi").string();
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    bool released = false;
    adder->make_prober = [&] {
        return std::make_unique<StallingProber>(
            test::make_prober(), stall,
            [&] {
                {
                    const std::lock_guard lock(mutex);
                    stalled = true;
                }
                changed.notify_all();
            },
            [&] {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return released; });
            });
    };
    const struct {
        const char* how;
        bool all;
        std::vector<std::string> added;
    } rows[] = {
        {"Cancel adds the waiting files", false, {"tone.mp3"}},
        {"closing forgets them", true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        list.tree.clear();
        {
            const std::lock_guard lock(mutex);
            // Reset for each row, or the wait below would pass on the stall of the row before.
            // released stays false through both rows, so after Cancel tone.mp3 is read while the
            // earlier open still hangs.
            stalled = false;
        }
        adder->AddFiles({stall});
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stalled; });
        }
        adder->Open({tone});
        if (row.all) {
            adder->CancelAll();
        } else {
            adder->Cancel();
        }
        posted.run_until([&] { return !adder->busy(); });
        // The stalled file itself is in neither result. After Cancel only the waiting file is
        // added, as a batch of its own.
        EXPECT_EQ(job_names(), row.added);
        adder->AddWaiting(); // nothing is left waiting either way
        EXPECT_FALSE(adder->busy());
    }
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    adder.reset(); // joins the stalled prober threads
    posted.run_pending();
    // The last row left the list empty, and the results of the released files must not fill it
    // afterwards.
    EXPECT_TRUE(job_names().empty());
}

// Cancel stops the whole drop: the folder after the stalled files is not scanned.
TEST_F(AddFilesOffTheGuiThread, CancelStopsTheRestOfADrop) {
    const std::string stall = test::fixture("clip_ntsc.avi").string();
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    bool released = false;
    adder->make_prober = [&] {
        return std::make_unique<StallingProber>(
            test::make_prober(), stall,
            [&] {
                {
                    const std::lock_guard lock(mutex);
                    stalled = true;
                }
                changed.notify_all();
            },
            [&] {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return released; });
            });
    };
    fs::create_directory(dir / "folder");
    // A good file, so if the folder were scanned after all it would show up as a second job.
    fs::copy_file(test::fixture("tone.mp3"), dir / "folder" / "song.mp3");
    adder->AddDropped(
        {test::fixture("clip_640x360.mp4").string(), stall, (dir / "folder").string()});
    posted.run_until([&] { return list.tree.root_count() == 1; });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stalled; });
    }
    adder->Cancel();
    EXPECT_FALSE(adder->busy());
    // A single pair: the batch of files began and ended, and the one for the folder was never
    // started.
    EXPECT_EQ(host.batches, (std::vector<bool>{true, false}));
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    adder.reset(); // joins the prober threads
    posted.run_pending();
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_640x360.mp4"}));
}

// Off the GUI thread the drop's batches follow each other as their results come back.
TEST_F(AddFilesOffTheGuiThread, ADropsBatchesFollowEachOther) {
    fs::create_directory(dir / "folder");
    fs::copy_file(test::fixture("tone.mp3"), dir / "folder" / "song.mp3");
    adder->AddDropped({test::fixture("clip_640x360.mp4").string(), (dir / "folder").string(),
                       test::fixture("clip_silent.mkv").string()});
    EXPECT_TRUE(adder->busy());
    // One wait covers three batches, because the next begins within the call that ends the one
    // before. If busy() were false in between, the loop would stop too early and the later jobs
    // would be missing.
    posted.run_until([&] { return !adder->busy(); });
    EXPECT_EQ(job_names(),
              (std::vector<std::string>{"clip_640x360.mp4", "song.mp3", "clip_silent.mkv"}));
    EXPECT_EQ(host.batches, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(handler_runs,
              (std::vector<std::string>{"clip_640x360.mp4", "song.mp3", "clip_silent.mkv"}));
    EXPECT_TRUE(on_owner_thread);
    // A folder's last file too is previewed from its batch's report.
    EXPECT_EQ(preview.loads.size(), 3u);
    EXPECT_TRUE(gui_opens.empty()) << gui_opens.front();
}

TEST_F(AddFilesWithProber, FilesHandedOverWaitForABatchAndARunToEnd) {
    const std::string clip = test::fixture("clip_silent.mkv").string();
    const std::string tone = test::fixture("tone.mp3").string();
    // Handed over while a batch runs: added when it ends, after its own files.
    bool handed = false;
    host.on_messages = [&] {
        if (!handed) {
            handed = true;
            adder->Open({tone});
            // The hook runs before the batch has added its own file, and Open must not slip its
            // file in ahead of it.
            EXPECT_EQ(list.tree.root_count(), 0);
        }
    };
    adder->AddFiles({clip});
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_silent.mkv", "tone.mp3"}));

    // Handed over during a conversion run: nothing joins the list until it is over.
    bool run_active = true;
    // Captures the flag by reference, so the test can end the run later by changing the variable.
    adder->run_under_way = [&run_active] { return run_active; };
    adder->Open({clip});
    adder->Open({tone});
    // Asking for the waiting files during a run adds nothing and loses nothing: both are still
    // there when the run is over, and come in the order they were handed over.
    adder->AddWaiting();
    EXPECT_EQ(list.tree.root_count(), 2);
    run_active = false;
    adder->AddWaiting();
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_silent.mkv", "tone.mp3",
                                                     "clip_silent.mkv", "tone.mp3"}));
    adder->AddWaiting(); // each handed file once
    EXPECT_EQ(list.tree.root_count(), 4);
}

} // namespace
} // namespace movara
