#pragma once
// When the automatic update check is due. The count is of days on which the program
// was started ("Date", "Date_count" in Setup.ini), not of calendar days.

#include "base/settings.h"

#include <string>

namespace movara {

// Today's local date as "YYYY-MM-DD".
std::string today_text();

// One start of the program on `today` ("YYYY-MM-DD"): a day not yet counted adds one
// to "Date_count" and becomes "Date" (both written at once). When the count reaches
// the interval's number of days, "Date_count" returns to 0, also when the automatic
// check is off. True when the check should run now: due and "Update" on.
bool count_day_of_use(Settings& settings, const std::string& today);

// A finished download: the count starts again from today.
void restart_day_count(Settings& settings, const std::string& today);

} // namespace movara
