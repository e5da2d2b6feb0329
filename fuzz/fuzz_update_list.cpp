// The update list as a hostile or broken server could send it. Reading never crashes
// (a broken list is refused with UpdateListError), and no file it offers can be placed
// outside the program folder: every place the download would write to passes the same
// check that Update.dat's paths pass before the helper copies them.

#include "scratch_file.h"
#include "update/update_files.h"
#include "update/update_list.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (double current : {0.0, 2.0}) {
        try {
            const movara::UpdateOffer offer = movara::parse_update_list(text, current);
            FUZZ_CHECK(offer.kind == movara::OfferKind::Download || offer.entries.empty());
            for (const movara::UpdateEntry& entry : offer.entries) {
                (void)movara::url_file_name(entry.url);
                if (const auto place = movara::target_relative_path(entry.folder_line, entry.url)) {
                    FUZZ_CHECK(movara::is_safe_relative_path(*place));
                }
            }
            (void)movara::is_web_address(offer.link);
        } catch (const movara::UpdateListError&) {
        }
    }
    (void)movara::read_version(text);
    return 0;
}
