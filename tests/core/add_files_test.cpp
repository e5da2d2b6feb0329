#include "jobs/add_files.h"

#include "job_list_fixture.h"
#include "jobs/selection_rules.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::kAudioProfile;
using test::kVideoProfile;

TEST(AddFiles, ReadsTheReportTexts) {
    const struct {
        const char* what;
        const char* report;
        const char* duration;
        const char* total_time;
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
        SCOPED_TRACE(row.what);
        const ReportTexts texts = read_report(row.report);
        EXPECT_EQ(texts.DurationText, row.duration);
        EXPECT_EQ(texts.total_time, row.total_time);
        EXPECT_EQ(texts.SizeText, row.size);
    }
}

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
    };
    for (const auto& row : rows) {
        EXPECT_EQ(folder_entry_qualifies(row.name), row.qualifies) << row.name;
    }
}

TEST(AddFiles, TheOpenDialogFilters) {
    const auto& filters = open_dialog_filters();
    ASSERT_EQ(filters.size(), 12u);
    EXPECT_EQ(kInitialOpenFilter, 11);
    EXPECT_EQ(filters[0].description, "AVI *.avi;*.avm;*.avs");
    EXPECT_EQ(filters[0].patterns, "*.avi;*.avm;*.avs");
    EXPECT_EQ(filters[1].patterns, "*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT");
    EXPECT_EQ(filters[4].description, "MicroSoft TV *.dvr-ms");
    EXPECT_EQ(filters[9].description.substr(0, 24), "All Audio Media  *.MP3;*");
    EXPECT_EQ(filters[9].description, "All Audio Media  " + filters[9].patterns);
    EXPECT_EQ(filters[10].description, "All Video Media  " + filters[10].patterns);
    EXPECT_EQ(filters[10].patterns.substr(0, 11), "*.AVI;*.AVM");
    EXPECT_EQ(filters[11].description, "All Media");
    EXPECT_EQ(filters[11].patterns, filters[10].patterns + ";" + filters[9].patterns);
    EXPECT_EQ(filter_line(filters[3]), "DVD *.vob (*.vob)");
    EXPECT_EQ(filter_line(filters[0]), "AVI *.avi;*.avm;*.avs (*.avi *.avm *.avs)");
}

// The size text the report gives for a file of this many bytes, upper-cased.
std::string expected_size_text(std::uintmax_t bytes) {
    char text[64];
    const double b = static_cast<double>(bytes);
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
    const std::size_t data = bytes - 44;
    auto le32 = [](std::size_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff),
                           static_cast<char>((v >> 24) & 0xff)};
    };
    std::string wav = "RIFF" + le32(bytes - 8) + "WAVEfmt " + le32(16);
    wav += std::string("\x01\x00\x01\x00", 4); // PCM, mono
    wav += le32(8000) + le32(8000);            // samples and bytes per second
    wav += std::string("\x01\x00\x08\x00", 4); // block align 1, 8 bits
    wav += "data" + le32(data) + std::string(data, '\x80');
    test::write_file(path, wav);
}

class AddFilesWithProber : public ::testing::Test {
protected:
    void SetUp() override {
        prober = test::make_prober();
        ASSERT_NE(prober, nullptr);
        adder = std::make_unique<JobAdder>(list.state.jobs, list.state.profiles, list.tree,
                                           list.settings, *prober, host);
        rules = std::make_unique<SelectionRules>(list.state.jobs, list.tree, list.settings, *prober,
                                                 preview, host);
        adder->selection_changed = [this](JobNode* node) {
            if (!list.state.jobs.UpdatingControls) {
                handler_runs.push_back(node != nullptr ? node->record.DisplayName : "(none)");
            }
            rules->Tree1Change(node);
        };
    }

    std::vector<std::string> job_names() const {
        std::vector<std::string> names;
        for (int r = 0; r < list.tree.root_count(); ++r) {
            names.push_back(list.tree.root(r)->record.DisplayName);
        }
        return names;
    }

    test::JobList list;
    test::RecordingHost host;
    test::RecordingPreview preview;
    std::unique_ptr<media::Prober> prober;
    std::unique_ptr<JobAdder> adder;
    std::unique_ptr<SelectionRules> rules;
    std::vector<std::string> handler_runs; // the handler got past its guard for these
    test::TempDir dir;
};

