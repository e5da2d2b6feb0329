// The notice at the end of a run the user is not watching: when there is one, and what
// it says.

#include "conversion/run_notice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace movara {
namespace {

TEST(RunNotice, OnlyWhenTheWindowIsOutOfView) {
    const char* const click = "\nClick here to open the output folder.";
    // The window state alone decides whether there is a notice; the tally only shapes its words.
    // Even a run with nothing converted and nothing failed gives one while minimised. The failed
    // part appears only above zero, and a single file takes the singular.
    const struct {
        WindowShown shown;
        RunTally tally;
        std::optional<std::string> text;
    } rows[] = {
        {WindowShown::Normal, {3, 0}, std::nullopt},
        {WindowShown::Normal, {0, 2}, std::nullopt},
        {WindowShown::InTray, {3, 0}, "3 files converted." + std::string(click)},
        {WindowShown::InTray, {1, 0}, "1 file converted." + std::string(click)},
        {WindowShown::InTray, {2, 1}, "2 files converted, 1 failed." + std::string(click)},
        {WindowShown::Minimised, {0, 2}, "No file converted, 2 failed." + std::string(click)},
        {WindowShown::Minimised, {1, 4}, "1 file converted, 4 failed." + std::string(click)},
        {WindowShown::Minimised, {0, 0}, "No file converted." + std::string(click)},
    };
    for (const auto& row : rows) {
        const std::optional<RunNotice> notice = run_end_notice(row.shown, row.tally);
        // The rows have no names, so the trace puts the window state and the tally into a failure
        // message.
        SCOPED_TRACE(std::to_string(static_cast<int>(row.shown)) + ": " +
                     std::to_string(row.tally.converted) + "/" + std::to_string(row.tally.failed));
        // This must be an ASSERT: it ends the test on a mismatch, so row.text is known to hold a
        // value when it is dereferenced below.
        ASSERT_EQ(notice.has_value(), row.text.has_value());
        if (notice) {
            EXPECT_EQ(notice->title, "Conversion finished");
            EXPECT_EQ(notice->text, *row.text);
        }
    }
}

} // namespace
} // namespace movara
