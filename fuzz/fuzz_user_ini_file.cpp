// User.ini as a file, as anyone could have edited it: its twenty slots read from the
// file as from its text in memory, and a saved profile moves every slot down one place
// in the file and changes nothing else. Slower than fuzz_user_ini (a real file, written
// to disk), so it gets the shorter runs.

#include "base/format.h"
#include "base/ini_file.h"
#include "base/job_record.h"
#include "profiles/user_profiles.h"
#include "scratch_file.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using movara::UserProfileRecord;

// Every field; the frame rate bit for bit when `with_rate` (a rate written back as text
// need not read back as the same bits: "1e999"-like digits become infinite).
bool same(const UserProfileRecord& a, const UserProfileRecord& b, bool with_rate) {
    return a.Index == b.Index && a.Name == b.Name && a.categoryid == b.categoryid &&
           a.Width == b.Width && a.Height == b.Height && a.Video_Bitrate == b.Video_Bitrate &&
           (!with_rate ||
            std::bit_cast<uint64_t>(a.Frame_Rate) == std::bit_cast<uint64_t>(b.Frame_Rate)) &&
           a.Sample_Rate == b.Sample_Rate && a.Audio_Bitrate == b.Audio_Bitrate &&
           a.Channels == b.Channels && a.Interpolation == b.Interpolation &&
           a.ResizeStyle == b.ResizeStyle && a.Zoom == b.Zoom && a.AudioEncoder == b.AudioEncoder &&
           a.VideoEncoder == b.VideoEncoder && a.Norm == b.Norm && a.Formate == b.Formate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch().write("User.ini", data, size);
    const movara::IniSnapshot in_memory =
        movara::IniSnapshot::of_text(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<UserProfileRecord> before;
    for (int slot = 1; slot <= movara::kUserProfileSlots; ++slot) {
        before.push_back(movara::read_user_profile(path, slot));
        FUZZ_CHECK(same(before.back(), movara::read_user_profile(in_memory, slot), true));
    }

    movara::TProfileTable table(3);
    std::vector<int> slots = movara::load_user_profiles(path, table, 2);
    movara::TTree job;
    job.ProfileIndex = 1;
    job.Width = 640;
    job.Height = 360;
    job.VideoEncoder = "libx264";
    const int entry = movara::save_user_profile(path, table, slots, job, "Saved");
    FUZZ_CHECK(entry == static_cast<int>(table.size()) - 1);
    const UserProfileRecord first = movara::read_user_profile(path, 1);
    FUZZ_CHECK(first.Name == "Saved" && first.Index == 1 && first.Width == 640 &&
               first.VideoEncoder == "libx264");
    for (int slot = 2; slot <= movara::kUserProfileSlots; ++slot) {
        const auto moved = static_cast<std::size_t>(slot - 2);
        FUZZ_CHECK(same(movara::read_user_profile(path, slot), before[moved], false));
    }
    return 0;
}