TEST_F(AddFilesWithProber, ThreeFilesTheSecondUnreadable) {
    test::write_file(dir / "broken.avi", "this is not a video");
    const std::string third = test::fixture("clip_ntsc.avi").string();
    list.state.jobs.NextJobId = 5;
    adder->AddFiles(
        {test::fixture("clip_640x360.mp4").string(), (dir / "broken.avi").string(), third});

    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_640x360.mp4", "clip_ntsc.avi"}));
    EXPECT_EQ(list.tree.root(0)->record.JobId, 5);
    EXPECT_EQ(list.tree.root(1)->record.JobId, 6);
    EXPECT_EQ(list.state.jobs.NextJobId, 7);
    ASSERT_EQ(host.log_lines.size(), 1u);
    EXPECT_NE(host.log_lines[0].find("broken.avi"), std::string::npos) << host.log_lines[0];

    EXPECT_EQ(handler_runs, (std::vector<std::string>{"clip_ntsc.avi"}));
    EXPECT_EQ(preview.loads, (std::vector<std::string>{third}));
    EXPECT_EQ(host.total_time.substr(0, 9), "00:00:02."); // Label7 of the third file
    EXPECT_EQ(host.total_time.size(), 12u);
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    EXPECT_EQ(host.add_commands, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.start_panel, (std::vector<bool>{false, false}));
    EXPECT_EQ(list.tree.selected_count(), 1);
    EXPECT_EQ(list.tree.first_selected(), list.tree.root(1));
    EXPECT_TRUE(list.settings.settings_enabled());
    EXPECT_EQ(list.settings.Video_size.text(), "320*240");
    EXPECT_FALSE(adder->busy());
}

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
        ASSERT_EQ(fs::file_size(paths.back()), row.bytes);
    }
    list.state.profiles.DefaultProfile = kAudioProfile;
    adder->AddFiles(paths);
    ASSERT_EQ(list.tree.root_count(), 3) << (host.log_lines.empty() ? "" : host.log_lines[0]);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(list.tree.root(static_cast<int>(i))->record.SizeText, rows[i].text);
    }
}

TEST_F(AddFilesWithProber, AnAudioFileWaitsForAnAudioProfile) {
    const struct {
        int profile;
        const char* name;
        const char* estimate;
        const char* state;
        bool settings;
    } rows[] = {
        {kVideoProfile, "---", "---", "---", false},
        {kAudioProfile, "MP3 Audio", "0.02 MB", "Ready", true}, // 2 s at 64 kbit/s
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        list.tree.clear();
        list.state.profiles.DefaultProfile = row.profile;
        adder->AddFiles({test::fixture("tone.mp3").string()});
        ASSERT_EQ(list.tree.root_count(), 1);
        const TTree& r = list.tree.root(0)->record;
        EXPECT_EQ(r.ProfileName, row.name);
        EXPECT_EQ(r.EstimatedSizeText, row.estimate);
        EXPECT_EQ(r.StateText(), row.state);
        EXPECT_EQ(list.settings.settings_enabled(), row.settings);
        const CommandEnabling& e = rules->AfterTreePaint();
        EXPECT_EQ(e.KivButton_RUN, row.settings);
    }
}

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
    fs::create_directory(dir / "sub.avi");
    fs::copy_file(test::fixture("clip_ntsc.avi"), dir / "sub.avi" / "inner.avi");
    fs::copy_file(test::fixture("clip_ntsc.avi"), dir / ".hidden.avi");

    adder->AddFolder(dir.path().string()); // without the final "/"

    std::vector<std::string> names = job_names();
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

TEST_F(AddFilesWithProber, FolderNamesWithAnyListedPieceQualify) {
    fs::copy_file(test::fixture("tone.mp3"), dir / "x.m");
    fs::copy_file(test::fixture("tone.mp3"), dir / "noextension");
    test::write_file(dir / "fake.mp4", "not media either");
    adder->AddFolder(dir.path().string() + "/");
    EXPECT_EQ(job_names(), (std::vector<std::string>{"x.m"}));
    ASSERT_EQ(host.log_lines.size(), 1u); // fake.mp4 was tried and logged
    EXPECT_NE(host.log_lines[0].find("fake.mp4"), std::string::npos);
}

TEST_F(AddFilesWithProber, AnEmptyFolderRunsTheHandlerWithNoNode) {
    list.settings.Video_size.set_items({"320*240"});
    list.settings.set_settings_enabled(true);
    adder->AddFolder(dir.path().string());
    EXPECT_EQ(list.tree.root_count(), 0);
    EXPECT_EQ(handler_runs, (std::vector<std::string>{"(none)"}));
    EXPECT_TRUE(list.settings.Video_size.items().empty());
    EXPECT_FALSE(list.settings.settings_enabled());
}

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

TEST_F(AddFilesWithProber, FilesHandedOverWaitForABatchAndARunToEnd) {
    const std::string clip = test::fixture("clip_silent.mkv").string();
    const std::string tone = test::fixture("tone.mp3").string();
    // Handed over while a batch runs: added when it ends, after its own files.
    bool handed = false;
    host.on_messages = [&] {
        if (!handed) {
            handed = true;
            adder->Open({tone});
            EXPECT_EQ(list.tree.root_count(), 0);
        }
    };
    adder->AddFiles({clip});
    EXPECT_EQ(job_names(), (std::vector<std::string>{"clip_silent.mkv", "tone.mp3"}));

    // Handed over during a conversion run: nothing joins the list until it is over.
    bool run_active = true;
    adder->run_under_way = [&run_active] { return run_active; };
    adder->Open({clip});
    adder->Open({tone});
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
