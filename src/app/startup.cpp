#include "app/startup.h"

#include "base/app_state.h"
#include "base/settings.h"
#include "platform/media_library.h"
#include "profiles/catalogue.h"
#include "profiles/user_profiles.h"

namespace movara {

namespace {
StartupOutcome fail(std::string message) {
    return {false, std::move(message)};
}
} // namespace

StartupOutcome run_creation_sequence(AppState& state, MediaLibrary& media) {
    if (!media.loaded() && !media.load(state.paths.libav_dir())) {
        return fail(kMissingFilesMessage);
    }

    Settings settings(state.paths);
    state.run.OutputDir = settings.text(keys::OutputDir);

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
    state.profiles.ProfileTable = std::move(parsed.value().ProfileTable);
    state.profiles.LastBuiltInProfile = parsed.value().LastBuiltInProfile;
    state.profiles.UserProfileSlots = load_user_profiles(
        state.paths.user_ini(), state.profiles.ProfileTable, state.profiles.LastBuiltInProfile);

    // A stored index that no longer names a profile (a lost user profile, a hand-edited
    // file) falls back to the first profile instead of reading past the table.
    const int64_t stored = settings.integer(keys::Default);
    const bool valid =
        stored >= 0 && stored < static_cast<int64_t>(state.profiles.ProfileTable.size());
    state.profiles.DefaultProfile = valid ? static_cast<int>(stored) : 0;
    if (!state.profiles.ProfileTable.empty()) {
        const TFormat& profile = state.profiles.ProfileTable[state.profiles.DefaultProfile];
        state.profiles.BarCaption = profile.Name;
        state.profiles.BarCategory = profile.Category;
    }
    return {true, {}};
}

} // namespace movara
