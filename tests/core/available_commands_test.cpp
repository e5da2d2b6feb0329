// Commands of windows the program does not have yet stay off, whatever the job list
// allows; every other command keeps what the job list decided.

#include "jobs/available_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

using namespace movara;

namespace {

// Every field of an enabling set to `on` (the aggregates list their fields in order).
template <class Enabling> Enabling all(bool on) {
    Enabling e;
    if constexpr (std::is_same_v<Enabling, CommandEnabling>) {
        e = {on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, on};
    } else {
        e = {on, on, on, on, on, on, on, on, on};
    }
    return e;
}

} // namespace

TEST(AvailableCommands, EditorCommandsStayOffAndTheRestFollowTheList) {
    const std::set<std::string> missing = {"Button_profile"};
    for (const auto& [name, enabled] : available(all<CommandEnabling>(true)).items()) {
        EXPECT_EQ(enabled, missing.count(name) == 0) << name;
    }
    for (const auto& [name, enabled] : available(all<CommandEnabling>(false)).items()) {
        EXPECT_FALSE(enabled) << name;
    }

    const std::set<std::string> missingInPopup = {};
    for (const auto& [name, enabled] : available(all<PopupEnabling>(true)).items()) {
        EXPECT_EQ(enabled, missingInPopup.count(name) == 0) << name;
    }
    for (const auto& [name, enabled] : available(all<PopupEnabling>(false)).items()) {
        EXPECT_FALSE(enabled) << name;
    }
}
