// format.dat as anyone could have edited it. Reading never crashes; a failure says
// where, and a catalogue that is read ends at its last built-in profile.

#include "profiles/catalogue.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto lines =
        movara::split_text_lines(std::string_view(reinterpret_cast<const char*>(data), size));
    movara::CatalogueResult result = movara::parse_catalogue(lines);
    if (!result.ok()) {
        FUZZ_CHECK(!result.error().message.empty());
        FUZZ_CHECK(result.error().line >= 1);
        return 0;
    }
    const movara::Catalogue& catalogue = result.value();
    FUZZ_CHECK(catalogue.LastBuiltInProfile == static_cast<int>(catalogue.ProfileTable.size()) - 1);
    return 0;
}
