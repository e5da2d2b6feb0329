// The main window that grows: how the extra room is shared out, where each control goes,
// and where the window opens again (remembered in Setup.ini, brought back on screen).

#include "app/window_layout.h"
#include "base/window_geometry.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace movara {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(WindowLayout, TheDisplayGrowsInShapeAndTheListTakesTheRest) {
    const struct {
        int width, height;
        int display_width, display_height, list_width;
    } rows[] = {
        {824, 528, 0, 0, 0},         // as designed
        {700, 400, 0, 0, 0},         // never less than designed
        {1624, 528, 0, 0, 800},      // wider only: the display cannot keep its shape
        {824, 1000, 0, 0, 0},        // taller only: the list takes the height
        {1622, 1128, 280, 209, 518}, // room for both: each in proportion
        {1600, 1000, 272, 203, 504}, // a maximised window on a 1600 x 1000 screen
        {1622, 600, 96, 71, 702},    // little height: the display keeps its shape
    };
    for (const auto& row : rows) {
        const WindowGrowth g = window_growth(row.width, row.height);
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(g.width, std::max(0, row.width - kFormWidth));
        EXPECT_EQ(g.height, std::max(0, row.height - kFormHeight));
        EXPECT_EQ(g.display_width, row.display_width);
        EXPECT_EQ(g.display_height, row.display_height);
        EXPECT_EQ(g.list_width, row.list_width);
        EXPECT_EQ(g.display_width + g.list_width, g.width);
        EXPECT_LE(g.display_height, g.height);
    }
}

TEST(WindowLayout, ControlsKeepTheirDistanceToTheirEdges) {
    const WindowGrowth g = window_growth(1600, 1000); // 776 across, 472 down
    const struct {
        const char* control;
        ScreenBox designed;
        ScreenBox grown;
    } rows[] = {
        {"MainMenu", {0, 0, 824, 22}, {0, 0, 1600, 22}},
        {"Panel1", {7, 29, 280, 209}, {7, 29, 552, 412}},
        {"bsSkinSlider2", {12, 262, 270, 21}, {12, 465, 542, 21}}, // across with the display
        {"KivButton_play", {51, 288, 30, 30}, {51, 491, 30, 30}},
        {"Video_size", {94, 347, 107, 20}, {94, 819, 107, 20}},
        {"Button_set", {212, 402, 61, 18}, {212, 874, 61, 18}},
        {"Tree1", {300, 23, 518, 368}, {572, 23, 1022, 840}},
        {"MAIN_LOGO", {299, 23, 520, 369}, {571, 23, 1024, 841}},
        {"KivButton_ADD1", {314, 396, 83, 32}, {586, 868, 83, 32}},
        {"button_effect", {744, 400, 65, 25}, {1520, 872, 65, 25}},
        {"profile_bar", {94, 460, 488, 21}, {94, 932, 488, 21}},
        {"bsSkinButton1", {592, 490, 46, 21}, {592, 962, 46, 21}},
        {"KivButton_RUN", {714, 445, 78, 78}, {1490, 917, 78, 78}},
        {"mmoLog", {0, 0, 100, 30}, {0, 0, 100, 30}}, // not named: stays
    };
    for (const auto& row : rows) {
        EXPECT_EQ(grown_box(row.designed, anchor_of(row.control), g), row.grown) << row.control;
        // At the designed size everything is where it was designed.
        EXPECT_EQ(grown_box(row.designed, anchor_of(row.control), window_growth(824, 528)),
                  row.designed)
            << row.control;
    }
    // The list's right edge and the tool buttons' keep their distance to the window's.
    const ScreenBox tree = grown_box({300, 23, 518, 368}, anchor_of("Tree1"), g);
    EXPECT_EQ(1600 - tree.right(), 824 - 818);
    EXPECT_EQ(1000 - tree.bottom(), 528 - 391);
}

