/*
 * Counts days of use in Setup.ini and tells when the interval is reached. Both functions take the
 * date as text, normally from today_text(), and compare it only for equality, so a clock set back
 * also counts as a new day.
 */
#include "update/update_schedule.h"

#include "base/ini_file.h"
#include "update/update_list.h"

#include <ctime>

namespace movara {

std::string today_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text, size);
}

bool count_day_of_use(Settings& settings, const std::string& today) {
    const int days = update_interval_days(static_cast<int>(settings.integer(keys::Autoupdate)));
    int64_t count = settings.integer(keys::Date_count);
    if (settings.text(keys::Date) != today) {
        ++count;
        IniFile(settings.paths().setup_ini())
            .write_values({{keys::Date_count.section, keys::Date_count.key, std::to_string(count)},
                           {keys::Date.section, keys::Date.key, today}});
    }
    // With a weekly interval and a stored count of 6, a new day makes 7, which is due; the count
    // returns to 0, so a second start that day gives false.
    if (count < days) {
        return false;
    }
    settings.set_integer(keys::Date_count, 0);
    return settings.boolean(keys::Update);
}

void restart_day_count(Settings& settings, const std::string& today) {
    IniFile(settings.paths().setup_ini())
        .write_values({{keys::Date_count.section, keys::Date_count.key, "0"},
                       {keys::Date.section, keys::Date.key, today}});
}

} // namespace movara
