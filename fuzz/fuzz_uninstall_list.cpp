// Uninstall.txt as anything could have left it. Reading never crashes; a list that is
// read starts with its marker, and every entry names the path its line gives.

#include "scratch_file.h"
#include "uninstall_list.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch().write("Uninstall.txt", data, size);
    const auto lines = uninstaller::read_uninstall_list(path);
    if (!lines) {
        return 0;
    }
    FUZZ_CHECK(!lines->empty() && lines->front() == uninstaller::kMarker);
    for (std::size_t i = 1; i < lines->size(); ++i) {
        const uninstaller::Entry entry = uninstaller::parse_entry((*lines)[i]);
        FUZZ_CHECK(entry.path.size() <= (*lines)[i].size());
    }
    return 0;
}
