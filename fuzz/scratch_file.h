#pragma once
// The readers that take a path get the fuzzer's bytes through one file per process, in
// the folder MOVARA_FUZZ_SCRATCH names (scripts/fuzz makes one in memory-backed
// /dev/shm and removes it afterwards), else in a folder of the process's own.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

class ScratchFolder {
public:
    ScratchFolder() {
        namespace fs = std::filesystem;
        const char* given = std::getenv("MOVARA_FUZZ_SCRATCH");
        const fs::path base = given != nullptr ? fs::path(given) : fs::temp_directory_path();
        path_ = base / ("movara-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Replaces `name` in the folder with exactly these bytes and returns its path.
    std::string write(const std::string& name, const uint8_t* data, std::size_t size) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out) {
            std::abort(); // the harness itself failed: no finding can be trusted
        }
        return file.string();
    }

private:
    std::filesystem::path path_;
};

inline const ScratchFolder& scratch() {
    static const ScratchFolder folder;
    return folder;
}

// A broken promise of the code under test: libFuzzer keeps the input that showed it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            __builtin_trap();                                                                      \
        }                                                                                          \
    } while (0)

} // namespace fuzz
