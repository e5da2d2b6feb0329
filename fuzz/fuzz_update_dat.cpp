// Update.dat as anything could have left it. Reading never crashes, and what is read
// is written back to a text that reads the same.

#include "scratch_file.h"
#include "update/update_files.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto dat = movara::parse_update_dat(text);
    if (!dat) {
        return 0;
    }
    const auto again = movara::parse_update_dat(movara::format_update_dat(*dat));
    FUZZ_CHECK(again && *again == *dat);
    for (const std::string& file : dat->files) {
        (void)movara::is_safe_relative_path(file);
    }
    return 0;
}
