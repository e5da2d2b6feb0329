#pragma once
// Where the tests find the generated media, the built program folder and the
// sources, as ctest passes them in the environment.

#include <filesystem>
#include <string>
#include <vector>

namespace movara::test {

std::filesystem::path fixtures_dir();
std::filesystem::path fixture(const std::string& name);
std::filesystem::path program_dir();
std::filesystem::path source_dir();

// A fresh empty folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `text` to `path` byte for byte.
void write_file(const std::filesystem::path& path, const std::string& text);
std::string read_file(const std::filesystem::path& path);

// The types of an MP4 file's top-level boxes in file order ("ftyp", "moov", "mdat");
// a streaming file has its index ("moov") before the media data ("mdat").
std::vector<std::string> mp4_top_level_boxes(const std::filesystem::path& file);

// Whether SIGINT and SIGTERM still end the process (their default action). SDL takes
// them over for its quit event unless told not to, and nobody here reads that event.
bool end_signals_are_default();

} // namespace movara::test
