/*
 * Checks which steps follow a finished run for each choice index, and in what order. Two fakes and
 * two callbacks append to one shared log, so run_after_done is judged by the exact sequence it
 * leaves there, while the second test reads the flags of after_done_steps directly.
 */
#include "conversion/after_done.h"

#include "platform/desktop_open.h"
#include "platform/power.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movara {
namespace {

// Writes down what it was asked; never touches the machine.
class RecordingPower final : public Power {
public:
    void reboot() override { calls.push_back("reboot"); }
    void power_off() override { calls.push_back("power_off"); }
    // Held by reference so that this fake, the desktop fake and the callbacks share one order; the
    // vector must outlive them.
    std::vector<std::string>& calls;
    explicit RecordingPower(std::vector<std::string>& log) : calls(log) {}
};

// Writes the folders it was asked to open into the same log, so the order shows.
class LoggingDesktop final : public DesktopOpen {
public:
    explicit LoggingDesktop(std::vector<std::string>& log) : calls(log) {}
    bool open_url(const std::string& url) override {
        calls.push_back("url " + url);
        return true;
    }
    bool open_local(const std::string& path) override {
        calls.push_back("open " + path);
        return true;
    }
    std::vector<std::string>& calls;
};

TEST(AfterDone, EachChoiceRunsItsSteps) {
    struct Row {
        int index;
        std::vector<std::string> steps;
    };
    // Indexes 6 and -1 lie outside the choices 0 to 5 and must do nothing, like choice 0.
    const Row rows[] = {
        {0, {}},
        {1, {"finish", "close timer"}},
        {2, {"open /out"}},
        {3, {"finish", "open /out", "close timer"}},
        {4, {"reboot"}},
        {5, {"power_off"}},
        {6, {}},
        {-1, {}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> log;
        LoggingDesktop desktop(log);
        RecordingPower power(log);
        AfterDonePorts ports{[&] { log.push_back("finish"); },
                             [&] { log.push_back("close timer"); }, desktop, power};
        run_after_done(row.index, "/out", ports);
        // Whole vectors are compared, so an extra, missing or reordered step fails the row.
        EXPECT_EQ(log, row.steps) << row.index;
    }
}

TEST(AfterDone, StepsAreDisjointOutsideTheExitPairs) {
    EXPECT_EQ(after_done_steps(0), AfterDoneSteps{});
    const AfterDoneSteps both = after_done_steps(3);
    EXPECT_TRUE(both.finish && both.open_output_folder && both.start_close_timer);
    EXPECT_FALSE(both.reboot || both.power_off);
    EXPECT_FALSE(after_done_steps(4).power_off);
    EXPECT_FALSE(after_done_steps(5).reboot);
}

} // namespace
} // namespace movara
