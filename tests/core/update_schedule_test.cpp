/*
 * Checks the counter that decides at program start whether an automatic update check is due. Each
 * start passes its date; a date other than the stored one adds a day of use, and reaching the
 * interval resets the counter and asks for a check if checks are on. The counter and date live in
 * Setup.ini and are reached through Settings.
 */
#include "update/update_schedule.h"

#include "base/ini_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace movara {
namespace {

// Setup.ini in a fresh program folder, started on simulated days.
class DayCount : public testing::Test {
protected:
    DayCount() : paths_(AppPaths::for_program_dir(dir_.path().string())), settings_(paths_) {}

    // Index 0 means every day, 1 every 7 days and 2 every 30 days of use.
    void interval(int index, bool on) {
        settings_.set_integer(keys::Autoupdate, index);
        settings_.set_boolean(keys::Update, on);
    }
    int64_t count() const { return settings_.integer(keys::Date_count); }

    // The declaration order matters: members are built in this order, and paths_ needs dir_ while
    // settings_ needs paths_.
    test::TempDir dir_;
    AppPaths paths_;
    Settings settings_;
};

// Days of use count, not calendar days: these dates span over a month, yet the count reaches 7
// only on the seventh different date.
TEST_F(DayCount, EveryWeekChecksOnTheSeventhDayOfUseAndStartsAgain) {
    interval(1, true);
    const char* days[] = {"2026-03-01", "2026-03-02", "2026-03-05", "2026-03-20",
                          "2026-04-01", "2026-04-02", "2026-04-03", "2026-04-04"};
    for (int day = 0; day < 6; ++day) {
        EXPECT_FALSE(count_day_of_use(settings_, days[day])) << days[day];
        EXPECT_EQ(count(), day + 1);
        EXPECT_EQ(settings_.text(keys::Date), days[day]);
    }
    EXPECT_TRUE(count_day_of_use(settings_, days[6]));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(settings_.text(keys::Date), days[6]);
    EXPECT_FALSE(count_day_of_use(settings_, days[7]));
    EXPECT_EQ(count(), 1);
}

TEST_F(DayCount, TwoStartsOnOneDayCountOnce) {
    interval(1, true);
    EXPECT_FALSE(count_day_of_use(settings_, "2026-05-01"));
    EXPECT_FALSE(count_day_of_use(settings_, "2026-05-01"));
    EXPECT_FALSE(count_day_of_use(settings_, "2026-05-01"));
    EXPECT_EQ(count(), 1);
}

TEST_F(DayCount, TheCountResetsAlsoWhenChecksAreOff) {
    interval(0, false); // every day, but the automatic check is off
    EXPECT_FALSE(count_day_of_use(settings_, "2026-05-01"));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(settings_.text(keys::Date), "2026-05-01");
}

TEST_F(DayCount, EveryDayChecksOnEveryNewDayAndEveryMonthAfterThirty) {
    interval(0, true);
    EXPECT_TRUE(count_day_of_use(settings_, "2026-05-01"));
    EXPECT_FALSE(count_day_of_use(settings_, "2026-05-01"));
    EXPECT_TRUE(count_day_of_use(settings_, "2026-05-02"));

    interval(2, true);
    for (int day = 1; day < 30; ++day) {
        // The dates lack a leading zero, which does no harm here because they only need to differ
        // from one another.
        EXPECT_FALSE(count_day_of_use(settings_, "2026-06-" + std::to_string(day)));
    }
    EXPECT_TRUE(count_day_of_use(settings_, "2026-07-01"));
}

TEST_F(DayCount, AStoredCountBeyondTheIntervalChecksAtOnce) {
    IniFile(paths_.setup_ini()).write_string("Setup", "Date", "2026-01-01");
    IniFile(paths_.setup_ini()).write_string("Setup", "Date_count", "40");
    interval(1, true);
    // The date equals the stored one, so no day is added, but 40 already exceeds 7 and the check
    // is still due.
    EXPECT_TRUE(count_day_of_use(settings_, "2026-01-01"));
    EXPECT_EQ(count(), 0);
}

TEST_F(DayCount, AFinishedDownloadStartsTheCountFromToday) {
    interval(1, true);
    count_day_of_use(settings_, "2026-05-01");
    count_day_of_use(settings_, "2026-05-02");
    restart_day_count(settings_, "2026-05-03");
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(settings_.text(keys::Date), "2026-05-03");
}

TEST(Today, IsADateText) {
    const std::string today = today_text();
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '-');
    EXPECT_EQ(today[7], '-');
    EXPECT_EQ(today.substr(0, 2), "20");
}

} // namespace
} // namespace movara
