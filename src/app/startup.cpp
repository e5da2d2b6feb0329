/*
 * Mends damaged settings files and fills AppState for the main window. Trouble is handed back as
 * text for the user: one message per damaged file, or a StartupOutcome holding the first failure.
 * The creation sequence goes from the media libraries to the output folder, the catalogue, the
 * user profiles, the renumbering and the default profile. The profile steps build on the table
 * loaded before them, so their order matters.
 */
#include "app/startup.h"

#include "base/app_state.h"
#include "base/file_text.h"
#include "base/ini_file.h"
#include "base/settings.h"
#include "platform/media_library.h"
#include "profiles/catalogue.h"
#include "profiles/profile_numbers.h"
#include "profiles/user_profiles.h"

#include <utility>

namespace movara {

namespace {
StartupOutcome fail(std::string message) {
    return {false, std::move(message)};
}
std::string lines_text(int count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// One file: the message for the user, or nothing when it is whole.
std::string mend_settings_file(const std::string& path, const std::vector<IniNumberKey>& keys) {
    const IniDamage damage = inspect_ini_file(path, keys);
    if (damage.unreadable) {
        return "The settings file " + path +
               " could not be read. Movara uses its default settings until it can.";
    }
    if (!damage.damaged()) {
        return {};
    }
    std::string original;
    const std::string kept = path + ".damaged";
    // The && chain fixes the order: the original is saved under its second name before `path` is
    // overwritten, so a failed read or copy leaves the damaged file in place. A ".damaged" file
    // from an earlier mending is replaced.
    const bool mended = read_file_text(path, original) == ReadStatus::Ok &&
                        replace_file(kept, original) && replace_file(path, damage.mended);
    std::string message = "The settings file " + path +
                          " was damaged: " + lines_text(damage.bad_lines) +
                          " could not be read. The settings they held are back at their "
                          "defaults; everything else was kept.";
    // The user hears of the damage even when one of the three steps failed; only this sentence is
    // then left out.
    if (mended) {
        message += "\n\nThe damaged file was kept as " + kept + ".";
    }
    return message;
}

} // namespace

std::vector<std::string> mend_settings_files(const AppPaths& paths) {
    std::vector<std::string> messages;
    for (const auto& [path, numbers] : {std::pair{paths.setup_ini(), keys::number_keys()},
                                        std::pair{paths.user_ini(), user_ini_number_keys()}}) {
        if (std::string message = mend_settings_file(path, numbers); !message.empty()) {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

StartupOutcome run_creation_sequence(AppState& state, MediaLibrary& media) {
    // A media layer the caller has already loaded is used as it is.
    if (!media.loaded() && !media.load(state.paths.libav_dir())) {
        return fail(kMissingFilesMessage);
    }

    Settings settings(state.paths);
    state.run.OutputDir = usable_output_dir(settings);

    const std::string catalogue_path = state.paths.format_dat();
    const auto lines = read_text_lines(catalogue_path);
    if (!lines) {
        return fail(kMissingFilesMessage);
    }
    CatalogueResult parsed = parse_catalogue(*lines);
    if (!parsed.ok()) {
        return fail("The profile catalogue " + catalogue_path + " is damaged at line " +
                    std::to_string(parsed.error().line) + ": " + parsed.error().message +
                    ".\n\nPlease reinstall Movara.");
    }
    // The catalogue was parsed into a local result, so each failure above returns with
    // state.profiles untouched. OutputDir, set earlier, does stay when the catalogue fails.
    state.profiles.ProfileTable = std::move(parsed.value().ProfileTable);
    state.profiles.LastBuiltInProfile = parsed.value().LastBuiltInProfile;
    state.profiles.UserProfileSlots = load_user_profiles(
        state.paths.user_ini(), state.profiles.ProfileTable, state.profiles.LastBuiltInProfile);

    // Before the places are read: a catalogue that gained profiles since they were
    // written moves them.
    renumber_stored_profiles(state.paths.setup_ini(), state.profiles.ProfileTable,
                             state.profiles.LastBuiltInProfile);

    // A stored index that no longer names a profile (a lost user profile, a hand-edited
    // file) falls back to the first profile instead of reading past the table.
    const int64_t stored = settings.integer(keys::Default);
    // Compared in 64 bits before the cast to int, so a huge stored number cannot shrink into a
    // valid index. With 40 profiles, 39 is kept while 40 and -1 give 0.
    const bool valid =
        stored >= 0 && stored < static_cast<int64_t>(state.profiles.ProfileTable.size());
    state.profiles.DefaultProfile = valid ? static_cast<int>(stored) : 0;
    // DefaultProfile is 0 for an empty table too, where it names no entry; the bar then keeps the
    // caption and category it had.
    if (!state.profiles.ProfileTable.empty()) {
        const TFormat& profile = state.profiles.ProfileTable[state.profiles.DefaultProfile];
        state.profiles.BarCaption = profile.Name;
        state.profiles.BarCategory = profile.Category;
    }
    return {true, {}};
}

} // namespace movara
