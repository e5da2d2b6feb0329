// Files named on the command line: paths and file:// addresses, made absolute
// against the folder Movara was started in; options and other addresses skipped.

#include "jobs/command_line_files.h"

#include <gtest/gtest.h>

using namespace movara;

TEST(CommandLineFiles, PathsAndAddressesBecomeAbsolutePaths) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> files;
    };
    const std::vector<Row> rows = {
        {{}, {}},
        {{"/v/a.mp4", "b.mkv", "sub/../c.avi"}, {"/v/a.mp4", "/home/u/b.mkv", "/home/u/c.avi"}},
        {{"file:///v/My%20Clip.mp4", "file://localhost/v/x.mp3", "file:/v/y.wav"},
         {"/v/My Clip.mp4", "/v/x.mp3", "/v/y.wav"}},
        {{"file:///v/100%.mp4", "file:///v/%e2%82%ac.mp4"}, {"/v/100%.mp4", "/v/\xe2\x82\xac.mp4"}},
        {{"https://example.org/a.mp4", "file://otherhost/a.mp4", ""}, {}},
        {{"-x", "--verbose", "a.mp4", "--", "-dash.mp4", "--"},
         {"/home/u/a.mp4", "/home/u/-dash.mp4", "/home/u/--"}},
        {{"./a:b.mp4", "name://not-an-address/a.mp4"}, {"/home/u/a:b.mp4"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(command_line_files(row.args, "/home/u"), row.files)
            << (row.args.empty() ? std::string("(none)") : row.args.front());
    }
}