TEST(WindowPlace, OpensInsideTheScreensThereAre) {
    const ScreenBox minimum{0, 0, 824, 528};
    const ScreenBox left{0, 0, 1920, 1050};     // free area of the primary screen
    const ScreenBox right{1920, 0, 1280, 1024}; // a second screen
    const ScreenBox primary{0, 0, 1920, 1080};
    const std::vector<ScreenBox> both{left, right};
    const struct {
        const char* why;
        std::optional<ScreenBox> remembered;
        std::vector<ScreenBox> screens;
        ScreenBox expected;
    } rows[] = {
        {"nothing remembered: designed size, centred", std::nullopt, both, {548, 276, 824, 528}},
        {"inside a screen: as it was", ScreenBox{100, 80, 1000, 700}, both, {100, 80, 1000, 700}},
        {"on the second screen", ScreenBox{2000, 100, 900, 600}, both, {2000, 100, 900, 600}},
        {"half off the right edge: pulled in",
         ScreenBox{3000, 500, 900, 600},
         both,
         {2300, 424, 900, 600}},
        {"the second screen has gone: centred on the primary",
         ScreenBox{2000, 100, 900, 600},
         {left},
         {510, 225, 900, 600}},
        {"far off every screen", ScreenBox{-5000, -4000, 900, 600}, both, {510, 225, 900, 600}},
        {"above the top: pulled down", ScreenBox{50, -300, 900, 600}, both, {50, 0, 900, 600}},
        {"smaller than designed: the designed size",
         ScreenBox{10, 10, 300, 200},
         both,
         {10, 10, 824, 528}},
        {"larger than its screen: the screen's size",
         ScreenBox{1900, 0, 2000, 1500},
         both,
         {0, 0, 1920, 1050}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(opening_box(row.remembered, minimum, row.screens, primary, left), row.expected)
            << row.why;
    }
    // A screen smaller than the designed size: the window keeps its least size, at the
    // screen's top-left.
    const ScreenBox small{0, 0, 800, 600};
    EXPECT_EQ(opening_box(ScreenBox{300, 300, 824, 528}, minimum, {small}, small, small),
              (ScreenBox{0, 72, 824, 528}));
}

TEST(WindowPlace, RemembersInItsOwnSectionOfSetupIni) {
    TempDir dir;
    const AppPaths paths = AppPaths::for_program_dir(dir.path().string());
    EXPECT_EQ(read_window_place(paths), std::nullopt);

    const std::string before =
        "[Setup]\r\nOutputDir=/home/me/Videos\r\n[ProFiles]\r\nDefault=3\r\n";
    write_file(dir / "Setup.ini", before);
    const WindowPlace place{{-1200, 40, 1100, 760}, true};
    ASSERT_TRUE(write_window_place(paths, place));
    EXPECT_EQ(read_window_place(paths), place);
    // The other sections stay as they were; the new one follows them after a blank line.
    EXPECT_EQ(read_file(dir / "Setup.ini"),
              before + "\r\n[Window]\r\nLeft=-1200\r\nTop=40\r\nWidth=1100\r\nHeight=760\r\n"
                       "Maximized=1\r\n");

    const struct {
        const char* text;
        bool remembered;
    } rows[] = {
        {"[Window]\nLeft=10\nTop=20\nWidth=900\nHeight=600\n", true},
        {"[Window]\nLeft=10\nTop=20\nWidth=0\nHeight=600\n", false},
        {"[Window]\nLeft=10\nTop=20\nWidth=900\n", false},
        {"[Window]\nWidth=-900\nHeight=600\n", false},
        {"[Window]\nLeft=99999999999\nWidth=900\nHeight=600\n", false},
        {"[Window]\nWidth=abc\nHeight=600\n", false},
    };
    for (const auto& row : rows) {
        write_file(dir / "Setup.ini", row.text);
        EXPECT_EQ(read_window_place(paths).has_value(), row.remembered) << row.text;
    }
}

} // namespace
} // namespace movara
